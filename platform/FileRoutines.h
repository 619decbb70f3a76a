#pragma once
// Whole-file reading and writing. Every failure is raised as EInOutError whose
// text is the one the error box shows ("File not found", "Disk full", ...).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/ChangedBlocks.h"
#include "platform/SysCalls.h"

namespace tessarin {

struct EInOutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Images are addressed with 32-bit signed numbers: 2^31 bytes and more are refused.
constexpr int64_t kMaxFileSize = (int64_t(1) << 31) - 1;

// The error text for an operating system error number met while working on path.
std::string IoErrorText(TSysCalls& sys, int err, const std::string& path);

// True for an existing regular file, symbolic links followed. Directories, pipes,
// sockets and devices do not count, so nothing ever blocks reading one.
bool FileExists(const std::string& path);
// The part of a path after its last directory separator.
std::string ExtractFileName(const std::string& path);
// The part before it: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);
[[noreturn]] void FailWith(TSysCalls& sys, int err, const std::string& path);

// What identifies a file's state on disk, taken when it is loaded or saved and
// compared before it is saved over. Not Known: nothing is known about the file.
struct TFileStamp {
    bool Known = false;
    bool ViaLink = false;  // the document's name was a symbolic link
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSec = 0;
    int64_t ModifiedNsec = 0;
    mode_t Mode = 0;

    static TFileStamp Of(const struct stat& st, bool viaLink);
    // The same file with the same size and modification time.
    bool SameState(const struct stat& st) const;
};

// Reads one file whole. Opening never blocks, and anything but a regular file
// is refused like a missing one.
class TFileReader {
public:
    TFileReader(TSysCalls& sys, const std::string& path);  // opens for reading
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    int64_t Size();                            // throws "File too large" at 2^31 bytes and more
    // All of it, or "Read beyond end of file". A large file is read in parts on every
    // core (ParallelRead.h); `parts` gives their number instead.
    void ReadExact(uint8_t* dst, size_t size);
    void ReadExact(uint8_t* dst, size_t size, int parts);
    void Close();
    // The state of the file opened, as Size found it.
    TFileStamp Stamp();

private:
    TSysCalls& sys_;
    std::string path_;
    int fd_ = -1;
    struct stat opened_{};
};

// Follows the symbolic links of path to the file that finally holds the bytes, which
// may not exist yet. In a sticky folder that everyone may write, a link is followed
// only when it belongs to this user or to the folder's owner, as the kernel's own
// protection does; anything else is refused with "File access denied". viaLink tells
// whether path itself was a link.
std::string ResolveLinks(TSysCalls& sys, std::string path, bool* viaLink = nullptr);

// True when the file that path leads to is no longer the one stamp describes: another
// file, a link where there was none (or the other way round), another size or
// modification time, or no file at all.
bool ChangedOnDisk(TSysCalls& sys, const std::string& path, const TFileStamp& stamp);

// Replaces the file's contents with data. The normal way never leaves the file
// half-written: the bytes go to a new file in the same directory (unnamed until it is
// complete and on disk, where the file system allows it), which takes the old file's
// owner, group, mode, extended attributes (POSIX ACLs among them) and file flags and
// only then takes its place. A symbolic link keeps pointing at its target, which gets
// the new bytes. Where the new file cannot carry everything over, or the rename is
// refused, and for a file with several hard links or in a directory that takes no new
// file, the file is written in place instead: its whole range is reserved first, so a
// full disk or the file size limit is found before a byte changes, and then only the
// blocks in `changed` are written (all of them when the file on disk is not the one
// `stamp` describes, or without `changed`). A file with no write permission bit is
// refused for every user. On a failure before writing, the file keeps its old contents
// and no temporary file is left behind; once writing in place has begun, a failure can
// leave new bytes in the blocks being written.
//
// stamp: on entry the file's state when it was loaded or last saved (not Known for any
// other file); a file deleted since is created again with its old permission bits. On
// return the state of the file as saved; after a failure while writing in place the
// state it was left in (not Known when unknown blocks of it may differ from data).
void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size,
                    TFileStamp* stamp = nullptr, const TChangedBlocks* changed = nullptr);

}  // namespace tessarin
