// Loading and saving whole files on the real file system: the error texts the
// user sees, and what is on disk afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "storage/ByteBuffer.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"
#include "storage/ParallelRead.h"

namespace tessarin::test {
namespace {

using Names = std::vector<std::string>;

// Fixture for the tests that need a folder of their own. A refusal reaches a test as an exception,
// and Outcome turns that into its text, or into "OK" when nothing was thrown, so the error cases
// compare plain strings.
class FileRoutines : public TempDirTest {
protected:
    TSysCalls& sys = DefaultSysCalls();

    // Lets a refusal through as an exception, for the tests that expect the save to succeed: a
    // thrown error then fails the test by itself. Tests that expect a refusal use SaveOutcome.
    void Save(const std::string& path, const Bytes& bytes) { WriteWholeFile(sys, path, bytes.data(), bytes.size()); }
    std::string SaveOutcome(const std::string& path, const Bytes& bytes) {
        return Outcome([&] { Save(path, bytes); });
    }
};

// Restores the process's file creation mask when it goes out of scope.
struct UmaskScope {
    // umask can only be read by setting it, so one call both installs the new mask and hands back
    // the one to restore. The mask belongs to the whole process: whatever else creates files
    // within the scope is masked too, so keep the scope to the save under test.
    explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
    ~UmaskScope() { ::umask(old); }
    mode_t old;
};

// The real calls, with the memory requests counted.
struct CountingAllocations : TSysCalls {
    int allocations = 0;
    bool Allocate(TByteBuffer& buffer, size_t size) override {
        ++allocations;
        return TSysCalls::Allocate(buffer, size);
    }
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(FileRoutines, LoadsRegularFilesWhole) {
    struct Case {
        const char* name;
        size_t size;
        bool throughLink;
    };
    // The last case lies 4097 bytes, a 4 KiB page and one byte more, past kParallelReadThreshold,
    // so the size does not end neatly where the threshold does. An empty file must load as no
    // bytes and not as an error.
    for (const auto& tc : {Case{"empty", 0, false}, Case{"one byte", 1, false}, Case{"small", 1000, false},
                           Case{"two MiB", size_t(2) << 20, false}, Case{"through a link", 4096, true},
                           Case{"read in parts", kParallelReadThreshold + 4097, false}}) {
        SCOPED_TRACE(tc.name);
        const std::string file = Path(std::string(tc.name) + ".bin");
        const Bytes bytes = Pattern(tc.size, 3);
        WriteFileBytes(file, bytes);
        std::string path = file;
        if (tc.throughLink) {
            // The link's name is the same for every case, so only one case may ask for a link: a
            // second symlink call would find the name taken and fail.
            path = Path("link-to-file");
            ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
        }
        EXPECT_TRUE(FileExists(path));
        EXPECT_EQ(Load(sys, path), bytes);
    }
}

// Builds one folder with everything the cases need, then loads each path in its own child and
// compares the error text. The two texts for a missing file differ by its folder: if the folder is
// there the file was not found, and if the folder itself is missing or is no folder the filename
// is invalid.
TEST_F(FileRoutines, RefusesWhatCannotBeLoaded) {
    const std::string regular = Path("regular.bin");
    WriteFileBytes(regular, Pattern(100, 1));
    const std::string secret = Path("secret.bin");
    WriteFileBytes(secret, Pattern(100, 2), 0600);
    const std::string closedDir = NewDir("closed");
    WriteFileBytes(closedDir + "/inside.bin", Pattern(100, 3));
    // Set after the file inside is written. With 0700 another user cannot pass through the folder,
    // so the load is denied by the folder and not by the file's own mode.
    ASSERT_EQ(::chmod(closedDir.c_str(), 0700), 0);
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string subdir = NewDir("subdir");
    ASSERT_EQ(::symlink(subdir.c_str(), Path("link-to-dir").c_str()), 0);
    // The link leads to a missing name in a folder that exists, so it counts as a missing file and
    // not as an invalid filename.
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    // Two links that name each other: following either never ends, and the system gives up with
    // ELOOP.
    ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);

    struct Case {
        std::string path;
        const char* error;
        bool asNobody;
    };
    const Case cases[] = {
        {Path("missing.bin"), "File not found", false},
        {Path("missing-dir/file.bin"), "Invalid filename", false},
        {regular + "/file.bin", "Invalid filename", false},  // a file used as a directory
        {Path("loop-a"), "Invalid filename", false},
        {Path("dangling"), "File not found", false},
        // Anything but a regular file is refused like a missing one, and opening a
        // pipe with no writer must not wait for one.
        {subdir, "File not found", false},
        {Path("link-to-dir"), "File not found", false},
        {fifo, "File not found", false},
        {"/dev/null", "File not found", false},
        {"/dev/zero", "File not found", false},
        {secret, "File access denied", true},
        {closedDir + "/inside.bin", "File access denied", true},
    };
    std::string notRun;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.path);
        // Only root can become another user, and root itself would be let into both files. Without
        // root these cases are noted and passed over while the others still run.
        if (tc.asNobody && ::geteuid() != 0) {
            notRun += " " + tc.path;
            continue;
        }
        // Each load runs in a child with a watchdog, so a blocking open fails the
        // case instead of stopping the whole run.
        const std::string outcome = RunInChild(
            [&] {
                ::alarm(60);
                // Done in the child, since a process that gives up root for good cannot go on with
                // the remaining cases.
                if (tc.asNobody) BecomeNobody();
            },
            [&] { Load(DefaultSysCalls(), tc.path); });
        EXPECT_EQ(outcome, tc.error);
    }
    // Skipping comes after the loop, so every case that could run has been checked by then.
    if (!notRun.empty()) GTEST_SKIP() << "loading as another user needs root; not run:" << notRun;
}

TEST_F(FileRoutines, TooManyOpenFiles) {
    const std::string file = Path("image.bin");
    WriteFileBytes(file, Pattern(100, 1));
    // Filled by the first function given to RunInChild and emptied by the second; both run in the
    // child, so they see the same list.
    std::vector<int> fillers;
    auto closeFillers = [&] {
        for (const int fd : fillers) ::close(fd);
    };
    const std::string outcome = RunInChild(
        [&] {
            // Load once with descriptors to spare: the sanitizers' first check of each
            // dynamic type needs a descriptor of its own.
            Load(DefaultSysCalls(), file);
            // Low enough that a few dozen opens use up every descriptor. The hard limit is lowered
            // as well, which a process without privileges cannot undo, so this belongs in the
            // child.
            const rlimit limit{64, 64};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("setrlimit");
            // The loop ends at the first failed open, with nothing after it to disturb errno.
            // EMFILE shows that the descriptors really ran out; any other error, such as a missing
            // /dev/null, would make the test prove nothing.
            for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
            if (errno != EMFILE) throw std::runtime_error("descriptors did not run out");
        },
        [&] {
            // The sanitizers need a descriptor or two to report anything: give them back
            // before the error is looked at.
            try {
                Load(DefaultSysCalls(), file);
            } catch (...) {
                // Closes the fillers and passes the same exception on, so that its text becomes
                // the outcome. A load that wrongly succeeds reaches the other closeFillers call
                // and gives an outcome that fails the comparison.
                closeFillers();
                throw;
            }
            closeFillers();
        });
    EXPECT_EQ(outcome, "Too many open files");
}

// Sizes past 2 and 4 GiB are told as they are (the file system's own limit comes first).
TEST_F(FileRoutines, FilesOfAnySizeTellTheirSize) {
    struct Case {
        int64_t size;
        const char* outcome;
    };
    // The sizes sit where narrower integers break. 2^31 - 1 is the last that fits a signed 32-bit
    // number and 2^31 the first that does not; 2^32 + 5 cut to 32 bits would read as 5, and 2^40
    // as 0.
    for (const auto& tc : {Case{(int64_t(1) << 31) - 1, "OK"}, Case{int64_t(1) << 31, "OK"},
                           Case{(int64_t(1) << 32) + 5, "OK"}, Case{int64_t(1) << 40, "OK"}}) {
        SCOPED_TRACE(tc.size);
        const std::string file = Path("sparse.bin");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate sets the length without writing data, so even the 1 TiB file takes hardly any
        // room where sparse files are supported.
        const int truncated = ::ftruncate(fd, off_t(tc.size));
        ::close(fd);
        // Skipping leaves the whole test, not just this case. The sizes rise from case to case, so
        // those the file system can hold have been checked before the first that it cannot.
        if (truncated != 0) GTEST_SKIP() << "the file system cannot hold a sparse file of " << tc.size << " bytes";
        TFileReader reader(sys, file);
        // Starts at a value no file has, so a Size that throws or is never reached cannot pass for
        // a right answer.
        int64_t size = -1;
        EXPECT_EQ(Outcome([&] { size = reader.Size(); }), tc.outcome);
        if (std::string(tc.outcome) == "OK") {
            EXPECT_EQ(size, tc.size);
        } else {
            // Loading stops before asking for any memory.
            CountingAllocations counting;
            EXPECT_EQ(Outcome([&] { Load(counting, file); }), tc.outcome);
            EXPECT_EQ(counting.allocations, 0);
        }
    }
}

TEST_F(FileRoutines, ReadingPastTheEndIsRefused) {
    const std::string file = Path("short.bin");
    const Bytes bytes = Pattern(100, 4);
    WriteFileBytes(file, bytes);
    TFileReader reader(sys, file);
    ASSERT_EQ(reader.Size(), 100);
    // Ten bytes longer than the file: 110 are asked for and 100 are there, so the read must run
    // into the end.
    std::vector<uint8_t> buffer(110, 0xEE);
    EXPECT_EQ(Outcome([&] { reader.ReadExact(buffer.data(), buffer.size()); }), "Read beyond end of file");
    // What was there arrived before the refusal.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin()));
}

TEST_F(FileRoutines, FileExistsOnlyForRegularFiles) {
    WriteFileBytes(Path("file.bin"), Pattern(10, 1));
    ASSERT_EQ(::symlink(Path("file.bin").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0666), 0);
    // The bytes 0xFE and 0xFF occur in no UTF-8 text. Linux file names are plain bytes, so the
    // name has to reach the system unchanged; the shorter name asked for below must not be taken
    // for this one.
    WriteFileBytes(Path("n\xfe\xff.bin"), Pattern(10, 1));  // not UTF-8
    struct Case {
        std::string path;
        bool exists;
    };
    // A name longer than the system takes whole, as a command line may give it: the
    // folders are made one inside the other.
    std::string deep = dir_;
    // An O_PATH descriptor serves only as a starting point for the calls ending in "at". Each step
    // names one folder relative to it, so the full path is never handed to the system while the
    // tree is built.
    int folder = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 24; ++i) {
        // A single name may have 255 bytes, so 200 is allowed. 24 levels of 200 bytes and a slash
        // add 24 * 201 = 4824 bytes, more than the 4096 of PATH_MAX on Linux.
        const std::string name(200, 'd');
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        // The next folder is opened through the current one, so the current one may be closed only
        // after this.
        const int next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        deep += "/" + name;
    }
    const int file = ::openat(folder, "deep.bin", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, "deep", 4), 4);
    ::close(file);
    ::close(folder);
    // Guards the point of the test: with a shorter path the two deep cases would pass without ever
    // meeting the system's limit.
    ASSERT_GT(deep.size(), size_t(PATH_MAX));
    // The deep path fails with ENAMETOOLONG if given to the system in one piece, so FileExists has
    // to get there another way. The missing deep file shows that it does look, and does not just
    // answer yes for long names.
    for (const auto& tc : {Case{deep + "/deep.bin", true}, Case{deep + "/missing.bin", false},
                           Case{Path("file.bin"), true}, Case{Path("link"), true}, Case{Path("dangling"), false},
                           Case{Path("missing"), false}, Case{dir_, false}, Case{Path("pipe"), false},
                           Case{"/dev/null", false}, Case{"", false},
                           Case{Path("n\xfe\xff.bin"), true}, Case{Path("n\xfe.bin"), false}})
        EXPECT_EQ(FileExists(tc.path), tc.exists) << tc.path;
}

// Works on the text alone; no path here has to exist. A path that ends in a slash has an empty
// name, and "." and ".." count as names. A backslash is an ordinary character, so
// "\\server\\a.bin" comes back whole.
TEST(FileNames, ExtractFileNameTakesThePartAfterTheLastSlash) {
    struct Case {
        const char* path;
        const char* name;
    };
    for (const auto& tc : {Case{"/home/user/game.bin", "game.bin"}, Case{"game.bin", "game.bin"},
                           Case{"/game.bin", "game.bin"}, Case{"dir/", ""}, Case{"", ""},
                           Case{"a.b/c.d.e", "c.d.e"}, Case{"/", ""}, Case{"//", ""}, Case{"a//b", "b"},
                           Case{"dir//", ""}, Case{".", "."}, Case{"..", ".."}, Case{"/x/..", ".."},
                           Case{"\\server\\a.bin", "\\server\\a.bin"}, Case{"d\xff/n\xfe.bin", "n\xfe.bin"}})
        EXPECT_EQ(ExtractFileName(tc.path), tc.name) << tc.path;
}

// The result must be usable as a folder, so it is never empty here: a bare name gives "." and
// "/game.bin", with nothing before its slash, gives "/". Only the last slash is cut off, so
// "//game.bin" also leaves "/".
TEST(FileNames, DirectoryOfTakesThePartBeforeTheLastSlash) {
    struct Case {
        const char* path;
        const char* folder;
    };
    for (const auto& tc : {Case{"/home/user/game.bin", "/home/user"}, Case{"game.bin", "."},
                           Case{"/game.bin", "/"}, Case{"examples/font.bin", "examples"}, Case{"a.b/c.d.e", "a.b"},
                           Case{"./game.bin", "."}, Case{"//game.bin", "/"}, Case{"\\server\\a.bin", "."},
                           Case{"d\xff/n\xfe.bin", "d\xff"}})
        EXPECT_EQ(DirectoryOf(tc.path), tc.folder) << tc.path;
}

// Most numbers map straight to a text. ENOENT alone has two, chosen by whether the path's folder
// exists: /tmp does, so the file was not found, while a missing folder makes the filename invalid.
// Numbers without a text of their own are shown as they are, as with EIO, which is 5 on Linux.
TEST(FileNames, ErrorTextForEachErrorNumber) {
    struct Case {
        int err;
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, "/tmp/missing.bin", "File not found"},
        {ENOENT, "/tmp/no-such-directory-for-tessarin/missing.bin", "Invalid filename"},
        {ENOTDIR, "/tmp/x", "Invalid filename"},
        {ENAMETOOLONG, "/tmp/x", "Invalid filename"},
        {ELOOP, "/tmp/x", "Invalid filename"},
        {EMFILE, "/tmp/x", "Too many open files"},
        {ENFILE, "/tmp/x", "Too many open files"},
        {EACCES, "/tmp/x", "File access denied"},
        {EPERM, "/tmp/x", "File access denied"},
        {EROFS, "/tmp/x", "File access denied"},
        {EISDIR, "/tmp/x", "File access denied"},
        {ETXTBSY, "/tmp/x", "File access denied"},
        {ENOSPC, "/tmp/x", "Disk full"},
        {EDQUOT, "/tmp/x", "Disk full"},
        {EFBIG, "/tmp/x", "Disk full"},
        {ENOMEM, "/tmp/x", "Out of memory"},
        {EIO, "/tmp/x", "I/O error 5"},
        {EINVAL, "/tmp/x", "I/O error 22"},
    };
    for (const auto& tc : cases) EXPECT_EQ(IoErrorText(DefaultSysCalls(), tc.err, tc.path), tc.text) << tc.err;
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(FileRoutines, NewFileTakesTheCreationMask) {
    // A new file asks for 0666 and the mask takes bits away: 022 leaves 0644, 027 leaves 0640, 0
    // leaves 0666 and 077 leaves 0600.
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const std::string dir = NewDir("mask-" + std::to_string(mask));
        const std::string file = dir + "/new.bin";
        const Bytes bytes = Pattern(5000, 7);
        {
            // The block ends the scope right after the save, so the checks and the next case's
            // folder are made under the usual mask.
            UmaskScope scope(mask);
            Save(file, bytes);
        }
        EXPECT_EQ(ReadFileBytes(file), bytes);
        EXPECT_EQ(StatOf(file).st_mode & 07777, 0666u & ~mask);
        // The folder holds the new file alone, so a temporary file used on the way must be gone.
        EXPECT_EQ(ListDir(dir), Names{"new.bin"});
    }
}

TEST_F(FileRoutines, ExistingFileIsReplacedKeepingModeOwnerAndGroup) {
    struct Case {
        mode_t mode;
        bool ownedByNobody;
        size_t oldSize, newSize;
    };
    // The sizes cover growing, shrinking and staying the same. The modes starting with 04 and 02
    // carry the set-user-ID and set-group-ID bits, which a change of owner clears: a save that
    // gives a new file its owner has to set the mode after that, or 04755 would end as 0755.
    const Case cases[] = {
        {0640, false, 1000, 1000}, {0604, false, 1000, 3000}, {0600, false, 3000, 10},
        {0755, false, 100, 100},   {0640, true, 1000, 1000},  {0604, true, 10, 5000},
        {04755, false, 100, 100},  {02775, false, 100, 100},  {04755, true, 100, 100},
    };
    int n = 0;
    int notRun = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE("mode " + std::to_string(tc.mode) + (tc.ownedByNobody ? " owned by nobody" : ""));
        if (tc.ownedByNobody && ::geteuid() != 0) {
            ++notRun;
            continue;
        }
        const std::string dir = NewDir("case-" + std::to_string(n++));
        const std::string file = dir + "/image.bin";
        WriteFileBytes(file, Pattern(tc.oldSize, 1), tc.mode);
        const uid_t uid = tc.ownedByNobody ? NobodyUid() : ::geteuid();
        const gid_t gid = tc.ownedByNobody ? NobodyGid() : ::getegid();
        ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), tc.mode), 0);  // chown clears set-id bits

        const Bytes bytes = Pattern(tc.newSize, 2);
        Save(file, bytes);
        const struct stat st = StatOf(file);
        EXPECT_EQ(ReadFileBytes(file), bytes);
        // 07777 keeps the set-id and sticky bits in the comparison as well as the nine permission
        // bits; 0777 would let a lost set-id bit pass.
        EXPECT_EQ(st.st_mode & 07777, tc.mode);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        EXPECT_EQ(ListDir(dir), Names{"image.bin"});
    }
    if (notRun > 0) GTEST_SKIP() << "giving files to another user needs root; " << notRun << " cases not run";
}

TEST_F(FileRoutines, SymbolicLinksStayLinksAndTheirTargetsChange) {
    struct Case {
        const char* name;
        // Makes the links in dir; returns the path saved to and the file that must get the bytes.
        std::function<std::pair<std::string, std::string>(const std::string& dir)> make;
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute link",
         [](const std::string& dir) {
             EXPECT_EQ(::symlink((dir + "/target.bin").c_str(), (dir + "/link").c_str()), 0);
             return std::pair{dir + "/link", dir + "/target.bin"};
         },
         true},
        {"relative link from another directory",
         [](const std::string& dir) {
             EXPECT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
             // A relative link is resolved from the folder that holds the link, here sub, and not
             // from the process's working folder. A save that resolves links itself must do the
             // same to reach dir/target.bin.
             EXPECT_EQ(::symlink("../target.bin", (dir + "/sub/link").c_str()), 0);
             return std::pair{dir + "/sub/link", dir + "/target.bin"};
         },
         true},
        {"chain of two links",
         [](const std::string& dir) {
             EXPECT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
             EXPECT_EQ(::symlink("../target.bin", (dir + "/sub/second").c_str()), 0);
             // Mixes both kinds: an absolute link leads to a relative one in another folder, so
             // each step has to be resolved from where its own link lies.
             EXPECT_EQ(::symlink((dir + "/sub/second").c_str(), (dir + "/first").c_str()), 0);
             return std::pair{dir + "/first", dir + "/target.bin"};
         },
         true},
        {"dangling link",
         [](const std::string& dir) {
             // Saving through a link to a missing file creates that file beside the link; it must
             // not put a regular file in the link's place.
             EXPECT_EQ(::symlink("created.bin", (dir + "/link").c_str()), 0);
             return std::pair{dir + "/link", dir + "/created.bin"};
         },
         false},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string dir = NewDir("case-" + std::to_string(n++));
        if (tc.targetExists) WriteFileBytes(dir + "/target.bin", Pattern(500, 1), 0640);
        const auto [path, target] = tc.make(dir);
        const Snapshot before = TakeSnapshot(dir);

        const Bytes bytes = Pattern(800, 2);
        // Fixes the mask for the dangling case, where the target is new and gets 0666 less 022,
        // which is 0644. The targets that existed keep their 0640 whatever the mask.
        UmaskScope scope(022);
        Save(path, bytes);

        EXPECT_EQ(ReadFileBytes(target), bytes);
        EXPECT_EQ(StatOf(target).st_mode & 07777, tc.targetExists ? 0640u : 0644u);
        // Every link is still the same link; the only other change is the target.
        Snapshot after = TakeSnapshot(dir);
        // The target is taken out of both snapshots because its bytes are meant to change. For the
        // dangling link it is missing from the first one, and erasing it there does nothing.
        after.erase(target);
        Snapshot expected = before;
        expected.erase(target);
        EXPECT_EQ(after, expected);
    }
}

// Putting a new file under one name would leave the other name on the old bytes and split the
// pair. The same inode under both names and a link count of 2 show that it was written in place.
// Going from 1000 bytes to 10 also needs the old tail cut off.
TEST_F(FileRoutines, HardLinkedFileIsWrittenInPlace) {
    for (const size_t newSize : {size_t(3000), size_t(10), size_t(1000)}) {
        SCOPED_TRACE(newSize);
        const std::string dir = NewDir("size-" + std::to_string(newSize));
        const std::string a = dir + "/a.bin", b = dir + "/b.bin";
        WriteFileBytes(a, Pattern(1000, 1), 0640);
        ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
        const ino_t inode = StatOf(a).st_ino;

        const Bytes bytes = Pattern(newSize, 2);
        Save(a, bytes);
        EXPECT_EQ(ReadFileBytes(a), bytes);
        EXPECT_EQ(ReadFileBytes(b), bytes);
        EXPECT_EQ(StatOf(a).st_ino, inode);
        EXPECT_EQ(StatOf(b).st_ino, inode);
        EXPECT_EQ(StatOf(a).st_nlink, 2u);
        EXPECT_EQ(StatOf(a).st_mode & 07777, 0640u);
        EXPECT_EQ(ListDir(dir), (Names{"a.bin", "b.bin"}));
    }
}

// Refused saves change nothing at all in the directory.
TEST_F(FileRoutines, RefusedSavesLeaveTheDirectoryAsItWas) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& dir)> make;  // returns the path saved to
        const char* error;
        bool asNobody;
    };
    auto existing = [](mode_t mode) {
        // The mode is captured by value, since the returned function runs long after the call to
        // existing has ended.
        return [mode](const std::string& dir) {
            WriteFileBytes(dir + "/image.bin", Pattern(1000, 1), mode);
            return dir + "/image.bin";
        };
    };
    // The three cases without a write bit hold even for root, whom the system would let write, and
    // for an owner who could replace the file through its folder. The save therefore has to look
    // at the mode itself and not rely on a failed open.
    const Case cases[] = {
        {"no write bit 0444", existing(0444), "File access denied", false},
        {"no write bit 0400", existing(0400), "File access denied", false},
        {"no write bit 0555", existing(0555), "File access denied", false},
        {"root's 0644 file saved by nobody", existing(0644), "File access denied", true},
        {"new file in root's directory saved by nobody",
         [](const std::string& dir) { return dir + "/new.bin"; }, "File access denied", true},
        {"missing directory", [](const std::string& dir) { return dir + "/missing/new.bin"; }, "Invalid filename",
         false},
        {"a file used as a directory",
         [](const std::string& dir) {
             WriteFileBytes(dir + "/plain", Pattern(10, 1));
             return dir + "/plain/new.bin";
         },
         "Invalid filename", false},
        {"a directory where the file was",
         [](const std::string& dir) {
             EXPECT_EQ(::mkdir((dir + "/image.bin").c_str(), 0755), 0);
             return dir + "/image.bin";
         },
         "File access denied", false},
        {"a link to a directory",
         [](const std::string& dir) {
             EXPECT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
             EXPECT_EQ(::symlink("sub", (dir + "/link").c_str()), 0);
             return dir + "/link";
         },
         "File access denied", false},
        {"a loop of links",
         [](const std::string& dir) {
             EXPECT_EQ(::symlink("b", (dir + "/a").c_str()), 0);
             EXPECT_EQ(::symlink("a", (dir + "/b").c_str()), 0);
             return dir + "/a";
         },
         "Invalid filename", false},
        {"a pipe where the file was",
         [](const std::string& dir) {
             EXPECT_EQ(::mkfifo((dir + "/image.bin").c_str(), 0666), 0);
             return dir + "/image.bin";
         },
         "File access denied", false},
    };
    int n = 0;
    std::string notRun;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        if (tc.asNobody && ::geteuid() != 0) {
            notRun += std::string(" '") + tc.name + "'";
            continue;
        }
        const std::string dir = NewDir("case-" + std::to_string(n++));
        const std::string path = tc.make(dir);
        // Taken after make has set the scene, so that only what the save does can make a
        // difference.
        const Snapshot before = TakeSnapshot(dir);
        const Bytes bytes = Pattern(2000, 9);
        // The folder and its files are made before the child changes user, so they belong to root
        // and nobody meets them as a stranger. The snapshots are taken out here too, with the
        // rights to read everything.
        const std::string outcome = tc.asNobody ? RunInChild(BecomeNobody, [&] { Save(path, bytes); })
                                                : SaveOutcome(path, bytes);
        EXPECT_EQ(outcome, tc.error);
        EXPECT_EQ(TakeSnapshot(dir), before);
    }
    if (!notRun.empty()) GTEST_SKIP() << "saving as another user needs root; not run:" << notRun;
}

TEST_F(FileRoutines, ImmutableFileIsRefusedUntouched) {
    const std::string file = Path("image.bin");
    WriteFileBytes(file, Pattern(1000, 1), 0644);
    // MakeImmutable returns an empty string when it worked and the reason when it could not. The
    // flag stops even root, and the mode still reads 0644, so the mode alone does not tell that
    // this save must fail.
    if (const std::string why = MakeImmutable(file); !why.empty()) GTEST_SKIP() << why;
    const Snapshot before = TakeSnapshot(dir_);
    EXPECT_EQ(SaveOutcome(file, Pattern(2000, 2)), "File access denied");
    EXPECT_EQ(TakeSnapshot(dir_), before);
}

// A directory that takes no new file (immutable) still lets its files be written:
// the save goes in place.
TEST_F(FileRoutines, DirectoryWithoutRoomForATemporaryFileIsWrittenInPlace) {
    const std::string dir = NewDir("locked");
    struct Case {
        const char* name;
        size_t oldSize, newSize;
    };
    const Case cases[] = {{"grow.bin", 1000, 5000}, {"shrink.bin", 5000, 1000}, {"same.bin", 1000, 1000}};
    // The files must be made before the folder is locked: afterwards no name in it can be added,
    // removed or renamed, while the contents of existing files can still change.
    for (const auto& tc : cases) WriteFileBytes(dir + "/" + tc.name, Pattern(tc.oldSize, 1), 0604);
    if (const std::string why = MakeImmutable(dir); !why.empty()) GTEST_SKIP() << why;

    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string file = dir + "/" + tc.name;
        const ino_t inode = StatOf(file).st_ino;
        const Bytes bytes = Pattern(tc.newSize, 2);
        Save(file, bytes);
        EXPECT_EQ(ReadFileBytes(file), bytes);
        // The same inode means that the old file was rewritten and not replaced. For shrink.bin,
        // 5000 bytes to 1000, the length check above also shows that the tail was cut off.
        EXPECT_EQ(StatOf(file).st_ino, inode);
        EXPECT_EQ(StatOf(file).st_mode & 07777, 0604u);
    }
    EXPECT_EQ(ListDir(dir), (Names{"grow.bin", "same.bin", "shrink.bin"}));

    // A new file has nowhere to go.
    const Snapshot before = TakeSnapshot(dir);
    EXPECT_EQ(SaveOutcome(dir + "/new.bin", Pattern(100, 3)), "File access denied");
    EXPECT_EQ(TakeSnapshot(dir), before);
}

// 10 KiB on disk, 200 KiB to save, 64 KiB of room: the save is refused whole,
// whether it goes through a temporary file or in place (two hard links).
TEST_F(FileRoutines, DiskFullKeepsTheOldFile) {
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "in place" : "through a temporary file");
        const std::string dir = NewDir(hardLinked ? "small-linked" : "small");
        // A file system of its own with a fixed size makes the disk fill up without touching the
        // real one. Each pass mounts on a different folder.
        if (const std::string why = MountTmpfs(dir, "64k"); !why.empty()) GTEST_SKIP() << why;
        const std::string file = dir + "/image.bin";
        WriteFileBytes(file, Pattern(10 * 1024, 1), 0640);
        if (hardLinked) {
            ASSERT_EQ(::link(file.c_str(), (dir + "/other.bin").c_str()), 0);
        }
        const Snapshot before = TakeSnapshot(dir);

        // In place there is no second copy to fall back on: once old bytes are overwritten, a
        // later "Disk full" would leave a mixture. The full snapshot comparison therefore asks
        // that a failed save keep the old contents and size.
        EXPECT_EQ(SaveOutcome(file, Pattern(200 * 1024, 2)), "Disk full");
        EXPECT_EQ(TakeSnapshot(dir), before);
        EXPECT_EQ(ListDir(dir), hardLinked ? (Names{"image.bin", "other.bin"}) : Names{"image.bin"});

        // A new file that does not fit leaves nothing behind either.
        EXPECT_EQ(SaveOutcome(dir + "/new.bin", Pattern(200 * 1024, 3)), "Disk full");
        EXPECT_EQ(TakeSnapshot(dir), before);
    }
}

// The same through the file size limit, in a child process.
TEST_F(FileRoutines, FileSizeLimitKeepsTheOldFile) {
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "in place" : "through a temporary file");
        const std::string dir = NewDir(hardLinked ? "linked" : "single");
        const std::string file = dir + "/image.bin";
        WriteFileBytes(file, Pattern(10 * 1024, 1), 0640);
        if (hardLinked) {
            ASSERT_EQ(::link(file.c_str(), (dir + "/other.bin").c_str()), 0);
        }
        const Snapshot before = TakeSnapshot(dir);

        const Bytes bytes = Pattern(200 * 1024, 2);
        const std::string outcome = RunInChild(
            [] {
                ::signal(SIGXFSZ, SIG_IGN);
                // 64 KiB lies between the 10 KiB on disk and the 200 KiB to save. The limit holds
                // for the whole process, so it is set in the child, and the parent can go on
                // writing files.
                const rlimit limit{64 * 1024, 64 * 1024};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
            },
            [&] { WriteWholeFile(DefaultSysCalls(), file, bytes.data(), bytes.size()); });
        EXPECT_EQ(outcome, "Disk full");
        EXPECT_EQ(TakeSnapshot(dir), before);
    }
}

}  // namespace
}  // namespace tessarin::test
