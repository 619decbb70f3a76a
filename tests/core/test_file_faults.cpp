// Every system call that loading and saving make, failed one at a time: each run
// makes exactly one call fail and checks the error text, that no descriptor
// leaks, that no temporary file is left, and what the file on disk holds.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "storage/ByteBuffer.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"
#include "storage/ParallelRead.h"

namespace tessarin::test {
namespace {

enum class Kind {
    Errno,  // the call fails with an error number (Fallocate returns it, Allocate returns false)
    Short,  // Read or Write moves fewer bytes than asked, which is no error
    Zero,   // Read or Write moves nothing and reports no error
};

struct Fault {
    size_t index = 0;  // which call fails, counted from 0
    Kind kind = Kind::Errno;
    int err = 0;
};

std::string Describe(const std::string& call, const Fault& f) {
    const char* kind = f.kind == Kind::Errno ? "errno" : f.kind == Kind::Short ? "short" : "zero";
    return "call " + std::to_string(f.index) + " (" + call + ") " + kind +
           (f.kind == Kind::Errno ? " " + std::to_string(f.err) : std::string());
}

// The real calls, recorded by name, with one of them made to fail. A call on a
// descriptor is named with what the descriptor was opened as ("PWrite(Write)",
// "Close(Entry)"), so the expectations can tell the steps of a save apart. A large
// file's parts are read on several threads at once, so the record is kept under a lock.
class FaultySysCalls : public TSysCalls {
public:
    std::vector<std::string> Calls;
    std::optional<Fault> Inject;
    int TempFailure = 0;  // when set, every new file in the directory fails with this error number
    bool NoUnnamedFiles = false;  // a file system without O_TMPFILE
    bool NoExchange = false;      // a file system that cannot swap two names
    bool Fired = false;

    int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
        const std::string kind = OpenKind(flags);
        if (Hit("OpenAt(" + kind + ")")) return Fail();
        const bool newFile = kind == "Unnamed" || kind == "Hidden";
        if ((kind == "Unnamed" && NoUnnamedFiles) || (newFile && TempFailure != 0)) {
            errno = kind == "Unnamed" && NoUnnamedFiles ? EOPNOTSUPP : TempFailure;
            return -1;
        }
        const int fd = TSysCalls::OpenAt(dir, name, flags, mode);
        if (fd >= 0) {
            const std::lock_guard<std::mutex> lock(mutex_);
            kinds_[fd] = kind;
        }
        return fd;
    }
    int Fstat(int fd, struct stat* st) override { return Hit("Fstat", fd) ? Fail() : TSysCalls::Fstat(fd, st); }
    int FstatAt(int dir, const char* name, struct stat* st) override {
        return Hit("FstatAt") ? Fail() : TSysCalls::FstatAt(dir, name, st);
    }
    int Stat(const char* path, struct stat* st) override { return Hit("Stat") ? Fail() : TSysCalls::Stat(path, st); }
    ssize_t ReadlinkAt(int dir, const char* name, char* buf, size_t size) override {
        return Hit("ReadlinkAt") ? Fail() : TSysCalls::ReadlinkAt(dir, name, buf, size);
    }
    ssize_t Read(int fd, void* buf, size_t count) override {
        if (!Hit("Read", fd)) return TSysCalls::Read(fd, buf, count);
        if (Inject->kind == Kind::Short) return TSysCalls::Read(fd, buf, std::max<size_t>(1, count / 2));
        if (Inject->kind == Kind::Zero) return 0;
        return Fail();
    }
    ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
        if (!Hit("PRead", fd)) return TSysCalls::PRead(fd, buf, count, offset);
        if (Inject->kind == Kind::Short) return TSysCalls::PRead(fd, buf, std::max<size_t>(1, count / 2), offset);
        if (Inject->kind == Kind::Zero) return 0;
        return Fail();
    }
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        if (!Hit("PWrite", fd)) return TSysCalls::PWrite(fd, buf, count, offset);
        if (Inject->kind == Kind::Short)
            return TSysCalls::PWrite(fd, buf, std::max<size_t>(1, count / 2), offset);
        if (Inject->kind == Kind::Zero) return 0;
        return Fail();
    }
    off_t Seek(int fd, off_t offset, int whence) override {
        return Hit("Seek", fd) ? Fail() : TSysCalls::Seek(fd, offset, whence);
    }
    int LinkUnnamed(int fd, int dir, const char* name) override {
        return Hit("LinkUnnamed", fd) ? Fail() : TSysCalls::LinkUnnamed(fd, dir, name);
    }
    ssize_t FListXattr(int fd, char* list, size_t size) override {
        return Hit("FListXattr", fd) ? Fail() : TSysCalls::FListXattr(fd, list, size);
    }
    ssize_t FGetXattr(int fd, const char* name, void* value, size_t size) override {
        return Hit("FGetXattr", fd) ? Fail() : TSysCalls::FGetXattr(fd, name, value, size);
    }
    int FSetXattr(int fd, const char* name, const void* value, size_t size) override {
        return Hit("FSetXattr", fd) ? Fail() : TSysCalls::FSetXattr(fd, name, value, size);
    }
    int FRemoveXattr(int fd, const char* name) override {
        return Hit("FRemoveXattr", fd) ? Fail() : TSysCalls::FRemoveXattr(fd, name);
    }
    int GetFlags(int fd, int* flags) override {
        return Hit("GetFlags", fd) ? Fail() : TSysCalls::GetFlags(fd, flags);
    }
    int SetFlags(int fd, int flags) override { return Hit("SetFlags", fd) ? Fail() : TSysCalls::SetFlags(fd, flags); }
    int Fsync(int fd) override { return Hit("Fsync", fd) ? Fail() : TSysCalls::Fsync(fd); }
    int Close(int fd) override {
        // A failed close still releases the descriptor, as on Linux.
        const bool hit = Hit("Close", fd);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            kinds_.erase(fd);
        }
        const int result = TSysCalls::Close(fd);
        return hit ? Fail() : result;
    }
    int RenameAt(int dir, const char* from, const char* to) override {
        return Hit("RenameAt") ? Fail() : TSysCalls::RenameAt(dir, from, to);
    }
    int ExchangeAt(int dir, const char* a, const char* b) override {
        if (Hit("ExchangeAt")) return Fail();
        if (NoExchange) {
            errno = EINVAL;
            return -1;
        }
        return TSysCalls::ExchangeAt(dir, a, b);
    }
    int RenameNewAt(int dir, const char* from, const char* to) override {
        return Hit("RenameNewAt") ? Fail() : TSysCalls::RenameNewAt(dir, from, to);
    }
    int UnlinkAt(int dir, const char* name) override {
        return Hit("UnlinkAt") ? Fail() : TSysCalls::UnlinkAt(dir, name);
    }
    int Fchmod(int fd, mode_t mode) override { return Hit("Fchmod", fd) ? Fail() : TSysCalls::Fchmod(fd, mode); }
    int Fchown(int fd, uid_t uid, gid_t gid) override {
        return Hit("Fchown", fd) ? Fail() : TSysCalls::Fchown(fd, uid, gid);
    }
    int Ftruncate(int fd, off_t length) override {
        return Hit("Ftruncate", fd) ? Fail() : TSysCalls::Ftruncate(fd, length);
    }
    int Fallocate(int fd, off_t offset, off_t length) override {
        return Hit("Fallocate", fd) ? Inject->err : TSysCalls::Fallocate(fd, offset, length);
    }
    int AccessAt(int dir, const char* name, int mode) override {
        return Hit("AccessAt") ? Fail() : TSysCalls::AccessAt(dir, name, mode);
    }
    int ListFolder(int dir, std::vector<std::string>& names) override {
        return Hit("ListFolder") ? Fail() : TSysCalls::ListFolder(dir, names);
    }
    bool Allocate(TByteBuffer& buffer, size_t size) override {
        return Hit("Allocate") ? false : TSysCalls::Allocate(buffer, size);
    }

private:
    // What a descriptor is: a folder or entry met on the walk (O_PATH), the new file
    // (unnamed or hidden), a folder opened to flush it, or a file opened to read or write.
    static std::string OpenKind(int flags) {
        if (flags & O_PATH) return flags & O_DIRECTORY ? "Folder" : "Entry";
        if ((flags & O_TMPFILE) == O_TMPFILE) return "Unnamed";
        if (flags & O_CREAT) return "Hidden";
        if (flags & O_DIRECTORY) return "SyncFolder";
        return (flags & O_ACCMODE) == O_RDONLY ? "Read" : "Write";
    }
    bool Hit(const std::string& name, int fd) {
        std::string kind;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto it = kinds_.find(fd);
            kind = it == kinds_.end() ? "?" : it->second;
        }
        return Hit(name + "(" + kind + ")");
    }
    bool Hit(const std::string& name) {
        const std::lock_guard<std::mutex> lock(mutex_);
        Calls.push_back(name);
        if (!Inject || Calls.size() - 1 != Inject->index) return false;
        Fired = true;
        return true;
    }
    int Fail() {
        errno = Inject->err;
        return -1;
    }
    std::mutex mutex_;
    std::map<int, std::string> kinds_;
};

bool Starts(const std::string& call, const char* prefix) { return call.rfind(prefix, 0) == 0; }
bool IsTransfer(const std::string& call) {
    return Starts(call, "Read(") || Starts(call, "PRead(") || Starts(call, "PWrite(");
}

// The faults tried on a call: every error number below, and for Read and Write
// also an interruption, a short transfer and a transfer of nothing.
std::vector<Fault> FaultsFor(const std::string& call, size_t index) {
    std::vector<Fault> faults;
    for (const int err : {ENOSPC, EACCES, EIO, ENOMEM}) faults.push_back({index, Kind::Errno, err});
    if (IsTransfer(call)) {
        faults.push_back({index, Kind::Errno, EINTR});
        faults.push_back({index, Kind::Short, 0});
        faults.push_back({index, Kind::Zero, 0});
    }
    return faults;
}

std::string TextFor(int err) {
    switch (err) {
        case ENOSPC: return "Disk full";
        case EACCES: return "File access denied";
        case EIO: return "I/O error 5";
        case ENOMEM: return "Out of memory";
        default: return "no text for error " + std::to_string(err);
    }
}

// A Read or Write fault that the loops must ride out, or the text it must give.
std::optional<std::string> TransferOutcome(const std::string& call, const Fault& f) {
    if (!IsTransfer(call)) return std::nullopt;
    if (f.kind == Kind::Short || (f.kind == Kind::Errno && f.err == EINTR)) return "OK";
    if (f.kind == Kind::Zero) return Starts(call, "PWrite(") ? "Disk full" : "Read beyond end of file";
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Loading

// A small file is read in one piece; a large one in parts on several threads, each
// with its own calls that can fail. Every part's read gets every fault.
struct LoadScenario {
    const char* name;
    int parts;  // 1: one read from the start
    std::vector<std::string> calls;
};

void PrintTo(const LoadScenario& sc, std::ostream* out) { *out << sc.name; }

const LoadScenario kLoadScenarios[] = {
    {"OneRead", 1, {"OpenAt(Read)", "Fstat(Read)", "Allocate", "Read(Read)", "Close(Read)"}},
    {"ThreeParts", 3,
     {"OpenAt(Read)", "Fstat(Read)", "Allocate", "PRead(Read)", "PRead(Read)", "PRead(Read)", "Close(Read)"}},
};

// A call of the walk to the file: opening and examining each part of the name (and
// reading links), or closing what it opened, whose failure changes nothing.
bool IsWalkClose(const std::string& call) { return call == "Close(Folder)" || call == "Close(Entry)"; }
bool IsWalkCall(const std::string& call) {
    return call == "OpenAt(Folder)" || call == "OpenAt(Entry)" || call == "Fstat(Folder)" ||
           call == "Fstat(Entry)" || call == "ReadlinkAt" || IsWalkClose(call);
}

class LoadFaults : public TempDirTest, public ::testing::WithParamInterface<LoadScenario> {};

TEST_P(LoadFaults, EveryFailingCallIsReportedWithoutLeaks) {
    const LoadScenario& sc = GetParam();
    const std::string file = Path("image.bin");
    // Three whole pages and a bit: room for three parts.
    const Bytes bytes = Pattern(3 * 4096 + 1000, 1);
    WriteFileBytes(file, bytes);

    FaultySysCalls clean;
    ASSERT_EQ(Load(clean, file, sc.parts), bytes);
    // The name is walked part by part, then the file itself is read.
    const auto opened = std::find(clean.Calls.begin(), clean.Calls.end(), "OpenAt(Read)");
    ASSERT_NE(opened, clean.Calls.end());
    ASSERT_GE(std::count(clean.Calls.begin(), opened, "OpenAt(Entry)"), 3) << "every part of the path is walked";
    EXPECT_TRUE(std::all_of(clean.Calls.begin(), opened, IsWalkCall));
    std::vector<std::string> reading;
    std::copy_if(opened, clean.Calls.end(), std::back_inserter(reading), [](const auto& c) { return !IsWalkClose(c); });
    ASSERT_EQ(reading, sc.calls);

    for (size_t i = 0; i < clean.Calls.size(); ++i) {
        const std::string& call = clean.Calls[i];
        for (const Fault& f : FaultsFor(call, i)) {
            SCOPED_TRACE(Describe(call, f));
            std::string expected;
            if (const auto transfer = TransferOutcome(call, f)) expected = *transfer;
            else if (call == "Allocate") expected = "Out of memory";
            else if (IsWalkClose(call)) expected = "OK";
            else expected = TextFor(f.err);

            FaultySysCalls sys;
            sys.Inject = f;
            const int fdsBefore = CountOpenFds();
            Bytes loaded;
            EXPECT_EQ(Outcome([&] { loaded = Load(sys, file, sc.parts); }), expected);
            EXPECT_TRUE(sys.Fired);
            EXPECT_EQ(CountOpenFds(), fdsBefore) << "a descriptor leaked";
            if (expected == "OK") {
                EXPECT_EQ(loaded, bytes);
            }
            EXPECT_EQ(ReadFileBytes(file), bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LoadFaults, ::testing::ValuesIn(kLoadScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Parts failing at different moments: the error is always that of the failing part
// nearest the start of the file, as one read from the start would have met it, and
// no part is still reading when the error comes out.
class SlowFailingParts : public TSysCalls {
public:
    struct Result {
        int err = 0;  // 0: the file ends here
        int delayMs = 0;
    };
    std::map<off_t, Result> Failing;  // by the offset of the part's first read
    int SlowOkMs = 0;                  // delay of every read that succeeds
    std::atomic<int> InFlight{0};
    std::atomic<int> MaxInFlight{0};

    ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
        const int now = ++InFlight;
        for (int seen = MaxInFlight; now > seen && !MaxInFlight.compare_exchange_weak(seen, now);) {}
        ssize_t result;
        const auto it = Failing.find(offset);
        if (it != Failing.end()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(it->second.delayMs));
            errno = it->second.err;
            result = it->second.err ? -1 : 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(SlowOkMs));
            result = TSysCalls::PRead(fd, buf, count, offset);
        }
        --InFlight;
        return result;
    }
};

class ParallelRead : public TempDirTest {};

TEST_F(ParallelRead, ReportsTheFailureNearestTheStart) {
    const std::string file = Path("parts.bin");
    const size_t page = 4096;
    WriteFileBytes(file, Pattern(4 * page, 5));
    // Every read takes a while, so that all four parts are reading at once.
    using R = SlowFailingParts::Result;
    struct Case {
        const char* name;
        std::map<off_t, R> failing;
        int slowOkMs;
        const char* outcome;
    };
    const Case cases[] = {
        {"a later part fails first", {{off_t(page), R{EACCES, 200}}, {off_t(3 * page), R{EIO, 100}}}, 100,
         "File access denied"},
        {"the file ends early in a part", {{0, R{0, 200}}, {off_t(2 * page), R{ENOSPC, 100}}}, 100,
         "Read beyond end of file"},
        {"one part fails while the others are slow", {{off_t(2 * page), R{EIO, 100}}}, 200, "I/O error 5"},
        {"every part reads", {}, 100, "OK"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        SlowFailingParts sys;
        sys.Failing = tc.failing;
        sys.SlowOkMs = tc.slowOkMs;
        TFileReader reader(sys, file);
        std::vector<uint8_t> buffer(4 * page);
        EXPECT_EQ(Outcome([&] { reader.ReadExact(buffer.data(), buffer.size(), 4); }), tc.outcome);
        EXPECT_EQ(sys.InFlight, 0) << "a part was still reading";
        EXPECT_EQ(sys.MaxInFlight, 4) << "the parts were not read at the same time";
        if (std::string(tc.outcome) == "OK") {
            EXPECT_EQ(buffer, ReadFileBytes(file));
        }
    }
}

TEST_F(ParallelRead, OnePartPerCoreAboveTheThresholdAndWholePagesEach) {
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    EXPECT_EQ(ReadPartsFor(0), 1);
    EXPECT_EQ(ReadPartsFor(kParallelReadThreshold - 1), 1);
    EXPECT_EQ(ReadPartsFor(kParallelReadThreshold), CPU_COUNT(&cores));
    // More parts than pages: one part per page, every byte read once.
    const std::string file = Path("pages.bin");
    const Bytes bytes = Pattern(2 * 4096 + 10, 6);
    WriteFileBytes(file, bytes);
    FaultySysCalls sys;
    EXPECT_EQ(Load(sys, file, 8), bytes);
    EXPECT_EQ(std::count(sys.Calls.begin(), sys.Calls.end(), "PRead(Read)"), 3);
}

// ---------------------------------------------------------------------------
// Saving

struct SaveScenario {
    const char* name;
    size_t oldSize;  // 0: no file yet
    size_t newSize;
    bool hardLinked;  // a second name for the file: written in place
    bool viaLink;     // saved through a symbolic link to the file
    int tempFailure;  // the directory takes no temporary file: written in place
    bool attributes = false;  // the file has an ACL and an extended attribute
    bool noUnnamed = false;   // the file system makes no unnamed files: a named temporary file
    bool noExchange = false;  // the file system cannot swap two names: a plain rename

    bool Exists() const { return oldSize > 0; }
    bool InPlace() const { return Exists() && (hardLinked || tempFailure != 0); }
};

void PrintTo(const SaveScenario& sc, std::ostream* out) { *out << sc.name; }

const SaveScenario kSaveScenarios[] = {
    {"new file", 0, 6000, false, false, 0},
    {"existing file", 4000, 6000, false, false, 0},
    {"existing file through a symbolic link", 4000, 3000, false, true, 0},
    {"two hard links, growing", 4000, 6000, true, false, 0},
    {"two hard links, shrinking", 8000, 6000, true, false, 0},
    {"directory without room for a temporary file", 4000, 6000, false, false, EACCES},
    {"file with an ACL, an extended attribute and a flag", 4000, 6000, false, false, 0, true},
    {"new file without unnamed files", 0, 6000, false, false, 0, false, true},
    {"existing file without unnamed files", 4000, 6000, false, false, 0, true, true},
    {"existing file where names cannot be swapped", 4000, 6000, false, false, 0, false, false, true},
};

class SaveFaults : public TempDirTest, public ::testing::WithParamInterface<SaveScenario> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        TempDirTest::TearDown();
    }

    // Lays out the scenario in a fresh directory; returns the path to save to.
    std::string Prepare(const std::string& dir) {
        const SaveScenario& sc = GetParam();
        const std::string file = dir + "/image.bin";
        if (sc.Exists()) WriteFileBytes(file, Pattern(sc.oldSize, 1), 0640);
        if (sc.attributes) {
            const std::string acl = AclXattr(0640, NobodyUid());
            if (::setxattr(file.c_str(), "user.tessarin", "kept", 4, 0) != 0 ||
                ::setxattr(file.c_str(), kAclName, acl.data(), acl.size(), 0) != 0)
                noAttributes_ = true;
            // And a file flag (nodump), where the file system keeps flags.
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_NODUMP_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        if (sc.hardLinked) {
            EXPECT_EQ(::link(file.c_str(), (dir + "/other.bin").c_str()), 0);
        }
        if (!sc.viaLink) return file;
        EXPECT_EQ(::symlink("image.bin", (dir + "/link").c_str()), 0);
        return dir + "/link";
    }

    static std::string Save(FaultySysCalls& sys, const std::string& path, const Bytes& bytes) {
        return Outcome([&] { WriteWholeFile(sys, path, bytes.data(), bytes.size()); });
    }

    // What saving must come to when call `index` of the clean run fails.
    static std::string Expected(const std::vector<std::string>& calls, const Fault& f) {
        const SaveScenario& sc = GetParam();
        const std::string& call = calls[f.index];
        const bool newFile = call.find("(Unnamed)") != std::string::npos || call.find("(Hidden)") != std::string::npos;
        // A failure that an existing file gets past by being written in place.
        const std::string inPlaceOrError = sc.Exists() ? "OK" : TextFor(f.err);
        if (IsWalkClose(call)) return "OK";
        if (const auto transfer = TransferOutcome(call, f)) {
            // A full disk while writing the new file: the changed blocks may still fit in place.
            if (*transfer == "Disk full" && newFile && sc.Exists()) return "OK";
            return *transfer;
        }
        if (Starts(call, "PWrite(") && newFile && f.err == ENOSPC) return inPlaceOrError;
        // Everything but the bytes is carried over to the empty new file first, and again
        // after writing: what fails to carry over sends the save in place. So does a new
        // file that cannot be made, and an old file that cannot be read for its attributes
        // and holes (which are then taken as data).
        if (call == "OpenAt(Unnamed)" || call == "OpenAt(Hidden)") return inPlaceOrError;
        if (call == "OpenAt(Read)" || call == "Fstat(Read)" || Starts(call, "FListXattr(") ||
            Starts(call, "FGetXattr(") || Starts(call, "FSetXattr(") || Starts(call, "FRemoveXattr(") ||
            Starts(call, "GetFlags(") || Starts(call, "SetFlags(") || Starts(call, "Fchown("))
            return "OK";
        if (Starts(call, "Seek(")) return "OK";
        // Closing what was only read, and the new file once it has taken the old one's
        // place, flushed: its bytes are safe whatever closing says.
        if (call == "Close(Read)" || call == "Close(Unnamed)" || call == "Close(Hidden)") return "OK";
        // The new file's own mode, where it has no old file to take it from.
        if (newFile && Starts(call, "Fchmod(")) return inPlaceOrError;
        // Examining the new file: in the carry-over, or once it has taken its place, when
        // the save is done (and the next one writes every block).
        if (newFile && Starts(call, "Fstat(")) return "OK";
        if ((Starts(call, "Ftruncate(") || Starts(call, "Fsync(")) && newFile && f.err == ENOSPC) return inPlaceOrError;
        // A rename refused: an existing file is written in place.
        if ((call == "RenameAt" || call == "ExchangeAt") && f.err == EACCES) return inPlaceOrError;
        // Removing the old file once it is swapped out: the save is done, the old
        // file is left under its hidden name for the next save to remove.
        if (call == "UnlinkAt") return "OK";
        // After the rename the new contents are in place and on disk: making the folder
        // entry itself durable is best effort.
        if (Starts(call, "OpenAt(SyncFolder)") || Starts(call, "Fsync(SyncFolder)") ||
            Starts(call, "Close(SyncFolder)") || call == "ListFolder")
            return "OK";
        // Tolerated: the reservation only has to find out whether the disk is full;
        // a file system that cannot reserve simply gets written.
        if (Starts(call, "Fallocate(")) return f.err == ENOSPC ? "Disk full" : "OK";
        return TextFor(f.err);
    }

    // The attributes Prepare gave the file are still there.
    void ExpectAttributes(const std::string& file) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(file.c_str(), "user.tessarin", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
        EXPECT_EQ(ReadXattr(file, kAclName), AclXattr(0640, NobodyUid()));
    }

    bool noAttributes_ = false;

private:
    mode_t oldMask_ = 0;
};

TEST_P(SaveFaults, EveryFailingCallKeepsTheOldFile) {
    const SaveScenario& sc = GetParam();
    const Bytes bytes = Pattern(sc.newSize, 2);
    const std::string cleanDir = NewDir("clean");
    const std::string cleanPath = Prepare(cleanDir);
    const ino_t cleanInode = sc.Exists() ? StatOf(cleanDir + "/image.bin").st_ino : 0;
    if (noAttributes_) GTEST_SKIP() << "the file system here takes no ACLs or extended attributes";
    FaultySysCalls clean;
    clean.TempFailure = sc.tempFailure;
    clean.NoUnnamedFiles = sc.noUnnamed;
    clean.NoExchange = sc.noExchange;
    ASSERT_EQ(Save(clean, cleanPath, bytes), "OK");
    ASSERT_EQ(ReadFileBytes(cleanDir + "/image.bin"), bytes);
    // The scenario takes the path it is meant to: an existing file is swapped with the
    // new one where the file system can, a new name is simply given.
    const auto count = [&](const char* call) { return std::count(clean.Calls.begin(), clean.Calls.end(), call); };
    const bool swapped = sc.Exists() && !sc.noExchange;
    ASSERT_EQ(count("ExchangeAt") == 1, !sc.InPlace() && sc.Exists());
    ASSERT_EQ(count("RenameAt") == 1, !sc.InPlace() && !swapped);
    if (sc.InPlace()) {
        ASSERT_EQ(StatOf(cleanDir + "/image.bin").st_ino, cleanInode);
        // Every block is written here, and all of them reserved in one run first, whether
        // the file grows or not.
        ASSERT_EQ(std::count(clean.Calls.begin(), clean.Calls.end(), "Fallocate(Write)"), 1);
    }
    // In place, the old contents are gone once the new bytes have all been written.
    const auto lastWrite = std::find_if(clean.Calls.rbegin(), clean.Calls.rend(), [&](const std::string& c) {
        return sc.InPlace() ? c == "PWrite(Write)" : Starts(c, "PWrite(");
    });
    ASSERT_NE(lastWrite, clean.Calls.rend());
    const size_t lastWriteIndex = size_t(clean.Calls.rend() - lastWrite) - 1;

    // The directory's names after any save, successful or not; no file yet after a
    // failed first save.
    std::vector<std::string> names{"image.bin"};
    if (sc.viaLink) names.push_back("link");
    if (sc.hardLinked) names.push_back("other.bin");

    int run = 0;
    for (size_t i = 0; i < clean.Calls.size(); ++i) {
        const std::string& call = clean.Calls[i];
        for (const Fault& f : FaultsFor(call, i)) {
            SCOPED_TRACE(Describe(call, f));
            const std::string dir = NewDir("run-" + std::to_string(run++));
            const std::string path = Prepare(dir);
            const std::string file = dir + "/image.bin";
            const Snapshot before = TakeSnapshot(dir);
            const ino_t inode = sc.Exists() ? StatOf(file).st_ino : 0;
            const std::string expected = Expected(clean.Calls, f);

            FaultySysCalls sys;
            sys.TempFailure = sc.tempFailure;
            sys.NoUnnamedFiles = sc.noUnnamed;
            sys.NoExchange = sc.noExchange;
            sys.Inject = f;
            const int fdsBefore = CountOpenFds();
            EXPECT_EQ(Save(sys, path, bytes), expected);
            EXPECT_TRUE(sys.Fired);
            EXPECT_EQ(CountOpenFds(), fdsBefore) << "a descriptor leaked";

            // Never a temporary file left behind, whatever happened, but the old file
            // when removing it failed after the swap.
            std::vector<std::string> left = ListDir(dir);
            if (call == "UnlinkAt") {
                ASSERT_EQ(left.size(), names.size() + 1);
                EXPECT_EQ(left.front().rfind(".image.bin.tessarin-save-", 0), 0u) << left.front();
                EXPECT_EQ(ReadFileBytes(dir + "/" + left.front()), Pattern(sc.oldSize, 1));
                left.erase(left.begin());
            }
            EXPECT_EQ(left, expected != "OK" && !sc.Exists() ? std::vector<std::string>{} : names);
            if (sc.viaLink) {
                EXPECT_TRUE(S_ISLNK(LstatOf(path).st_mode)) << "the link was replaced";
            }

            if (expected == "OK") {
                EXPECT_EQ(ReadFileBytes(file), bytes);
                EXPECT_EQ(StatOf(file).st_mode & 07777, sc.Exists() ? 0640u : 0644u);
                if (sc.hardLinked) {
                    EXPECT_EQ(ReadFileBytes(dir + "/other.bin"), bytes);
                }
                if (sc.attributes) ExpectAttributes(file);
            } else if (!sc.InPlace() || i <= lastWriteIndex) {
                // Through a temporary file, or in place before the new bytes were all
                // written: the file is exactly as it was, length included.
                EXPECT_EQ(TakeSnapshot(dir), before);
            } else {
                // In place after the new bytes were all written (truncating, syncing,
                // closing): the old contents cannot come back, but the file is still
                // the same file and holds the whole new image.
                const Bytes now = ReadFileBytes(file);
                EXPECT_TRUE(now.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), now.begin()));
            }
            if (sc.InPlace()) {
                EXPECT_EQ(StatOf(file).st_ino, inode);
                EXPECT_EQ(StatOf(file).st_nlink, sc.hardLinked ? 2u : 1u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SaveFaults, ::testing::ValuesIn(kSaveScenarios),
                         [](const ::testing::TestParamInfo<SaveScenario>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

}  // namespace
}  // namespace tessarin::test
