#pragma once
// A file's bytes read on demand: blocks read with pread when first needed, a bounded
// cache of the blocks read (a few hundred MiB at most, whatever the file's size), and
// each edited block kept as its own copy until it is saved. No mapping of the file: a
// file truncated by another program must not raise SIGBUS, and the bytes shown stay
// the bytes that were read. Safe to read from several threads at once; writes come
// from one thread while no other reads.
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "storage/ByteSource.h"
#include "storage/SysCalls.h"

namespace tessarin {

class TFileImage : public TByteSource {
public:
    static constexpr int64_t kBlockSize = int64_t(256) << 10;
    static constexpr size_t kDefaultCacheBytes = size_t(256) << 20;

    // Takes over fd, open for reading on the file whose state at open was `opened`
    // (fstat). cacheBytes bounds the clean blocks kept; edited blocks do not count.
    TFileImage(TSysCalls& sys, int fd, const std::string& path, const struct stat& opened,
               size_t cacheBytes = kDefaultCacheBytes);
    ~TFileImage() override;
    TFileImage(const TFileImage&) = delete;
    TFileImage& operator=(const TFileImage&) = delete;

    // The size at open (or as last saved); sizes are 64-bit throughout.
    int64_t Size() const override;
    // Reads the blocks it needs that are not held. Before a block is read from the file,
    // the file's size, modification and change times are compared with those at open:
    // when they differ, ChangedOnDisk() becomes true (once, until Reopened) and the
    // bytes are still read, so nothing crashes. Bytes past the file's current end (a
    // truncated file) read as 0. A read error raises EInOutError.
    void Read(int64_t offset, uint8_t* dst, size_t size) const override;
    uint8_t At(int64_t offset) const;

    // An edit: the blocks touched become the image's own copies (never dropped from the
    // cache) and are marked changed.
    void Write(int64_t offset, const uint8_t* src, size_t size);

    // The file changed on disk since it was opened (seen while reading a block).
    bool ChangedOnDisk() const;

    // The 4 KiB blocks (TChangedBlocks::kBlockSize, the unit an in-place save writes)
    // edited since open or the last MarkSaved, in file order: offset, the bytes and
    // their number (the file's last block may be short). A byte edited counts even when
    // a later edit put it back.
    void ForEachEditedBlock(const std::function<void(int64_t offset, const uint8_t* bytes, size_t size)>& f) const;
    bool Edited() const;
    // After a save: the edited blocks are now the file's bytes. `fd` and `opened`
    // replace the open file when the save put a new file in its place (-1: the same one).
    void MarkSaved(int fd, const struct stat& opened);

    // The open file, for copy_file_range of the unchanged ranges while saving.
    int Descriptor() const;
    // Bytes held in memory now: clean blocks cached plus edited copies.
    size_t BytesHeld() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace tessarin
