// Saving from a byte source: through a new file the unchanged blocks are copied from
// the file as loaded (copy_file_range, only where it holds data, so holes stay holes)
// and only the edited ones read and written; a copy the file system refuses falls
// back to writing; a cancel leaves the old file as it was; in place only the edited
// blocks are written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FileTestSupport.h"
#include "storage/ByteSource.h"
#include "storage/ChangedBlocks.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"

namespace tessarin::test {
namespace {

using Names = std::vector<std::string>;
using Regions = std::vector<std::pair<int64_t, int64_t>>;  // [start, end) of each stretch of data

// Signed, so that it mixes with file offsets without turning them unsigned.
constexpr int64_t kBlock = int64_t(TChangedBlocks::kBlockSize);
constexpr int64_t kKiB = 1024, kMiB = kKiB << 10, kGiB = kMiB << 10;

// A file's bytes as loaded, read on demand, with edited blocks of its own on top; the
// bytes read are counted.
class TEditedFile : public TByteSource {
public:
    // The descriptor is borrowed: the test that opened it closes it, and it must stay open while
    // Edit or Read is called.
    TEditedFile(int fd, int64_t size) : fd_(fd), size_(size) { Changed.Reset(size_t(size)); }

    // The byte at offset gets mask xored into it.
    void Edit(int64_t offset, uint8_t mask) {
        // Blocks are keyed by their start, the offset rounded down to a multiple of kBlock. A
        // block is loaded at its first edit and later edits go on top of it.
        const int64_t start = offset / kBlock * kBlock;
        auto it = edited_.find(start);
        if (it == edited_.end()) {
            // The file's last block may be shorter than kBlock, and reading past the end would
            // throw.
            std::vector<uint8_t> block(size_t(std::min(kBlock, size_ - start)));
            // ReadFile is called directly, not Read, so that preparing an edit does not count in
            // BytesRead.
            ReadFile(start, block.data(), block.size());
            it = edited_.emplace(start, std::move(block)).first;
        }
        // The same mask given twice restores the byte, but its block stays marked as changed.
        it->second[size_t(offset - start)] ^= mask;
        Changed.Mark(size_t(offset));
    }
    int64_t Size() const override { return size_; }
    // Reads the file's own bytes first and then lays over them the part of every edited block that
    // falls inside the request. A read of [10, 30) over an edited block at 0 takes that block's
    // bytes 10 to 29 into dst[0] to dst[19].
    void Read(int64_t offset, uint8_t* dst, size_t size) const override {
        BytesRead += int64_t(size);
        ReadFile(offset, dst, size);
        const int64_t end = offset + int64_t(size);
        for (const auto& [start, block] : edited_)
            for (int64_t at = std::max(offset, start); at < std::min(end, start + int64_t(block.size())); ++at)
                dst[at - offset] = block[size_t(at - start)];
    }

    TChangedBlocks Changed;
    // Mutable because Read is const. It adds up the sizes asked of Read, so a test can tell that
    // unchanged blocks were not read through the source.
    mutable int64_t BytesRead = 0;

private:
    void ReadFile(int64_t offset, uint8_t* dst, size_t size) const {
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped. It
        // takes its own offset and leaves the descriptor's position alone, which matters because
        // the save uses the same descriptor.
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::pread(fd_, dst + done, size - done, off_t(offset + int64_t(done)));
            if (n <= 0) throw EInOutError("Read beyond end of file");
            done += size_t(n);
        }
    }

    int fd_;
    int64_t size_;
    std::map<int64_t, std::vector<uint8_t>> edited_;
};

// The real calls, with copies and writes recorded; copy_file_range can be made to fail.
struct TRecordingCalls : TSysCalls {
    int CopyFails = 0;  // the errno that copy_file_range fails with; -1: it copies nothing
    bool NoUnnamedFiles = false;
    // Counts attempts, the refused ones included, while BytesCopied grows only by what was really
    // copied. That is how a test sees that a refused copy is not tried again.
    int Copies = 0;
    int64_t BytesCopied = 0;
    Regions Written;  // each write, as [offset, end)

    ssize_t CopyFileRange(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t len, unsigned flags) override {
        ++Copies;
        if (CopyFails > 0) {
            errno = CopyFails;
            return -1;
        }
        // A result of 0 sets no errno and makes no progress; a caller that simply looped until all
        // was copied would never finish.
        if (CopyFails < 0) return 0;
        const ssize_t n = TSysCalls::CopyFileRange(fdIn, offIn, fdOut, offOut, len, flags);
        // A failed call returns -1, which must not be subtracted from the sum.
        if (n > 0) BytesCopied += n;
        return n;
    }
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        // Noted before the call with the length asked for, whatever the real write then returns.
        Written.push_back({int64_t(offset), int64_t(offset) + int64_t(count)});
        return TSysCalls::PWrite(fd, buf, count, offset);
    }
    int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
        // On Linux O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask is compared;
        // testing for any common bit would also refuse a plain open of a directory.
        if (NoUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return TSysCalls::OpenAt(dir, name, flags, mode);
    }
};

// Where the file holds data, as SEEK_DATA and SEEK_HOLE tell.
Regions DataRegions(const std::string& path) {
    // Walks from data to hole to data. The end of the file counts as a hole, so a last region that
    // touches it ends at the file size. A file that cannot be opened gives the same empty list as
    // one without data.
    Regions regions;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return regions;
    for (off_t at = 0;;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        // Past the last data SEEK_DATA fails with ENXIO, which is the normal way out of the loop.
        if (data < 0) break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        // Also true for the -1 of a failed call; without it the next search could start at a
        // negative offset or stand still.
        if (hole <= data) break;
        regions.push_back({int64_t(data), int64_t(hole)});
        at = hole;
    }
    ::close(fd);
    return regions;
}

// Any failure or short read gives an empty result, which then differs from the expected bytes
// instead of passing with zeros in the gap.
Bytes ReadAt(const std::string& path, int64_t offset, int64_t size) {
    Bytes bytes(static_cast<size_t>(size));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, bytes.data(), bytes.size(), off_t(offset));
    if (fd >= 0) ::close(fd);
    if (n != ssize_t(size)) bytes.clear();
    return bytes;
}

// Overlapping regions count twice, so a sum of writes equal to the size of the data speaks against
// a stretch written again.
int64_t Total(const Regions& regions) {
    int64_t total = 0;
    for (const auto& [start, end] : regions) total += end - start;
    return total;
}

// Whether copy_file_range copies between two files here at all.
bool KernelCopies(const std::string& dir) {
    // Tried with real files in the given directory, because the answer depends on the file system
    // as well as on the kernel. Anything less than the full 100 bytes counts as no.
    const std::string from = dir + "/probe-from", to = dir + "/probe-to";
    WriteFileBytes(from, Pattern(100, 9));
    WriteFileBytes(to, {});
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC), out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    const bool copies = in >= 0 && out >= 0 && ::copy_file_range(in, nullptr, out, nullptr, 100, 0) == 100;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    ::unlink(from.c_str());
    ::unlink(to.c_str());
    return copies;
}

class SaveCopy : public TempDirTest {
protected:
    // The real calls, for loading stamps and checking afterwards, so that these leave no trace in
    // a test's TRecordingCalls.
    TSysCalls& sys = DefaultSysCalls();

    // A file of `size` bytes that holds data only in `regions` (seeded bytes); false
    // when the file system here does not keep the holes.
    bool MakeSparse(const std::string& path, int64_t size, const Regions& regions) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        // Growing an empty file by ftruncate gives it its size without data; only the writes below
        // fill parts of it.
        EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
        uint8_t seed = 1;
        for (const auto& [start, end] : regions) {
            // A new seed for each region, so bytes saved into the wrong region do not match.
            const Bytes bytes = Pattern(size_t(end - start), seed++);
            EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(start)), ssize_t(bytes.size()));
        }
        ::fsync(fd);
        ::close(fd);
        // An exact comparison, so region edges must fall on the file system's block edges. Where
        // blocks are larger or holes are not kept, the regions reported differ and the caller
        // skips its test.
        return DataRegions(path) == regions;
    }
    // What the file holds in each region.
    static std::vector<Bytes> Contents(const std::string& path, const Regions& regions) {
        // One entry per region in the order given, so expected[1] in the tests is the second
        // region.
        std::vector<Bytes> contents;
        for (const auto& [start, end] : regions) contents.push_back(ReadAt(path, start, end - start));
        return contents;
    }
    // The state of a file as loading it records it.
    TFileStamp LoadedStamp(const std::string& path) {
        // Taken through the same reader class that loads files. Each call gives a separate stamp,
        // which a test then hands to the save to be checked and brought up to date.
        TFileReader reader(sys, path);
        TFileStamp stamp = reader.Stamp();
        reader.Close();
        return stamp;
    }
};

// 16 GiB that hold data in three places, the last one at the very end.
const Regions kHugeData = {{0, 64 * kKiB}, {5 * kGiB, 5 * kGiB + kMiB}, {16 * kGiB - 12 * kKiB, 16 * kGiB}};
// Equal to the end of the last region, so the file ends in data and not in a hole.
constexpr int64_t kHugeSize = 16 * kGiB;
// Lies 256 KiB + 7 bytes into the second region: off a block's start, and with its whole block
// inside data. The byte counts below rely on that.
constexpr int64_t kHugeEdit = 5 * kGiB + 256 * kKiB + 7;

TEST_F(SaveCopy, AHugeSparseFileIsCopiedExceptTheEditedBlockAndKeepsItsHoles) {
    const std::string probe = NewDir("probe");
    // Probed in a folder of its own, so that the listing of a case's folder holds nothing but the
    // saved file.
    const bool kernelCopies = KernelCopies(probe);
    struct Case {
        const char* name;
        int copyFails;  // 0: copy_file_range works
    };
    const Case cases[] = {
        {"copied in the kernel", 0},
        {"another file system", EXDEV},
        {"a kernel without copy_file_range", ENOSYS},
        {"a file system that cannot copy", EOPNOTSUPP},
        {"files copy_file_range refuses", EINVAL},
        {"nothing copied", -1},
    };
    // The start of the block that holds the edit, where its one write is expected.
    const int64_t editedBlock = kHugeEdit / kBlock * kBlock;
    int n = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The other cases never reach the real call, so they run even where the kernel cannot
        // copy.
        if (tc.copyFails == 0 && !kernelCopies) continue;  // reported at the end
        const std::string folder = NewDir("case-" + std::to_string(n++));
        const std::string file = folder + "/image.bin";
        if (!MakeSparse(file, kHugeSize, kHugeData)) GTEST_SKIP() << "the file system here fills holes";
        // Taken before the save, then given the same edit by hand: index 1 is the region at 5 GiB,
        // and the byte in it is 256 KiB + 7.
        std::vector<Bytes> expected = Contents(file, kHugeData);
        expected[1][size_t(kHugeEdit - kHugeData[1].first)] ^= 0x5A;
        const struct stat old = StatOf(file);
        TFileStamp stamp = LoadedStamp(file);

        // Opened before the save, this descriptor stays on the old file after the name has gone to
        // the new one, so the source can still read it.
        const int loaded = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(loaded, 0);
        TEditedFile bytes(loaded, kHugeSize);
        bytes.Edit(kHugeEdit, 0x5A);
        Regions progress;  // done, total
        TSaveSource source;
        source.Bytes = &bytes;
        source.Unchanged = loaded;
        source.Changed = &bytes.Changed;
        source.Progress = [&](int64_t done, int64_t total) {
            progress.push_back({done, total});
            return true;
        };
        TRecordingCalls calls;
        // Passed on as it is: 0 lets the real call through, a positive number is the errno to fail
        // with, and -1 makes the call return 0.
        calls.CopyFails = tc.copyFails;
        TSaveTarget target(calls, file, stamp);
        target.Write(source, stamp);
        ::close(loaded);

        const struct stat now = StatOf(file);
        // The old file was held open during the save, so its inode number could not be given to
        // the new one, and equal numbers would mean the same file.
        EXPECT_NE(now.st_ino, old.st_ino) << "saved through a new file";
        EXPECT_EQ(now.st_size, kHugeSize);
        EXPECT_EQ(DataRegions(file), kHugeData) << "a hole was filled, or data lost";
        // st_blocks counts units of 512 bytes. The data takes 64 KiB + 1 MiB + 12 KiB = 1100 KiB,
        // so 8 MiB leaves room for the file system's own needs and is still far below 16 GiB.
        EXPECT_LT(int64_t(now.st_blocks) * 512, 8 * kMiB);
        EXPECT_EQ(Contents(file, kHugeData), expected);
        // Write brings the stamp up to date with the new file; a stamp left from loading would
        // report a change here.
        EXPECT_EQ(TSaveTarget(sys, file, stamp).Change(), TDiskChange::None);
        EXPECT_EQ(ListDir(folder), Names{"image.bin"});

        // Every byte of data goes through once, copied or written.
        const int64_t data = Total(kHugeData);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), std::make_pair(data, data));
        // Progress may repeat a figure but not go back, and its total is the size of the data, not
        // of the file, from the first call on.
        for (size_t i = 1; i < progress.size(); ++i) {
            EXPECT_LE(progress[i - 1].first, progress[i].first);
            EXPECT_EQ(progress[i].second, data);
        }
        if (tc.copyFails == 0) {
            EXPECT_GE(calls.Copies, 1);
            // Of the 1100 KiB of data all but the edited block go through the kernel, and that
            // block is the one write.
            EXPECT_EQ(calls.BytesCopied, data - kBlock);
            EXPECT_EQ(calls.Written, (Regions{{editedBlock, editedBlock + kBlock}}));
            EXPECT_EQ(bytes.BytesRead, kBlock) << "only the edited block is read";
        } else {
            // There are three regions but one attempt: the first refusal settles the matter for
            // the rest of the save, which then reads and writes all of the data.
            EXPECT_EQ(calls.Copies, 1) << "a copy that cannot work is tried once";
            EXPECT_EQ(Total(calls.Written), data);
            EXPECT_EQ(bytes.BytesRead, data);
            for (const auto& [start, end] : calls.Written) EXPECT_LE(end - start, 4 * kMiB) << "written in pieces";
        }
    }
    // Skips only now, so the fallback cases have run and any failure in them still counts.
    if (!kernelCopies) GTEST_SKIP() << "copy_file_range copies nothing here; the fallbacks were checked";
}

TEST_F(SaveCopy, ACancelHalfWayLeavesTheOldFileAsItWas) {
    // 64 MiB, with 64 KiB of data every 8 MiB: several copies, and 16 pieces to write.
    Regions data;
    // Eight regions at 4, 12, up to 60 MiB, 512 KiB of data in all, so the cancel falls due once
    // 256 KiB are done.
    for (int64_t at = 0; at < 64 * kMiB; at += 8 * kMiB) data.push_back({at + 4 * kMiB, at + 4 * kMiB + 64 * kKiB});
    struct Case {
        const char* name;
        bool copy;      // the loaded file given to copy from
        bool unnamed;   // the new file unnamed until complete, or a hidden file
    };
    const Case cases[] = {
        {"copied, unnamed new file", true, true},
        {"copied, hidden new file", true, false},
        {"written, unnamed new file", false, true},
        {"written, hidden new file", false, false},
    };
    int n = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = NewDir("case-" + std::to_string(n++));
        const std::string file = folder + "/image.bin";
        if (!MakeSparse(file, 64 * kMiB, data)) GTEST_SKIP() << "the file system here fills holes";
        const std::vector<Bytes> before = Contents(file, data);
        const struct stat old = StatOf(file);
        TFileStamp stamp = LoadedStamp(file);
        // Write takes the stamp to update it, so a copy from before shows whether a cancelled save
        // touched it.
        const TFileStamp loadedStamp = stamp;

        const int loaded = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(loaded, 0);
        TEditedFile bytes(loaded, 64 * kMiB);
        bytes.Edit(data[0].first + 100, 0xFF);
        TSaveSource source;
        source.Bytes = &bytes;
        // With -1 there is no file to copy from, and all data goes through the byte source.
        source.Unchanged = tc.copy ? loaded : -1;
        source.Changed = &bytes.Changed;
        int askedAfterCancel = 0;
        bool cancelled = false;
        int64_t cancelledAt = 0, total = 0;
        source.Progress = [&](int64_t done, int64_t all) {
            if (cancelled) ++askedAfterCancel;
            // Once true it stays true, so every later answer is a refusal as well. The first
            // figure that reached half is kept in cancelledAt, where 0 can mean not yet, since
            // half of the data is more than 0.
            cancelled = cancelled || 2 * done >= all;
            cancelledAt = cancelled && cancelledAt == 0 ? done : cancelledAt;
            total = all;
            return !cancelled;
        };
        TRecordingCalls calls;
        // Refusing O_TMPFILE drives the save to its named new file, which has to be removed by
        // hand after a cancel.
        calls.NoUnnamedFiles = !tc.unnamed;
        // Counted while the loaded file is open, and compared after it was closed, hence one less
        // below.
        const int fdsBefore = CountOpenFds();
        bool threw = false;
        try {
            // The target is a temporary, so it is gone before the descriptors are counted. Any
            // exception other than the cancel leaves the test and fails it.
            TSaveTarget(calls, file, stamp).Write(source, stamp);
        } catch (const ESaveCancelled&) {
            threw = true;
        }
        ::close(loaded);
        EXPECT_TRUE(threw) << "the save went on";
        EXPECT_LT(cancelledAt, total) << "cancelled only at the end";
        // After the first refusal Progress must not be called again.
        EXPECT_EQ(askedAfterCancel, 0);
        EXPECT_EQ(tc.copy, calls.Copies > 0);
        EXPECT_EQ(CountOpenFds(), fdsBefore - 1) << "a descriptor leaked";  // the loaded one is closed

        const struct stat now = StatOf(file);
        // The folder held one file before the save, so any leftover shows, hidden or not.
        EXPECT_EQ(ListDir(folder), Names{"image.bin"}) << "a new file was left";
        EXPECT_EQ(now.st_ino, old.st_ino);
        EXPECT_EQ(now.st_size, old.st_size);
        EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
        EXPECT_EQ(Contents(file, data), before);
        EXPECT_EQ(DataRegions(file), data);
        EXPECT_TRUE(stamp.SameState(now) && loadedStamp.SameState(now)) << "the stamp still tells the file";
    }
}

TEST_F(SaveCopy, InPlaceOnlyTheEditedBlockIsReadAndWritten) {
    const std::string file = Path("image.bin");
    if (!MakeSparse(file, kHugeSize, kHugeData)) GTEST_SKIP() << "the file system here fills holes";
    // A second name for the file makes the save work in place: a new file put under one name would
    // leave the other with the old content.
    ASSERT_EQ(::link(file.c_str(), Path("other.bin").c_str()), 0);
    std::vector<Bytes> expected = Contents(file, kHugeData);
    expected[1][size_t(kHugeEdit - kHugeData[1].first)] ^= 0x5A;
    const ino_t inode = StatOf(file).st_ino;
    TFileStamp stamp = LoadedStamp(file);

    const int loaded = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(loaded, 0);
    TEditedFile bytes(loaded, kHugeSize);
    bytes.Edit(kHugeEdit, 0x5A);
    TSaveSource source;
    source.Bytes = &bytes;
    source.Unchanged = loaded;
    source.Changed = &bytes.Changed;
    TRecordingCalls calls;
    TSaveTarget(calls, file, stamp).Write(source, stamp);
    ::close(loaded);

    const int64_t editedBlock = kHugeEdit / kBlock * kBlock;
    EXPECT_EQ(calls.Written, (Regions{{editedBlock, editedBlock + kBlock}}));
    // The loaded descriptor was offered, but in place the unchanged blocks are already where they
    // belong.
    EXPECT_EQ(calls.Copies, 0);
    EXPECT_EQ(bytes.BytesRead, kBlock);
    EXPECT_EQ(StatOf(file).st_ino, inode);
    EXPECT_EQ(StatOf(file).st_nlink, 2u);
    EXPECT_EQ(DataRegions(file), kHugeData);
    EXPECT_EQ(Contents(file, kHugeData), expected);
    // Both names still lead to one inode, so the edit shows under the other name too.
    EXPECT_EQ(Contents(Path("other.bin"), kHugeData), expected);
    EXPECT_EQ(TSaveTarget(sys, file, stamp).Change(), TDiskChange::None);
}

// In place there is no old file to go back to once a block is overwritten. Progress is therefore
// asked with 0 done before the first write, and a refusal there stops the save; a later one is
// passed over and the remaining blocks are written.
TEST_F(SaveCopy, InPlaceACancelCountsOnlyBeforeTheFirstByte) {
    struct Case {
        const char* name;
        int64_t cancelAfter;  // Progress answers false once this many bytes are done
        bool cancelled;
    };
    const Case cases[] = {
        {"before a byte is written", 0, true},
        {"after the first block", kBlock, false},
    };
    int n = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = NewDir("case-" + std::to_string(n++));
        const std::string file = folder + "/image.bin";
        WriteFileBytes(file, Pattern(size_t(kMiB), 1));
        ASSERT_EQ(::link(file.c_str(), (folder + "/other.bin").c_str()), 0);
        const Snapshot before = TakeSnapshot(folder);
        TFileStamp stamp = LoadedStamp(file);

        Bytes image = Pattern(size_t(kMiB), 1);
        TChangedBlocks changed;
        changed.Reset(image.size());
        // Three blocks apart from each other, edited inside and at the very start, so 3 * kBlock
        // is the total to write.
        for (const int64_t at : {kBlock + 3, 40 * kBlock, 200 * kBlock + 9}) {
            image[size_t(at)] ^= 0x81;
            changed.Mark(size_t(at));
        }
        const TMemorySource bytes(image.data(), int64_t(image.size()));
        TSaveSource source;
        source.Bytes = &bytes;
        source.Changed = &changed;
        std::vector<int64_t> done;
        source.Progress = [&](int64_t d, int64_t total) {
            EXPECT_EQ(total, 3 * kBlock);
            done.push_back(d);
            // With cancelAfter 0 the first question, 0 < 0, is already refused. With kBlock the
            // answer is yes at 0 and no from kBlock on.
            return d < tc.cancelAfter;
        };
        TRecordingCalls calls;
        const std::string outcome = Outcome([&] { TSaveTarget(calls, file, stamp).Write(source, stamp); });
        EXPECT_EQ(outcome, tc.cancelled ? "Save cancelled" : "OK");
        if (tc.cancelled) {
            EXPECT_TRUE(calls.Written.empty());
            EXPECT_EQ(TakeSnapshot(folder), before);
            EXPECT_EQ(done, std::vector<int64_t>{0});
        } else {
            EXPECT_EQ(ReadFileBytes(file), image);
            EXPECT_EQ(Total(calls.Written), 3 * kBlock);
            // The refusal at kBlock changes nothing: the figures run on to the total.
            EXPECT_EQ(done, (std::vector<int64_t>{0, kBlock, 2 * kBlock, 3 * kBlock}));
        }
        EXPECT_EQ(StatOf(file).st_nlink, 2u);
        // Holds in both cases: the stamp fits the untouched file after a cancel and the written
        // one after a save.
        EXPECT_EQ(TSaveTarget(sys, file, stamp).Change(), TDiskChange::None);
    }
}

// The loaded file is copied from only when it is still the file at the name, as loaded.
TEST_F(SaveCopy, NoCopyFromAFileThatIsNotTheOneLoaded) {
    // Three reasons to distrust the loaded descriptor as a source of unchanged blocks. In each the
    // save must still succeed, with all its bytes from memory.
    enum class Change { WrittenSince, DescriptorOnAnotherFile, NoChangedBlocksKnown };
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"the file was written since it was loaded", Change::WrittenSince},
        {"the descriptor is open on another file", Change::DescriptorOnAnotherFile},
        {"which blocks were edited is not known", Change::NoChangedBlocksKnown},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = NewDir("case-" + std::to_string(n++));
        const std::string file = folder + "/image.bin", other = folder + "/other.bin";
        // Different seeds, so blocks copied from the wrong file would show in the saved one.
        WriteFileBytes(file, Pattern(size_t(256 * kKiB), 1));
        WriteFileBytes(other, Pattern(size_t(256 * kKiB), 3));
        TFileStamp stamp = LoadedStamp(file);
        const int loaded = ::open((tc.change == Change::DescriptorOnAnotherFile ? other : file).c_str(),
                                  O_RDONLY | O_CLOEXEC);
        ASSERT_GE(loaded, 0);
        if (tc.change == Change::WrittenSince) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            // The byte lies far from the edit at 10, in a block not marked as changed. A copy from
            // the loaded file would carry the x into the result, where the image has the pattern's
            // byte.
            ASSERT_EQ(::pwrite(fd, "x", 1, 100 * kKiB), 1);
            // A time of its own: a write within the clock's tick may leave the times alone.
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 5}};
            ASSERT_EQ(::futimens(fd, times), 0);
            ::close(fd);
        }
        Bytes image = Pattern(size_t(256 * kKiB), 1);
        TChangedBlocks changed;
        changed.Reset(image.size());
        image[10] ^= 1;
        changed.Mark(10);
        const TMemorySource bytes(image.data(), int64_t(image.size()));
        TSaveSource source;
        source.Bytes = &bytes;
        source.Unchanged = loaded;
        // Without the marks the save cannot tell which blocks still equal the file, so it may not
        // copy any, although the descriptor is the right one.
        source.Changed = tc.change == Change::NoChangedBlocksKnown ? nullptr : &changed;
        TRecordingCalls calls;
        TSaveTarget(calls, file, stamp).Write(source, stamp);
        ::close(loaded);
        EXPECT_EQ(calls.Copies, 0);
        // The saved file is the image in memory, so the x written from outside is gone again.
        EXPECT_EQ(ReadFileBytes(file), image);
        EXPECT_EQ(ReadFileBytes(other), Pattern(size_t(256 * kKiB), 3));
    }
}

}  // namespace
}  // namespace tessarin::test
