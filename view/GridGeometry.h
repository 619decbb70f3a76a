#pragma once
// Where everything of the grid lies on the client area, and which bit each cell
// shows. Painting, the layout, the hit test and the keys ask this one value, so a
// cell is drawn, sized and hit by the same arithmetic. Made afresh from the state,
// the view options and the client height whenever one is needed; it keeps no
// reference to them.
//
// Coordinates are client pixels; rectangles have exclusive right and bottom edges.
// Screen cell index k = 8p + i counts cells from the left across all display
// positions p (cell i within its column); screen row r counts from the top.
//
// Vertically every row takes RowPitch() pixels: one line of window background above
// RowPitch() - 1 pixels of label and cells. Horizontally the label column is followed
// by a line, then each cell and the line after it take CellPitch() pixels. Zoomed out
// below kMinLinedRowPitch the lines go (LineWidth() 0) and the cells touch.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "view/CellMapping.h"
#include "view/PictureLayout.h"
#include "view/ViewerState.h"

namespace tessarin {

// Rows at least this high keep a line above them and left of each cell.
constexpr int kMinLinedRowPitch = 4;
// Pixel rows a label's text needs below its line.
constexpr int kLabelTextHeight = 11;

// A cell under the pointer: picture x and screen row, with the byte place across the
// picture and the cell within that byte.
struct TCellHit {
    int K = 0;    // picture x, CellsPerByte() * P + I
    int Row = 0;  // screen row
    int P = 0;    // byte place from the picture's left edge
    int I = 0;    // cell within the byte
    friend bool operator==(const TCellHit&, const TCellHit&) = default;
};

// The client width right of the grid: 2 pixels of background and the 16-pixel scroll bar.
constexpr int kRightMargin = 18;
// A width no client area reaches: the grid as if nothing cut it.
constexpr int kUnboundedWidth = 1 << 30;

class TGridGeometry;

// One column's addresses and labelled rows, screen row after screen row, as
// TGridGeometry::Address and RowLabelled give them but without a division per row:
// zoomed out, a paint walks thousands of rows.
class TRowWalk {
public:
    // Starts at screen row `row` of column c. Expects a loaded file.
    TRowWalk(const TGridGeometry& g, int c, int row);
    int64_t Address() const { return address_; }
    bool Labelled() const { return phase_ < stride_; }
    // Moves to the next screen row.
    void Next() {
        if (ascend_) {
            address_ += step_;
            if (address_ >= fileSize_) return Wrapped(-fileSize_);
            if ((phase_ += step_) >= period_) phase_ -= period_;
        } else {
            address_ -= step_;
            if (address_ < 0) return Wrapped(fileSize_);
            if ((phase_ -= step_) < 0) phase_ += period_;
        }
    }

private:
    // Past either end of the file: back into it, and the phase from scratch.
    void Wrapped(int64_t by) {
        address_ += by;
        phase_ = address_ % period_;
    }

    int64_t address_, fileSize_, step_;
    int64_t period_;     // the rows from one label to the next, in bytes
    int64_t phase_ = 0;  // the address reduced modulo period_: a label's row when below the stride
    int stride_;
    bool ascend_;
};

class TGridGeometry {
public:
    // The grid of `state` as `options` show it in a client area `clientHeight` pixels
    // high (a negative height counts as 0) and `clientWidth` wide: a grid wider than the
    // client shows the part that state.PanBytes leaves in view.
    TGridGeometry(const TViewerState& state, const TViewOptions& options, int clientHeight,
                  int clientWidth = kUnboundedWidth);

    // Which byte and bit each cell shows.
    const TPictureLayout& Layout() const { return layout_; }

    // Sizes.
    int RowPitch() const { return rowHeight_; }
    int LineWidth() const { return line_; }
    int CellPitch() const { return cellWidth_ + line_; }
    // The width of one byte place: its cells (eight at one bit a pixel) and their lines.
    int ColumnPitch() const { return CellsPerByte() * CellPitch(); }
    int CellsPerByte() const { return layout_.PixelsPerByte(); }
    // Columns shown: the byte width, or a picture width's planes.
    int ByteWidth() const { return layout_.ShownColumns(); }
    // Pictures side by side: the columns, or their groups of planes.
    int Strips() const { return layout_.Strips(); }
    // Byte places across the whole picture, in view or not.
    int ScreenBytes() const { return layout_.ScreenBytes(); }
    int ClientHeight() const { return clientHeight_; }
    // Bytes one scroll step moves down the file: the row stride, or a block of tile rows.
    int BytesPerRow() const { return int(layout_.BytesPerStep()); }
    // Screen rows of one scroll step: 1, or a block of tile rows.
    int RowsPerStep() const { return layout_.RowsPerStep(); }
    int64_t FileSize() const { return fileSize_; }
    bool Ascend() const { return options_.Ascend; }
    // Bytes a page of whole rows (of whole steps, at least one) moves down the file.
    int PageBytes() const {
        if (RowsPerStep() == 1) return PageRows() * BytesPerRow();
        return std::max(1, PageRows() / RowsPerStep()) * BytesPerRow();
    }
    // Whole rows in the client area.
    int PageRows() const { return clientHeight_ / rowHeight_; }
    // Rows the painter draws: the page rows and the row below them, which is partly
    // visible or lies wholly below the client area.
    int PaintedRows() const { return PageRows() + 1; }
    // The last scroll position, in bytes. With stride 1 the last byte (with Descend the
    // first) can reach row PageRows(), the row drawn below the last whole row. With a
    // longer stride a row is a picture's row, and the last byte reaches the last whole
    // row (row 0 when no row is whole). A file too short for that, or whose range would
    // hold less than a row of positions, lets every byte be the top row (FileSize() - 1),
    // so that it still scrolls and every place in a row can be lined up.
    int64_t ScrollMax() const;
    // x of the vertical line right of the last cell, where the pan puts it.
    int GridRight() const { return offsetWidth_ + (ScreenBytes() - pan_) * ColumnPitch(); }
    // The client width the whole grid wants: the label column, every byte place, 2
    // pixels of background and the 16-pixel scroll bar.
    int ClientWidth() const { return offsetWidth_ + ScreenBytes() * ColumnPitch() + RightMargin(); }
    // Right of the grid: the margin, the file map when shown, and the scroll bar.
    int RightMargin() const { return kRightMargin + mapWidth_; }
    // The file map's strip, between the margin and the scroll bar; empty when hidden.
    TRect MapRect() const {
        const int client = clientWidth_ >= kUnboundedWidth ? ClientWidth() : clientWidth_;
        return {client - 16 - mapWidth_, 0, client - 16, clientHeight_};
    }
    // The exclusive right edge of what is drawn of the grid: the line after the last
    // cell, or the margin before the scroll bar where the client cuts the grid.
    int ViewRight() const;
    // Byte places panned out of view on the left, and the end of those in view (partly
    // or whole), and how many show whole: a pan's page.
    int Pan() const { return pan_; }
    int EndShownByte() const;
    int WholeShownBytes() const;
    // The largest pan: the last byte place shows whole.
    int MaxPan() const;

    // Label of screen row `row`: x 0..OffsetWidth, below the row's line. Any row.
    TRect LabelRect(int row) const;
    // Where the label's text starts: one pixel right of the rectangle's left edge and
    // one above its top (the text is clipped to the rectangle).
    int LabelTextX() const { return 1; }
    int LabelTextY(int row) const { return row * rowHeight_ + line_ - 1; }
    // Rows are too low for a label each when zoomed out: then only every LabelEvery()-th
    // row has one, the fewest rows that leave room for the text.
    // Tiles label the first row of a block of tile rows, every so many blocks.
    int LabelEvery() const {
        const int rows = (kLabelTextHeight + line_ + rowHeight_ - 1) / rowHeight_, step = RowsPerStep();
        return (rows + step - 1) / step * step;
    }
    // Whether screen row `row` has a label: every row at LabelEvery() 1, otherwise the
    // rows whose address in column c, counted in rows of the stride, is a multiple of
    // LabelEvery(). Expects a loaded file.
    bool RowLabelled(int c, int row) const;
    // The label of a labelled row with the rows below it up to the next label's place:
    // LabelRect(row) when every row has one.
    TRect LabelSpanRect(int row) const;

    // Cell k (picture x) on screen row `row`, where the pan puts it. Any k and row:
    // nothing is clamped.
    TRect CellRect(int k, int row) const;
    // The cell under a client point, the inverse of CellRect: each cell owns the
    // line at its left and the line above it. Nothing when the point is left of the
    // first cell by a whole cell pitch or more, at or right of GridRight(), above the
    // client area or at or below its bottom. The divisions truncate towards zero,
    // so a point less than one cell pitch left of the grid belongs to cell 0.
    std::optional<TCellHit> HitTest(int x, int y) const;

    // Frame of the strip at display position p: its left and right sides on the
    // lines just outside its first and last cells, top and bottom on the client
    // area's first and last pixel rows; with no lines, on its first and last cells.
    // Expects 0 <= p < Strips().
    TRect ColumnFrameRect(int p) const;

    // Display position p <-> column c (plane 0's of the strip there). Expects 0 <= p <
    // Strips(), 0 <= c < ByteWidth().
    int ColumnAt(int p) const { return layout_.ColumnAt(p); }
    int PositionOf(int c) const { return layout_.PositionOf(c); }
    // The column shown leftmost.
    int LeadColumn() const { return layout_.LeadColumn(); }

    // Mask of cell i (0 .. CellsPerByte() - 1) in column c (0..5).
    uint8_t Mask(int c, int i) const { return layout_.Mask(c, i); }
    // The first address column c (0..5) shows on screen row `row` (any row), reduced
    // into the file. Expects a loaded file (FileSize > 0).
    int64_t Address(int c, int64_t row) const { return layout_.RowStart(c, row); }
    // Scroll position <-> the address it puts on the current column's top row. With
    // Ascend they are the same number; with Descend the position counts back from the
    // file's last byte: position 0 shows address FileSize() - 1, and position
    // FileSize() - 1 address 0. One formula serves both ways. Any value goes through:
    // nothing is clamped to the scroll range or reduced into the file, so the caller
    // checks an address first (Goto) or lets the scroll bar clamp the position.
    int64_t ScrollPositionOf(int64_t address) const { return Ascend() ? address : int64_t(fileSize_) - 1 - address; }
    int64_t AddressAtScrollPosition(int64_t position) const { return ScrollPositionOf(position); }
    // Whether a column whose row 0 shows the byte at `top` reaches its row `rows` - 1
    // without wrapping round either end of the file: row r then shows top +- r x stride.
    bool StaysInFile(int64_t top, int rows) const {
        if (RowsPerStep() > 1) return false;
        const int64_t span = int64_t(rows - 1) * rowStride_;
        return Ascend() ? top + span < fileSize_ : top - span >= 0;
    }
    // The bits cell k (picture x) shows on screen row `row`. Expects 0 <= k <
    // CellsPerByte() * ScreenBytes() and a loaded file.
    TPixelBits BitAt(int k, int64_t row) const { return layout_.At(k, row); }

private:
    int offsetWidth_, cellWidth_, rowHeight_, line_, rowStride_, clientHeight_, clientWidth_;
    int64_t fileSize_;
    int mapWidth_ = 0;
    TViewOptions options_;
    TPictureLayout layout_;
    int pan_ = 0;
};

// The labels of column c's painted rows from the top down: label(r, address) for each
// labelled row, blank(r) for each row that no label above it covers. Where labels come
// closer than LabelEvery() rows (round the file's end), a later one covers what is left
// of the one before, as a later label is drawn over an earlier one. Expects a loaded file.
template <class OnLabel, class OnBlank>
void ForEachLabel(const TGridGeometry& g, int c, OnLabel label, OnBlank blank) {
    const int every = g.LabelEvery(), painted = g.PaintedRows();
    if (g.RowsPerStep() > 1) {
        // A label for the first row of a block of tiles, every so many blocks by the
        // block's address, so that labels stay with their blocks while the sheet scrolls.
        const int step = g.RowsPerStep(), blocks = every / step;
        const int64_t bytes = g.BytesPerRow();
        int labelledTo = 0;
        for (int r = 0; r < painted; ++r) {
            const int64_t start = g.Layout().StepStart(c, r);
            if (r % step == 0 && (start / bytes) % blocks == 0) {
                label(r, start);
                labelledTo = r + every;
            } else if (r >= labelledTo) {
                blank(r);
            }
        }
        return;
    }
    const int64_t top = g.Address(c, 0);
    const int64_t stride = g.BytesPerRow();
    if (g.StaysInFile(top, painted)) {
        // Row by row the address moves a whole stride, so every `every`-th row from the
        // first is labelled, and the rows above the first are not covered.
        const int64_t first = top / stride % every;
        const int firstLabelled = int(g.Ascend() ? (every - first) % every : first);
        for (int r = 0; r < std::min(firstLabelled, painted); ++r) blank(r);
        for (int r = firstLabelled; r < painted; r += every)
            label(r, g.Ascend() ? top + r * stride : top - r * stride);
        return;
    }
    TRowWalk walk(g, c, 0);
    int labelledTo = 0;  // rows above this one lie under a label
    for (int r = 0; r < painted; ++r, walk.Next()) {
        if (walk.Labelled()) {
            label(r, walk.Address());
            labelledTo = r + every;
        } else if (r >= labelledTo) {
            blank(r);
        }
    }
}

}  // namespace tessarin
