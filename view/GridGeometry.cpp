/*
 * Turns a copy of the view state into rectangles, scroll limits and byte addresses. A screen cell
 * leads through its column to Address, which wraps into the file. TRowWalk takes its first row
 * from Address and then steps on by itself.
 */
#include "view/GridGeometry.h"

#include <algorithm>

namespace tessarin {

TGridGeometry::TGridGeometry(const TViewerState& state, const TViewOptions& options, int clientHeight)
    : offsetWidth_(state.OffsetWidth),
      cellWidth_(state.CellWidth),
      rowHeight_(state.RowHeight),
      line_(state.RowHeight >= kMinLinedRowPitch ? 1 : 0),
      byteWidth_(state.ByteWidth),
      rowStride_(state.RowStride),
      clientHeight_(std::max(clientHeight, 0)),
      fileSize_(state.FileSize),
      offsets_(state.ColumnOffsets),
      options_(options) {}

// With 6000 bytes, stride 3 and 25 whole rows, 24 rows lie above the last, so the limit is 5999 -
// 72 = 5927. With 50 bytes it would be -23, below 2, so it becomes 49.
int32_t TGridGeometry::ScrollMax() const {
    const int64_t stride = rowStride_;
    const int64_t rowsAbove = stride == 1 ? PageRows() : std::max(PageRows() - 1, 0);
    const int64_t max = int64_t(fileSize_) - 1 - rowsAbove * stride;
    return max < stride - 1 ? fileSize_ - 1 : int32_t(max);
}

TRect TGridGeometry::LabelRect(int row) const {
    const int line = row * rowHeight_;
    return {0, line + line_, offsetWidth_, line + rowHeight_};
}

bool TGridGeometry::RowLabelled(int c, int row) const {
    const int every = LabelEvery();
    return every == 1 || (Address(c, row) / rowStride_) % every == 0;
}

TRect TGridGeometry::LabelSpanRect(int row) const {
    const int line = row * rowHeight_;
    return {0, line + line_, offsetWidth_, line + LabelEvery() * rowHeight_};
}

TRect TGridGeometry::CellRect(int k, int row) const {
    const int left = offsetWidth_ + k * CellPitch() + line_;
    const int line = row * rowHeight_;
    return {left, line + line_, left + cellWidth_, line + rowHeight_};
}

std::optional<TCellHit> TGridGeometry::HitTest(int x, int y) const {
    const int k = (x - offsetWidth_) / CellPitch();
    const int row = y / rowHeight_;
    // A y of -1 divides to row 0, so y itself is tested instead of the row.
    if (k < 0 || k >= 8 * byteWidth_ || y < 0 || y >= clientHeight_) return std::nullopt;
    return TCellHit{k, row, k / 8, k % 8};
}

TRect TGridGeometry::ColumnFrameRect(int p) const {
    const int left = offsetWidth_ + p * ColumnPitch();
    return {left, 0, left + ColumnPitch() + line_, clientHeight_};
}

int32_t TGridGeometry::Address(int c, int64_t row) const {
    return RowAddress(offsets_[size_t(c)], row * int64_t(BytesPerRow()), fileSize_, options_.Ascend);
}

TCellBit TGridGeometry::BitAt(int k, int row) const {
    const int c = ColumnAt(k / 8);
    return {Address(c, row), Mask(c, k % 8)};
}

// The step is reduced modulo the file size so that one correction in Next() is enough to get back
// into the file: stride 500 in 97 bytes steps by 15.
TRowWalk::TRowWalk(const TGridGeometry& g, int c, int row)
    : address_(g.Address(c, row)),
      fileSize_(g.FileSize()),
      step_(g.BytesPerRow() % g.FileSize()),
      period_(int64_t(g.LabelEvery()) * g.BytesPerRow()),
      stride_(g.BytesPerRow()),
      ascend_(g.Ascend()) {
    // With stride 3 and a label every 6 rows the period is 18: address 20 gives phase 2, below the
    // stride, so its row is labelled.
    phase_ = address_ % period_;
}

}  // namespace tessarin
