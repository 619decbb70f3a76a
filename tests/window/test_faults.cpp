// Faults met by the window: every system call of a save failing in turn, and names that
// are no regular file given where a file is expected.
#include <sys/stat.h>

#include <QCursor>
#include <QGuiApplication>
#include <cerrno>
#include <filesystem>

#include "platform/BusyCursor.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Counts the calls of a save and makes call number FailAt fail with an I/O error.
class FailingCalls : public TSysCalls {
public:
    int Calls = 0;
    int FailAt = -1;

    int OpenAt(int d, const char* p, int f, mode_t m) override {
        return Fail() ? -1 : TSysCalls::OpenAt(d, p, f, m);
    }
    int Stat(const char* p, struct stat* st) override { return Fail() ? -1 : TSysCalls::Stat(p, st); }
    int FstatAt(int d, const char* p, struct stat* st) override {
        return Fail() ? -1 : TSysCalls::FstatAt(d, p, st);
    }
    ssize_t PWrite(int fd, const void* b, size_t n, off_t at) override {
        return Fail() ? -1 : TSysCalls::PWrite(fd, b, n, at);
    }
    int Fsync(int fd) override { return Fail() ? -1 : TSysCalls::Fsync(fd); }
    int Close(int fd) override {
        if (!Fail()) return TSysCalls::Close(fd);
        TSysCalls::Close(fd);  // the descriptor is gone either way
        return -1;
    }
    int RenameAt(int d, const char* a, const char* b) override { return Fail() ? -1 : TSysCalls::RenameAt(d, a, b); }
    int Fchmod(int fd, mode_t m) override { return Fail() ? -1 : TSysCalls::Fchmod(fd, m); }
    int AccessAt(int d, const char* p, int m) override { return Fail() ? -1 : TSysCalls::AccessAt(d, p, m); }

private:
    bool Fail() {
        const bool fail = Calls++ == FailAt;
        if (fail) errno = EIO;
        return fail;
    }
};

class SaveFaults : public WindowFixture {
protected:
    // Loads a file through `calls`, edits one bit, and saves.
    void EditAndSave(FailingCalls& calls, int failAt) {
        Start({path}, calls);
        Click(Qt::LeftButton, form->State.OffsetWidth + 2, 2);  // sets bit 0x80 of byte 0
        ASSERT_TRUE(form->Modified());
        calls.Calls = 0;
        calls.FailAt = failAt;
        Trigger(form->Save1);
    }

    std::vector<uint8_t> original = {0x00, 0x11, 0x22, 0x33, 0x44};
    std::string path = dir.Write("doc.bin", original);
};

TEST_F(SaveFaults, EachCallOfASaveFailingInTurnKeepsTheFileTheImageAndModified) {
    FailingCalls counting;
    EditAndSave(counting, -1);
    const int calls = counting.Calls;
    ASSERT_GT(calls, 5);
    std::vector<uint8_t> edited = original;
    edited[0] = 0x80;
    ASSERT_EQ(ReadBytes(path), edited);

    int failures = 0;
    for (int i = 0; i < calls; ++i) {
        SCOPED_TRACE("call " + std::to_string(i) + " of " + std::to_string(calls));
        dir.Write("doc.bin", original);
        dialogs.Messages.clear();
        FailingCalls calls_;
        EditAndSave(calls_, i);
        const auto onDisk = ReadBytes(path);
        if (dialogs.Messages.empty()) {
            // Tolerated: closing the folders walked on the way; a new file that cannot
            // be made or take the old one's mode (twice: before and after writing), and
            // the old file that cannot be opened to read its attributes (the save goes
            // in place); and after the rename, closing the new file and the old one and
            // the flush of the folder (the file is already in place).
            EXPECT_EQ(onDisk, edited);
            EXPECT_FALSE(form->Modified());
            continue;
        }
        ++failures;
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Caption, "Tessarin");
        EXPECT_EQ(dialogs.Messages[0].Text, "I/O error 5.");
        EXPECT_EQ(onDisk, original);
        EXPECT_TRUE(form->Modified());
        EXPECT_EQ(form->State.Bytes[0], 0x80);
        EXPECT_EQ(form->Caption(), "Tessarin - doc.bin");
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename(), "doc.bin") << "left behind";
        // The user can save again once the fault is gone.
        calls_.FailAt = -1;
        Trigger(form->Save1);
        EXPECT_EQ(ReadBytes(path), edited);
        EXPECT_FALSE(form->Modified());
        form->Events.OnClose = nullptr;
        form.reset();
    }
    EXPECT_EQ(failures, calls - 13);
}

TEST_F(SaveFaults, NamesThatAreNoRegularFileLeaveTheEmptyStateWithoutHanging) {
    const std::string fifo = (dir.Path() / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero"), std::string("/dev/null"), dir.Path().string()}) {
        SCOPED_TRACE(name);
        Start({name});
        EXPECT_EQ(form->Caption(), "Tessarin - No File Loaded");
        EXPECT_EQ(form->State.FileSize, 0);
        EXPECT_TRUE(form->DocumentFileName.empty());
        // Chosen in the open dialog, it changes nothing either.
        dialogs.OpenAnswers = {name};
        Trigger(form->Open2);
        EXPECT_TRUE(form->DocumentFileName.empty());
        EXPECT_TRUE(dialogs.Messages.empty());
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

TEST(BusyCursor, ShowsOnlyForLargeFilesAndGoesAway) {
    {
        const TBusyCursor small{TBusyCursor::kThreshold - 1};
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    {
        const TBusyCursor large{TBusyCursor::kThreshold};
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tessarin::test
