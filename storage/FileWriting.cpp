// Saving a whole file: through a new file that takes the old one's place when it
// can carry everything over, otherwise in place; every step relative to the folder
// the name was walked to.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "storage/FileAttributes.h"
#include "storage/Retry.h"
#include "storage/SaveTarget.h"

namespace tessarin {

namespace {

constexpr int64_t kBlock = int64_t(TChangedBlocks::kBlockSize);
// Bytes read from the source and written at a time: a few MiB, whatever the file's
// size. A whole number of blocks.
constexpr int64_t kPiece = int64_t(4) << 20;
// Bytes one copy_file_range asks for: progress is told, and a cancel seen, between two.
constexpr int64_t kCopyPiece = int64_t(64) << 20;

bool IsSpaceError(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// copy_file_range cannot copy between these two files (other file systems, a kernel or
// file system without it): their bytes are read and written instead.
bool CannotCopy(int err) { return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL; }

// A failure that the other way of saving may still get past.
struct ETryInPlace {};

// The file creation mask, read without setting it: umask() would change it for the
// whole process, if only for a moment.
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8) & 0777);
    return 077;  // unknown: the new file is kept private
}

// The file size limit is checked before anything is written: going past it would
// end the program (SIGXFSZ) or fail halfway. What the file system itself can hold is
// found by sizing the new file, or by reserving the blocks in place, before a byte
// changes.
void CheckFileSizeLimit(int64_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && uint64_t(size) > limit.rlim_cur)
        throw EInOutError("Disk full");
}

bool AllZero(const uint8_t* p, size_t n) { return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0); }

// Where an open file holds data, so that zero blocks in its holes can stay holes.
class TDataRegions {
public:
    // A file system that cannot tell holes from data has only data.
    void Read(TSysCalls& sys, int fd, off_t size) {
        size_ = size;
        regions_.clear();
        known_ = false;
        for (off_t at = 0; at < size;) {
            const off_t data = sys.Seek(fd, at, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO) break;  // nothing but a hole from here on
                return;
            }
            const off_t hole = sys.Seek(fd, data, SEEK_HOLE);
            if (hole < 0 || hole <= data) return;
            regions_.push_back({data, hole});
            at = hole;
        }
        known_ = true;
    }
    // Whether no byte of [offset, offset + length) is stored: a hole, or past the end.
    bool Hole(off_t offset, off_t length) const {
        if (offset >= size_) return true;
        if (!known_) return false;
        const auto it = First(offset);
        return it == regions_.end() || it->first >= offset + length;
    }
    // Calls f(start, end) for each stretch of [offset, end) that holds data.
    template <class TFunction>
    void ForEachData(off_t offset, off_t end, TFunction&& f) const {
        end = std::min(end, size_);
        if (offset >= end) return;
        if (!known_) {
            f(offset, end);
            return;
        }
        for (auto it = First(offset); it != regions_.end() && it->first < end; ++it)
            f(std::max(offset, it->first), std::min(end, it->second));
    }

private:
    // The first region that ends after offset.
    std::vector<std::pair<off_t, off_t>>::const_iterator First(off_t offset) const {
        return std::lower_bound(regions_.begin(), regions_.end(), offset,
                                [](const auto& r, off_t at) { return r.second <= at; });
    }

    std::vector<std::pair<off_t, off_t>> regions_;  // [start, end) of each data region
    off_t size_ = 0;
    bool known_ = false;
};

struct TRun {
    int64_t Offset, Length;
};

// Sets wroteAny once any byte reached the file, also when it then fails.
void WriteAt(TSysCalls& sys, int fd, const uint8_t* data, size_t size, int64_t offset, const std::string& path,
             bool& wroteAny) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            RetryOnInterrupt([&] { return sys.PWrite(fd, data + done, size - done, off_t(offset + int64_t(done))); });
        if (n < 0) FailWith(sys, errno, path);
        if (n == 0) throw EInOutError("Disk full");
        wroteAny = true;
        done += size_t(n);
    }
}

// The hidden name of a new file: named after the file (shortened so that a long name
// still leaves room), then a word and twelve random letters or digits that no person
// would choose, so that a copy left by a killed save is never mistaken for a file of
// the user's own.
constexpr size_t kRandomLetters = 12;
constexpr const char* kCopyMark = ".tessarin-save-";
std::string HiddenPrefix(const std::string& name) { return "." + name.substr(0, 200) + kCopyMark; }

std::string RandomHiddenName(const std::string& name, int attempt) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) random[0] = uint8_t(attempt);
    std::string hidden = HiddenPrefix(name);
    for (const unsigned char r : random) hidden += kChars[r % (sizeof kChars - 1)];
    return hidden;
}

bool IsHiddenCopyName(const std::string& entry, const std::string& name) {
    const std::string prefix = HiddenPrefix(name);
    if (entry.size() != prefix.size() + kRandomLetters || entry.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(entry.begin() + std::ptrdiff_t(prefix.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A name of its own for another program's version of the file, next to it.
std::string KeptVersionName(const std::string& name, int attempt) {
    std::string kept = name.substr(0, 200) + ".changed-on-disk";
    if (attempt > 0) kept += "-" + std::to_string(attempt + 1);
    return kept;
}

// Written since `old` was taken: its size or modification time moved. The change time
// cannot tell, since renaming the file moves it too.
bool WrittenSince(const struct stat& old, const struct stat& now) {
    return now.st_size != old.st_size || now.st_mtim.tv_sec != old.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != old.st_mtim.tv_nsec;
}

// The new file in the folder: unnamed (O_TMPFILE) until it is complete, or a hidden
// file where the file system cannot make unnamed files.
class TNewFile {
public:
    TNewFile(TSysCalls& sys, const TFilePlace& place, const std::string& path)
        : sys_(sys), dir_(place.Folder.Fd()), target_(place.Name), path_(path) {}
    ~TNewFile() { Discard(); }

    // False, with errno set, when the folder takes no new file.
    bool Create() {
        // 0666: the kernel applies the creation mask or the folder's default ACL.
        fd_ = sys_.OpenAt(dir_, ".", O_TMPFILE | O_WRONLY, 0666);
        unnamed_ = fd_ >= 0;
        if (unnamed_) return true;
        // EISDIR: a kernel that knows no O_TMPFILE; EOPNOTSUPP: a file system without it.
        if (errno != EOPNOTSUPP && errno != EISDIR) return false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string hidden = RandomHiddenName(target_, attempt);
            fd_ = sys_.OpenAt(dir_, hidden.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);
            if (fd_ >= 0) {
                name_ = hidden;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    bool Unnamed() const { return unnamed_; }
    int Fd() const { return fd_; }

    // Links the complete unnamed file into the folder under a fresh hidden name.
    void Name() {
        if (!unnamed_) return;
        for (int attempt = 0;; ++attempt) {
            const std::string hidden = RandomHiddenName(target_, attempt);
            if (sys_.LinkUnnamed(fd_, dir_, hidden.c_str()) == 0) {
                name_ = hidden;
                return;
            }
            if (errno != EEXIST || attempt >= 100) FailWith(sys_, errno, path_);
        }
    }
    // Gives the file the target's name and takes its state there (not when that cannot
    // be read: the save is done all the same); the descriptor is closed after that, its
    // bytes already on disk. old, oldFd: the file at the name now, if any. Where the
    // file system can, the two swap names in one step and the old file is examined once
    // more before it goes: a write that slipped in after the last check is kept under a
    // name of its own, returned in keptAs. A refusal of the rename (a sticky folder, a
    // file mounted over another) is returned, any other failure thrown.
    int TakePlace(std::optional<struct stat>& written, int oldFd, const struct stat* old, std::string& keptAs) {
        bool exchanged = false;
        if (old) {
            exchanged = sys_.ExchangeAt(dir_, name_.c_str(), target_.c_str()) == 0;
            // A file system that cannot swap names, or an old file deleted a moment ago:
            // the new file is simply renamed.
            if (!exchanged && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT)
                return Refused(errno);
        }
        if (!exchanged && sys_.RenameAt(dir_, name_.c_str(), target_.c_str()) != 0) return Refused(errno);
        const std::string oldName = exchanged ? name_ : std::string();
        name_.clear();
        // The rename moved the change time: the state is taken after it.
        struct stat st;
        if (sys_.Fstat(fd_, &st) == 0) written = st;
        sys_.Close(fd_);
        fd_ = -1;
        if (old) keptAs = KeepWriteThatSlippedIn(oldFd, *old, oldName);
        return 0;
    }
    void Discard() {
        if (fd_ >= 0) sys_.Close(fd_);
        fd_ = -1;
        if (!name_.empty()) sys_.UnlinkAt(dir_, name_.c_str());
        name_.clear();
    }

private:
    int Refused(int err) {
        if (err == EPERM || err == EACCES || err == EBUSY) return err;
        FailWith(sys_, err, path_);
    }

    // The old file, swapped out under oldName (or, where names cannot be swapped, only
    // still open): removed when nobody wrote to it since `old`, otherwise kept under a
    // name of its own, which is returned.
    std::string KeepWriteThatSlippedIn(int oldFd, const struct stat& old, const std::string& oldName) {
        struct stat now;
        if (sys_.Fstat(oldFd, &now) != 0 || !WrittenSince(old, now)) {
            if (!oldName.empty()) sys_.UnlinkAt(dir_, oldName.c_str());
            return {};
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string kept = KeptVersionName(target_, attempt);
            const bool done = oldName.empty() ? CopyOut(oldFd, now, kept)
                                              : sys_.RenameNewAt(dir_, oldName.c_str(), kept.c_str()) == 0;
            if (done) return kept;
            if (errno != EEXIST) break;
        }
        return oldName;  // still under its hidden name: that one is given instead
    }

    // Copies the bytes of an old file that has no name any more to a new file `name`.
    bool CopyOut(int oldFd, const struct stat& old, const std::string& name) {
        TDescriptor out(sys_, sys_.OpenAt(dir_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600));
        if (!out.Valid()) return false;
        std::vector<uint8_t> buffer(1 << 16);
        for (off_t at = 0; at < old.st_size;) {
            const ssize_t n = RetryOnInterrupt([&] { return sys_.PRead(oldFd, buffer.data(), buffer.size(), at); });
            if (n <= 0) break;
            bool wrote = false;
            try {
                WriteAt(sys_, out.Fd(), buffer.data(), size_t(n), int64_t(at), path_, wrote);
            } catch (const EInOutError&) {
                sys_.UnlinkAt(dir_, name.c_str());
                errno = EIO;
                return false;
            }
            at += n;
        }
        return sys_.Fsync(out.Fd()) == 0 && out.Close();
    }

    TSysCalls& sys_;
    int dir_;
    std::string target_, path_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string name_;  // empty while unnamed
};

void SyncFolder(TSysCalls& sys, int dir) {
    // Makes the rename itself durable; the new contents are already safe.
    const int fd = sys.OpenAt(dir, ".", O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        sys.Fsync(fd);
        sys.Close(fd);
    }
}

// Hidden copies that an earlier save of this document left when it was killed: named
// as only this program names them, of the document's size, older than the document's
// load, and made by this user (who may have given them the file's owner).
void RemoveLeftoverCopies(TSysCalls& sys, const TFilePlace& place, const TFileStamp& stamp, int64_t size) {
    std::vector<std::string> names;
    if (stamp.LoadedSec <= 0 || sys.ListFolder(place.Folder.Fd(), names) != 0) return;
    for (const auto& entry : names) {
        if (!IsHiddenCopyName(entry, place.Name)) continue;
        struct stat st;
        if (sys.FstatAt(place.Folder.Fd(), entry.c_str(), &st) != 0) continue;
        const bool older = int64_t(st.st_mtim.tv_sec) < stamp.LoadedSec ||
                           (int64_t(st.st_mtim.tv_sec) == stamp.LoadedSec && int64_t(st.st_mtim.tv_nsec) < stamp.LoadedNsec);
        const bool ours = st.st_uid == ::geteuid() || (stamp.Known && st.st_uid == stamp.Owner);
        if (S_ISREG(st.st_mode) && ours && st.st_nlink == 1 && older && int64_t(st.st_size) == size)
            sys.UnlinkAt(place.Folder.Fd(), entry.c_str());
    }
}

// Whether a user other than this one may make names in the folder, such as a second
// name for a file that this user can write.
bool OthersMayWrite(const TFilePlace& place) {
    return (place.FolderMode & (S_IWGRP | S_IWOTH)) != 0 ||
           (place.FolderOwner != ::geteuid() && (place.FolderMode & S_IWUSR) != 0);
}

}  // namespace

TSaveTarget::TSaveTarget(TSysCalls& sys, const std::string& path, const TFileStamp& stamp)
    : sys_(sys), path_(path), place_(WalkToFile(sys, path)), loaded_(stamp) {
    if (stamp.FolderKnown && (place_.FolderDevice != stamp.FolderDevice || place_.FolderInode != stamp.FolderInode))
        throw EInOutError("File access denied");
    if (sys_.FstatAt(place_.Folder.Fd(), place_.Name.c_str(), &existing_) == 0) exists_ = true;
    else if (errno != ENOENT) FailWith(sys_, errno, path_);
}

size_t TSaveTarget::FirstNewLink() const {
    size_t i = 0;
    while (i < place_.Links.size() && i < loaded_.Links.size() && place_.Links[i] == loaded_.Links[i]) ++i;
    return i;
}

const std::string& TSaveTarget::LinkText() const {
    static const std::string none;
    const size_t i = FirstNewLink();
    return i < place_.Links.size() ? place_.Links[i] : none;
}

TDiskChange TSaveTarget::Change() const {
    if (!loaded_.Known) return TDiskChange::None;
    if (FirstNewLink() < place_.Links.size()) return TDiskChange::NowLink;
    if (!exists_ || !loaded_.SameState(existing_) || place_.Links != loaded_.Links) return TDiskChange::Changed;
    return TDiskChange::None;
}

std::string TSaveTarget::KeptOtherVersionPath() const {
    if (keptOther_.empty() || !place_.ViaLink()) return SiblingPath(path_, keptOther_);
    // Through links the file lies in another folder: that folder's own path, if it has one.
    const std::string self = "/proc/self/fd/" + std::to_string(place_.Folder.Fd());
    std::vector<char> folder(PATH_MAX);
    const ssize_t n = sys_.ReadlinkAt(AT_FDCWD, self.c_str(), folder.data(), folder.size());
    if (n <= 0 || size_t(n) >= folder.size() || folder[0] != '/') return keptOther_;
    return std::string(folder.data(), size_t(n)) + "/" + keptOther_;
}

bool TSaveTarget::IsFileOf(const TFileStamp& stamp) const {
    if (exists_ && stamp.SameFile(existing_)) return true;
    return stamp.FolderKnown && place_.FolderDevice == stamp.FolderDevice && place_.FolderInode == stamp.FolderInode &&
           place_.Name == stamp.Name;
}

TReplaceQuestion TSaveTarget::ReplaceQuestion() const {
    if (!exists_ || !S_ISREG(existing_.st_mode) || loaded_.SameFile(existing_)) return TReplaceQuestion::None;
    if (place_.SharedFolder() && existing_.st_uid != ::geteuid()) return TReplaceQuestion::OthersFile;
    if (existing_.st_nlink > 1 && OthersMayWrite(place_)) return TReplaceQuestion::OtherNames;
    return TReplaceQuestion::None;
}

bool TSaveTarget::MayReplace() const {
    const uid_t me = ::geteuid();
    if (sys_.AccessAt(place_.Folder.Fd(), ".", W_OK | X_OK) != 0) return false;
    // A sticky folder lets only the file's owner, the folder's owner and root replace it.
    if (!(place_.FolderMode & S_ISVTX) || me == 0) return true;
    return !exists_ || existing_.st_uid == me || place_.FolderOwner == me;
}

namespace {

// One save, with what it found at the start.
class TSave {
public:
    TSave(TSysCalls& sys, const std::string& path, const TFilePlace& place, const TSaveSource& source)
        : sys_(sys), path_(path), place_(place), dir_(place.Folder.Fd()), bytes_(*source.Bytes),
          size_(source.Bytes->Size()), progress_(source.Progress) {}

    // Another program's version of the file that a write during the save made, kept
    // under this name in the folder; empty when there was none.
    std::string KeptOtherVersion;

    // The blocks outside `changed` may be copied from fd, open on the file as loaded,
    // when the file at the name turns out to be that one still.
    void CopyUnchangedFrom(int fd, const TChangedBlocks& changed) {
        copyFrom_ = fd;
        unchanged_ = &changed;
    }

    // Through a new file. old: the file there now, whose owner, group, mode,
    // attributes and flags the new file must take (without it, mode gives the new
    // file's permission bits, if any). Throws ETryInPlace, leaving nothing behind,
    // when the old file is better written in place.
    std::optional<struct stat> ThroughNewFile(const struct stat* old, std::optional<mode_t> mode, bool mayGoInPlace) {
        TNewFile file(sys_, place_, path_);
        if (!file.Create()) {
            if (mayGoInPlace) throw ETryInPlace{};
            FailWith(sys_, errno, path_);
        }
        if (!old && !file.Unnamed() && !mode) mode = 0666 & ~CreationMask();
        // The old file, read through a descriptor of its own that is checked to be it.
        TDescriptor oldFile;
        TDataRegions holes;
        copying_ = false;
        if (old) {
            oldFile = TDescriptor(sys_, sys_.OpenAt(dir_, place_.Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0));
            struct stat st;
            if (!oldFile.Valid() || sys_.Fstat(oldFile.Fd(), &st) != 0 || !SameFileState(*old, st))
                throw ETryInPlace{};
            // An append-only or immutable file takes no new contents either way: refused
            // before a byte is copied.
            int flags = 0;
            if (sys_.GetFlags(oldFile.Fd(), &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0)
                throw EInOutError("File access denied");
            // Everything but the bytes is carried over to the empty file first: what
            // cannot be is found before a byte is written.
            if (!CarryOver(sys_, oldFile.Fd(), *old, file.Fd())) throw ETryInPlace{};
            holes.Read(sys_, oldFile.Fd(), old->st_size);
            copying_ = copyFrom_ >= 0 && LoadedFileIs(*old);
        } else if (mode && sys_.Fchmod(file.Fd(), *mode) != 0) {
            FailWith(sys_, errno, path_);
        }
        try {
            // Sized first: a copy that a killed save leaves has the document's size.
            if (sys_.Ftruncate(file.Fd(), off_t(size_)) != 0) FailWith(sys_, errno, path_);
            WriteNewFile(file.Fd(), holes);
            if (sys_.Fsync(file.Fd()) != 0) FailWith(sys_, errno, path_);
        } catch (const EInOutError& e) {
            // A full disk may still take the changed blocks in place.
            if (old && mayGoInPlace && std::string(e.what()) == "Disk full") throw ETryInPlace{};
            throw;
        }
        // Writing takes set-user-ID bits and file capabilities away again.
        if (old && !CarryOver(sys_, oldFile.Fd(), *old, file.Fd())) throw ETryInPlace{};
        // Whatever another program did to the old file meanwhile must not be lost.
        if (old) ExpectUnchanged(*old);
        file.Name();
        std::optional<struct stat> written;
        if (const int refused = file.TakePlace(written, oldFile.Fd(), old, KeptOtherVersion); refused != 0) {
            if (mayGoInPlace) throw ETryInPlace{};
            FailWith(sys_, refused, path_);
        }
        SyncFolder(sys_, dir_);
        return written;
    }

    // Writes the file in place: opened without blocking and without following a link,
    // checked to be the file examined (old) and unchanged since, then the blocks to
    // write (those in `only`, all when null) reserved before a byte changes, written
    // and flushed.
    void InPlace(const struct stat& old, const TChangedBlocks* only, TFileStamp& stamp) {
        TDescriptor fd(sys_, sys_.OpenAt(dir_, place_.Name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW, 0));
        if (!fd.Valid()) {
            // A link where the file was examined a moment ago: someone swapped it in.
            if (errno == ELOOP) throw EInOutError("File access denied");
            FailWith(sys_, errno, path_);
        }
        struct stat now{};
        if (sys_.Fstat(fd.Fd(), &now) != 0) FailWith(sys_, errno, path_);
        if (now.st_dev != old.st_dev || now.st_ino != old.st_ino) throw EInOutError("File access denied");
        if (!SameFileState(old, now)) throw EChangedWhileSaving();
        const bool grows = size_ > int64_t(old.st_size);
        bool wroteAny = false;
        try {
            TDataRegions holes;
            holes.Read(sys_, fd.Fd(), old.st_size);
            const std::vector<TRun> runs = RunsToWrite(only, holes);
            done_ = 0;
            total_ = 0;
            for (const TRun& run : runs) total_ += run.Length;
            // The last moment at which a cancel leaves the file as it was.
            Advance(0, true);
            // Every block to be written is reserved first: a full disk is found before a
            // byte changes. A file system that cannot reserve simply gets written.
            for (const TRun& run : runs) {
                const int err = sys_.Fallocate(fd.Fd(), off_t(run.Offset), off_t(run.Length));
                if (IsSpaceError(err)) FailWith(sys_, err, path_);
            }
            for (const TRun& run : runs) WriteRun(fd.Fd(), run, wroteAny);
            struct stat sized{};
            if (sys_.Fstat(fd.Fd(), &sized) != 0) FailWith(sys_, errno, path_);
            if (int64_t(sized.st_size) != size_ && sys_.Ftruncate(fd.Fd(), off_t(size_)) != 0)
                FailWith(sys_, errno, path_);
            if (sys_.Fsync(fd.Fd()) != 0) FailWith(sys_, errno, path_);
            if (sys_.Fstat(fd.Fd(), &now) != 0) FailWith(sys_, errno, path_);
        } catch (...) {
            // A reservation may have lengthened the file: give the old length back when
            // no new byte got written.
            if (grows && !wroteAny) sys_.Ftruncate(fd.Fd(), old.st_size);
            if (only) {
                // Blocks never written still hold what was loaded; the touched ones stay
                // marked, so the next save writes them again.
                struct stat left{};
                stamp = Restamped(stamp, sys_.Fstat(fd.Fd(), &left) == 0 ? &left : nullptr);
            } else if (wroteAny) {
                stamp = Restamped(stamp, nullptr);  // part old, part new: only a whole write sets it right
            }
            throw;
        }
        // Every new byte is on disk: whatever closing says, the file holds the image.
        stamp = Restamped(stamp, &now);
        if (!fd.Close()) FailWith(sys_, errno, path_);
    }

    // The stamp of the file as it now is (or nothing known), keeping where it lives.
    TFileStamp Restamped(const TFileStamp& before, const struct stat* now) const {
        TFileStamp stamp = now ? TFileStamp::Of(*now) : TFileStamp{};
        stamp.TakePlace(place_);
        stamp.LoadedSec = before.LoadedSec;
        stamp.LoadedNsec = before.LoadedNsec;
        return stamp;
    }

private:
    void ExpectUnchanged(const struct stat& old) {
        struct stat now;
        if (sys_.FstatAt(dir_, place_.Name.c_str(), &now) != 0) {
            if (errno == ENOENT) throw EChangedWhileSaving();  // deleted meanwhile
            FailWith(sys_, errno, path_);
        }
        if (!SameFileState(old, now)) throw EChangedWhileSaving();
    }

    // Whether the descriptor to copy from is open on the old file, unchanged since.
    bool LoadedFileIs(const struct stat& old) {
        struct stat st;
        return sys_.Fstat(copyFrom_, &st) == 0 && SameFileState(old, st);
    }
    bool Unchanged(int64_t block) const {
        return size_t(block) < unchanged_->Blocks() && !unchanged_->Changed(size_t(block));
    }

    // Calls f(copy, from, to) in file order: the data of the unchanged blocks, to be
    // copied, and the stretches to read from the source. Unchanged holes are neither.
    template <class TFunction>
    void ForEachStretch(const TDataRegions& holes, TFunction&& f) const {
        if (!copying_) {
            if (size_ > 0) f(false, int64_t(0), size_);
            return;
        }
        const int64_t blocks = (size_ + kBlock - 1) / kBlock;
        for (int64_t b = 0; b < blocks;) {
            const bool copy = Unchanged(b);
            int64_t e = b + 1;
            while (e < blocks && Unchanged(e) == copy) ++e;
            const int64_t from = b * kBlock, to = std::min(size_, e * kBlock);
            if (copy) holes.ForEachData(off_t(from), off_t(to), [&](off_t a, off_t z) { f(true, int64_t(a), int64_t(z)); });
            else f(false, from, to);
            b = e;
        }
    }

    // The new file's bytes, sized already: what the loaded file still holds copied
    // from it, the rest read from the source; zero blocks in the old file's holes, and
    // unchanged holes, stay holes.
    void WriteNewFile(int fd, const TDataRegions& holes) {
        done_ = 0;
        total_ = 0;
        ForEachStretch(holes, [&](bool, int64_t from, int64_t to) { total_ += to - from; });
        Advance(0, true);
        bool wroteAny = false;
        copyWorks_ = true;
        ForEachStretch(holes, [&](bool copy, int64_t from, int64_t to) {
            if (copy) Copy(fd, from, to, holes, wroteAny);
            else WriteFromBytes(fd, from, to, holes, wroteAny);
        });
    }

    // Copies [from, to) from the loaded file in the kernel; where the file system cannot,
    // the source's bytes are written instead, for this stretch and all after it.
    void Copy(int fd, int64_t from, int64_t to, const TDataRegions& holes, bool& wroteAny) {
        off_t in = off_t(from), out = off_t(from);
        while (in < to && copyWorks_) {
            const size_t want = size_t(std::min(kCopyPiece, int64_t(to - in)));
            const ssize_t n = RetryOnInterrupt([&] { return sys_.CopyFileRange(copyFrom_, &in, fd, &out, want, 0); });
            if (n < 0 && !CannotCopy(errno)) FailWith(sys_, errno, path_);
            // Nothing copied, or the loaded file ends early: what is left is the source's.
            if (n <= 0) {
                copyWorks_ = false;
                break;
            }
            wroteAny = true;
            Advance(n, true);
        }
        if (in < to) WriteFromBytes(fd, int64_t(in), to, holes, wroteAny);
    }

    // Writes [from, to) of the source a piece at a time, less the zero blocks that
    // fall in holes of the file written over.
    void WriteFromBytes(int fd, int64_t from, int64_t to, const TDataRegions& holes, bool& wroteAny) {
        uint8_t* piece = Piece();
        for (int64_t at = from; at < to;) {
            const int64_t end = std::min(to, (at + kPiece) / kBlock * kBlock);
            bytes_.Read(at, piece, size_t(end - at));
            int64_t run = at;  // where the blocks to write not yet written begin
            for (int64_t b = at; b < end;) {
                const int64_t e = std::min(end, (b / kBlock + 1) * kBlock);
                if (holes.Hole(off_t(b), off_t(e - b)) && AllZero(piece + (b - at), size_t(e - b))) {
                    if (run < b) WriteAt(sys_, fd, piece + (run - at), size_t(b - run), run, path_, wroteAny);
                    run = e;
                }
                b = e;
            }
            if (run < end) WriteAt(sys_, fd, piece + (run - at), size_t(end - run), run, path_, wroteAny);
            Advance(end - at, true);
            at = end;
        }
    }

    // The runs of blocks to write in place: those in `only` (all without it), less the
    // zero blocks that fall in holes of the file. Only blocks in holes are read, to see
    // whether they are zero.
    std::vector<TRun> RunsToWrite(const TChangedBlocks* only, const TDataRegions& holes) {
        std::vector<TRun> runs;
        const auto wanted = [&](int64_t at) { return !only || only->Changed(size_t(at / kBlock)); };
        uint8_t* buffer = Piece();
        for (int64_t piece = 0; piece < size_; piece += kPiece) {
            const int64_t pieceEnd = std::min(size_, piece + kPiece);
            // The span of the piece's blocks to write that lie in holes, read at once.
            int64_t low = pieceEnd, high = piece;
            for (int64_t at = piece; at < pieceEnd; at += kBlock) {
                const int64_t length = std::min(kBlock, pieceEnd - at);
                if (wanted(at) && holes.Hole(off_t(at), off_t(length))) {
                    low = std::min(low, at);
                    high = at + length;
                }
            }
            if (low < high) bytes_.Read(low, buffer, size_t(high - low));
            for (int64_t at = piece; at < pieceEnd; at += kBlock) {
                const int64_t length = std::min(kBlock, pieceEnd - at);
                if (!wanted(at)) continue;
                if (holes.Hole(off_t(at), off_t(length)) && AllZero(buffer + (at - low), size_t(length))) continue;
                if (!runs.empty() && runs.back().Offset + runs.back().Length == at) runs.back().Length += length;
                else runs.push_back({at, length});
            }
        }
        return runs;
    }

    // One run in place, a piece at a time.
    void WriteRun(int fd, const TRun& run, bool& wroteAny) {
        uint8_t* piece = Piece();
        for (int64_t at = run.Offset, end = run.Offset + run.Length; at < end;) {
            const int64_t n = std::min(kPiece, end - at);
            bytes_.Read(at, piece, size_t(n));
            WriteAt(sys_, fd, piece, size_t(n), at, path_, wroteAny);
            at += n;
            Advance(n, false);
        }
    }

    // Counts bytes done and tells Progress; a cancel stops the save where it may.
    void Advance(int64_t bytes, bool mayCancel) {
        done_ += bytes;
        if (progress_ && !progress_(done_, total_) && mayCancel) throw ESaveCancelled();
    }

    // The buffer that pieces of the source are read into: no larger than the file.
    uint8_t* Piece() {
        if (buffer_.empty()) buffer_.resize(size_t(std::clamp(size_, int64_t(1), kPiece)));
        return buffer_.data();
    }

    TSysCalls& sys_;
    const std::string& path_;
    const TFilePlace& place_;
    int dir_;
    const TByteSource& bytes_;
    int64_t size_;
    const std::function<bool(int64_t, int64_t)>& progress_;
    int copyFrom_ = -1;
    const TChangedBlocks* unchanged_ = nullptr;
    bool copying_ = false;    // the unchanged blocks are taken from copyFrom_
    bool copyWorks_ = false;  // and copy_file_range has not failed yet
    int64_t done_ = 0, total_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace

void TSaveTarget::Write(const TSaveSource& source, TFileStamp& stamp) {
    const int64_t size = source.Bytes->Size();
    CheckFileSizeLimit(size);
    TSave save(sys_, path_, place_, source);
    const bool document = stamp.Known;
    if (!exists_) {
        // Deleted since it was loaded: it comes back with the permission bits it had.
        std::optional<mode_t> mode;
        if (stamp.Known) mode = stamp.Mode & 0777;
        const auto written = save.ThroughNewFile(nullptr, mode, false);
        stamp = save.Restamped(stamp, written ? &*written : nullptr);
        return;
    }
    const struct stat& old = existing_;
    if (!S_ISREG(old.st_mode)) throw EInOutError("File access denied");
    // No write permission bit means read-only for everyone, root included.
    if ((old.st_mode & 0222) == 0) throw EInOutError("File access denied");
    if (ReplaceQuestion() != TReplaceQuestion::None) {
        if (!replaceWithNewFile_) throw EInOutError("File access denied");
        // Never written in place: its owner, or whoever made its other names, would
        // read the bytes.
        const auto written = save.ThroughNewFile(nullptr, std::nullopt, false);
        stamp = save.Restamped(TFileStamp{}, written ? &*written : nullptr);
        return;
    }
    if (sys_.AccessAt(place_.Folder.Fd(), place_.Name.c_str(), W_OK) != 0) FailWith(sys_, errno, path_);
    // Only the blocks changed since loading need writing when the file on disk is
    // still exactly what was loaded or last saved; the others may be copied from it.
    const bool unchanged = stamp.SameState(old) && size == int64_t(old.st_size);
    const TChangedBlocks* only = unchanged ? source.Changed : nullptr;
    if (only && source.Unchanged >= 0) save.CopyUnchangedFrom(source.Unchanged, *only);
    // A file of another user may carry attributes (trusted.*) that only root can see:
    // a new file could not take what it cannot see.
    const bool othersFile = ::geteuid() != 0 && old.st_uid != ::geteuid();
    if (old.st_nlink == 1 && !othersFile) {
        try {
            const auto written = save.ThroughNewFile(&old, std::nullopt, true);
            keptOther_ = save.KeptOtherVersion;
            stamp = save.Restamped(stamp, written ? &*written : nullptr);
            if (document) RemoveLeftoverCopies(sys_, place_, stamp, size);
            return;
        } catch (const ETryInPlace&) {
        }
    }
    save.InPlace(old, only, stamp);
    if (document) RemoveLeftoverCopies(sys_, place_, stamp, size);
}

void TSaveTarget::Write(const uint8_t* data, size_t size, TFileStamp& stamp, const TChangedBlocks* changed) {
    const TMemorySource bytes(data, int64_t(size));
    TSaveSource source;
    source.Bytes = &bytes;
    source.Changed = changed;
    Write(source, stamp);
}

void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size, TFileStamp* stamp,
                    const TChangedBlocks* changed) {
    TFileStamp unknown;
    TFileStamp& known = stamp ? *stamp : unknown;
    TSaveTarget(sys, path, known).Write(data, size, known, changed);
}

}  // namespace tessarin
