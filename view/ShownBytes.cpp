/*
 * Turns the byte places in view into pixel values, with what does not depend on the screen row
 * worked out once. The constructor cuts the visible range into runs, one for each plane of a
 * strip, and Values follows those runs for a given row, merging the planes' bits. The layout is
 * held by reference, so it must outlive this object.
 */
#include "view/ShownBytes.h"

#include <algorithm>
#include <bit>

namespace tessarin {

TShownBytes::TShownBytes(const TGridGeometry& g) : layout_(g.Layout()) {
    const int first = g.Pan(), end = g.EndShownByte(), across = layout_.BytesAcross();
    count_ = std::max(0, end - first);
    masks_.resize(size_t(count_));
    for (int b = first; b < end;) {
        // The places of one strip in view, in each of its planes.
        const int stripEnd = std::min(end, (b / across + 1) * across);
        // A pan can start inside a strip: with 4 bytes across and b = 6, the strip ends at 8 and
        // its runs hold two places.
        const TScreenByte at = layout_.ByteAt(b);
        for (int j = 0; j < layout_.Planes(); ++j)
            runs_.push_back({at.Column + j, b - first, stripEnd - b, at.Byte, layout_.ByteStep(), j});
        std::array<uint8_t, 8> masks{};
        // A vertical shape's mask depends on the screen row, so these stay zero and Values fetches
        // it.
        for (int i = 0; i < layout_.PixelsPerByte() && !layout_.Shape().Vertical; ++i)
            masks[size_t(i)] = layout_.Mask(at.Column, i);
        std::fill(masks_.begin() + (b - first), masks_.begin() + (stripEnd - first), masks);
        b = stripEnd;
    }
}

void TShownBytes::Values(int64_t r, const uint8_t* bytes, std::vector<uint8_t>& out) const {
    const int across = layout_.PixelsPerByte();
    // Zeroed first because the planes are ORed in one after another.
    out.assign(size_t(count_) * size_t(across), 0);
    const int64_t n = layout_.FileSize();
    // A tile's row ends where the next tile's begins; a vertical byte's bit is its row's.
    const bool tiled = layout_.Tiled(), vertical = layout_.Shape().Vertical;
    std::array<uint8_t, 8> rowMask{};
    if (vertical) rowMask[0] = layout_.VerticalMask(r);
    for (const TPlaceRun& run : runs_) {
        const int64_t start = layout_.RowStart(run.Column, r);
        for (int k = 0; k < run.Count; ++k) {
            const int64_t a = tiled ? layout_.Address(run.Column, r, run.First + k * run.Step)
                                    : start + run.First + int64_t(k) * run.Step;
            const uint8_t byte = bytes[a < n ? a : a % n];
            const auto& masks = vertical ? rowMask : masks_[size_t(run.Place + k)];
            uint8_t* values = out.data() + size_t(run.Place + k) * size_t(across);
            for (int i = 0; i < across; ++i) {
                const unsigned mask = masks[size_t(i)];
                const unsigned bits = (byte & mask) >> std::countr_zero(mask);
                // Mask 0x30 takes 2 from byte 0x2C; in plane 1 it moves up two bits and adds 8.
                values[i] = uint8_t(values[i] | (bits << (run.Plane * std::popcount(mask))));
            }
        }
    }
}

}  // namespace tessarin
