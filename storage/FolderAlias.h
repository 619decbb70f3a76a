#pragma once
// A folder whose path is too long for the system to take whole (a working folder
// deeper than PATH_MAX) cannot be shown by a file dialog under its own path. It is
// shown under a short alias instead, /proc/self/fd/N of a descriptor held open, and a
// name chosen there is given back as a path from the folder the document's name
// starts from, so that nothing is ever resolved against some other folder.
#include <string>

#include "storage/FolderWalk.h"

namespace tessarin {

class TFolderAlias {
public:
    // documentPath: the document's name as held; an alias is made only when its
    // folder cannot be named and the name is no link.
    TFolderAlias(TSysCalls& sys, const std::string& documentPath);

    bool Active() const { return folder_.Valid(); }
    // The name a dialog starts with for a file called `name` in the document's folder.
    std::string StartName(const std::string& name) const;
    // The dialog's answer, with the alias turned back into the document's own folder.
    std::string Resolve(const std::string& chosen) const;

private:
    std::string documentPath_;
    TDescriptor folder_;
    std::string alias_;
};

}  // namespace tessarin
