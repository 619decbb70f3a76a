#include "storage/FolderWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "storage/FileRoutines.h"

namespace tessarin {

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept {
    if (this != &other) {
        Reset();
        sys_ = other.sys_;
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void TDescriptor::Reset() {
    if (fd_ >= 0) sys_->Close(fd_);
    fd_ = -1;
}

bool TDescriptor::Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || sys_->Close(fd) == 0;
}

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit

// One part of a path still to walk; `nameItself` marks the path's own last part.
struct TPart {
    std::string Text;
    bool NameItself = false;
};

// Puts the parts of path in front of those still to walk. "a//b" and a leading "/"
// give empty parts: only a trailing one is kept, since it means a folder.
void PushFront(const std::string& path, std::deque<TPart>& parts, bool marksName) {
    std::vector<TPart> split;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const bool lastOne = slash == std::string::npos;
        if (end > start || lastOne) split.push_back({path.substr(start, end - start), false});
        if (lastOne) break;
        start = slash + 1;
    }
    if (marksName) split.back().NameItself = true;
    parts.insert(parts.begin(), split.begin(), split.end());
}

class TWalk {
public:
    TWalk(TSysCalls& sys, const std::string& path) : sys_(sys), path_(path) {}

    TFilePlace Run() {
        if (path_.empty()) FailWith(sys_, ENOENT, path_);
        std::deque<TPart> parts;
        PushFront(path_, parts, true);
        Enter(OpenFolder(AT_FDCWD, path_[0] == '/' ? "/" : "."));
        int links = 0;
        while (!parts.empty()) {
            const TPart part = parts.front();
            parts.pop_front();
            const bool last = parts.empty();
            if (part.Text.empty() || part.Text == "." || part.Text == "..") {
                // A name must end in a file, not in a folder.
                if (last) FailWith(sys_, EISDIR, path_);
                if (part.Text == "..") Enter(OpenFolder(folder_.Fd(), ".."));
                continue;
            }
            TDescriptor entry(sys_, sys_.OpenAt(folder_.Fd(), part.Text.c_str(), O_PATH | O_NOFOLLOW, 0));
            if (!entry.Valid()) {
                if (errno == ENOENT && last) return Place(part.Text);
                FailWith(sys_, errno, path_);
            }
            struct stat st;
            if (sys_.Fstat(entry.Fd(), &st) != 0) FailWith(sys_, errno, path_);
            if (S_ISLNK(st.st_mode)) {
                if (++links > kMaxLinks) FailWith(sys_, ELOOP, path_);
                CheckLinkMayBeFollowed(st);
                const std::string target = ReadLink(entry);
                if (target.empty()) FailWith(sys_, ENOENT, path_);
                // The last part of what a link of the name itself says is the name again.
                if (part.NameItself) place_.Links.push_back(target);
                if (target[0] == '/') Enter(OpenFolder(AT_FDCWD, "/"));
                PushFront(target, parts, part.NameItself);
                continue;
            }
            if (last) return Place(part.Text);
            if (!S_ISDIR(st.st_mode)) FailWith(sys_, ENOTDIR, path_);
            folderSt_ = st;
            folder_ = std::move(entry);
        }
        FailWith(sys_, EISDIR, path_);
    }

private:
    TDescriptor OpenFolder(int dir, const char* name) {
        TDescriptor fd(sys_, sys_.OpenAt(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0));
        if (!fd.Valid()) FailWith(sys_, errno, path_);
        return fd;
    }

    void Enter(TDescriptor folder) {
        if (sys_.Fstat(folder.Fd(), &folderSt_) != 0) FailWith(sys_, errno, path_);
        folder_ = std::move(folder);
    }

    // The kernel's rule for links in shared folders: in a sticky folder that everyone
    // may write, only links of this user or of the folder's owner.
    void CheckLinkMayBeFollowed(const struct stat& link) const {
        if (IsSharedFolder(folderSt_.st_mode) && link.st_uid != ::geteuid() && link.st_uid != folderSt_.st_uid)
            throw EInOutError("File access denied");
    }

    std::string ReadLink(const TDescriptor& link) {
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = sys_.ReadlinkAt(link.Fd(), "", target.data(), PATH_MAX);
        if (n < 0) FailWith(sys_, errno, path_);
        return std::string(target.data(), size_t(n));
    }

    TFilePlace Place(const std::string& name) {
        place_.FolderDevice = folderSt_.st_dev;
        place_.FolderInode = folderSt_.st_ino;
        place_.FolderMode = folderSt_.st_mode;
        place_.FolderOwner = folderSt_.st_uid;
        place_.Name = name;
        place_.Folder = std::move(folder_);
        return std::move(place_);
    }

    TSysCalls& sys_;
    const std::string& path_;
    TDescriptor folder_;
    struct stat folderSt_ {};
    TFilePlace place_;
};

}  // namespace

TFilePlace WalkToFile(TSysCalls& sys, const std::string& path) { return TWalk(sys, path).Run(); }

}  // namespace tessarin
