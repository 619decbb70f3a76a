#include "view/PictureLayout.h"

namespace tessarin {

TPictureShape ShapeOf(const TViewerState& state, const TViewOptions& options) {
    if (state.PictureWidth > 0) return {1, state.PictureWidth, state.RowStride, false};
    return {state.ByteWidth, 1, state.RowStride, options.Playfield};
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
