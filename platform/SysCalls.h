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
    // Called from several threads at once when a large file is read in parts.
    virtual ssize_t PRead(int fd, void* buf, size_t count, off_t offset);
    virtual ssize_t Write(int fd, const void* buf, size_t count);
    virtual ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int MakeTemp(char* pathTemplate);  // mkstemp
    // Gives the unnamed file fd (opened with O_TMPFILE) the name path.
    virtual int LinkUnnamed(int fd, const char* path);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t uid, gid_t gid);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fallocate(int fd, off_t length);  // returns an errno value, 0 on success
    // Extended attributes (POSIX ACLs among them): by path without following a final
    // link, and set or removed on an open file.
    virtual ssize_t ListXattr(const char* path, char* list, size_t size);
    virtual ssize_t GetXattr(const char* path, const char* name, void* value, size_t size);
    virtual ssize_t FListXattr(int fd, char* list, size_t size);
    virtual int FSetXattr(int fd, const char* name, const void* value, size_t size);
    virtual int FRemoveXattr(int fd, const char* name);
    // The file's flags as chattr shows them (FS_IOC_GETFLAGS / FS_IOC_SETFLAGS).
    virtual int GetFlags(int fd, int* flags);
    virtual int SetFlags(int fd, int flags);
    virtual int Access(const char* path, int mode);
    virtual bool Allocate(TByteBuffer& buffer, size_t size);
};

// The real calls.
TSysCalls& DefaultSysCalls();

}  // namespace tessarin
