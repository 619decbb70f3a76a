#include "platform/SysCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/ByteBuffer.h"

namespace tessarin {

int TSysCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
int TSysCalls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int TSysCalls::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int TSysCalls::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
ssize_t TSysCalls::Readlink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }
ssize_t TSysCalls::Read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t TSysCalls::Write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
int TSysCalls::Fsync(int fd) { return ::fsync(fd); }
int TSysCalls::Close(int fd) { return ::close(fd); }
int TSysCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int TSysCalls::Unlink(const char* path) { return ::unlink(path); }
int TSysCalls::MakeTemp(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
int TSysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int TSysCalls::Fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int TSysCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int TSysCalls::Fallocate(int fd, off_t length) { return ::posix_fallocate(fd, 0, length); }
int TSysCalls::Access(const char* path, int mode) { return ::access(path, mode); }
bool TSysCalls::Allocate(TByteBuffer& buffer, size_t size) { return buffer.Allocate(size); }

TSysCalls& DefaultSysCalls() {
    static TSysCalls calls;
    return calls;
}

}  // namespace tessarin
