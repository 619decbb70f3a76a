#pragma once
// What a file is besides its bytes: owner, group, mode, extended attributes (POSIX
// ACLs among them, as system.posix_acl_access) and the flags chattr sets.
#include <sys/stat.h>

#include <string>

#include "platform/SysCalls.h"

namespace tessarin {

// Gives the new file fd everything the file at path (described by old) has besides
// its bytes, and checks that it took. False when anything could not be carried over.
bool CarryOver(TSysCalls& sys, const std::string& path, const struct stat& old, int fd);

}  // namespace tessarin
