#pragma once
// A path is walked once, part by part, and everything after that goes through the
// folder it reached: a descriptor and a plain name. Swapping a folder on the way for
// a link after the walk changes nothing, since no later step reads the path again.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "storage/SysCalls.h"

namespace tessarin {

// An open descriptor, closed when it goes.
class TDescriptor {
public:
    TDescriptor() = default;
    TDescriptor(TSysCalls& sys, int fd) : sys_(&sys), fd_(fd) {}
    ~TDescriptor() { Reset(); }
    TDescriptor(TDescriptor&& other) noexcept : sys_(other.sys_), fd_(other.fd_) { other.fd_ = -1; }
    TDescriptor& operator=(TDescriptor&& other) noexcept;
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Fd() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset();
    // Closes it and reports whether closing succeeded (errno set when not).
    bool Close();

private:
    TSysCalls* sys_ = nullptr;
    int fd_ = -1;
};

// A sticky folder that everyone may write, such as /tmp.
inline bool IsSharedFolder(mode_t mode) { return (mode & S_ISVTX) && (mode & S_IWOTH); }

// Where a name finally leads: an open folder (O_PATH) and a plain name in it that is
// not a link (or does not exist yet).
struct TFilePlace {
    TDescriptor Folder;
    dev_t FolderDevice = 0;
    ino_t FolderInode = 0;
    mode_t FolderMode = 0;
    uid_t FolderOwner = 0;
    std::string Name;
    // What each link from the path's last part on to the file said, in the order
    // followed: empty when the name is no link.
    std::vector<std::string> Links;

    bool ViaLink() const { return !Links.empty(); }
    bool SharedFolder() const { return IsSharedFolder(FolderMode); }
};

// Walks path from "/" or the current folder one part at a time, without letting the
// kernel follow any link: each link met is read and followed by hand, and in a sticky
// folder that everyone may write only when it belongs to this user or to the folder's
// owner (the kernel's fs.protected_symlinks rule, applied to every part whatever the
// kernel is set to); another user's link there is refused with "File access denied".
// A name that leads to a folder, or a part on the way that is no folder, is refused
// like the system refuses it ("Invalid filename", "File access denied").
TFilePlace WalkToFile(TSysCalls& sys, const std::string& path);

}  // namespace tessarin
