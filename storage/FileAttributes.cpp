#include "storage/FileAttributes.h"

#include <fcntl.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace tessarin {

namespace {

bool Unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == ENOTTY || err == EINVAL; }

// Reads a size-queried list or value: call(nullptr, 0) gives the size, call(buf, n)
// fills it; a value that grew in between is asked for again.
bool ReadSized(const std::function<ssize_t(char*, size_t)>& call, std::vector<char>& out) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        out.assign(size_t(size), 0);
        if (size == 0) return true;
        const ssize_t got = call(out.data(), out.size());
        if (got >= 0) {
            out.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// The attribute names of a list; a file system without attributes has none.
bool AttributeNames(const std::function<ssize_t(char*, size_t)>& list, std::vector<std::string>& names) {
    std::vector<char> buffer;
    if (!ReadSized(list, buffer)) {
        if (!Unsupported(errno)) return false;
        buffer.clear();
    }
    names.clear();
    for (size_t i = 0; i < buffer.size();) {
        const std::string name(buffer.data() + i);
        if (!name.empty()) names.push_back(name);
        i += name.size() + 1;
    }
    return true;
}

bool CopyAttributes(TSysCalls& sys, int oldFd, int fd) {
    std::vector<std::string> oldNames, newNames;
    if (!AttributeNames([&](char* b, size_t n) { return sys.FListXattr(oldFd, b, n); }, oldNames))
        return false;
    if (!AttributeNames([&](char* b, size_t n) { return sys.FListXattr(fd, b, n); }, newNames)) return false;
    // What the new file got by itself (a directory's default ACL) but the old one lacks.
    for (const auto& name : newNames)
        if (std::find(oldNames.begin(), oldNames.end(), name) == oldNames.end() &&
            sys.FRemoveXattr(fd, name.c_str()) != 0)
            return false;
    for (const auto& name : oldNames) {
        std::vector<char> value;
        if (!ReadSized([&](char* b, size_t n) { return sys.FGetXattr(oldFd, name.c_str(), b, n); }, value))
            return false;
        if (sys.FSetXattr(fd, name.c_str(), value.data(), value.size()) != 0) return false;
    }
    return true;
}

bool CopyFlags(TSysCalls& sys, int oldFd, int fd) {
    int oldFlags = 0;
    if (sys.GetFlags(oldFd, &oldFlags) != 0) return Unsupported(errno);  // no flags on this file system
    oldFlags &= FS_FL_USER_MODIFIABLE;
    int newFlags = 0;
    if (sys.GetFlags(fd, &newFlags) != 0) return oldFlags == 0;
    if ((newFlags & FS_FL_USER_MODIFIABLE) == oldFlags) return true;
    if (sys.SetFlags(fd, (newFlags & ~FS_FL_USER_MODIFIABLE) | oldFlags) != 0) return false;
    return sys.GetFlags(fd, &newFlags) == 0 && (newFlags & FS_FL_USER_MODIFIABLE) == oldFlags;
}

}  // namespace

bool CarryOver(TSysCalls& sys, int oldFd, const struct stat& old, int fd) {
    // Owner first: changing it clears set-user-ID and set-group-ID bits and file
    // capabilities, which the mode and the attributes then bring back.
    if (sys.Fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    if (!CopyAttributes(sys, oldFd, fd)) return false;
    // Setting an ACL also sets the group bits from its mask; the old mode is exact.
    if (sys.Fchmod(fd, old.st_mode & 07777) != 0) return false;
    if (!CopyFlags(sys, oldFd, fd)) return false;
    struct stat now{};
    if (sys.Fstat(fd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace tessarin
