#include "platform/FileRoutines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace tessarin {

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

[[noreturn]] void Fail(TSysCalls& sys, int err, const std::string& path) {
    throw EInOutError(IoErrorText(sys, err, path));
}

// Follows symbolic links to the file that finally holds the bytes, which may not exist yet.
std::string ResolveLinks(TSysCalls& sys, std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (sys.Lstat(path.c_str(), &st) != 0) {
            // Only a missing file ends the chain; any other failure could hide a link.
            if (errno == ENOENT) return path;
            Fail(sys, errno, path);
        }
        if (!S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = sys.Readlink(path.c_str(), target.data(), PATH_MAX);
        if (n < 0) Fail(sys, errno, path);
        std::string next(target.data(), size_t(n));
        path = (!next.empty() && next[0] == '/') ? next : DirectoryOf(path) + "/" + next;
    }
    Fail(sys, ELOOP, path);
}

void WriteAll(TSysCalls& sys, int fd, const uint8_t* data, size_t size, const std::string& path) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = sys.Write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(sys, errno, path);
        if (n == 0) throw EInOutError("Disk full");
        done += size_t(n);
    }
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool IsSpaceError(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

void WriteInPlace(TSysCalls& sys, const std::string& path, const struct stat& old, const uint8_t* data,
                  size_t size) {
    const int fd = sys.Open(path.c_str(), O_WRONLY, 0);
    if (fd < 0) Fail(sys, errno, path);
    const bool grows = int64_t(size) > int64_t(old.st_size);
    bool written = false;
    try {
        // Reserve the space first, so a full disk is found before a byte is overwritten.
        if (grows) {
            const int err = sys.Fallocate(fd, off_t(size));
            if (IsSpaceError(err)) Fail(sys, err, path);
        }
        WriteAll(sys, fd, data, size, path);
        written = true;
        if (sys.Ftruncate(fd, off_t(size)) != 0) Fail(sys, errno, path);
        if (sys.Fsync(fd) != 0) Fail(sys, errno, path);
    } catch (...) {
        // The reservation lengthened the file: give the old length back when the new
        // image did not get written.
        if (grows && !written) sys.Ftruncate(fd, old.st_size);
        sys.Close(fd);
        throw;
    }
    if (sys.Close(fd) != 0) Fail(sys, errno, path);
}

}  // namespace

std::string IoErrorText(TSysCalls& sys, int err, const std::string& path) {
    switch (err) {
        case ENOENT: {
            struct stat st;
            const bool dirExists = sys.Stat(DirectoryOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            return dirExists ? "File not found" : "Invalid filename";
        }
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return "Invalid filename";
        case EMFILE:
        case ENFILE: return "Too many open files";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return "File access denied";
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return "Disk full";
        case ENOMEM: return "Out of memory";
        default: return "I/O error " + std::to_string(err);
    }
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

TFileReader::TFileReader(TSysCalls& sys, const std::string& path) : sys_(sys), path_(path) {
    // Non-blocking, so a pipe put in a regular file's place cannot stall the open.
    fd_ = sys_.Open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd_ < 0) Fail(sys_, errno, path_);
}

TFileReader::~TFileReader() {
    if (fd_ >= 0) sys_.Close(fd_);
}

int64_t TFileReader::Size() {
    struct stat st;
    if (sys_.Fstat(fd_, &st) != 0) Fail(sys_, errno, path_);
    if (!S_ISREG(st.st_mode)) throw EInOutError("File not found");
    if (int64_t(st.st_size) > kMaxFileSize) throw EInOutError("File too large");
    return int64_t(st.st_size);
}

void TFileReader::ReadExact(uint8_t* dst, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = sys_.Read(fd_, dst + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(sys_, errno, path_);
        if (n == 0) throw EInOutError("Read beyond end of file");
        done += size_t(n);
    }
}

void TFileReader::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (sys_.Close(fd) != 0) Fail(sys_, errno, path_);
}

void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size) {
    const std::string target = ResolveLinks(sys, path);
    struct stat old{};
    bool exists = false;
    if (sys.Stat(target.c_str(), &old) == 0) {
        exists = true;
        if (!S_ISREG(old.st_mode)) throw EInOutError("File access denied");
        // No write permission bit means read-only for everyone, root included.
        if ((old.st_mode & 0222) == 0) throw EInOutError("File access denied");
        if (sys.Access(target.c_str(), W_OK) != 0) Fail(sys, errno, target);
        if (old.st_nlink > 1) return WriteInPlace(sys, target, old, data, size);
    } else if (errno != ENOENT) {
        Fail(sys, errno, target);
    }

    // Named after the file, shortened so that a long name still leaves room for it.
    std::string temp = DirectoryOf(target) + "/." + ExtractFileName(target).substr(0, 200) + ".XXXXXX";
    const int fd = sys.MakeTemp(temp.data());
    if (fd < 0) {
        const int err = errno;
        if (exists) return WriteInPlace(sys, target, old, data, size);
        Fail(sys, err, target);
    }
    bool open = true;
    try {
        WriteAll(sys, fd, data, size, target);
        // Owner first: changing it clears the set-user-ID and set-group-ID bits.
        if (exists && sys.Fchown(fd, old.st_uid, old.st_gid) != 0) sys.Fchown(fd, uid_t(-1), old.st_gid);
        if (sys.Fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode()) != 0) Fail(sys, errno, target);
        if (sys.Fsync(fd) != 0) Fail(sys, errno, target);
        open = false;
        if (sys.Close(fd) != 0) Fail(sys, errno, target);
        if (sys.Rename(temp.c_str(), target.c_str()) != 0) Fail(sys, errno, target);
    } catch (...) {
        if (open) sys.Close(fd);
        sys.Unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable; the new contents are already safe.
    const int dirFd = sys.Open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dirFd >= 0) {
        sys.Fsync(dirFd);
        sys.Close(dirFd);
    }
}

}  // namespace tessarin
