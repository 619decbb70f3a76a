/*
 * Prepares and inspects real files for the tests, mostly by direct system calls, so failures that
 * a test injects through TSysCalls leave its own setup and checks alone; Load is the part that
 * runs through the given TSysCalls. Setup trouble is thrown as std::runtime_error or returned as a
 * reason, while RunInChild and Outcome turn an EInOutError into text that a test can compare. The
 * fixture records the mounts and immutable paths it makes, and TearDown undoes them before it
 * deletes the directory, since either would block the deletion.
 */
#include "FileTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "storage/ByteBuffer.h"
#include "storage/FileRoutines.h"

namespace tessarin::test {

namespace {
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Changes the immutable flag of a file or directory; returns the errno, 0 on success.
int SetImmutableFlag(const std::string& path, bool on) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_NOFOLLOW makes a
    // symbolic link fail rather than change its target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    int flags = 0;
    int err = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        err = errno;
    } else {
        // Starting from the flags just read keeps the file's other flags as they were.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) err = errno;
    }
    ::close(fd);
    return err;
}
}  // namespace

void WriteFileBytes(const std::string& path, const Bytes& bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error(ErrnoText("create " + path));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error(ErrnoText("write " + path));
        }
        done += size_t(n);
    }
    ::close(fd);
    // The mode given to open is narrowed by the umask and ignored for an existing file: 0666 under
    // umask 022 would give 0644. chmod sets the exact bits.
    if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error(ErrnoText("chmod " + path));
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct stat StatOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error(ErrnoText("stat " + path));
    return st;
}

struct stat LstatOf(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error(ErrnoText("lstat " + path));
    return st;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string AclXattr(mode_t mode, uid_t namedUser) {
    // Little-endian: version 2, then {tag, permissions, id} per entry, sorted by tag.
    std::string value;
    auto put = [&value](uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) value.push_back(char((x >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    const uint32_t none = 0xFFFFFFFF;
    // For mode 0640 the permissions are 6, 6, 4, 4 and 0, and the value is 4 + 5 * 8 = 44 bytes
    // long. The mask, 4 here, limits the named user to reading despite the 6.
    const struct {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    } entries[] = {{0x01, uint16_t((mode >> 6) & 7), none}, {0x02, 6, namedUser},
                   {0x04, uint16_t((mode >> 3) & 7), none}, {0x10, uint16_t((mode >> 3) & 7), none},
                   {0x20, uint16_t(mode & 7), none}};
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

std::string ReadXattr(const std::string& path, const char* name) {
    char buffer[1024];
    const ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    // An attribute that is present but empty gives an empty string, which differs from "(none)".
    return n < 0 ? std::string("(none)") : std::string(buffer, size_t(n));
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) throw std::runtime_error(ErrnoText("opendir " + dir));
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void PrintTo(const Entry& e, std::ostream* out) {
    uint32_t sum = 0;
    // The checksum wraps modulo 2^32 and lets a failed comparison show that contents differ
    // without printing them: "ab" gives 97 * 31 + 98 = 3105.
    for (const char ch : e.Contents) sum = sum * 31 + uint8_t(ch);
    *out << "{mode " << std::oct << e.Mode << std::dec << ", owner " << e.Uid << ":" << e.Gid << ", inode " << e.Inode
         << ", links " << e.Links << ", " << e.Contents.size() << " bytes, checksum " << sum << "}";
}

Snapshot TakeSnapshot(const std::string& dir) {
    Snapshot snapshot;
    for (const auto& name : ListDir(dir)) {
        const std::string path = dir + "/" + name;
        // lstat records a link as itself, so the recursion below never follows one out of the tree
        // or into a loop. FIFOs, sockets and devices are not opened and keep empty contents.
        const struct stat st = LstatOf(path);
        Entry e{st.st_mode, st.st_uid, st.st_gid, st.st_ino, st.st_nlink, {}};
        if (S_ISREG(st.st_mode)) {
            const Bytes bytes = ReadFileBytes(path);
            e.Contents.assign(bytes.begin(), bytes.end());
        } else if (S_ISLNK(st.st_mode)) {
            e.Contents = std::filesystem::read_symlink(path).string();
        }
        snapshot[path] = e;
        if (S_ISDIR(st.st_mode))
            for (auto& [p, inner] : TakeSnapshot(path)) snapshot[p] = inner;
    }
    return snapshot;
}

int CountOpenFds() {
    // The directory stream's own descriptor is counted every time alike.
    return int(ListDir("/proc/self/fd").size());
}

uid_t NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : uid_t(65534);
}

gid_t NobodyGid() {
    const group* gr = ::getgrnam("nogroup");
    // The group's name varies between systems, so both are tried before the fixed number.
    if (!gr) gr = ::getgrnam("nobody");
    return gr ? gr->gr_gid : gid_t(65534);
}

void BecomeNobody() { BecomeUser(NobodyUid(), NobodyGid()); }

void BecomeUser(uid_t uid, gid_t gid) {
    // The order matters: once setresuid has given up root, the process may no longer change its
    // groups. Setting the real, effective and saved ids together leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
        throw std::runtime_error(ErrnoText("cannot become user " + std::to_string(uid)));
}

std::string RunInChild(const std::function<void()>& prepare, const std::function<void()>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return ErrnoText("pipe");
    // Flush before forking so the child's exit does not print the parent's output twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return ErrnoText("fork");
    if (pid == 0) {
        ::close(fds[0]);
        std::string text;
        try {
            try {
                prepare();
            } catch (const std::exception& e) {
                // A failure in prepare is rethrown as another type, so an EInOutError from setup
                // cannot pass for the body's result; it ends up as "unexpected exception: child
                // setup failed: ...".
                throw std::logic_error(std::string("child setup failed: ") + e.what());
            }
            body();
            text = "OK";
        } catch (const EInOutError& e) {
            text = e.what();
        } catch (const std::exception& e) {
            text = std::string("unexpected exception: ") + e.what();
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    // The read ends when no write end is open: the parent has closed its own, and the child's
    // closes as it exits. Reading comes before waitpid because a child whose text overfills the
    // pipe would block in write while the parent waited for it.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return "child killed by signal " + std::to_string(WTERMSIG(status)) + " after: " + text;
    if (WEXITSTATUS(status) != 0)
        return "child exited with status " + std::to_string(WEXITSTATUS(status)) + " after: " + text;
    return text;
}

// Other exception types pass through, so that they fail the test instead of looking like an
// outcome.
std::string Outcome(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EInOutError& e) {
        return e.what();
    }
    return "OK";
}

Bytes Load(TSysCalls& sys, const std::string& path, int parts) {
    TFileReader file(sys, path);
    const int64_t size = file.Size();
    TByteBuffer buffer;
    // An empty file allocates and reads nothing; its result is an empty Bytes.
    if (size > 0) {
        if (!sys.Allocate(buffer, size_t(size))) throw EInOutError("Out of memory");
        if (parts > 0) file.ReadExact(buffer.Data(), size_t(size), parts);
        else file.ReadExact(buffer.Data(), size_t(size));
    }
    file.Close();
    return size > 0 ? Bytes(buffer.Data(), buffer.Data() + size) : Bytes();
}

void TempDirTest::SetUp() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/tessarin-core-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr) << std::strerror(errno);
    dir_ = name;
    // Other users must be able to reach the files the tests hand them.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
}

namespace {

// Removes a folder and everything in it by descriptors, however deep it goes.
void RemoveTreeAt(int parent, const std::string& name) {
    // A file or link fails this open and is unlinked instead. Each level uses one name relative to
    // its parent's descriptor, so the length limit on paths does not matter, though one descriptor
    // per level stays open.
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    // closedir closes the descriptor it was given, so the stream gets a duplicate and fd stays
    // usable for unlinkat below.
    if (DIR* folder = ::fdopendir(::dup(fd))) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        ::closedir(folder);
        for (const auto& entry : names)
            if (::unlinkat(fd, entry.c_str(), 0) != 0) RemoveTreeAt(fd, entry);
    }
    ::close(fd);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void TempDirTest::TearDown() {
    // Newest first, because a later mount may lie on or inside an earlier one; MNT_DETACH works
    // even while something there is still open.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    for (const auto& path : immutable_) SetImmutableFlag(path, false);
    std::error_code failed;
    if (!dir_.empty() && std::filesystem::remove_all(dir_, failed) == static_cast<std::uintmax_t>(-1))
        RemoveTreeAt(AT_FDCWD, dir_);  // deeper than a path can name
}

std::string TempDirTest::NewDir(const std::string& name) {
    const std::string path = Path(name);
    if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error(ErrnoText("mkdir " + path));
    return path;
}

std::string TempDirTest::MakeImmutable(const std::string& path) {
    const int err = SetImmutableFlag(path, true);
    if (err != 0) return "cannot set the immutable flag on " + path + ": " + std::strerror(err);
    immutable_.push_back(path);
    return {};
}

std::string TempDirTest::MountTmpfs(const std::string& dir, const std::string& size) {
    // Without a mode option the root of a tmpfs is writable by everyone and sticky; 0755 matches
    // the folders that NewDir asks for.
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return "cannot mount a tmpfs on " + dir + ": " + std::strerror(errno);
    mounts_.push_back(dir);
    return {};
}

std::string TempDirTest::BindMount(const std::string& from, const std::string& onto) {
    if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return "cannot bind-mount " + from + " on " + onto + ": " + std::strerror(errno);
    mounts_.push_back(onto);
    return {};
}

}  // namespace tessarin::test
