#include "storage/FolderAlias.h"

#include <climits>
#include <cerrno>
#include <cstdlib>

#include "storage/FileRoutines.h"

namespace tessarin {

// Tests once, at construction, whether the document's folder resolves within PATH_MAX, and keeps a
// descriptor to it only when the path is too long. StartName and Resolve then convert names to and
// from that descriptor's /proc path. Otherwise, or if the walk throws EInOutError, the object
// stays inactive and ordinary sibling paths are used.
TFolderAlias::TFolderAlias(TSysCalls& sys, const std::string& documentPath) : documentPath_(documentPath) {
    if (documentPath.empty()) return;
    char resolved[PATH_MAX];
    if (::realpath(DirectoryOf(documentPath).c_str(), resolved) != nullptr) return;
    if (errno != ENAMETOOLONG && errno != ERANGE) return;
    try {
        TFilePlace place = WalkToFile(sys, documentPath);
        if (place.ViaLink()) return;  // its folder has no path from the name's own
        folder_ = std::move(place.Folder);
        alias_ = "/proc/self/fd/" + std::to_string(folder_.Fd());
    } catch (const EInOutError&) {
    }
}

std::string TFolderAlias::StartName(const std::string& name) const {
    if (!Active()) return SiblingPath(documentPath_, name);
    return alias_ + "/" + name;
}

std::string TFolderAlias::Resolve(const std::string& chosen) const {
    const std::string prefix = alias_ + "/";
    // While inactive, alias_ is empty and the prefix is just "/", which would match every absolute
    // path, so Active() must be tested too.
    if (!Active() || chosen.compare(0, prefix.size(), prefix) != 0) return chosen;
    const std::string rest = chosen.substr(prefix.size());
    // With descriptor 7, "/proc/self/fd/7/a.txt" leaves "a.txt" and is mapped back; "sub/a.txt" or
    // an empty rest returns the choice unchanged.
    if (rest.empty() || rest.find('/') != std::string::npos) return chosen;
    return SiblingPath(documentPath_, rest);
}

}  // namespace tessarin
