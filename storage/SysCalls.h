#pragma once
// The system calls that loading and saving make, behind one interface, so tests
// can make any one of them fail and check that nothing is lost. Files are named by
// a folder descriptor and a plain name, never by a path that could change meaning
// between two calls.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tessarin {

class TByteBuffer;

class TSysCalls {
public:
    virtual ~TSysCalls() = default;
    // openat; every descriptor is opened close-on-exec.
    virtual int OpenAt(int dir, const char* name, int flags, mode_t mode);
    virtual int Fstat(int fd, struct stat* st);
    // fstatat without following a final link.
    virtual int FstatAt(int dir, const char* name, struct stat* st);
    // Only for error texts: whether a folder exists.
    virtual int Stat(const char* path, struct stat* st);
    // readlinkat; an empty name reads the link that dir itself is (opened O_PATH|O_NOFOLLOW).
    virtual ssize_t ReadlinkAt(int dir, const char* name, char* buf, size_t size);
    virtual ssize_t Read(int fd, void* buf, size_t count);
    // Called from several threads at once when a large file is read in parts.
    virtual ssize_t PRead(int fd, void* buf, size_t count, off_t offset);
    virtual ssize_t Write(int fd, const void* buf, size_t count);
    virtual ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset);
    // lseek, for SEEK_DATA and SEEK_HOLE.
    virtual off_t Seek(int fd, off_t offset, int whence);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int RenameAt(int dir, const char* from, const char* to);
    // Swaps the files that two names in dir stand for, in one step (RENAME_EXCHANGE).
    virtual int ExchangeAt(int dir, const char* a, const char* b);
    // Renames only when nothing has the name `to` yet (RENAME_NOREPLACE).
    virtual int RenameNewAt(int dir, const char* from, const char* to);
    virtual int UnlinkAt(int dir, const char* name);
    // Gives the unnamed file fd (opened with O_TMPFILE) the name `name` in dir.
    virtual int LinkUnnamed(int fd, int dir, const char* name);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t uid, gid_t gid);
    virtual int Ftruncate(int fd, off_t length);
    // copy_file_range(2): copies len bytes from fdIn to fdOut within the kernel (a clone
    // where the file system shares blocks between files), moving *offIn and *offOut.
    virtual ssize_t CopyFileRange(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t len, unsigned flags);
    // Reserves [offset, offset + length) without changing the bytes there or the file's
    // size; returns an errno value, 0 on success.
    virtual int Fallocate(int fd, off_t offset, off_t length);
    // Extended attributes (POSIX ACLs among them) of an open file.
    virtual ssize_t FListXattr(int fd, char* list, size_t size);
    virtual ssize_t FGetXattr(int fd, const char* name, void* value, size_t size);
    virtual int FSetXattr(int fd, const char* name, const void* value, size_t size);
    virtual int FRemoveXattr(int fd, const char* name);
    // The file's flags as chattr shows them (FS_IOC_GETFLAGS / FS_IOC_SETFLAGS).
    virtual int GetFlags(int fd, int* flags);
    virtual int SetFlags(int fd, int flags);
    // faccessat with the effective user, as opening would check.
    virtual int AccessAt(int dir, const char* name, int mode);
    // The names in the folder dir, "." and ".." left out; -1 with errno on failure.
    virtual int ListFolder(int dir, std::vector<std::string>& names);
    virtual bool Allocate(TByteBuffer& buffer, size_t size);
};

// The real calls.
TSysCalls& DefaultSysCalls();

}  // namespace tessarin
