#pragma once
// Saving a whole file to a name: the name is walked once (FolderWalk.h) and every
// later step, from the questions the window asks to the last rename, goes through
// the folder it reached.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "storage/ByteSource.h"
#include "storage/ChangedBlocks.h"
#include "storage/FileRoutines.h"
#include "storage/FolderWalk.h"

namespace tessarin {

// The file changed on disk while it was being saved; nothing of the save is left.
struct EChangedWhileSaving : EInOutError {
    EChangedWhileSaving() : EInOutError("File changed on disk while saving") {}
};

// Progress answered false: the save stopped before it changed the file.
struct ESaveCancelled : EInOutError {
    ESaveCancelled() : EInOutError("Save cancelled") {}
};

// What a save writes: the document's bytes, and what is known of them.
struct TSaveSource {
    const TByteSource* Bytes = nullptr;
    // A descriptor open for reading on the file as it was loaded (or -1): outside the
    // blocks in Changed its bytes equal Bytes', so they can be copied file to file.
    int Unchanged = -1;
    const TChangedBlocks* Changed = nullptr;  // the 4 KiB blocks edited since loaded (all, when null)
    // Called now and then with the bytes copied or written of those the save moves;
    // returning false cancels (see TSaveTarget::Write).
    std::function<bool(int64_t done, int64_t total)> Progress;
};

// What became of a file since it was loaded or last saved.
enum class TDiskChange {
    None,
    Changed,  // another file, size, modification or change time, or deleted
    NowLink,  // the name, or a link it leads through, is now a link that leads elsewhere: see LinkText()
};

// Why a file at the name may not be the user's to replace without asking.
enum class TReplaceQuestion {
    None,
    OthersFile,  // another user's file in a sticky folder that everyone may write
    OtherNames,  // a file with other names, in a folder where another user can make names
};

class TSaveTarget {
public:
    // Walks path. stamp: the file as loaded or last saved; or only its folder known (a
    // name chosen in a dialog); or nothing known. When the folder reached is not the
    // one stamp records, the save is refused with "File access denied": something on
    // the way was swapped since.
    TSaveTarget(TSysCalls& sys, const std::string& path, const TFileStamp& stamp);

    TDiskChange Change() const;
    // The first link on the way to the file that the stamp does not know, when there is one.
    const std::string& LinkText() const;
    bool Exists() const { return exists_; }
    // A folder, device, FIFO or socket stands at the name.
    bool NotAFile() const { return exists_ && !S_ISREG(existing_.st_mode); }
    // The file at the name, when it exists.
    const struct stat& Existing() const { return existing_; }
    // Whether the name leads to the file that stamp describes, or to its place in its folder.
    bool IsFileOf(const TFileStamp& stamp) const;
    // A file at the name that is not the one the stamp describes, and that someone else
    // may have put there: another user's file in a shared sticky folder, or a second
    // name for a file (maybe one of this user's) made where another user can make names.
    TReplaceQuestion ReplaceQuestion() const;
    // Whether this user may put a new file in the name's place at all: the folder takes
    // new names, and a sticky folder lets only the file's owner, its own owner and root.
    bool MayReplace() const;
    // The user agreed to replace that file: the new file is then this user's own, with
    // this user's default mode, and never written in place. Without this, such a file
    // is refused with "File access denied".
    void ReplaceWithNewFile() { replaceWithNewFile_ = true; }
    // After Write: the name in the same folder under which another program's version of
    // the file was kept, when it wrote to the file after the last check and before the
    // new file took its place; empty when nobody did.
    const std::string& KeptOtherVersion() const { return keptOther_; }
    // The same as a path to show: beside the name given, or in the folder its links lead to.
    std::string KeptOtherVersionPath() const;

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
    // hole stay holes on both ways; a file that grows only ever holds the bytes written
    // so far. A file with no write permission bit, or one that is append-only or
    // immutable, is refused for every user before anything is written. When the file
    // changes on disk during the save, it stops with EChangedWhileSaving before the
    // rename or the first write in place; a write that slips in between the last check
    // and the rename is kept (KeptOtherVersion).
    //
    // stamp: on entry as for the constructor; a file deleted since is created again
    // with its old permission bits. On return the state of the file as saved; after a
    // failure while writing in place the state it was left in (not Known when unknown
    // blocks of it may differ from data).
    //
    // Through a new file, when source.Unchanged is given and the file on disk is still
    // the one stamp describes (and the one Unchanged is open on), the blocks outside
    // source.Changed are copied from it in the kernel (copy_file_range: a clone where the
    // file system shares blocks), only where it holds data, so holes stay holes; the rest
    // is read from source.Bytes a few MiB at a time, never the whole file at once. A file
    // system that cannot copy between the two gets those bytes read and written instead.
    // Progress is called with 0 done before the first byte, then after every piece
    // copied or written. When it returns false the save stops with ESaveCancelled and
    // the file is as it was: a new file is discarded before it takes the old one's
    // place. In place a cancel is honoured only at that first call, before a byte is
    // written; later answers are ignored and the save goes on to the end, since
    // stopping would leave a mix of old and new blocks. A save that turns from a new
    // file to writing in place reports from 0 again.
    void Write(const TSaveSource& source, TFileStamp& stamp);
    // The same for bytes in memory.
    void Write(const uint8_t* data, size_t size, TFileStamp& stamp, const TChangedBlocks* changed = nullptr);

private:
    // The index in the name's links of the first one that the stamp does not know.
    size_t FirstNewLink() const;

    TSysCalls& sys_;
    std::string path_;
    TFilePlace place_;
    TFileStamp loaded_;
    bool exists_ = false;
    struct stat existing_ {};
    bool replaceWithNewFile_ = false;
    std::string keptOther_;
};

// A save that asks nothing: the name walked, then written as TSaveTarget::Write does.
// Another user's file in a shared sticky folder that stamp does not describe is
// refused with "File access denied".
void WriteWholeFile(TSysCalls& sys, const std::string& path, const uint8_t* data, size_t size,
                    TFileStamp* stamp = nullptr, const TChangedBlocks* changed = nullptr);

}  // namespace tessarin
