// The file image: a file's bytes at their addresses, read on demand in blocks, a bounded
// number of them kept, and the edited blocks kept for good. Reads must equal the file's
// bytes whatever is dropped, from several threads at once, and whatever another program
// does to the file meanwhile (truncating or growing it must not crash anything).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileTestSupport.h"
#include "storage/FileImage.h"
#include "storage/FileRoutines.h"

namespace tessarin::test {
namespace {

constexpr int64_t kBlock = TFileImage::kBlockSize;

// The real calls, with every pread short (a third of what was asked, at least one
// byte) and every other one interrupted first, and the calls counted.
class ChoppySysCalls : public TSysCalls {
public:
    std::atomic<int> PReads{0};
    std::atomic<int> Fstats{0};
    std::mutex Mutex;
    std::vector<int> Closed;
    int FailPReads = 0;  // error number for every pread, while set
    int FailFstats = 0;
    void (*Tweak)(struct stat&) = nullptr;  // alters what fstat reports, while set

    ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
        if (FailPReads != 0) {
            errno = FailPReads;
            return -1;
        }
        if (PReads++ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return TSysCalls::PRead(fd, buf, std::max<size_t>(1, count / 3), offset);
    }
    int Fstat(int fd, struct stat* st) override {
        ++Fstats;
        if (FailFstats != 0) {
            errno = FailFstats;
            return -1;
        }
        const int result = TSysCalls::Fstat(fd, st);
        if (result == 0 && Tweak != nullptr) Tweak(*st);
        return result;
    }
    int Close(int fd) override {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            Closed.push_back(fd);
        }
        return TSysCalls::Close(fd);
    }
};

class FileImageTest : public TempDirTest {
protected:
    // An image of the file at path, opened as loading would.
    std::unique_ptr<TFileImage> Open(TSysCalls& sys, const std::string& path,
                                     size_t cacheBytes = TFileImage::kDefaultCacheBytes) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        struct stat st{};
        EXPECT_EQ(::fstat(fd, &st), 0);
        return std::make_unique<TFileImage>(TFileImage::OnDemand(sys, fd, path, st, cacheBytes));
    }
    // The bytes the window reads after making sure of them.
    static Bytes Held(TFileImage& image, int64_t offset, size_t size) {
        image.Ensure(offset, int64_t(size));
        return Bytes(image.Data() + offset, image.Data() + offset + int64_t(size));
    }
    static Bytes ReadImage(const TFileImage& image, int64_t offset, size_t size) {
        Bytes bytes(size, 0xEE);
        image.Read(offset, bytes.data(), size);
        return bytes;
    }
    static Bytes Slice(const Bytes& bytes, int64_t offset, size_t size) {
        return Bytes(bytes.begin() + offset, bytes.begin() + offset + int64_t(size));
    }
    // Another program's descriptor on the file.
    static void Truncate(const std::string& path, int64_t size) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0) << std::strerror(errno);
        ::close(fd);
    }
};

TEST_F(FileImageTest, ReadsEqualTheFileAcrossBlocksWhateverTheCacheHolds) {
    const int64_t size = 3 * kBlock + 12345;  // a short last block
    const Bytes file = Pattern(size_t(size), 3);
    WriteFileBytes(Path("f"), file);
    const std::vector<std::pair<int64_t, size_t>> reads = {
        {0, 1},
        {0, size_t(kBlock)},
        {kBlock - 1, 2},
        {kBlock - 100, size_t(kBlock) + 200},
        {1, size_t(3 * kBlock)},
        {3 * kBlock, 12345},
        {3 * kBlock - 5, 12350},
        {size - 1, 1},
        {size - 4097, 4097},
        {0, size_t(size)},
        {77, 0},
    };
    // All held, one block held, and every block dropped as soon as it is used.
    for (const size_t cache : {TFileImage::kDefaultCacheBytes, size_t(kBlock), size_t(0)}) {
        SCOPED_TRACE("cache " + std::to_string(cache));
        ChoppySysCalls sys;
        auto image = Open(sys, Path("f"), cache);
        EXPECT_EQ(image->Size(), size);
        for (const auto& [offset, length] : reads) {
            SCOPED_TRACE(std::to_string(offset) + " +" + std::to_string(length));
            EXPECT_EQ(ReadImage(*image, offset, length), Slice(file, offset, length));
            EXPECT_EQ(Held(*image, offset, length), Slice(file, offset, length));
            // What one range needs is held whatever the bound; nothing more.
            if (length > 0) {
                EXPECT_LE(image->BytesHeld(),
                          std::max(cache, size_t(kBlock) * ((length + 2 * size_t(kBlock) - 2) / size_t(kBlock))));
            }
        }
        for (const int64_t at : {int64_t(0), kBlock - 1, kBlock, 2 * kBlock + 7, size - 1})
            EXPECT_EQ(image->At(at), file[size_t(at)]) << at;
        EXPECT_FALSE(image->ChangedOnDisk());
        EXPECT_FALSE(image->AllHeld());
        EXPECT_GE(image->Descriptor(), 0);
    }
}

TEST_F(FileImageTest, HeldBlocksAreNotReadAgain) {
    const Bytes file = Pattern(size_t(2 * kBlock), 4);
    WriteFileBytes(Path("f"), file);
    ChoppySysCalls sys;
    auto image = Open(sys, Path("f"));
    EXPECT_EQ(image->BytesHeld(), 0u);
    image->Ensure(5, 1);
    EXPECT_EQ(image->Data()[5], file[5]);
    const int preads = sys.PReads, fstats = sys.Fstats;
    EXPECT_EQ(fstats, 1);  // once before the block was read
    for (int64_t at = 0; at < kBlock; at += 999) EXPECT_EQ(image->At(at), file[size_t(at)]);
    EXPECT_EQ(ReadImage(*image, 100, 1000), Slice(file, 100, 1000));
    EXPECT_EQ(Held(*image, 7, size_t(kBlock) - 7), Slice(file, 7, size_t(kBlock) - 7));
    EXPECT_EQ(sys.PReads, preads);
    EXPECT_EQ(sys.Fstats, fstats);
    EXPECT_EQ(image->BytesHeld(), size_t(kBlock));
    // A copy of a block not held reads it from the file and keeps nothing.
    EXPECT_EQ(ReadImage(*image, kBlock + 3, 10), Slice(file, kBlock + 3, 10));
    EXPECT_GT(sys.PReads, preads);
    EXPECT_EQ(image->BytesHeld(), size_t(kBlock));

    // The block wanted last stays when the bound is passed: A, B, A, C drops B.
    WriteFileBytes(Path("g"), Pattern(size_t(3 * kBlock), 4));
    auto small = Open(sys, Path("g"), size_t(2 * kBlock));
    for (const int64_t at : {int64_t(0), kBlock, int64_t(1), 2 * kBlock}) small->Ensure(at, 1);
    const int before = sys.PReads;
    small->Ensure(2, 1);
    EXPECT_EQ(sys.PReads, before);
    EXPECT_EQ(small->Data()[2 * kBlock + 5], Pattern(size_t(3 * kBlock), 4)[size_t(2 * kBlock + 5)]);
    EXPECT_EQ(small->Data()[kBlock + 1], 0) << "dropped: its pages went back";
    small->Ensure(kBlock + 1, 1);
    EXPECT_GT(sys.PReads, before);
    EXPECT_EQ(small->Data()[kBlock + 1], Pattern(size_t(3 * kBlock), 4)[size_t(kBlock + 1)]);
}

// What fstat reports differs from the state at open in one field: only the size and the
// modification and change times, to the nanosecond, count.
TEST_F(FileImageTest, ChangedOnDiskComparesSizeAndTimesToTheNanosecond) {
    WriteFileBytes(Path("f"), Pattern(size_t(kBlock) + 1, 15));
    using Tweak = void (*)(struct stat&);
    const std::vector<std::pair<const char*, Tweak>> table = {
        {"size", [](struct stat& st) { st.st_size += 1; }},
        {"mtime s", [](struct stat& st) { st.st_mtim.tv_sec += 1; }},
        {"mtime ns", [](struct stat& st) { st.st_mtim.tv_nsec ^= 1; }},
        {"ctime s", [](struct stat& st) { st.st_ctim.tv_sec -= 1; }},
        {"ctime ns", [](struct stat& st) { st.st_ctim.tv_nsec ^= 1; }},
        {"atime", [](struct stat& st) { st.st_atim.tv_sec += 1; }},
        {"nothing", nullptr},
    };
    for (const auto& [name, tweak] : table) {
        SCOPED_TRACE(name);
        ChoppySysCalls sys;
        auto image = Open(sys, Path("f"));
        sys.Tweak = tweak;
        EXPECT_EQ(image->At(kBlock), Pattern(size_t(kBlock) + 1, 15).back());
        const bool counts = std::string(name) != "atime" && std::string(name) != "nothing";
        EXPECT_EQ(image->ChangedOnDisk(), counts);
        image->At(0);
        EXPECT_EQ(image->ChangedOnDisk(), counts);  // stays
    }
}

TEST_F(FileImageTest, SixteenGiBSparseFileReadWithinTheBound) {
    const int64_t size = int64_t(16) << 30;
    const Bytes tail = Pattern(size_t(1) << 20, 5);
    const int64_t tailAt = size - int64_t(tail.size()) - 777;  // neither block nor page aligned
    {
        const int fd = ::open(Path("big").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        if (::ftruncate(fd, off_t(size)) != 0) {
            const int err = errno;
            ::close(fd);
            GTEST_SKIP() << "no 16 GiB file here: " << std::strerror(err);
        }
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t(tailAt)), ssize_t(tail.size()));
        ASSERT_EQ(::pwrite(fd, "\x7f", 1, off_t(size - 1)), 1);
        ::close(fd);
    }
    constexpr size_t kCache = size_t(4) << 20;
    auto image = Open(DefaultSysCalls(), Path("big"), kCache);
    EXPECT_EQ(image->Size(), size);
    EXPECT_EQ(ReadImage(*image, tailAt, tail.size()), tail);
    EXPECT_EQ(image->At(size - 1), 0x7f);
    EXPECT_EQ(image->At(tailAt - 1), 0);
    EXPECT_EQ(image->At(tailAt + 12345), tail[12345]);

    // 64 MiB from all over the file, in the 64 KiB reads a scan makes.
    const Bytes zeros(size_t(64) << 10, 0);
    const int64_t stride = size / 256;
    for (int64_t i = 0; i < 256; ++i) {
        for (int64_t j = 0; j < 4; ++j) {
            const int64_t at = i * stride + j * int64_t(zeros.size()) + 3;
            const Bytes got = ReadImage(*image, at, zeros.size());
            ASSERT_EQ(got, zeros) << at;
            ASSERT_LE(image->BytesHeld(), kCache);
        }
    }
    // The window's way: each range made sure of in turn, the bound kept.
    for (int64_t i = 0; i < 256; ++i) {
        const int64_t at = i * stride + 3;
        ASSERT_EQ(Held(*image, at, zeros.size()), zeros) << at;
        ASSERT_LE(image->BytesHeld(), kCache + size_t(2 * kBlock));
    }
    EXPECT_EQ(Held(*image, tailAt, tail.size()), tail);
    EXPECT_EQ(ReadImage(*image, size - 4, 4), Bytes({0, 0, 0, 0x7f}));  // past the pattern, a hole
    EXPECT_EQ(ReadImage(*image, tailAt, tail.size()), tail);
    EXPECT_LE(image->BytesHeld(), kCache + size_t(2 * kBlock));
    EXPECT_FALSE(image->ChangedOnDisk());
}

TEST_F(FileImageTest, EditsAreKeptWhateverIsDropped) {
    const int64_t size = 40 * kBlock - 1000;
    Bytes file = Pattern(size_t(size), 6);
    WriteFileBytes(Path("f"), file);
    const size_t cache = size_t(2 * kBlock);
    auto image = Open(DefaultSysCalls(), Path("f"), cache);
    Bytes expected = file;
    const auto edit = [&](int64_t at, const Bytes& bytes) {
        image->Write(at, bytes.data(), bytes.size());
        std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
    };
    edit(5 * kBlock + 4090, Pattern(10, 7));        // inside one block
    edit(9 * kBlock - 3, Pattern(6, 8));            // across two blocks
    edit(20 * kBlock, Pattern(size_t(kBlock), 9));  // a whole block
    edit(size - 1, {0x42});
    // A write through the reference, as a stroke makes it.
    (*image)[30 * kBlock + 7] = 0x99;
    expected[size_t(30 * kBlock + 7)] = 0x99;

    // Every block wanted in turn, more than the bound holds many times over.
    for (int round = 0; round < 2; ++round)
        for (int64_t at = 0; at < size; at += 64 << 10) {
            const size_t n = size_t(std::min<int64_t>(64 << 10, size - at));
            ASSERT_EQ(Held(*image, at, n), Slice(expected, at, n)) << at;
            ASSERT_EQ(ReadImage(*image, at, n), Slice(expected, at, n)) << at;
        }
    const size_t editedBytes = 6 * size_t(kBlock) + size_t(size - 39 * kBlock);
    EXPECT_LE(image->BytesHeld(), cache + editedBytes);
    EXPECT_GE(image->BytesHeld(), editedBytes);
    EXPECT_EQ(ReadImage(*image, 0, size_t(size)), expected);
    EXPECT_EQ(image->At(size - 1), 0x42);

    // Saved in place: the file has the edits now, which stay held for undo.
    WriteFileBytes(Path("f"), expected);
    image->MarkSaved(-1, StatOf(Path("f")));
    EXPECT_FALSE(image->ChangedOnDisk());
    EXPECT_GE(image->BytesHeld(), editedBytes);
    EXPECT_EQ(image->Data()[20 * kBlock + 5], expected[size_t(20 * kBlock + 5)]);
    EXPECT_EQ(ReadImage(*image, 0, size_t(size)), expected);
    EXPECT_FALSE(image->ChangedOnDisk());
}

TEST_F(FileImageTest, SaveByRenameHandsOverTheNewFile) {
    const int64_t size = 6 * kBlock;
    const Bytes file = Pattern(size_t(size), 10);
    WriteFileBytes(Path("f"), file);
    ChoppySysCalls sys;
    auto image = Open(sys, Path("f"), size_t(kBlock));
    const int oldFd = image->Descriptor();
    image->Write(kBlock + 1, Bytes{1, 2, 3}.data(), 3);
    Bytes saved = file;
    saved[size_t(kBlock) + 1] = 1, saved[size_t(kBlock) + 2] = 2, saved[size_t(kBlock) + 3] = 3;
    saved[size_t(4 * kBlock)] = uint8_t(~saved[size_t(4 * kBlock)]);  // not in the image: only the new file has it
    WriteFileBytes(Path("new"), saved);
    ASSERT_EQ(::rename(Path("new").c_str(), Path("f").c_str()), 0);
    const int fd = ::open(Path("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st{};
    ASSERT_EQ(::fstat(fd, &st), 0);
    image->MarkSaved(fd, st);
    EXPECT_EQ(image->Descriptor(), fd);
    EXPECT_EQ(sys.Closed, std::vector<int>{oldFd});
    EXPECT_EQ(ReadImage(*image, 0, size_t(size)), saved);
    EXPECT_FALSE(image->ChangedOnDisk());
    image.reset();
    EXPECT_EQ(sys.Closed, (std::vector<int>{oldFd, fd}));
}

TEST_F(FileImageTest, FileTruncatedByAnotherProgram) {
    const int64_t size = 8 * kBlock;
    const Bytes file = Pattern(size_t(size), 11);
    WriteFileBytes(Path("f"), file);
    auto image = Open(DefaultSysCalls(), Path("f"));
    EXPECT_EQ(Held(*image, 0, 100), Slice(file, 0, 100));  // block 0 held
    const int64_t cut = 2 * kBlock + kBlock / 2;
    Truncate(Path("f"), cut);
    EXPECT_EQ(ReadImage(*image, 0, size_t(kBlock)), Slice(file, 0, size_t(kBlock)));  // held: no look at the file
    EXPECT_FALSE(image->ChangedOnDisk());

    EXPECT_EQ(ReadImage(*image, kBlock, size_t(kBlock)), Slice(file, kBlock, size_t(kBlock)));
    EXPECT_TRUE(image->ChangedOnDisk());
    Bytes expected = file;
    std::fill(expected.begin() + cut, expected.end(), 0);
    EXPECT_EQ(image->Size(), size);
    EXPECT_EQ(ReadImage(*image, 0, size_t(size)), expected);
    EXPECT_EQ(Held(*image, 0, size_t(size)), expected);
    EXPECT_EQ(image->At(size - 1), 0);
    EXPECT_EQ(image->At(cut - 1), file[size_t(cut - 1)]);

    // Cut to nothing, then grown past the image's end: still no crash, still zeros.
    Truncate(Path("f"), 0);
    auto again = Open(DefaultSysCalls(), Path("f"));
    EXPECT_EQ(again->Size(), 0);
    EXPECT_EQ(ReadImage(*again, 0, 0), Bytes());
    Truncate(Path("f"), size * 2);
    EXPECT_EQ(ReadImage(*image, 3 * kBlock, 10), Bytes(10, 0));
    EXPECT_TRUE(image->ChangedOnDisk());
}

TEST_F(FileImageTest, FileChangedOnDiskOtherwise) {
    const int64_t size = 3 * kBlock;
    const Bytes file = Pattern(size_t(size), 12);
    WriteFileBytes(Path("f"), file);
    // Times well in the past, so that any write moves them whatever the clock's grain.
    const struct timespec past[2] = {{946684800, 1}, {946684800, 1}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("f").c_str(), past, 0), 0);

    auto image = Open(DefaultSysCalls(), Path("f"));
    EXPECT_EQ(image->At(0), file[0]);
    {  // appended to
        const int fd = ::open(Path("f").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "more", 4), 4);
        ::close(fd);
    }
    EXPECT_FALSE(image->ChangedOnDisk());
    EXPECT_EQ(ReadImage(*image, 2 * kBlock - 2, 4), Slice(file, 2 * kBlock - 2, 4));
    EXPECT_TRUE(image->ChangedOnDisk());
    EXPECT_EQ(image->Size(), size);
    EXPECT_EQ(ReadImage(*image, size - 4, 4), Slice(file, size - 4, 4));  // not the bytes appended

    // The state given by a save is the one compared with from then on.
    image->MarkSaved(-1, StatOf(Path("f")));
    EXPECT_FALSE(image->ChangedOnDisk());
    auto fresh = Open(DefaultSysCalls(), Path("f"), 0);
    EXPECT_EQ(ReadImage(*fresh, 0, size_t(size)), file);
    EXPECT_FALSE(fresh->ChangedOnDisk());

    // Rewritten in place, the same size.
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("f").c_str(), past, 0), 0);
    auto inPlace = Open(DefaultSysCalls(), Path("f"), 0);
    {
        const int fd = ::open(Path("f").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
        ::close(fd);
    }
    EXPECT_EQ(inPlace->At(0), 'x');
    EXPECT_TRUE(inPlace->ChangedOnDisk());
}

TEST_F(FileImageTest, ReadErrorsRaiseTheErrorBoxText) {
    const Bytes file = Pattern(size_t(2 * kBlock), 13);
    WriteFileBytes(Path("f"), file);
    ChoppySysCalls sys;
    auto image = Open(sys, Path("f"));
    EXPECT_EQ(Held(*image, 0, 1), Bytes{file[0]});
    for (const int err : {EIO, ENOMEM, EACCES}) {
        sys.FailPReads = err;
        EXPECT_EQ(Outcome([&] { image->At(kBlock); }), IoErrorText(sys, err, Path("f")));
        EXPECT_EQ(Outcome([&] { ReadImage(*image, kBlock - 10, 20); }), IoErrorText(sys, err, Path("f")));
        EXPECT_EQ(Outcome([&] { image->Write(kBlock + 3, file.data(), 1); }), IoErrorText(sys, err, Path("f")));
        EXPECT_EQ(Outcome([&] { image->Ensure(kBlock, 1); }), IoErrorText(sys, err, Path("f")));
    }
    EXPECT_EQ(IoErrorText(sys, EIO, Path("f")), "I/O error 5");
    EXPECT_EQ(image->BytesHeld(), size_t(kBlock));  // nothing half read kept
    EXPECT_EQ(image->At(5), file[5]);  // held blocks still read
    sys.FailPReads = 0;
    sys.FailFstats = EIO;
    EXPECT_EQ(Outcome([&] { image->At(kBlock); }), "I/O error 5");
    sys.FailFstats = 0;
    EXPECT_EQ(ReadImage(*image, 0, file.size()), file);
    EXPECT_EQ(Held(*image, 0, file.size()), file);
}

TEST_F(FileImageTest, ThreadsReadingAtOnceAgreeWithTheFile) {
    const int64_t size = 24 * kBlock + 999;
    const Bytes file = Pattern(size_t(size), 14);
    WriteFileBytes(Path("f"), file);
    ChoppySysCalls sys;
    const size_t cache = size_t(3 * kBlock);
    auto image = Open(sys, Path("f"), cache);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            std::mt19937_64 rng(uint64_t(t) + 1);
            for (int i = 0; i < 300; ++i) {
                if (t == 0) {  // the window: a range made sure of, then read where it lies
                    const int64_t at = int64_t(rng() % uint64_t(size - 4096));
                    image->Ensure(at, 4096);
                    if (!std::equal(image->Data() + at, image->Data() + at + 4096, file.begin() + at)) ++wrong;
                } else if (t % 2 == 0) {  // a painter's copies: byte by byte over a small range
                    const int64_t at = int64_t(rng() % uint64_t(size - 512));
                    for (int64_t k = at; k < at + 512; k += 7)
                        if (image->At(k) != file[size_t(k)]) ++wrong;
                } else {  // a scan: larger reads anywhere
                    const int64_t at = int64_t(rng() % uint64_t(size));
                    const size_t n = size_t(std::min<uint64_t>(rng() % uint64_t(2 * kBlock), uint64_t(size - at)));
                    Bytes got(n);
                    image->Read(at, got.data(), n);
                    if (!std::equal(got.begin(), got.end(), file.begin() + at)) ++wrong;
                }
                if (image->BytesHeld() > cache + size_t(2 * kBlock)) ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(image->ChangedOnDisk());
}

}  // namespace
}  // namespace tessarin::test
