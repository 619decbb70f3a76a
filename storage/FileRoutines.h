#pragma once
// Whole-file reading and writing. Every failure is raised as EInOutError whose
// text is the one the error box shows ("File not found", "Disk full", ...).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/SysCalls.h"

namespace tessarin {

struct TFilePlace;

struct EInOutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sizes, addresses, offsets and counts are 64-bit. Files, and every number typed for
// one, stay below 2^61, so that a sum or a difference of a few of them never overflows;
// no file system holds a larger file.
constexpr int64_t kMaxFileSize = (int64_t(1) << 61) - 1;

// The error text for an operating system error number met while working on path.
std::string IoErrorText(TSysCalls& sys, int err, const std::string& path);

// True for an existing regular file, symbolic links followed. Directories, pipes,
// sockets and devices do not count, so nothing ever blocks reading one.
bool FileExists(const std::string& path);
// The part of a path after its last directory separator.
std::string ExtractFileName(const std::string& path);
// The part before it, byte for byte: "examples" for "examples/font.bin", "." for a
// bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);
// The name `name` in the folder that path's last part lies in: "a/b" and "x" give "a/x",
// "b" gives "x".
std::string SiblingPath(const std::string& path, const std::string& name);
[[noreturn]] void FailWith(TSysCalls& sys, int err, const std::string& path);

// What identifies a file's state on disk, taken when it is loaded or saved and
// compared before it is saved over. Not Known: nothing is known about the file.
struct TFileStamp {
    bool Known = false;
    // What each link from the document's name on to the file said: empty when the
    // name is no link.
    std::vector<std::string> Links;
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSec = 0;
    int64_t ModifiedNsec = 0;
    int64_t ChangedSec = 0;  // the inode's change time: a write that puts the
    int64_t ChangedNsec = 0; // modification time back still moves it
    mode_t Mode = 0;
    uid_t Owner = 0;
    // The folder the name led to, which a save must reach again; not FolderKnown
    // for a name nothing was read from or chosen in.
    bool FolderKnown = false;
    dev_t FolderDevice = 0;
    ino_t FolderInode = 0;
    std::string Name;  // the file's own name in that folder, links followed
    // When the file was loaded, by the real-time clock: a hidden copy older than this
    // is left over from an earlier save that was killed.
    int64_t LoadedSec = 0;
    int64_t LoadedNsec = 0;

    static TFileStamp Of(const struct stat& st);
    // Takes the file's identity, size, times, mode and owner from st.
    void TakeStateOf(const struct stat& st);
    // Takes where a walk of the name led: its links, folder and plain name.
    void TakePlace(const TFilePlace& place);
    bool ViaLink() const { return !Links.empty(); }
    // The same file with the same size, modification and change times.
    bool SameState(const struct stat& st) const;
    bool SameFile(const struct stat& st) const { return Known && st.st_dev == Device && st.st_ino == Inode; }
};

// Two states of one file (fstat results) that no write or change lies between.
bool SameFileState(const struct stat& a, const struct stat& b);

// Reads one file whole. Opening walks the name as saving does (FolderWalk.h), never
// blocks, and refuses anything but a regular file like a missing one.
class TFileReader {
public:
    TFileReader(TSysCalls& sys, const std::string& path);  // opens for reading
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    int64_t Size();                            // throws "File too large" above kMaxFileSize
    // All of it, or "Read beyond end of file". A large file is read in parts on every
    // core (ParallelRead.h); `parts` gives their number instead.
    void ReadExact(uint8_t* dst, size_t size);
    void ReadExact(uint8_t* dst, size_t size, int parts);
    void Close();
    // Hands the open descriptor over (the reader no longer closes it), for a file read
    // on demand; with the file's state as opened.
    int TakeDescriptor();
    const struct stat& Opened() const { return opened_; }
    // The state of the file as it was opened, with the folder its name led to.
    TFileStamp Stamp();

private:
    TSysCalls& sys_;
    std::string path_;
    int fd_ = -1;
    struct stat opened_{};
    TFileStamp place_;  // where the name led
};

}  // namespace tessarin
