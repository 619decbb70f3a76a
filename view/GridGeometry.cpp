/*
 * Converts between client pixels and the rows, bytes and cells of the grid, from values that the
 * constructor stores and the methods then only read. CellRect goes from a cell to its pixels and
 * HitTest from pixels to a cell, both shifted by the same pan. TRowWalk takes its start values
 * from a finished geometry.
 */
#include "view/GridGeometry.h"

#include <algorithm>

namespace tessarin {

TGridGeometry::TGridGeometry(const TViewerState& state, const TViewOptions& options, int clientHeight,
                             int clientWidth)
    : offsetWidth_(state.OffsetWidth),
      cellWidth_(state.CellWidth),
      rowHeight_(state.RowHeight),
      line_(state.RowHeight >= kMinLinedRowPitch ? 1 : 0),
      rowStride_(state.RowStride),
      clientHeight_(std::max(clientHeight, 0)),
      clientWidth_(clientWidth),
      fileSize_(state.FileSize),
      mapWidth_(state.MapWidth),
      options_(options),
      layout_(ShapeOf(state, options), state.ColumnOffsets, state.FileSize, options) {
    // Done last because MaxPan reads members set above. A wider window lowers MaxPan, so an older
    // pan may exceed it.
    pan_ = std::clamp(state.PanBytes, 0, MaxPan());
}

int TGridGeometry::ViewRight() const {
    // The margin's first pixel column holds the line right of the last cell.
    return std::min(GridRight() + line_, std::max(clientWidth_ - RightMargin() + line_, offsetWidth_));
}

int TGridGeometry::EndShownByte() const {
    const int room = ViewRight() - offsetWidth_ - line_;
    // Rounds up, so a byte cut off by the right edge still counts: room 25 at pitch 10 gives 3
    // bytes, where WholeShownBytes would round down to 2.
    return std::min(ScreenBytes(), pan_ + std::max(0, (room + ColumnPitch() - 1) / ColumnPitch()));
}

int TGridGeometry::WholeShownBytes() const {
    // Without the pan: how many byte places the client has room for.
    const int room = std::min(clientWidth_ - RightMargin(), offsetWidth_ + ScreenBytes() * ColumnPitch()) - offsetWidth_;
    return std::max(1, room / ColumnPitch());
}

int TGridGeometry::MaxPan() const { return std::max(0, ScreenBytes() - WholeShownBytes()); }

int64_t TGridGeometry::ScrollMax() const {
    const int64_t stride = BytesPerRow();
    // Tiles: whole blocks of tile rows, the last on the last whole block.
    const int64_t rowsAbove = RowsPerStep() > 1 ? std::max(PageRows() / RowsPerStep() - 1, 0)
                              : stride == 1     ? PageRows()
                                                : std::max(PageRows() - 1, 0);
    const int64_t max = int64_t(fileSize_) - 1 - rowsAbove * stride;
    // With 1000 bytes, 16 a row and a page of 10 single rows, max is 999 - 9 * 16 = 855. With 100
    // bytes it is -45, so the last byte, 99, is used instead.
    return max < stride - 1 ? fileSize_ - 1 : max;
}

TRect TGridGeometry::LabelRect(int row) const {
    const int line = row * rowHeight_;
    return {0, line + line_, offsetWidth_, line + rowHeight_};
}

bool TGridGeometry::RowLabelled(int c, int row) const {
    const int every = LabelEvery(), step = RowsPerStep();
    // With tile rows only a block's first row can carry a label, and every / step turns the label
    // spacing from rows into blocks.
    if (step > 1) return row % step == 0 && (layout_.StepStart(c, row) / BytesPerRow()) % (every / step) == 0;
    return every == 1 || (Address(c, row) / rowStride_) % every == 0;
}

TRect TGridGeometry::LabelSpanRect(int row) const {
    const int line = row * rowHeight_;
    return {0, line + line_, offsetWidth_, line + LabelEvery() * rowHeight_};
}

TRect TGridGeometry::CellRect(int k, int row) const {
    // k counts cells from the picture's left edge, so those of the bytes panned away are
    // subtracted first.
    const int left = offsetWidth_ + (k - CellsPerByte() * pan_) * CellPitch() + line_;
    const int line = row * rowHeight_;
    return {left, line + line_, left + cellWidth_, line + rowHeight_};
}

std::optional<TCellHit> TGridGeometry::HitTest(int x, int y) const {
    const int shown = (x - offsetWidth_) / CellPitch();
    const int across = CellsPerByte();
    const int k = shown + across * pan_;
    const int row = y / rowHeight_;
    if (shown < 0 || k >= across * ScreenBytes() || x >= ViewRight() || y < 0 || y >= clientHeight_) return std::nullopt;
    return TCellHit{k, row, k / across, k % across};
}

TRect TGridGeometry::ColumnFrameRect(int p) const {
    const int across = layout_.BytesAcross();
    const int left = offsetWidth_ + (p * across - pan_) * ColumnPitch();
    return {left, 0, left + across * ColumnPitch() + line_, clientHeight_};
}

TRowWalk::TRowWalk(const TGridGeometry& g, int c, int row)
    : address_(g.Address(c, row)),
      fileSize_(g.FileSize()),
      step_(g.BytesPerRow() % g.FileSize()),
      period_(int64_t(g.LabelEvery()) * g.BytesPerRow()),
      stride_(g.BytesPerRow()),
      ascend_(g.Ascend()) {
    // The start's place within one label period: address 100 with labels every 4 rows of 16 bytes
    // gives 100 % 64 = 36.
    phase_ = address_ % period_;
}

}  // namespace tessarin
