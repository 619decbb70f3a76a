#pragma once
// The system calls that loading and saving make, behind one interface, so tests
// can make any one of them fail and check that nothing is lost.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace tessarin {

class TByteBuffer;

class TSysCalls {
public:
    virtual ~TSysCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Stat(const char* path, struct stat* st);
    virtual int Lstat(const char* path, struct stat* st);
    virtual ssize_t Readlink(const char* path, char* buf, size_t size);
    virtual ssize_t Read(int fd, void* buf, size_t count);
    virtual ssize_t Write(int fd, const void* buf, size_t count);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int MakeTemp(char* pathTemplate);  // mkstemp
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t uid, gid_t gid);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fallocate(int fd, off_t length);  // returns an errno value, 0 on success
    virtual int Access(const char* path, int mode);
    virtual bool Allocate(TByteBuffer& buffer, size_t size);
};

// The real calls.
TSysCalls& DefaultSysCalls();

}  // namespace tessarin
