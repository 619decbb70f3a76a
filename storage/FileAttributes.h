#pragma once
// What a file is besides its bytes: owner, group, mode, extended attributes (POSIX
// ACLs among them, as system.posix_acl_access) and the flags chattr sets.
#include <sys/stat.h>


#include "storage/SysCalls.h"

namespace tessarin {

// Gives the new file fd everything the old file (open for reading as oldFd, described
// by old) has besides its bytes, and checks that it took. False when anything could
// not be carried over.
bool CarryOver(TSysCalls& sys, int oldFd, const struct stat& old, int fd);

}  // namespace tessarin
