/*
 * Turns paths and system error numbers into the values and messages that loading and saving share,
 * and reads a file through one descriptor. A reader walks the name to its folder, opens the file
 * relative to that folder and takes its state once; the size check and the stamp both use that
 * snapshot. A stamp is filled in two independent halves, where the name led and what the file's
 * state was, and is later compared with a fresh stat result. Failed system calls end in an
 * exception whose text is chosen from the error number.
 */
#include "storage/FileRoutines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <utility>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "storage/FolderWalk.h"
#include "storage/ParallelRead.h"
#include "storage/Retry.h"

namespace tessarin {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The slash is kept in the prefix, so "/b" and "x" give "/x" with no special case for the root.
std::string SiblingPath(const std::string& path, const std::string& name) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

void FailWith(TSysCalls& sys, int err, const std::string& path) { throw EInOutError(IoErrorText(sys, err, path)); }

TFileStamp TFileStamp::Of(const struct stat& st) {
    TFileStamp s;
    s.TakeStateOf(st);
    return s;
}

// Leaves the links, folder, name and load time alone, so a stamp that already holds a place can
// take a state on top.
void TFileStamp::TakeStateOf(const struct stat& st) {
    Known = true;
    Device = st.st_dev;
    Inode = st.st_ino;
    Size = int64_t(st.st_size);
    ModifiedSec = int64_t(st.st_mtim.tv_sec);
    ModifiedNsec = int64_t(st.st_mtim.tv_nsec);
    ChangedSec = int64_t(st.st_ctim.tv_sec);
    ChangedNsec = int64_t(st.st_ctim.tv_nsec);
    Mode = st.st_mode;
    Owner = st.st_uid;
}

void TFileStamp::TakePlace(const TFilePlace& place) {
    Links = place.Links;
    FolderKnown = true;
    FolderDevice = place.FolderDevice;
    FolderInode = place.FolderInode;
    Name = place.Name;
}

// False for a stamp that is not Known, through SameFile. Mode and owner are not compared
// themselves, but changing either moves the change time.
bool TFileStamp::SameState(const struct stat& st) const {
    return SameFile(st) && int64_t(st.st_size) == Size && int64_t(st.st_mtim.tv_sec) == ModifiedSec &&
           int64_t(st.st_mtim.tv_nsec) == ModifiedNsec && int64_t(st.st_ctim.tv_sec) == ChangedSec &&
           int64_t(st.st_ctim.tv_nsec) == ChangedNsec;
}

bool SameFileState(const struct stat& a, const struct stat& b) {
    return TFileStamp::Of(a).SameState(b);
}

std::string IoErrorText(TSysCalls& sys, int err, const std::string& path) {
    switch (err) {
        case ENOENT: {
            struct stat st;
            // ENOENT alone does not tell a missing file from a missing folder, so the folder is
            // looked up to choose the text.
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
        // For example, EIO, which is 5 on Linux, gives "I/O error 5".
        default: return "I/O error " + std::to_string(err);
    }
}

bool FileExists(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return true;
    if (error != std::errc::filename_too_long) return false;
    // A name longer than the system takes whole is walked a part at a time.
    try {
        TSysCalls& sys = DefaultSysCalls();
        const TFilePlace place = WalkToFile(sys, path);
        struct stat st;
        return sys.FstatAt(place.Folder.Fd(), place.Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    } catch (const EInOutError&) {
        return false;
    }
}

std::string ExtractFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TFileReader::TFileReader(TSysCalls& sys, const std::string& path) : sys_(sys), path_(path) {
    TFilePlace place = WalkToFile(sys_, path_);
    place_.TakePlace(place);
    // Non-blocking, so a pipe put in a regular file's place cannot stall the open; a
    // link put in its place since the walk is not followed.
    fd_ = sys_.OpenAt(place.Folder.Fd(), place.Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0);
    // ELOOP here means the last part has become a link, so it is reported as "File access denied"
    // and not as "Invalid filename".
    if (fd_ < 0) FailWith(sys_, errno == ELOOP ? EACCES : errno, path_);
    // The state of the file as opened, for Size and Stamp alike.
    if (sys_.Fstat(fd_, &opened_) != 0) {
        // Saved first, since closing may overwrite errno. The destructor does not run when a
        // constructor throws, so the descriptor is closed here.
        const int err = errno;
        sys_.Close(fd_);
        fd_ = -1;
        FailWith(sys_, err, path_);
    }
}

TFileReader::~TFileReader() {
    if (fd_ >= 0) sys_.Close(fd_);
}

// The constructor does not check the file type; this call is what refuses a pipe or folder, so
// make it before reading.
int64_t TFileReader::Size() {
    const struct stat& st = opened_;
    if (!S_ISREG(st.st_mode)) throw EInOutError("File not found");
    if (int64_t(st.st_size) > kMaxFileSize) throw EInOutError("File too large");
    return int64_t(st.st_size);
}

void TFileReader::ReadExact(uint8_t* dst, size_t size) { ReadExact(dst, size, ReadPartsFor(size)); }

void TFileReader::ReadExact(uint8_t* dst, size_t size, int parts) {
    if (parts > 1) return ReadInParts(sys_, fd_, dst, size, parts, path_);
    size_t done = 0;
    while (done < size) {
        // A read may return fewer bytes than asked for, so the loop goes on from done until size
        // is reached.
        const ssize_t n = RetryOnInterrupt([&] { return sys_.Read(fd_, dst + done, size - done); });
        if (n < 0) FailWith(sys_, errno, path_);
        if (n == 0) throw EInOutError("Read beyond end of file");
        done += size_t(n);
    }
}

int TFileReader::TakeDescriptor() { return std::exchange(fd_, -1); }

void TFileReader::Close() {
    const int fd = fd_;
    // Cleared before the result is checked, so that the destructor does not close the same number
    // again when this throws.
    fd_ = -1;
    if (sys_.Close(fd) != 0) FailWith(sys_, errno, path_);
}

TFileStamp TFileReader::Stamp() {
    TFileStamp stamp = place_;
    // Uses the state from opening, not a new one: a write made while the bytes were being read
    // then shows up as a difference at the next comparison.
    stamp.TakeStateOf(opened_);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.LoadedSec = int64_t(now.tv_sec);
    stamp.LoadedNsec = int64_t(now.tv_nsec);
    return stamp;
}

}  // namespace tessarin
