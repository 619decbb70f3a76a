/*
 * Reads a whole file and settles what a path leads to: it follows symbolic links by hand, records
 * a file's state as a stamp, compares that stamp with the disk later, and turns system error
 * numbers into the texts the user sees. System call failures mostly pass through FailWith, which
 * throws the text IoErrorText picks. A reader is opened first, then asked for its size, which also
 * records the state a later stamp is built from.
 */
#include "platform/FileRoutines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "platform/ParallelRead.h"

namespace tessarin {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/a.bin" would give an empty string, which names no folder.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The error number comes in by value because IoErrorText may call Stat, which can overwrite errno.
void FailWith(TSysCalls& sys, int err, const std::string& path) { throw EInOutError(IoErrorText(sys, err, path)); }

namespace {

// The kernel's rule for links in shared folders (fs.protected_symlinks): in a sticky
// folder that everyone may write, only links of this user or of the folder's owner.
void CheckLinkMayBeFollowed(TSysCalls& sys, const std::string& link, const struct stat& linkSt) {
    struct stat dir;
    if (sys.Stat(DirectoryOf(link).c_str(), &dir) != 0) FailWith(sys, errno, link);
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    // In a folder of mode 1777 owned by root, user 1000 may follow links of his own or of root,
    // but not one of user 1001.
    if (shared && linkSt.st_uid != ::geteuid() && linkSt.st_uid != dir.st_uid)
        throw EInOutError("File access denied");
}

}  // namespace

std::string ResolveLinks(TSysCalls& sys, std::string path, bool* viaLink) {
    if (viaLink) *viaLink = false;
    // The last pass must find the end of the chain: 39 links still resolve, while a fortieth, or a
    // loop, ends in ELOOP below.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (sys.Lstat(path.c_str(), &st) != 0) {
            // Only a missing file ends the chain; any other failure could hide a link.
            if (errno == ENOENT) return path;
            FailWith(sys, errno, path);
        }
        if (!S_ISLNK(st.st_mode)) return path;
        if (viaLink && hops == 0) *viaLink = true;
        CheckLinkMayBeFollowed(sys, path, st);
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = sys.Readlink(path.c_str(), target.data(), PATH_MAX);
        if (n < 0) FailWith(sys, errno, path);
        // Readlink puts no terminating zero after the target, so its length has to come from n.
        std::string next(target.data(), size_t(n));
        // A relative target counts from the link's own folder, not the working one: "/x/a"
        // pointing to "b.bin" becomes "/x/b.bin".
        path = (!next.empty() && next[0] == '/') ? next : DirectoryOf(path) + "/" + next;
    }
    FailWith(sys, ELOOP, path);
}

TFileStamp TFileStamp::Of(const struct stat& st, bool viaLink) {
    TFileStamp s;
    s.Known = true;
    s.ViaLink = viaLink;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = int64_t(st.st_size);
    s.ModifiedSec = int64_t(st.st_mtim.tv_sec);
    s.ModifiedNsec = int64_t(st.st_mtim.tv_nsec);
    s.Mode = st.st_mode;
    return s;
}

// Mode and ViaLink are not compared here, so a change of permissions alone leaves the state the
// same; ChangedOnDisk checks the link separately.
bool TFileStamp::SameState(const struct stat& st) const {
    return Known && st.st_dev == Device && st.st_ino == Inode && int64_t(st.st_size) == Size &&
           int64_t(st.st_mtim.tv_sec) == ModifiedSec && int64_t(st.st_mtim.tv_nsec) == ModifiedNsec;
}

bool ChangedOnDisk(TSysCalls& sys, const std::string& path, const TFileStamp& stamp) {
    // With no earlier state there is nothing to compare, so no change is reported.
    if (!stamp.Known) return false;
    bool viaLink = false;
    const std::string target = ResolveLinks(sys, path, &viaLink);
    if (viaLink != stamp.ViaLink) return true;
    struct stat st;
    if (sys.Stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        FailWith(sys, errno, target);
    }
    return !stamp.SameState(st);
}

std::string IoErrorText(TSysCalls& sys, int err, const std::string& path) {
    switch (err) {
        case ENOENT: {
            struct stat st;
            // ENOENT stands for a missing file as well as a missing folder; looking at the folder
            // tells them apart.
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
    // With an error code passed in, a failed lookup gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string ExtractFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TFileReader::TFileReader(TSysCalls& sys, const std::string& path) : sys_(sys), path_(path) {
    // Non-blocking, so a pipe put in a regular file's place cannot stall the open.
    fd_ = sys_.Open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd_ < 0) FailWith(sys_, errno, path_);
}

TFileReader::~TFileReader() {
    if (fd_ >= 0) sys_.Close(fd_);
}

// Fills opened_, which Stamp copies, so it must be called before Stamp.
int64_t TFileReader::Size() {
    struct stat& st = opened_;
    if (sys_.Fstat(fd_, &st) != 0) FailWith(sys_, errno, path_);
    if (!S_ISREG(st.st_mode)) throw EInOutError("File not found");
    if (int64_t(st.st_size) > kMaxFileSize) throw EInOutError("File too large");
    return int64_t(st.st_size);
}

void TFileReader::ReadExact(uint8_t* dst, size_t size) { ReadExact(dst, size, ReadPartsFor(size)); }

void TFileReader::ReadExact(uint8_t* dst, size_t size, int parts) {
    if (parts > 1) return ReadInParts(sys_, fd_, dst, size, parts, path_);
    size_t done = 0;
    // One read may return less than asked: if 600 of 1000 bytes arrive, the next pass asks for 400
    // at dst + 600.
    while (done < size) {
        const ssize_t n = sys_.Read(fd_, dst + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailWith(sys_, errno, path_);
        // The file is shorter than size; without this the loop would never end.
        if (n == 0) throw EInOutError("Read beyond end of file");
        done += size_t(n);
    }
}

void TFileReader::Close() {
    const int fd = fd_;
    // Cleared before closing, so that the destructor does not close the same number again when a
    // failure throws.
    fd_ = -1;
    if (sys_.Close(fd) != 0) FailWith(sys_, errno, path_);
}

TFileStamp TFileReader::Stamp() {
    // Whether the name was a link then: a link in its place later is a change on disk.
    struct stat st;
    const bool viaLink = sys_.Lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return TFileStamp::Of(opened_, viaLink);
}

}  // namespace tessarin
