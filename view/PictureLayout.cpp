/*
 * Turns a place in the shown picture into a file address and a bit mask, and numbers tiles.
 * ShapeOf first boils the viewer state down to a shape, which the layout holds with the column
 * offsets, file size and options. For tiles, a screen row is split into a scroll step, a tile row
 * and a pixel row, and addresses are built from these; plain rows need just the stride.
 */
#include "view/PictureLayout.h"

#include <algorithm>

namespace tessarin {

// A picture width gives one strip; otherwise the columns are shared out among the planes, so 8
// columns at 4 planes make 2 strips, and fewer columns than planes still make one.
TPictureShape ShapeOf(const TViewerState& state, const TViewOptions& options) {
    const int planes = PlanesOf(state.PixelFormat), bits = PixelBitsOf(state.PixelFormat);
    const bool oneBit = state.PixelFormat == TPixelFormat::OneBit;
    TPictureShape shape =
        state.PictureWidth > 0
            ? TPictureShape{1, state.PictureWidth, state.RowStride, false, planes, bits, state.LowBitsFirst}
            : TPictureShape{std::max(1, state.ByteWidth / planes), 1, state.RowStride, options.Playfield && oneBit,
                            planes, bits, state.LowBitsFirst};
    shape.Vertical = state.VerticalBytes && oneBit;
    shape.TopBitFirst = state.TopBitFirst;
    const auto& tiles = state.Tiles;
    if (tiles.On && state.PictureWidth > 0) {
        const int rowBytes = shape.Vertical ? tiles.Width : tiles.Width * bits / 8;
        shape.TileWidth = tiles.Width;
        shape.TileHeight = tiles.Height;
        shape.TilesAcross = tiles.Across;
        shape.BytesAcross = tiles.Across * rowBytes;
        shape.Order = tiles.Order;
        const int64_t strides = shape.Vertical ? (tiles.Height + 7) / 8 : tiles.Height;
        // Without a size of its own, a tile takes the strides its rows cover: 8 for 8 rows, or 2
        // for 12 rows of vertical bytes, as a part of 8 counts whole.
        shape.TileBytes = tiles.Bytes > 0 ? tiles.Bytes : strides * state.RowStride;
    } else if (shape.Vertical) {
        // Pages: each row of a strip's bytes is 8 pixels down, and the next page lies a
        // stride on.
        shape.TileWidth = shape.BytesAcross;
        shape.TileHeight = 8;
        shape.TileBytes = state.RowStride;
    }
    return shape;
}

uint8_t TPictureLayout::Mask(int c, int i) const {
    const int bits = shape_.PixelBits;
    if (bits == 1) return CellMask(c, i, options_.Mirror, shape_.Playfield, options_.LowBitFirst);
    // Packed: the most significant pixel leftmost, unless an odd number of the orders
    // that reverse a byte hold.
    const bool reversed = (options_.Mirror != options_.LowBitFirst) != shape_.LowBitsFirst;
    // At 2 bits, pixel 0 has mask 0xC0 in the usual order and 0x03 when reversed.
    const int fromLow = reversed ? i : PixelsPerByte() - 1 - i;
    return uint8_t(((1u << bits) - 1) << (fromLow * bits));
}

TPictureLayout::TPictureLayout(const TPictureShape& shape, const std::array<int64_t, kMaxColumns>& offsets,
                               int64_t fileSize, const TViewOptions& options)
    : shape_(shape), offsets_(offsets), fileSize_(fileSize), options_(options) {}

int64_t TPictureLayout::RowStart(int c, int64_t row) const { return Address(c, row, 0); }

// The division rounds down for rows above the top as well: with 8 rows a step, row -1 is step -1,
// row 7, not step 0. Descend then makes that row 0.
TPictureLayout::TRowInStep TPictureLayout::RowInStep(int64_t row) const {
    const int64_t rows = RowsPerStep();
    const int64_t step = row >= 0 ? row / rows : -((-row + rows - 1) / rows);
    int64_t in = row - step * rows;
    // Descend turns each block upside down as it runs up the file.
    if (!options_.Ascend) in = rows - 1 - in;
    return {step, int(in / shape_.TileHeight), int(in % shape_.TileHeight)};
}

// Under Descend the offset counts back from the file's last byte.
int64_t TPictureLayout::StepStart(int c, int64_t row) const {
    const int64_t n = fileSize_, offset = offsets_[size_t(c)];
    if (!Tiled()) {
        const int64_t along = row * shape_.RowStride;
        return Reduced(options_.Ascend ? offset + along : n - 1 - offset - along);
    }
    const int64_t along = RowInStep(row).Step * BytesPerStep();
    return Reduced(options_.Ascend ? offset + along : n - 1 - offset - along);
}

// The result is not reduced and may lie outside the file. With Pairs, 8-row tiles of 16 bytes and
// a stride of 2, Ascend puts row 11 in tile row 1, pixel row 3, so 16 + 6 = 22 bytes into the
// block.
int64_t TPictureLayout::TileRowBase(int c, int64_t row) const {
    const int64_t n = fileSize_, offset = offsets_[size_t(c)];
    const TRowInStep at = RowInStep(row);
    const int64_t along = at.Step * BytesPerStep();
    const int64_t step = options_.Ascend ? Reduced(offset) + along : n - 1 - Reduced(offset) - along;
    const int64_t tileRow = shape_.Order == TTileOrder::Rows ? 0 : int64_t(at.TileRow) * shape_.TileBytes;
    // A vertical byte holds 8 rows of its tile; the next 8 lie a stride on.
    const int64_t rowOffset = shape_.Vertical ? int64_t(at.Row / 8) * shape_.RowStride : at.Row * shape_.RowStride;
    return step + tileRow + rowOffset;
}

int64_t TPictureLayout::Address(int c, int64_t row, int byte) const {
    if (!Tiled()) {
        const int64_t a = StepStart(c, row) + byte;
        return a < fileSize_ ? a : a % fileSize_;
    }
    const int rowBytes = TileRowBytes();
    return Reduced(TileRowBase(c, row) + int64_t(byte / rowBytes) * TileColumnStride() + byte % rowBytes);
}

// With a lead offset of 35 and 16-byte tiles the phase is 3, so the tile at 35 is number (35 - 3)
// / 16 = 2. Rounding down gives a tile that starts before the phase a negative number.
int64_t TPictureLayout::TileAt(int x, int64_t row) const {
    const TRowInStep at = RowInStep(row);
    const TScreenByte place = ByteAt(x / PixelsPerByte());
    const int tileColumn = place.Byte / TileRowBytes();
    const int64_t tile = shape_.Order == TTileOrder::Rows ? tileColumn
                                                           : int64_t(tileColumn) * BlockTileRows() + at.TileRow;
    const int64_t start = StepStart(place.Column, row) + tile * shape_.TileBytes;
    const int64_t phase = Reduced(offsets_[size_t(LeadColumn())]) % shape_.TileBytes;
    const int64_t from = start - phase;
    return from >= 0 ? from / shape_.TileBytes : -((-from + shape_.TileBytes - 1) / shape_.TileBytes);
}

// Undoes TileAt's count with the same phase: number 2 gives 3 + 32 = 35 again.
int64_t TPictureLayout::TileStart(int64_t number) const {
    const int64_t phase = Reduced(offsets_[size_t(LeadColumn())]) % shape_.TileBytes;
    return Reduced(phase + number * shape_.TileBytes);
}

// Descend's flip is already in the row, so it turns the bits over too. Pixel row 10 of a tile is
// bit 2: 0x04, or 0x20 with TopBitFirst.
uint8_t TPictureLayout::VerticalMask(int64_t row) const {
    const int bit = RowInStep(row).Row % 8;
    return shape_.TopBitFirst ? uint8_t(0x80u >> bit) : uint8_t(1u << bit);
}

}  // namespace tessarin
