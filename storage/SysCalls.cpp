/*
 * Passes the storage code's file operations on to Linux, so that loading and saving can run
 * against this class or against a test's override of it. Most methods make one call and hand back
 * its result with errno untouched, so a caller has to read errno before anything else can change
 * it. Two do more: giving an unnamed file its name tries a second route, and listing a folder runs
 * a whole directory stream. The class holds no data, which lets one shared object serve several
 * threads.
 */
#include "storage/SysCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "storage/ByteBuffer.h"

namespace tessarin {

int TSysCalls::OpenAt(int dir, const char* name, int flags, mode_t mode) {
    // Adding the flag here covers every caller; without it a program started by this process would
    // inherit the descriptor.
    return ::openat(dir, name, flags | O_CLOEXEC, mode);
}
int TSysCalls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int TSysCalls::FstatAt(int dir, const char* name, struct stat* st) {
    return ::fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW);
}
int TSysCalls::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
ssize_t TSysCalls::ReadlinkAt(int dir, const char* name, char* buf, size_t size) {
    // The kernel writes no terminating zero, so the result is the only length there is; a result
    // equal to size may mean the text was cut.
    return ::readlinkat(dir, name, buf, size);
}
ssize_t TSysCalls::Read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t TSysCalls::PRead(int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); }
ssize_t TSysCalls::Write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
ssize_t TSysCalls::PWrite(int fd, const void* buf, size_t count, off_t offset) {
    return ::pwrite(fd, buf, count, offset);
}
off_t TSysCalls::Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int TSysCalls::Fsync(int fd) { return ::fsync(fd); }
int TSysCalls::Close(int fd) { return ::close(fd); }
int TSysCalls::RenameAt(int dir, const char* from, const char* to) { return ::renameat(dir, from, dir, to); }
int TSysCalls::ExchangeAt(int dir, const char* a, const char* b) {
    // Both names must exist already, or the call fails with ENOENT.
    return ::renameat2(dir, a, dir, b, RENAME_EXCHANGE);
}
int TSysCalls::RenameNewAt(int dir, const char* from, const char* to) {
    return ::renameat2(dir, from, dir, to, RENAME_NOREPLACE);
}
int TSysCalls::UnlinkAt(int dir, const char* name) { return ::unlinkat(dir, name, 0); }
int TSysCalls::LinkUnnamed(int fd, int dir, const char* name) {
    // Linking by descriptor needs CAP_DAC_READ_SEARCH; through /proc any owner may.
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
    // Other errors, such as EEXIST for a name already taken, would come back by the second route
    // as well, so they are returned at once.
    if (errno != ENOENT && errno != EPERM) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a link, for descriptor 7 "/proc/self/fd/7"; without
    // AT_SYMLINK_FOLLOW the call would try to link that entry and not the file.
    return ::linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW);
}
int TSysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int TSysCalls::Fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int TSysCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
ssize_t TSysCalls::CopyFileRange(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t len, unsigned flags) {
    return ::copy_file_range(fdIn, offIn, fdOut, offOut, len, flags);
}
int TSysCalls::Fallocate(int fd, off_t offset, off_t length) {
    // Keeping the size: a file that grows only ever holds the bytes written so far.
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) == 0 ? 0 : errno;
}
ssize_t TSysCalls::FListXattr(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
ssize_t TSysCalls::FGetXattr(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}
int TSysCalls::FSetXattr(int fd, const char* name, const void* value, size_t size) {
    // Flags of 0 create the attribute or replace its value, whichever applies.
    return ::fsetxattr(fd, name, value, size, 0);
}
int TSysCalls::FRemoveXattr(int fd, const char* name) { return ::fremovexattr(fd, name); }
int TSysCalls::GetFlags(int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
int TSysCalls::SetFlags(int fd, int flags) { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
int TSysCalls::AccessAt(int dir, const char* name, int mode) { return ::faccessat(dir, name, mode, AT_EACCESS); }
// Opening "." gives a read position of its own, which a dup of dir would share, and also works
// when dir was opened with O_PATH and cannot be read itself. When that open fails, names keeps its
// old contents; a failure later leaves the names read so far.
int TSysCalls::ListFolder(int dir, std::vector<std::string>& names) {
    // A directory stream needs a descriptor of its own that it may close.
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        const int err = errno;
        ::close(fd);
        // close may overwrite errno, and the caller needs the reason fdopendir failed.
        errno = err;
        return -1;
    }
    names.clear();
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to be zero before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int err = errno;
    ::closedir(stream);
    errno = err;
    return err == 0 ? 0 : -1;
}
bool TSysCalls::Allocate(TByteBuffer& buffer, size_t size) { return buffer.Allocate(size); }

TSysCalls& DefaultSysCalls() {
    // Built on the first call, which the language makes safe between threads, and the same object
    // for every caller after that.
    static TSysCalls calls;
    return calls;
}

}  // namespace tessarin
