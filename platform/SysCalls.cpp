/*
 * Hands file work to the operating system with results passed straight back, so that a derived
 * class can stand in for it. Where a call reports failure through errno, the caller must read
 * errno before making another call. The object holds no data of its own, so threads can share the
 * one instance that DefaultSysCalls returns.
 */
#include "platform/SysCalls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/ByteBuffer.h"

namespace tessarin {

// O_CLOEXEC is added whatever the caller passes, so a program started later does not inherit the
// descriptor. The mode counts only when the flags create a file.
int TSysCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
int TSysCalls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int TSysCalls::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int TSysCalls::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
ssize_t TSysCalls::Readlink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }
ssize_t TSysCalls::Read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t TSysCalls::PRead(int fd, void* buf, size_t count, off_t offset) { return ::pread(fd, buf, count, offset); }
ssize_t TSysCalls::Write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
ssize_t TSysCalls::PWrite(int fd, const void* buf, size_t count, off_t offset) {
    return ::pwrite(fd, buf, count, offset);
}
int TSysCalls::Fsync(int fd) { return ::fsync(fd); }
int TSysCalls::Close(int fd) { return ::close(fd); }
int TSysCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int TSysCalls::Unlink(const char* path) { return ::unlink(path); }
// The chosen name is written over the template's trailing XXXXXX, so pathTemplate must be a
// writable array.
int TSysCalls::MakeTemp(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
int TSysCalls::LinkUnnamed(int fd, const char* path) {
    // Linking by descriptor needs CAP_DAC_READ_SEARCH; through /proc any owner may.
    if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return 0;
    // Only these two errors lead to the second way. Another one, such as EEXIST for a taken name,
    // goes back to the caller at once with errno intact.
    if (errno != ENOENT && errno != EPERM) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // For descriptor 7 the source is /proc/self/fd/7, itself a symbolic link; without
    // AT_SYMLINK_FOLLOW the call would try to link that link, not the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}
int TSysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int TSysCalls::Fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int TSysCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
// The error comes back as the result, not through errno: a full disk gives ENOSPC, a positive
// number, so a test for a negative result would miss it.
int TSysCalls::Fallocate(int fd, off_t length) { return ::posix_fallocate(fd, 0, length); }
ssize_t TSysCalls::ListXattr(const char* path, char* list, size_t size) { return ::llistxattr(path, list, size); }
ssize_t TSysCalls::GetXattr(const char* path, const char* name, void* value, size_t size) {
    return ::lgetxattr(path, name, value, size);
}
ssize_t TSysCalls::FListXattr(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
int TSysCalls::FSetXattr(int fd, const char* name, const void* value, size_t size) {
    // Flags of 0 create the attribute or replace the one there.
    return ::fsetxattr(fd, name, value, size, 0);
}
int TSysCalls::FRemoveXattr(int fd, const char* name) { return ::fremovexattr(fd, name); }
int TSysCalls::GetFlags(int fd, int* flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
int TSysCalls::SetFlags(int fd, int flags) { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
int TSysCalls::Access(const char* path, int mode) { return ::access(path, mode); }
bool TSysCalls::Allocate(TByteBuffer& buffer, size_t size) { return buffer.Allocate(size); }

TSysCalls& DefaultSysCalls() {
    static TSysCalls calls;
    return calls;
}

}  // namespace tessarin
