// Files far larger than memory, read where they are needed: a 16 GiB sparse file opens
// at once and shows a picture near its end after Goto, a stroke is saved through a new
// file (holes kept) and in place (only its block written); a file truncated or grown by
// another program is asked about once; a find cancelled half way moves nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/HexText.h"
#include "support/HiddenPictures.h"
#include "view/FormatText.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

constexpr int64_t kSixteenGiB = int64_t(16) << 30;

// Eight bytes with no symmetry, as a 1-bit picture one byte across.
const std::vector<uint8_t> kPicture = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x3C};

class LargeFiles : public WindowFixture {
protected:
    // A sparse file of `size` bytes holding `bytes` at `at`; false where the file system
    // cannot hold it (the test then skips).
    bool MakeSparse(const std::string& path, int64_t size, int64_t at, const std::vector<uint8_t>& bytes) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool made = ::ftruncate(fd, off_t(size)) == 0 &&
                          ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
        ::close(fd);
        return made;
    }
    static uint8_t ByteAt(const std::string& path, int64_t at) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t byte = 0xEE;
        EXPECT_EQ(::pread(fd, &byte, 1, off_t(at)), 1);
        ::close(fd);
        return byte;
    }
    static struct stat StatOf(const std::string& path) {
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st;
    }
    void GotoAddress(int64_t address) {
        dialogs.InputAnswers.push_back(HexText(address));
        PressKey(Qt::Key_G, Qt::ControlModifier);
    }
    // Rows 0.. of the one byte column show `bytes`, bit 7 leftmost.
    void ExpectRows(const std::vector<uint8_t>& bytes) {
        for (size_t r = 0; r < bytes.size(); ++r)
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(CellSet(k, int(r)), ((bytes[r] >> (7 - k)) & 1) != 0) << "row " << r << " cell " << k;
    }
};

TEST_F(LargeFiles, ASixteenGiBFileShowsItsEndAndSavesAStrokeBothWays) {
    const std::string path = (dir.Path() / "disk.img").string(), second = (dir.Path() / "second.img").string();
    const int64_t at = kSixteenGiB - (int64_t(1) << 20) + 12345;
    if (!MakeSparse(path, kSixteenGiB, at, kPicture)) GTEST_SKIP() << "no sparse file of 16 GiB here";
    // With a second name the file is written in place.
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    auto& f = Start({path});
    SetClientHeight(300);
    ASSERT_EQ(f.State.FileSize, kSixteenGiB);
    EXPECT_FALSE(f.State.Bytes.AllHeld());
    EXPECT_LE(f.State.Bytes.BytesHeld(), size_t(4) << 20) << "only the first screen was read";
    EXPECT_EQ(f.State.OffsetFormat, "%9.9x");

    GotoAddress(at);
    EXPECT_EQ(f.Geometry().Address(0, 0), at);
    ExpectRows(kPicture);
    EXPECT_LE(f.State.Bytes.BytesHeld(), size_t(4) << 20);

    // A stroke on the top row's leftmost cell clears bit 7 of 0x81; saved in place, the
    // same file with one 4 KiB block more at most.
    const struct stat before = StatOf(path);
    QPoint cell = PixelMiddle(0, 0);
    Click(Qt::RightButton, cell.x(), cell.y());
    ExpectRows({0x01, 0x42, 0x24});
    PressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0].Text;
    const struct stat inPlace = StatOf(path);
    EXPECT_EQ(inPlace.st_ino, before.st_ino);
    EXPECT_EQ(ByteAt(second, at), 0x01);
    EXPECT_EQ(ByteAt(second, at + 1), 0x42);
    EXPECT_LE(inPlace.st_blocks, before.st_blocks + 8) << "a 4 KiB block written, nothing else";
    EXPECT_FALSE(f.Modified());

    // One name again, opened afresh: saved through a new file, its unchanged bytes copied
    // from the old one, and the holes stay holes.
    ASSERT_EQ(::unlink(second.c_str()), 0);
    dialogs.OpenAnswers.push_back(path);
    PressKey(Qt::Key_O, Qt::ControlModifier);
    GotoAddress(at);
    cell = PixelMiddle(7, 1);
    Click(Qt::LeftButton, cell.x(), cell.y());
    ExpectRows({0x01, 0x43, 0x24});
    PressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0].Text;
    const struct stat saved = StatOf(path);
    EXPECT_NE(saved.st_ino, before.st_ino) << "through a new file";
    EXPECT_EQ(saved.st_size, kSixteenGiB);
    EXPECT_EQ(ByteAt(path, at), 0x01);
    EXPECT_EQ(ByteAt(path, at + 1), 0x43);
    EXPECT_EQ(ByteAt(path, at + 7), kPicture[7]);
    EXPECT_EQ(ByteAt(path, 12345), 0);
    EXPECT_LE(int64_t(saved.st_blocks) * 512, int64_t(1) << 20) << "the holes stay holes";
    EXPECT_FALSE(f.Modified());
    // The image now reads from the file saved.
    GotoAddress(at);
    ExpectRows({0x01, 0x43, 0x24});
}

TEST_F(LargeFiles, AFileTruncatedOrGrownMeanwhileIsAskedAboutOnce) {
    const std::string path = (dir.Path() / "dump.bin").string();
    const int64_t size = int64_t(100) << 20, at = int64_t(90) << 20;
    if (!MakeSparse(path, size, at, kPicture)) GTEST_SKIP() << "no sparse file here";
    auto& f = Start({path});
    SetClientHeight(300);
    ASSERT_FALSE(f.State.Bytes.AllHeld());

    // Another program cuts the file short of the picture: reading there finds it changed.
    ASSERT_EQ(::truncate(path.c_str(), off_t(80) << 20), 0);
    dialogs.MessageAnswers.push_back(TMsgResult::No);
    GotoAddress(at);
    Settle();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "dump.bin changed on disk. Reload it?");
    ExpectRows(std::vector<uint8_t>(8, 0));  // what is left: nothing there now
    GotoAddress(at - (int64_t(8) << 20));
    Settle();
    EXPECT_EQ(dialogs.Messages.size(), 1u) << "asked once";

    // Opened again, then grown by another program; reloaded when asked: the file as it is now.
    dialogs.OpenAnswers.push_back(path);
    PressKey(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(f.State.FileSize, int64_t(80) << 20);
    ASSERT_EQ(::truncate(path.c_str(), off_t(120) << 20), 0);
    dialogs.MessageAnswers.push_back(TMsgResult::Yes);
    GotoAddress(int64_t(70) << 20);
    Settle();
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[1].Text, "dump.bin changed on disk. Reload it?");
    EXPECT_EQ(f.State.FileSize, int64_t(120) << 20);
}

TEST_F(LargeFiles, AFindCancelledHalfWayMovesNothing) {
    const std::string path = (dir.Path() / "rom.bin").string();
    const int64_t size = int64_t(200) << 20, at = size - 100;
    if (!MakeSparse(path, size, at, {0xDE, 0xAD, 0xBE, 0xEF})) GTEST_SKIP() << "no sparse file here";
    auto& f = Start({path});
    SetClientHeight(300);
    dialogs.CancelAt = 0.5;
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"DE AD BE EF"});
    PressKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialogs.ProgressShown, std::vector<std::string>{"Find bytes"});
    EXPECT_TRUE(dialogs.Messages.empty()) << "no \"Not found.\"";
    EXPECT_EQ(f.Geometry().Address(0, 0), 0);

    // Not cancelled: the match at the end, and its count.
    dialogs.CancelAt.reset();
    PressKey(Qt::Key_F3);
    EXPECT_EQ(f.Geometry().Address(0, 0), at);
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_LE(f.State.Bytes.BytesHeld(), size_t(8) << 20) << "the find read through the file, keeping nothing";
}

// Just above the size read whole, with random bytes from 60 MiB on: every painter sees the
// bytes the file holds, in every layout that reads rows of its own (columns on their own
// offsets zoomed out, planes a megabyte apart, a sheet of tiles), as a file read whole shows them.
TEST_F(LargeFiles, EveryLayoutShowsTheBytesReadOnDemand) {
    const int64_t size = TFileImage::kWholeReadLimit + 1;
    std::vector<uint8_t> bytes(size_t(size), 0);
    TSeededRandom random(3);
    for (size_t i = size_t(60) << 20; i < bytes.size(); ++i) bytes[i] = uint8_t(random.Next());
    const std::string path = dir.Write("dump.bin", bytes);
    auto& f = Start({path});
    SetClientHeight(300);
    ASSERT_FALSE(f.State.Bytes.AllHeld());
    const int64_t at = (int64_t(60) << 20) + 777;

    // Six columns, each on its own offset, zoomed all the way out.
    SetByteWidth(6);
    GotoAddress(at);
    for (int c = 1; c < 6; ++c) f.State.ColumnOffsets[size_t(c)] = at + c * 300000;
    f.SetZoomLevel(0);
    EXPECT_TRUE(GridShowsBytes(f, bytes));
    f.SetZoomLevel(kActualSize);

    const auto expectPixels = [&](const char* what) {
        SCOPED_TRACE(what);
        const TGridGeometry g = f.Geometry();
        const int rows = std::min(g.PageRows(), 16);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < std::min(g.Layout().Width(), 48); ++x)  // all in view
                ASSERT_EQ(ShownValue(x, r), g.BitAt(x, r).Value(bytes.data())) << "pixel " << x << " row " << r;
    };
    // Four planes a megabyte apart, as columns of their own.
    SetByteWidth(4);
    f.SetPixelFormat(TPixelFormat::Planes4);
    GotoAddress(at);
    for (int c = 1; c < 4; ++c) f.State.ColumnOffsets[size_t(c)] = at + c * (int64_t(1) << 20);
    f.RepaintNow();
    expectPixels("planes 1 MiB apart");
    // A sheet of SNES 4 bpp tiles.
    ASSERT_TRUE(f.ApplyFormatText(FormatPresetNamed("snes4")->Text, {}).empty());
    GotoAddress(at + (int64_t(5) << 19));  // a place no layout above read
    f.RepaintNow();
    expectPixels("SNES 4 bpp tiles");
}

}  // namespace
}  // namespace tessarin::test
