#pragma once
// Saving a whole file to a name: the name is walked once (FolderWalk.h) and every
// later step, from the questions the window asks to the last rename, goes through
// the folder it reached.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/ChangedBlocks.h"
#include "storage/FileRoutines.h"
#include "storage/FolderWalk.h"

namespace tessarin {

// The file changed on disk while it was being saved; nothing of the save is left.
struct EChangedWhileSaving : EInOutError {
    EChangedWhileSaving() : EInOutError("File changed on disk while saving") {}
};

// What became of a file since it was loaded or last saved.
enum class TDiskChange {
    None,
    Changed,  // another file, size, modification or change time, or deleted
    NowLink,  // the name is now a link, or one that leads elsewhere: see LinkText()
};

class TSaveTarget {
public:
    // Walks path. stamp: the file as loaded or last saved; or only its folder known (a
    // name chosen in a dialog); or nothing known. When the folder reached is not the
    // one stamp records, the save is refused with "File access denied": something on
    // the way was swapped since.
    TSaveTarget(TSysCalls& sys, const std::string& path, const TFileStamp& stamp);

    TDiskChange Change() const;
    // What the name's link says now (the first link only), when it is one.
    const std::string& LinkText() const { return place_.LinkText; }
    bool Exists() const { return exists_; }
    // A folder, device, FIFO or socket stands at the name.
    bool NotAFile() const { return exists_ && !S_ISREG(existing_.st_mode); }
    // The file at the name, when it exists.
    const struct stat& Existing() const { return existing_; }
    // A file of another user in a sticky folder that everyone may write, and not the
    // file the stamp describes: someone may have planted it there.
    bool OthersFileInSharedFolder() const;
    // The user agreed to replace that file: the new file is then this user's own, with
    // this user's default mode, and never written in place. Without this, such a file
    // is refused with "File access denied".
    void ReplaceOthersFile() { replaceOthers_ = true; }

    // Replaces the file's contents with data. The normal way never leaves the file
    // half-written: the bytes go to a new file in the same folder (unnamed until it is
    // complete and on disk, where the file system allows it), which takes the old
    // file's owner, group, mode, extended attributes and file flags before a byte is
    // written and only then takes its place. Where the new file cannot carry that
    // over, the rename is refused or the disk is full, for a file with several hard
    // links, one of another user saved by someone other than root, or in a folder that
    // takes no new file, the file is written in place instead: only the blocks in
    // `changed` (all when the file on disk is not the one `stamp` describes, or without
    // `changed`), each reserved before a byte changes. Zero blocks where the file has a
    // hole stay holes on both ways. A file with no write permission bit is refused for
    // every user. When the file changes on disk during the save, it stops with
    // EChangedWhileSaving before the rename or the first write in place.
    //
    // stamp: on entry as for the constructor; a file deleted since is created again
    // with its old permission bits. On return the state of the file as saved; after a
    // failure while writing in place the state it was left in (not Known when unknown
    // blocks of it may differ from data).
    void Write(const uint8_t* data, size_t size, TFileStamp& stamp, const TChangedBlocks* changed = nullptr);

private:
    TSysCalls& sys_;
    std::string path_;
    TFilePlace place_;
    TFileStamp loaded_;
    bool exists_ = false;
    struct stat existing_ {};
    bool replaceOthers_ = false;
};

// A save that asks nothing: the name walked, then written as TSaveTarget::Write does.
// Another user's file in a shared sticky folder that stamp does not describe is
// refused with "File access denied".
void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size,
                    TFileStamp* stamp = nullptr, const TChangedBlocks* changed = nullptr);

}  // namespace tessarin
