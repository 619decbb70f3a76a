/*
 * Expands every byte value into a ready run of eight cells' pixels; Prepare has to build the table
 * before Of() is read.
 */
#include "view/BytePixels.h"

#include <algorithm>

namespace tessarin {

void TBytePixels::Prepare(const std::array<uint8_t, 8>& masks, int cellWidth, uint32_t set, uint32_t clear) {
    if (!pixels_.empty() && masks == masks_ && cellWidth == cellWidth_ && set == set_ && clear == clear_) return;
    masks_ = masks;
    cellWidth_ = std::max(cellWidth, 1);
    set_ = set;
    clear_ = clear;
    // PerByte() reads cellWidth_, so the width is stored first; width 2 gives 256 runs of 16
    // pixels.
    pixels_.resize(size_t(256) * size_t(PerByte()));
    for (int byte = 0; byte < 256; ++byte) {
        uint32_t* out = pixels_.data() + size_t(byte) * size_t(PerByte());
        for (int i = 0; i < 8; ++i, out += cellWidth_) std::fill_n(out, cellWidth_, (byte & masks[size_t(i)]) ? set : clear);
    }
}

}  // namespace tessarin
