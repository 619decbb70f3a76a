// Saving when others share the folder or the file: links planted by another user,
// files of other users, ACLs, extended attributes and flags, mounts, changes made on
// disk since loading, and the in-place write that must neither fail halfway, write
// more than changed, nor wait on another program.
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "storage/FileRoutines.h"
#include "storage/SaveTarget.h"

namespace tessarin::test {
namespace {

using Names = std::vector<std::string>;

// A user with no name that plants links and files for the others.
constexpr uid_t kAttacker = 4242;

// Tests run inside the temporary folder `dir_`. Saves go through the real system calls in `sys`
// unless a test passes its own `TSysCalls` subclass to `WriteWholeFile`, which lets it watch or
// refuse single calls.
class SaveSafety : public TempDirTest {
protected:
    TSysCalls& sys = DefaultSysCalls();

    // A null `stamp` means nothing is known of the file as loaded; a given one is brought up to
    // date by the save, so a second check against it finds no change. `changed` matters only where
    // the file is written in place.
    void Save(const std::string& path, const Bytes& bytes, TFileStamp* stamp = nullptr,
              const TChangedBlocks* changed = nullptr) {
        WriteWholeFile(sys, path, bytes.data(), bytes.size(), stamp, changed);
    }
    // Privileges are dropped in the child only, so the test itself stays root and can go on
    // calling chown in its next round.
    std::string SaveAsNobody(const std::string& path, const Bytes& bytes, TFileStamp* stamp = nullptr) {
        return RunInChild(BecomeNobody, [&] { Save(path, bytes, stamp); });
    }
    // Whether saving would first ask about a change on disk.
    bool ChangedOnDisk(const std::string& path, const TFileStamp& stamp) {
        // The target is built anew at each call, so the stamp is compared with what the path holds
        // now.
        return TSaveTarget(sys, path, stamp).Change() != TDiskChange::None;
    }
    // The state of a file as loading it records it.
    TFileStamp LoadedStamp(const std::string& path) {
        TFileReader reader(sys, path);
        reader.Size();
        reader.Close();
        return reader.Stamp();
    }
    // Gives -1 when the file cannot be opened or its file system has no such flags, so a caller
    // must check for a negative value before building on the result. O_NONBLOCK keeps the open
    // from waiting.
    static int Flags(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = -1;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
        if (fd >= 0) ::close(fd);
        return flags;
    }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// be the test body that ends.
#define REQUIRE_ROOT(what) \
    if (::geteuid() != 0) GTEST_SKIP() << what << " needs root: users and mounts are set up as root"

// ---------------------------------------------------------------------------
// Links

TEST_F(SaveSafety, LinksInASharedStickyFolderAreFollowedOnlyForTheirOwnerOrTheFolders) {
    REQUIRE_ROOT("another user's link");
    const std::string home = NewDir("home");
    // The target belongs to the saver, who could write it directly. A refusal can therefore come
    // only from the link that leads there.
    ASSERT_EQ(::chown(home.c_str(), NobodyUid(), NobodyGid()), 0);
    const std::string secret = home + "/secret.bin";
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t linkOwner;
        const char* outcome;
    };
    // These follow the rule Linux knows as protected_symlinks: in a sticky folder that everyone
    // may write, a link is followed only if its owner is the one following it or the folder's
    // owner. In the first case 4242 is neither the saver nor root, so it is refused; the last case
    // has the same link owner, but without the sticky bit the rule does not apply.
    const Case cases[] = {
        {"another user's link in a sticky shared folder", 01777, kAttacker, "File access denied"},
        {"the saver's own link there", 01777, NobodyUid(), "OK"},
        {"the folder owner's link there", 01777, 0, "OK"},
        {"another user's link in a shared folder without the sticky bit", 0777, kAttacker, "OK"},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Every round starts again from 500 old bytes, since a round that followed its link left
        // 800 new ones here.
        WriteFileBytes(secret, Pattern(500, 1), 0600);
        ASSERT_EQ(::chown(secret.c_str(), NobodyUid(), NobodyGid()), 0);
        const std::string shared = NewDir("shared-" + std::to_string(n++));
        // The mode is set by chmod because the umask does not touch it, so the write bits for
        // others and the sticky bit arrive exactly as listed.
        ASSERT_EQ(::chmod(shared.c_str(), tc.folderMode), 0);
        const std::string doc = shared + "/doc.bin";
        ASSERT_EQ(::symlink(secret.c_str(), doc.c_str()), 0);
        // lchown changes the link itself; chown would follow it and give the secret file away
        // instead.
        ASSERT_EQ(::lchown(doc.c_str(), tc.linkOwner, tc.linkOwner), 0);

        const Bytes bytes = Pattern(800, 2);
        EXPECT_EQ(SaveAsNobody(doc, bytes), tc.outcome);
        const bool followed = std::string(tc.outcome) == "OK";
        // Either all 800 new bytes went through the link or the 500 old ones are untouched;
        // nothing in between passes.
        EXPECT_EQ(ReadFileBytes(secret), followed ? bytes : Pattern(500, 1));
        // A save that renamed a new file over the path would have put a regular file where the
        // link was.
        EXPECT_TRUE(S_ISLNK(LstatOf(doc).st_mode));
        EXPECT_EQ(ListDir(shared), Names{"doc.bin"});
    }
}

// ---------------------------------------------------------------------------
// Everything the file was stays

TEST_F(SaveSafety, FilesOfOtherUsersKeepTheirOwnerAndInode) {
    // The files are root's with mode 0666, so the saver may write them but cannot create a
    // replacement that root would own. Keeping the owner therefore means writing into the existing
    // file, even in the third case, where the saver owns the folder and could rename a new file
    // into place.
    REQUIRE_ROOT("a file of another user");
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
    };
    const Case cases[] = {
        {"folder everyone may write", 0777, 0},
        {"sticky folder everyone may write", 01777, 0},
        {"the saver's own folder", 0755, NobodyUid()},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = NewDir("folder-" + std::to_string(n++));
        ASSERT_EQ(::chown(folder.c_str(), tc.folderOwner, tc.folderOwner == 0 ? 0 : NobodyGid()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), tc.folderMode), 0);
        const std::string file = folder + "/image.bin";
        WriteFileBytes(file, Pattern(3000, 1), 0666);
        // The inode number tells a file written in place from one replaced under the same name,
        // which would have a new number.
        const ino_t inode = StatOf(file).st_ino;

        const Bytes bytes = Pattern(3000, 2);
        TFileStamp stamp = LoadedStamp(file);  // the document, as loaded
        EXPECT_EQ(SaveAsNobody(file, bytes, &stamp), "OK");
        const struct stat st = StatOf(file);
        EXPECT_EQ(ReadFileBytes(file), bytes);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(ListDir(folder), Names{"image.bin"});
    }
}

// The file has a single name and belongs to the user saving it, so what is checked is the result,
// whichever way the save takes: contents new, everything attached to the file as before.
TEST_F(SaveSafety, AclsExtendedAttributesAndFlagsAreKept) {
    const std::string file = Path("image.bin");
    WriteFileBytes(file, Pattern(3000, 1), 0640);
    const std::string acl = AclXattr(0640, NobodyUid());
    if (::setxattr(file.c_str(), kAclName, acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no POSIX ACLs on " << dir_ << ": " << std::strerror(errno);
    // The length 4 leaves out the terminating zero, so reading the attribute back gives exactly
    // "note".
    if (::setxattr(file.c_str(), "user.tessarin.note", "note", 4, 0) != 0)
        GTEST_SKIP() << "no extended attributes on " << dir_ << ": " << std::strerror(errno);
    const int flags = Flags(file);
    bool flagsSet = false;
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // FS_IOC_SETFLAGS replaces the whole set of flags, so the new bit is added to those
        // already there. The owner may set nodump without being root, unlike the immutable or
        // append-only flags.
        int with = flags | FS_NODUMP_FL;
        flagsSet = fd >= 0 && flags >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &with) == 0;
        if (fd >= 0) ::close(fd);
    }
    const mode_t mode = StatOf(file).st_mode & 07777;
    // With an ACL that names a user, the group bits of the mode show the ACL's mask. A wrong mask
    // would already show here, before the save is blamed for it.
    ASSERT_EQ(mode, 0640u) << "the ACL's mask is the group bits";

    const Bytes bytes = Pattern(5000, 2);
    Save(file, bytes);
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(ReadXattr(file, kAclName), acl);
    EXPECT_EQ(ReadXattr(file, "user.tessarin.note"), "note");
    EXPECT_EQ(StatOf(file).st_mode & 07777, mode);
    if (flagsSet) {
        EXPECT_TRUE(Flags(file) & FS_NODUMP_FL) << "the nodump flag was lost";
    }
    EXPECT_EQ(ListDir(dir_), Names{"image.bin"});
    // Skipping comes last so that the checks above have run, and a failure among them still
    // counts.
    if (!flagsSet) GTEST_SKIP() << "file flags cannot be set on " << dir_ << "; ACL and attributes were checked";
}

// A folder's default ACL would give the new file an ACL the old one never had.
TEST_F(SaveSafety, AFolderDefaultAclDoesNotReachTheSavedFile) {
    const std::string folder = NewDir("with-default");
    const std::string file = folder + "/image.bin";
    WriteFileBytes(file, Pattern(2000, 1), 0640);
    const std::string acl = AclXattr(0750, NobodyUid());
    // The default ACL is set after the file was written, so the file itself has none. Only a file
    // created in the folder from now on would inherit one.
    if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no default ACLs on " << dir_ << ": " << std::strerror(errno);
    Save(file, Pattern(2000, 2));
    EXPECT_EQ(ReadXattr(file, kAclName), "(none)");
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
}

TEST_F(SaveSafety, AFileWithAnotherMountedOverItIsWrittenInPlace) {
    REQUIRE_ROOT("a bind mount");
    // After the bind mount both paths lead to the file `shown`, and the contents first written to
    // `covered` lie hidden beneath. A rename onto a mount point fails with EBUSY, so replacing the
    // file is not possible here.
    const std::string shown = Path("shown.bin"), covered = Path("covered.bin");
    WriteFileBytes(shown, Pattern(2000, 1), 0644);
    WriteFileBytes(covered, Pattern(2000, 3), 0644);
    if (const std::string why = BindMount(shown, covered); !why.empty()) GTEST_SKIP() << why;
    const Bytes bytes = Pattern(2500, 2);
    Save(covered, bytes);
    EXPECT_EQ(ReadFileBytes(covered), bytes);
    EXPECT_EQ(ReadFileBytes(shown), bytes) << "the mounted file is the one written";
    EXPECT_EQ(ListDir(dir_), (Names{"covered.bin", "shown.bin"}));
}

// ---------------------------------------------------------------------------
// Changes on disk since loading

TEST_F(SaveSafety, ChangesOnDiskSinceLoadingAreNoticed) {
    // Each case changes the file in one way after the stamp was taken, and the save that follows
    // must succeed whatever the change was, even where the file is gone.
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> change;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"appended to",
         [](const std::string& file) {
             Bytes more = ReadFileBytes(file);
             more.push_back(1);
             WriteFileBytes(file, more);
         },
         true},
        {"same size, another modification time",
         [](const std::string& file) {
             // UTIME_OMIT leaves the access time alone; only the modification time moves, to
             // 1000000 seconds and 5 nanoseconds. Size, contents and inode stay the same.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 5}};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         },
         true},
        {"replaced by another file",
         [](const std::string& file) {
             // The contents are copied, so comparing sizes or bytes would find nothing: it is
             // another file under the same name.
             WriteFileBytes(file + ".new", ReadFileBytes(file));
             ASSERT_EQ(::rename((file + ".new").c_str(), file.c_str()), 0);
         },
         true},
        {"deleted", [](const std::string& file) { ASSERT_EQ(::unlink(file.c_str()), 0); }, true},
        {"a link where the file was",
         [](const std::string& file) {
             // The path still leads to the same inode with the same bytes, only now through a
             // link, and that must count as a change too.
             ASSERT_EQ(::rename(file.c_str(), (file + ".moved").c_str()), 0);
             ASSERT_EQ(::symlink((file + ".moved").c_str(), file.c_str()), 0);
         },
         true},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A folder for each case keeps the ".new" and ".moved" files of one from meeting those of
        // another.
        const std::string file = NewDir("case-" + std::to_string(n++)) + "/doc.bin";
        WriteFileBytes(file, Pattern(1000, 1), 0644);
        TFileStamp stamp = LoadedStamp(file);
        tc.change(file);
        EXPECT_EQ(ChangedOnDisk(file, stamp), tc.changed);
        // Saved with it, the file is what the stamp then records.
        Save(file, Pattern(1000, 2), &stamp);
        EXPECT_FALSE(ChangedOnDisk(file, stamp));
    }
    // Nothing known about a file: nothing to compare.
    EXPECT_FALSE(ChangedOnDisk(Path("anything.bin"), TFileStamp{}));
}

// With the file gone, its 0600 can come only from the stamp. Created as any new file under the
// mask 022, it would get 0666 & ~022 = 0644 and be readable by everyone.
TEST_F(SaveSafety, ADeletedFileComesBackWithItsPermissionBits) {
    const std::string file = Path("private.bin");
    WriteFileBytes(file, Pattern(1000, 1), 0600);
    TFileStamp stamp = LoadedStamp(file);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    // The mask belongs to the whole process, so the old one is kept and put back after the save
    // for the tests that follow.
    const mode_t mask = ::umask(022);
    Save(file, Pattern(1000, 2), &stamp);
    ::umask(mask);
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(file), Pattern(1000, 2));
}

// ---------------------------------------------------------------------------
// In place

TEST_F(SaveSafety, InPlaceSavesFindAFullDiskBeforeWritingAByte) {
    REQUIRE_ROOT("a small tmpfs");
    const std::string disk = NewDir("small");
    if (const std::string why = MountTmpfs(disk, "256k"); !why.empty()) GTEST_SKIP() << why;
    // 1 MiB long, 16 KiB of it stored: the rest is a hole that needs room once written.
    const std::string file = disk + "/sparse.bin";
    WriteFileBytes(file, Pattern(16 * 1024, 1), 0644);
    ASSERT_EQ(::truncate(file.c_str(), 1 << 20), 0);
    // A second name makes the save write in place, since replacing the file would leave the other
    // name with the old contents.
    ASSERT_EQ(::link(file.c_str(), (disk + "/other.bin").c_str()), 0);
    const Snapshot before = TakeSnapshot(disk);
    // The file is already 1 MiB long, so its length does not grow, yet filling its hole needs
    // about 1 MiB on a disk of 256 KiB. Comparing lengths alone would miss this, and the write
    // would stop partway.
    EXPECT_EQ(Outcome([&] { Save(file, Pattern(1 << 20, 2)); }), "Disk full");
    EXPECT_EQ(TakeSnapshot(disk), before);
}

// The size limit applies to the offset of a write, not to growth. Of the 200 KiB here, a save that
// simply began would overwrite the first 64 KiB and then fail, leaving a mix of old and new bytes.
TEST_F(SaveSafety, InPlaceSavesFindTheFileSizeLimitBeforeWritingAByte) {
    const std::string file = Path("image.bin");
    WriteFileBytes(file, Pattern(200 * 1024, 1), 0644);
    ASSERT_EQ(::link(file.c_str(), Path("other.bin").c_str()), 0);
    const Snapshot before = TakeSnapshot(dir_);
    const Bytes bytes = Pattern(200 * 1024, 2);  // the same length: nothing grows
    const std::string outcome = RunInChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG instead of ending
            // the child. Both limits are set in the child because a lowered hard limit cannot be
            // raised again without privilege.
            const rlimit limit{64 * 1024, 64 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
        },
        [&] { Save(file, bytes); });
    EXPECT_EQ(outcome, "Disk full");
    EXPECT_EQ(TakeSnapshot(dir_), before);
}

// The real calls, with the blocks written recorded.
struct RecordingWrites : TSysCalls {
    // In the order written; a block touched by two calls is listed twice.
    std::vector<size_t> Blocks;
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        // Counts each block the range touches, even in part. With blocks of size B, an offset of
        // 3B and a count of B record block 3 only: 4B is not below 3B + B, so the loop ends there.
        for (size_t b = size_t(offset) / TChangedBlocks::kBlockSize;
             b * TChangedBlocks::kBlockSize < size_t(offset) + count; ++b)
            Blocks.push_back(b);
        return TSysCalls::PWrite(fd, buf, count, offset);
    }
};

TEST_F(SaveSafety, InPlaceSavesWriteOnlyTheChangedBlocks) {
    const size_t block = TChangedBlocks::kBlockSize;
    // `WriteThenPutTheTimeBack` and `Write` both alter the file after loading and differ only in
    // the modification time they leave behind.
    enum class Outside { Nothing, WriteThenPutTheTimeBack, Write };
    const struct {
        const char* name;
        Outside outside;
    } cases[] = {
        {"file as loaded", Outside::Nothing},
        // The change time gives it away even when the modification time is put back.
        {"written behind the stamp's back, modification time put back", Outside::WriteThenPutTheTimeBack},
        {"written since", Outside::Write},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string folder = NewDir("case-" + std::to_string(n++));
        const std::string file = folder + "/image.bin";
        const Bytes old = Pattern(16 * block, 1);
        WriteFileBytes(file, old, 0644);
        // The second name forces the in-place write, the only way of saving in which leaving
        // blocks out makes sense.
        ASSERT_EQ(::link(file.c_str(), (folder + "/other.bin").c_str()), 0);
        TFileStamp stamp = LoadedStamp(file);

        Bytes image = old;
        TChangedBlocks changed;
        // Reset comes first, as it fits the set to the image's size; the marks for blocks 3 and 9
        // follow.
        changed.Reset(image.size());
        image[3 * block + 7] ^= 0x10;
        changed.Mark(3 * block + 7);
        // Touched and put back: still written.
        image[9 * block] ^= 0x01;
        image[9 * block] ^= 0x01;
        // Block 9 holds its old bytes again but stays marked: what is written follows the marks,
        // not a comparison of contents.
        changed.Mark(9 * block);

        // A marker in block 0 that no save of the changed blocks would write.
        const uint8_t marker = uint8_t(old[5] ^ 0xFF);
        if (tc.outside != Outside::Nothing) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Inverting the old byte makes sure the marker differs from it. Block 0 is unmarked,
            // so a save that trusted the marks would leave the marker in the file, and the
            // comparison with `image` below would fail.
            ASSERT_EQ(::pwrite(fd, &marker, 1, 5), 1);
            // The times are applied only in the put-back case; a null pointer to futimens sets
            // both times to now.
            const timespec times[2] = {{0, UTIME_OMIT}, {stamp.ModifiedSec, stamp.ModifiedNsec}};
            ASSERT_EQ(::futimens(fd, tc.outside == Outside::WriteThenPutTheTimeBack ? times : nullptr), 0);
            ::close(fd);
        }
        EXPECT_EQ(ChangedOnDisk(file, stamp), tc.outside != Outside::Nothing);

        RecordingWrites recording;
        // Called directly and not through Save, so that the writes pass through `recording`.
        WriteWholeFile(recording, file, image.data(), image.size(), &stamp, &changed);
        const Bytes now = ReadFileBytes(file);
        EXPECT_EQ(now, image) << "a change on disk is written over whole";
        if (tc.outside == Outside::Nothing) {
            EXPECT_EQ(recording.Blocks, (std::vector<size_t>{3, 9}));
        } else {
            // The marks describe changes against the file as loaded. Once the disk differs from
            // that, they no longer say enough, and all 16 blocks are written, each once.
            EXPECT_EQ(recording.Blocks.size(), 16u);
        }
        // Both names still lead to one file, so it was not replaced.
        EXPECT_EQ(StatOf(file).st_nlink, 2u);
        EXPECT_FALSE(ChangedOnDisk(file, stamp));
    }
}

TEST_F(SaveSafety, AFileHeldByAnotherProgramsLeaseIsAnErrorNotAWait) {
    const std::string file = Path("image.bin");
    WriteFileBytes(file, Pattern(3000, 1), 0644);
    ASSERT_EQ(::link(file.c_str(), Path("other.bin").c_str()), 0);  // written in place
    // A read lease can be taken only through a descriptor opened for reading alone. Opening the
    // file for writing elsewhere then has to break the lease, and by default that open waits for
    // the holder to give it up.
    const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // Breaking the lease signals the holder: this process must live through it.
    const auto oldHandler = ::signal(SIGIO, SIG_IGN);
    if (::fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
        ::close(holder);
        ::signal(SIGIO, oldHandler);
        GTEST_SKIP() << "cannot take a lease here: " << std::strerror(errno);
    }
    const Snapshot before = TakeSnapshot(dir_);
    const Bytes bytes = Pattern(3000, 2);
    // A save that waited for the lease would be stopped by the alarm long before the
    // kernel's lease break time.
    const std::string outcome = RunInChild([] { ::alarm(10); }, [&] { Save(file, bytes); });
    ::fcntl(holder, F_SETLEASE, F_UNLCK);
    ::close(holder);
    ::signal(SIGIO, oldHandler);
    // EWOULDBLOCK is what an open with O_NONBLOCK gives while a lease is in the way, and it has to
    // reach the user as an error with that number.
    EXPECT_EQ(outcome, "I/O error " + std::to_string(EWOULDBLOCK));
    EXPECT_EQ(TakeSnapshot(dir_), before);
}

// ---------------------------------------------------------------------------
// The new file

// The real calls, with the directory's names recorded at every write.
struct WatchingWrites : TSysCalls {
    std::string Dir;
    std::vector<Names> Seen;
    // The names are listed before the write is passed on, so the first entry shows the folder
    // before any byte was written. `Dir` must be set before the save starts.
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        Seen.push_back(ListDir(Dir));
        return TSysCalls::PWrite(fd, buf, count, offset);
    }
};

TEST_F(SaveSafety, TheNewFileHasNoNameUntilItIsComplete) {
    // Trying it out is the way to learn whether the file system can do this. The probe has no
    // name, so it is gone once closed.
    const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) GTEST_SKIP() << "no unnamed files (O_TMPFILE) on " << dir_ << ": " << std::strerror(errno);
    ::close(probe);
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "existing file" : "new file");
        const std::string folder = NewDir(exists ? "existing" : "new");
        const std::string file = folder + "/image.bin";
        if (exists) WriteFileBytes(file, Pattern(3000, 1), 0644);
        WatchingWrites watching;
        watching.Dir = folder;
        // The temporary pattern lives until the end of the full expression, so its data stays
        // valid during the whole call.
        WriteWholeFile(watching, file, Pattern(4000, 2).data(), 4000);
        // Without a recorded write the loop below would check nothing and pass.
        ASSERT_FALSE(watching.Seen.empty());
        // A crash while writing leaves nothing behind.
        for (const auto& names : watching.Seen) EXPECT_EQ(names, exists ? Names{"image.bin"} : Names{});
        EXPECT_EQ(ListDir(folder), Names{"image.bin"});
    }
}

// A file system without unnamed files.
struct NoUnnamedFiles : TSysCalls {
    int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
        // On Linux O_TMPFILE contains the bit of O_DIRECTORY, so all its bits are compared;
        // testing for any of them would also refuse the plain opening of a folder.
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return TSysCalls::OpenAt(dir, name, flags, mode);
    }
};

// Any umask() call in the child ends it: the mask must be read, never set.
void ForbidUmask() {
    // Loads the number of the system call and compares it with umask: if equal, it goes on to the
    // next line, which kills the process; otherwise it skips one line and allows the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_umask, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without root, a filter is accepted only after PR_SET_NO_NEW_PRIVS. It cannot be taken off
    // again, so this may run only in a child.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        throw std::runtime_error(std::string("seccomp: ") + std::strerror(errno));
}

TEST_F(SaveSafety, ANamedTemporaryFileTakesTheCreationMaskWithoutChangingIt) {
    const std::string file = Path("new.bin");
    const Bytes bytes = Pattern(3000, 2);
    const std::string outcome = RunInChild(
        [] {
            ::umask(027);
            // Must come after the umask() call above, which the filter would otherwise answer by
            // killing the child.
            ForbidUmask();
        },
        [&] {
            // Refusing O_TMPFILE pushes the save onto its other way, a temporary file with a name.
            NoUnnamedFiles calls;
            WriteWholeFile(calls, file, bytes.data(), bytes.size());
        });
    EXPECT_EQ(outcome, "OK");
    EXPECT_EQ(ReadFileBytes(file), bytes);
    // 0666 & ~027 = 0640: the mask set in the child was applied, though the save could not call
    // umask() to learn it.
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(ListDir(dir_), Names{"new.bin"});
}

}  // namespace
}  // namespace tessarin::test
