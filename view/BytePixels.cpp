/*
 * Tabulates, for each of the 256 byte values, what its cells come to: ready colours in one table,
 * bare values packed into a word in the other.
 */
#include "view/BytePixels.h"

#include <algorithm>
#include <bit>

namespace tessarin {

void TBytePixels::Prepare(const std::array<uint8_t, 8>& masks, int cells, int cellWidth,
                          std::span<const uint32_t> palette) {
    cellWidth = std::max(cellWidth, 1);
    if (!pixels_.empty() && masks == masks_ && cells == cells_ && cellWidth == cellWidth_ &&
        std::equal(palette.begin(), palette.end(), palette_.begin(), palette_.end()))
        return;
    masks_ = masks;
    cells_ = cells;
    cellWidth_ = cellWidth;
    palette_.assign(palette.begin(), palette.end());
    // PerByte() reads cells_ and cellWidth_, so both must be set before the table is sized and
    // indexed.
    pixels_.resize(size_t(256) * size_t(PerByte()));
    for (int byte = 0; byte < 256; ++byte) {
        uint32_t* out = pixels_.data() + size_t(byte) * size_t(PerByte());
        for (int i = 0; i < cells; ++i, out += cellWidth_) {
            const unsigned mask = masks[size_t(i)];
            // Mask 0x30 on byte 0x25 leaves 0x20, shifted down 4 to palette entry 2; the mask must
            // have a bit set.
            const size_t value = (unsigned(byte) & mask) >> std::countr_zero(mask);
            std::fill_n(out, cellWidth_, value < palette_.size() ? palette_[value] : 0xFF000000u);
        }
    }
}

void TByteValues::Prepare(const std::array<uint8_t, 8>& masks, int cells) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint64_t word = 0;
        for (int i = 0; i < cells; ++i) {
            const unsigned mask = masks[size_t(i)];
            // Widened before the shift, since cells 4 to 7 land above bit 31.
            if (mask) word |= uint64_t((byte & mask) >> std::countr_zero(mask)) << (8 * i);
        }
        values_[byte] = word;
    }
}

}  // namespace tessarin
