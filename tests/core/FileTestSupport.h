#pragma once
// Helpers for the tests of loading and saving on a real file system: a fresh
// directory per test (with its immutable flags and mounts undone afterwards),
// byte patterns, snapshots of a directory tree, and child processes that run a
// step under another user or other resource limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "storage/SysCalls.h"
#include "support/Pattern.h"

namespace tessarin::test {

using Bytes = std::vector<uint8_t>;

void WriteFileBytes(const std::string& path, const Bytes& bytes, mode_t mode = 0644);
Bytes ReadFileBytes(const std::string& path);
struct stat StatOf(const std::string& path);
struct stat LstatOf(const std::string& path);
bool Exists(const std::string& path);  // anything, dangling links included

// A file's POSIX ACL is the extended attribute of this name.
inline constexpr const char* kAclName = "system.posix_acl_access";
// That attribute's value for an ACL with the owner, group and others of mode, a named
// user with read and write, and the group bits as the mask.
std::string AclXattr(mode_t mode, uid_t namedUser);
// An extended attribute's value, or "(none)".
std::string ReadXattr(const std::string& path, const char* name);

// Names in a directory, hidden ones included, sorted.
std::vector<std::string> ListDir(const std::string& dir);

// Everything observable about a directory tree: type, mode, owner, inode, link
// count and contents (or link target) of every entry.
struct Entry {
    mode_t Mode = 0;
    uid_t Uid = 0;
    gid_t Gid = 0;
    ino_t Inode = 0;
    nlink_t Links = 0;
    std::string Contents;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;
void PrintTo(const Entry& e, std::ostream* out);
Snapshot TakeSnapshot(const std::string& dir);

// Open descriptors of this process.
int CountOpenFds();

// The user and group "nobody" runs as.
uid_t NobodyUid();
gid_t NobodyGid();

// Runs `body` in a forked child after `prepare`, and returns what happened there:
// "OK" when the body returned, the text of an EInOutError it threw, or a line
// saying how it failed otherwise. The child never returns into the test.
std::string RunInChild(const std::function<void()>& prepare, const std::function<void()>& body);
// A `prepare` step that turns the child into the user nobody.
void BecomeNobody();
// The same for any user and group, also one with no name.
void BecomeUser(uid_t uid, gid_t gid);

// Runs fn; returns "OK" or the text of the EInOutError it threw.
std::string Outcome(const std::function<void()>& fn);

// Loads a file the way the main window does: open, size, allocate, read, close.
// With `parts`, a read in that many parts instead of the one loading would choose.
Bytes Load(TSysCalls& sys, const std::string& path, int parts = 0);

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the test's directory.
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // A new subdirectory of the test's directory.
    std::string NewDir(const std::string& name);

    // Sets the immutable flag; returns the reason on failure, empty on success.
    // Flags are cleared again in TearDown.
    std::string MakeImmutable(const std::string& path);
    // Mounts a tmpfs of the given size on dir; returns the reason on failure.
    // Unmounted in TearDown.
    std::string MountTmpfs(const std::string& dir, const std::string& size);
    // Mounts the file from over the file onto; returns the reason on failure.
    std::string BindMount(const std::string& from, const std::string& onto);

    std::string dir_;

private:
    std::vector<std::string> immutable_;
    std::vector<std::string> mounts_;
};

}  // namespace tessarin::test
