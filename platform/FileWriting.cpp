// Saving a whole file: through a new file that takes the old one's place when it
// can carry everything over, otherwise in place.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

#include "platform/FileAttributes.h"
#include "platform/FileRoutines.h"

namespace tessarin {

namespace {

bool IsSpaceError(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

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
// end the program (SIGXFSZ) or fail halfway.
void CheckFileSizeLimit(size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        throw EInOutError("Disk full");
}

void WriteAll(TSysCalls& sys, int fd, const uint8_t* data, size_t size, const std::string& path) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = sys.Write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailWith(sys, errno, path);
        if (n == 0) throw EInOutError("Disk full");
        done += size_t(n);
    }
}

// Returns whether any byte reached the file, also when it then fails.
void WriteAt(TSysCalls& sys, int fd, const uint8_t* data, size_t size, size_t offset, const std::string& path,
             bool& wroteAny) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = sys.PWrite(fd, data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailWith(sys, errno, path);
        if (n == 0) throw EInOutError("Disk full");
        wroteAny = true;
        done += size_t(n);
    }
}

// Named after the file, shortened so that a long name still leaves room for it.
std::string TempName(const std::string& target) {
    return DirectoryOf(target) + "/." + ExtractFileName(target).substr(0, 200) + ".XXXXXX";
}

// The new file: unnamed (O_TMPFILE) until it is complete, or a hidden temporary file
// where the file system cannot make unnamed files.
struct TNewFile {
    int Fd = -1;
    std::string Name;  // empty while unnamed
    bool Open = false;

    void Discard(TSysCalls& sys) {
        if (Open) sys.Close(Fd);
        Open = false;
        if (!Name.empty()) sys.Unlink(Name.c_str());
        Name.clear();
    }
};

// False, with errno set, when the directory takes no new file.
bool CreateNewFile(TSysCalls& sys, const std::string& target, TNewFile& file, bool& unnamed) {
    // 0666: the kernel applies the creation mask or the directory's default ACL.
    file.Fd = sys.Open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY, 0666);
    unnamed = file.Fd >= 0;
    if (file.Fd < 0) {
        // EISDIR: a kernel that knows no O_TMPFILE; EOPNOTSUPP: a file system without it.
        if (errno != EOPNOTSUPP && errno != EISDIR) return false;
        std::string name = TempName(target);
        file.Fd = sys.MakeTemp(name.data());
        if (file.Fd < 0) return false;
        file.Name = name;
    }
    file.Open = true;
    return true;
}

// Links the complete unnamed file into the directory under a fresh hidden name.
void NameNewFile(TSysCalls& sys, const std::string& target, TNewFile& file) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0;; ++attempt) {
        std::string name = TempName(target);
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) random[0] = uint8_t(attempt);
        for (size_t i = 0; i < 6; ++i) name[name.size() - 6 + i] = kChars[random[i] % (sizeof kChars - 1)];
        if (sys.LinkUnnamed(file.Fd, name.c_str()) == 0) {
            file.Name = name;
            return;
        }
        if (errno != EEXIST || attempt >= 100) FailWith(sys, errno, target);
    }
}

void SyncDirectory(TSysCalls& sys, const std::string& dir) {
    // Makes the rename itself durable; the new contents are already safe.
    const int fd = sys.Open(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        sys.Fsync(fd);
        sys.Close(fd);
    }
}

// Refusals of the rename that writing in place may still get past: a sticky folder,
// a file bind-mounted over another.
bool IsRenameRefusal(int err) { return err == EPERM || err == EACCES || err == EBUSY; }

// Writes data to a new file that then takes the target's place. old: the file there
// now, whose owner, group, mode, attributes and flags the new file must take; without
// it, mode is the new file's permission bits, if any are asked for. Returns false,
// leaving nothing behind, when the old file is better written in place.
bool ReplaceWithNewFile(TSysCalls& sys, const std::string& target, const struct stat* old,
                        std::optional<mode_t> mode, const uint8_t* data, size_t size, TFileStamp& stamp,
                        bool viaLink) {
    TNewFile file;
    bool unnamed = false;
    if (!CreateNewFile(sys, target, file, unnamed)) {
        if (old) return false;
        FailWith(sys, errno, target);
    }
    if (!old && !unnamed && !mode) mode = 0666 & ~CreationMask();
    struct stat written{};
    try {
        WriteAll(sys, file.Fd, data, size, target);
        if (old && !CarryOver(sys, target, *old, file.Fd)) {
            file.Discard(sys);
            return false;
        }
        if (!old && mode && sys.Fchmod(file.Fd, *mode) != 0) FailWith(sys, errno, target);
        if (sys.Fsync(file.Fd) != 0) FailWith(sys, errno, target);
        if (sys.Fstat(file.Fd, &written) != 0) FailWith(sys, errno, target);
        if (unnamed) NameNewFile(sys, target, file);
        file.Open = false;
        if (sys.Close(file.Fd) != 0) FailWith(sys, errno, target);
        if (sys.Rename(file.Name.c_str(), target.c_str()) != 0) {
            const int err = errno;
            if (old && IsRenameRefusal(err)) {
                file.Discard(sys);
                return false;
            }
            FailWith(sys, err, target);
        }
    } catch (...) {
        file.Discard(sys);
        throw;
    }
    stamp = TFileStamp::Of(written, viaLink);
    SyncDirectory(sys, DirectoryOf(target));
    return true;
}

// Writes the file in place: opened without blocking and without following a link
// put there since it was examined (old), its whole new range reserved before a byte
// changes, then only the blocks in `only` written (all when null).
void WriteInPlace(TSysCalls& sys, const std::string& target, const struct stat& old, const uint8_t* data,
                  size_t size, const TChangedBlocks* only, TFileStamp& stamp, bool viaLink) {
    const int fd = sys.Open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (fd < 0) {
        // A link where the file was examined a moment ago: someone swapped it in.
        if (errno == ELOOP) throw EInOutError("File access denied");
        FailWith(sys, errno, target);
    }
    const bool grows = int64_t(size) > int64_t(old.st_size);
    bool wroteAny = false;
    struct stat now{};
    try {
        if (sys.Fstat(fd, &now) != 0) FailWith(sys, errno, target);
        if (now.st_dev != old.st_dev || now.st_ino != old.st_ino) throw EInOutError("File access denied");
        // The whole range, holes included: a full disk is found before a byte changes.
        // A file system that cannot reserve simply gets written.
        const int err = sys.Fallocate(fd, off_t(size));
        if (IsSpaceError(err)) FailWith(sys, err, target);
        if (only) {
            const size_t block = TChangedBlocks::kBlockSize;
            for (size_t b = 0; b < only->Blocks(); ++b) {
                if (!only->Changed(b)) continue;
                const size_t offset = b * block;
                if (offset >= size) break;
                WriteAt(sys, fd, data + offset, std::min(block, size - offset), offset, target, wroteAny);
            }
        } else {
            WriteAt(sys, fd, data, size, 0, target, wroteAny);
        }
        if (int64_t(size) < int64_t(old.st_size) && sys.Ftruncate(fd, off_t(size)) != 0)
            FailWith(sys, errno, target);
        if (sys.Fsync(fd) != 0) FailWith(sys, errno, target);
        if (sys.Fstat(fd, &now) != 0) FailWith(sys, errno, target);
    } catch (...) {
        // The reservation lengthened the file: give the old length back when no new
        // byte got written.
        if (grows && !wroteAny) sys.Ftruncate(fd, old.st_size);
        if (only) {
            // Blocks never written still hold what was loaded; the touched ones stay
            // marked, so the next save writes them again.
            struct stat left{};
            stamp = sys.Fstat(fd, &left) == 0 ? TFileStamp::Of(left, viaLink) : TFileStamp{};
        } else if (wroteAny) {
            stamp = {};  // part old, part new: only a whole write can set it right
        }
        sys.Close(fd);
        throw;
    }
    // Every new byte is on disk: whatever closing says, the file holds the image.
    stamp = TFileStamp::Of(now, viaLink);
    if (sys.Close(fd) != 0) FailWith(sys, errno, target);
}

}  // namespace

void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size, TFileStamp* stamp,
                    const TChangedBlocks* changed) {
    TFileStamp unknown;
    TFileStamp& known = stamp ? *stamp : unknown;
    bool viaLink = false;
    const std::string target = ResolveLinks(sys, path, &viaLink);
    CheckFileSizeLimit(size);
    struct stat old{};
    if (sys.Lstat(target.c_str(), &old) != 0) {
        if (errno != ENOENT) FailWith(sys, errno, target);
        // Deleted since it was loaded: it comes back with the permission bits it had.
        std::optional<mode_t> mode;
        if (known.Known) mode = known.Mode & 0777;
        ReplaceWithNewFile(sys, target, nullptr, mode, data, size, known, viaLink);
        return;
    }
    // A link here now was swapped in after the links were followed.
    if (!S_ISREG(old.st_mode)) throw EInOutError("File access denied");
    // No write permission bit means read-only for everyone, root included.
    if ((old.st_mode & 0222) == 0) throw EInOutError("File access denied");
    if (sys.Access(target.c_str(), W_OK) != 0) FailWith(sys, errno, target);
    // Only the blocks changed since loading need writing when the file on disk is
    // still exactly what was loaded or last saved.
    const bool unchanged = known.SameState(old) && int64_t(size) == int64_t(old.st_size);
    const TChangedBlocks* only = unchanged ? changed : nullptr;
    if (old.st_nlink > 1 || !ReplaceWithNewFile(sys, target, &old, std::nullopt, data, size, known, viaLink))
        WriteInPlace(sys, target, old, data, size, only, known, viaLink);
}

}  // namespace tessarin
