#pragma once
// Which blocks of the file image were touched since it was loaded or last saved.
// A save that has to write the file in place writes only these, so a crash can
// leave a mix of old and new bytes only inside them. One bit per block: 512 KiB
// of bits for a 16 GiB image. Whatever changes the image (a stroke, and undo,
// redo or paste alike) marks the bytes it changes here.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessarin {

class TChangedBlocks {
public:
    static constexpr size_t kBlockSize = 4096;

    // An image of imageSize bytes with nothing touched yet.
    void Reset(size_t imageSize) {
        blocks_ = (imageSize + kBlockSize - 1) / kBlockSize;
        bits_.assign((blocks_ + 63) / 64, 0);
    }
    // A byte at offset was edited; it counts even if a later edit puts it back.
    void Mark(size_t offset) {
        const size_t block = offset / kBlockSize;
        if (block < blocks_) bits_[block / 64] |= uint64_t(1) << (block % 64);
    }
    bool Changed(size_t block) const { return block < blocks_ && (bits_[block / 64] >> (block % 64)) & 1; }
    size_t Blocks() const { return blocks_; }

private:
    std::vector<uint64_t> bits_;
    size_t blocks_ = 0;
};

}  // namespace tessarin
