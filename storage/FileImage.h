#pragma once
// A file's bytes, each at its own address in one reservation of the file's size, read
// when first needed: a small file whole at once, a large one block by block where the
// view, a copy or an edit needs it, with a bounded number of clean blocks kept (a few
// hundred MiB, whatever the file's size) and every edited block kept until the file is
// closed. The reservation is anonymous memory, never a mapping of the file: a file
// truncated by another program cannot raise SIGBUS, and the bytes shown stay the bytes
// that were read. Blocks never read cost no memory.
//
// Threads: Ensure, Write, Pin and the bytes through Data() belong to the window's
// thread; Read, At and Size may be called from any thread at once (a background scan
// reads blocks not held straight from the file, keeping none).
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "storage/ByteBuffer.h"
#include "storage/ByteSource.h"
#include "storage/SysCalls.h"

namespace tessarin {

class TFileImage : public TByteSource {
public:
    static constexpr int64_t kBlockSize = int64_t(16) << 10;
    static constexpr size_t kDefaultCacheBytes = size_t(256) << 20;
    // Files up to this size are read whole when opened, as fast as reading them on
    // demand and with nothing left to read later.
    static constexpr int64_t kWholeReadLimit = int64_t(64) << 20;

    TFileImage();  // no file
    ~TFileImage() override;
    TFileImage(TFileImage&&) noexcept;
    TFileImage& operator=(TFileImage&&) noexcept;
    TFileImage(const TFileImage&) = delete;
    TFileImage& operator=(const TFileImage&) = delete;

    // A file read on demand: takes over fd, open for reading on the file whose state at
    // open was `opened` (fstat). Reserves the file's size through sys.Allocate ("Out of
    // memory" when it cannot be had). cacheBytes bounds the clean blocks kept.
    static TFileImage OnDemand(TSysCalls& sys, int fd, const std::string& path, const struct stat& opened,
                               size_t cacheBytes = kDefaultCacheBytes);
    // A file read whole: the buffer holds all of its bytes; no descriptor is kept.
    static TFileImage Whole(TByteBuffer&& bytes);

    bool Empty() const;
    int64_t Size() const override;
    // Every byte is held (a file read whole): Ensure has nothing to do.
    bool AllHeld() const;

    // The bytes at their addresses. Only ranges made sure of (Ensure, or edited) hold the
    // file's bytes; the rest of the reservation reads as 0 until then.
    const uint8_t* Data() const;
    uint8_t* Data();
    // Reads what of [offset, offset + size) is not held (clamped to the file). Before a
    // block is read, the file's size, modification and change times are compared with
    // those at open: when they differ, ChangedOnDisk() becomes true and the bytes are
    // still read; bytes past the file's end now read as 0. May drop clean blocks outside
    // the range, least recently used first, to stay within the bound. A read error
    // raises EInOutError.
    void Ensure(int64_t offset, int64_t size);
    // Bytes written through Data() in [offset, offset + size): their blocks are kept
    // from now on. Write copies and keeps in one step.
    void Pin(int64_t offset, int64_t size);
    void Write(int64_t offset, const uint8_t* src, size_t size);

    // Copies from any thread: held blocks from memory, others straight from the file
    // (not kept), with the check above.
    void Read(int64_t offset, uint8_t* dst, size_t size) const override;
    uint8_t At(int64_t offset) const;
    uint8_t operator[](int64_t offset) const { return At(offset); }
    // The byte, made sure of and kept, for a write through the reference.
    uint8_t& operator[](int64_t offset);

    // A block read found the file changed on disk since it was opened. Take says so the
    // first time only (until MarkSaved), so that the question is asked once.
    bool ChangedOnDisk() const;
    bool TakeChangedOnDisk();

    // The open file (-1 for an image read whole): its bytes equal the image's outside the
    // blocks edited since it was opened, so a save may copy them file to file.
    int Descriptor() const;
    // After a save: the file now holds the image's bytes. A save through a new file
    // passes the new file open for reading and its state (the image takes the descriptor
    // over); a save in place passes -1 and the file's new state.
    void MarkSaved(int fd, const struct stat& now);

    // Bytes held in memory now: blocks read and kept, edited blocks among them.
    size_t BytesHeld() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace tessarin
