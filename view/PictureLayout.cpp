#include "view/PictureLayout.h"

#include <algorithm>

namespace tessarin {

TPictureShape ShapeOf(const TViewerState& state, const TViewOptions& options) {
    const int planes = PlanesOf(state.PixelFormat), bits = PixelBitsOf(state.PixelFormat);
    const bool oneBit = state.PixelFormat == TPixelFormat::OneBit;
    if (state.PictureWidth > 0) return {1, state.PictureWidth, state.RowStride, false, planes, bits, state.LowBitsFirst};
    return {std::max(1, state.ByteWidth / planes), 1, state.RowStride, options.Playfield && oneBit, planes, bits,
            state.LowBitsFirst};
}

uint8_t TPictureLayout::Mask(int c, int i) const {
    const int bits = shape_.PixelBits;
    if (bits == 1) return CellMask(c, i, options_.Mirror, shape_.Playfield, options_.LowBitFirst);
    // Packed: the most significant pixel leftmost, unless an odd number of the orders
    // that reverse a byte hold.
    const bool reversed = (options_.Mirror != options_.LowBitFirst) != shape_.LowBitsFirst;
    const int fromLow = reversed ? i : PixelsPerByte() - 1 - i;
    return uint8_t(((1u << bits) - 1) << (fromLow * bits));
}

TPictureLayout::TPictureLayout(const TPictureShape& shape, const std::array<int32_t, kMaxColumns>& offsets,
                               int64_t fileSize, const TViewOptions& options)
    : shape_(shape), offsets_(offsets), fileSize_(fileSize), options_(options) {}

int64_t TPictureLayout::RowStart(int c, int64_t row) const {
    const int64_t n = fileSize_, offset = offsets_[size_t(c)];
    const int64_t along = row * shape_.RowStride;
    const int64_t a = options_.Ascend ? offset + along : n - 1 - offset - along;
    const int64_t m = a % n;
    return m < 0 ? m + n : m;
}

int64_t TPictureLayout::Address(int c, int64_t row, int byte) const {
    const int64_t a = RowStart(c, row) + byte;
    return a < fileSize_ ? a : a % fileSize_;
}

}  // namespace tessarin
