#pragma once
// Which bytes and bits each shown pixel stands for. One rule serves every view: the
// grid shows strips side by side, each strip a picture whose rows are BytesAcross bytes
// read in file order. Byte columns are strips one byte across; a picture width is one
// strip of N bytes. A pixel's bits lie in Planes bytes at the same place of consecutive
// columns (plane j of strip s is column s x Planes + j, each on its own offset), and
// within each byte in PixelBits bits: a byte shows 8 / PixelBits pixels. ShapeOf is
// the only place that knows which of them is shown.
//
// Across, pixels are counted in picture x from the picture's left edge (whatever is
// panned out of view); down, in screen rows from the top. Mirror reverses each row as a
// whole (the strips' order, the bytes in a strip and every byte's pixels); Descend runs
// the rows towards lower addresses, each row still read left to right in file order.
// Addresses are 64-bit and always reduced into the file.
#include <array>
#include <bit>
#include <cstdint>

#include "storage/ByteSource.h"
#include "view/CellMapping.h"
#include "view/PixelFormat.h"
#include "view/ViewerState.h"

namespace tessarin {

struct TPictureShape {
    int Strips = 1;       // pictures side by side
    int BytesAcross = 1;  // bytes of one strip's row, in each plane
    int64_t RowStride = 1;
    bool Playfield = false;  // the 2600 playfield's column bit orders (byte columns only)
    int Planes = 1;          // columns that hold one pixel's bits
    int PixelBits = 1;       // bits of a pixel within a byte: 1, 2, 4 or 8
    bool LowBitsFirst = false;  // packed pixels run from the byte's low bits
    // Tiles: a strip's rows cut into tiles TileWidth x TileHeight pixels, TilesAcross of
    // them side by side (BytesAcross their rows' bytes); tile t starts t x TileBytes after
    // the offset, placed by Order, and the rows of a tile lie RowStride apart. No tiles
    // at TileWidth 0.
    int TileWidth = 0, TileHeight = 1, TilesAcross = 1;
    int64_t TileBytes = 0;
    TTileOrder Order = TTileOrder::Rows;
    // Vertical bytes (tiles only): a byte is 8 pixels down, bit 0 on top (bit 7 with
    // TopBitFirst); a tile's bytes are its columns, and its next 8 rows lie RowStride on.
    bool Vertical = false, TopBitFirst = false;
    friend bool operator==(const TPictureShape&, const TPictureShape&) = default;
};

TPictureShape ShapeOf(const TViewerState& state, const TViewOptions& options);

// The bits one pixel shows: Mask's bits in the byte of each plane.
struct TPixelBits {
    int Column = 0;        // plane 0's column: the one whose offset it follows
    int64_t Address = 0;   // plane 0's byte, reduced into the file
    uint8_t Mask = 0;      // the pixel's bits in each plane's byte
    int Planes = 1;
    std::array<int64_t, kMaxPlanes> PlaneAddress{};  // each plane's byte; [0] is Address

    // The pixel's value, the palette's index: plane j gives the value's bit j (or,
    // packed, the bits are the value).
    int Value(const uint8_t* bytes) const {
        return ValueOf([bytes](int64_t address) { return bytes[address]; });
    }
    // The same from a source that may not hold the bytes (each plane's byte copied out).
    int Value(const TByteSource& source) const {
        return ValueOf([&source](int64_t address) {
            uint8_t byte = 0;
            source.Read(address, &byte, 1);
            return byte;
        });
    }
    // The value from each plane's byte as `byteAt(address)` gives it.
    template <class TByteAt>
    int ValueOf(TByteAt byteAt) const {
        const int shift = std::countr_zero(unsigned(Mask)), width = std::popcount(unsigned(Mask));
        int value = 0;
        for (int j = 0; j < Planes; ++j) value |= ((byteAt(PlaneAddress[size_t(j)]) & Mask) >> shift) << (j * width);
        return value;
    }
    // The byte of plane j with the pixel set to `value`.
    uint8_t With(const uint8_t* bytes, int j, int value) const {
        const int shift = std::countr_zero(unsigned(Mask)), width = std::popcount(unsigned(Mask));
        const int bits = (value >> (j * width)) & ((1 << width) - 1);
        const uint8_t old = bytes[PlaneAddress[size_t(j)]];
        return uint8_t((old & ~Mask) | ((bits << shift) & Mask));
    }
};

// A byte place across the picture: which column's row it belongs to (plane 0's) and
// which byte of that row (in file order) it shows.
struct TScreenByte {
    int Column = 0;
    int Byte = 0;
};

class TPictureLayout {
public:
    // Expects fileSize > 0 for any address question.
    TPictureLayout(const TPictureShape& shape, const std::array<int64_t, kMaxColumns>& offsets, int64_t fileSize,
                   const TViewOptions& options);

    const TPictureShape& Shape() const { return shape_; }
    int Strips() const { return shape_.Strips; }
    int BytesAcross() const { return shape_.BytesAcross; }
    int Planes() const { return shape_.Planes; }
    // Columns shown: every plane of every strip.
    int ShownColumns() const { return shape_.Strips * shape_.Planes; }
    // Pixels of one byte place, 8 for one bit a pixel (1 for vertical bytes).
    int PixelsPerByte() const { return shape_.Vertical ? 1 : 8 / shape_.PixelBits; }
    bool Tiled() const { return shape_.TileWidth > 0; }
    // Bytes of one row of a tile in each plane.
    int TileRowBytes() const { return shape_.TileWidth / PixelsPerByte(); }
    // Tile rows that make one block of the order: 1, TilesAcross, or 2.
    int BlockTileRows() const {
        return !Tiled() || shape_.Order == TTileOrder::Rows ? 1
               : shape_.Order == TTileOrder::Pairs        ? 2
                                                          : shape_.TilesAcross;
    }
    // One scroll step: a row of the picture, or a block of tile rows; its pixel rows and
    // the bytes it moves down the file.
    int RowsPerStep() const { return Tiled() ? shape_.TileHeight * BlockTileRows() : 1; }
    int64_t BytesPerStep() const {
        return Tiled() ? int64_t(shape_.TilesAcross) * BlockTileRows() * shape_.TileBytes : shape_.RowStride;
    }
    // The first address of the step that holds screen row `row` of column c: its row's
    // first byte, or the first byte of its block of tiles. Reduced into the file.
    int64_t StepStart(int c, int64_t row) const;
    // Tiles, for painters that read a row's bytes where they lie: column c's byte `byte`
    // (in file order) of screen row `row` is at TileRowBase(c, row) + (byte / TileRowBytes())
    // x TileColumnStride() + byte % TileRowBytes(), before that is reduced into the file.
    int64_t TileRowBase(int c, int64_t row) const;
    int64_t TileColumnStride() const {
        return shape_.Order == TTileOrder::Rows ? shape_.TileBytes : int64_t(BlockTileRows()) * shape_.TileBytes;
    }
    // The number of the tile that pixel x of screen row `row` lies in: tiles are counted
    // in the file from the first whole tile in the lead column's phase, so that a tile
    // keeps its number while the sheet scrolls. Tiles only.
    int64_t TileAt(int x, int64_t row) const;
    // The first byte of tile `number`, as TileAt counts them (reduced into the file).
    int64_t TileStart(int64_t number) const;
    // Bits of a whole pixel: the palette has 2^this colours.
    int BitsPerPixel() const { return shape_.Planes * shape_.PixelBits; }
    // Byte places across the whole picture, and its pixels across.
    int ScreenBytes() const { return shape_.Strips * shape_.BytesAcross; }
    int Width() const { return PixelsPerByte() * ScreenBytes(); }
    int64_t RowStride() const { return shape_.RowStride; }
    int64_t FileSize() const { return fileSize_; }
    bool Ascend() const { return options_.Ascend; }
    bool Mirror() const { return options_.Mirror; }

    // Display position (strip from the left) <-> column: plane 0's of the strip, and the
    // strip that shows any of its planes.
    int ColumnAt(int p) const { return ColumnAtPosition(p, shape_.Strips, options_.Mirror) * shape_.Planes; }
    int PositionOf(int c) const { return PositionOfColumn(c / shape_.Planes, shape_.Strips, options_.Mirror); }
    int LeadColumn() const { return ColumnAt(0); }

    // What byte place b (0 .. ScreenBytes() - 1, from the left) shows, and back.
    TScreenByte ByteAt(int b) const {
        const int p = b / shape_.BytesAcross, q = b % shape_.BytesAcross;
        return {ColumnAt(p), options_.Mirror ? shape_.BytesAcross - 1 - q : q};
    }
    int PlaceOf(int c, int byte) const {
        return PositionOf(c) * shape_.BytesAcross + (options_.Mirror ? shape_.BytesAcross - 1 - byte : byte);
    }
    // Along a strip, byte places run forwards in the file, or backwards under Mirror.
    int ByteStep() const { return options_.Mirror ? -1 : 1; }

    // The first byte (in file order) of column c's row `row`, reduced into the file.
    int64_t RowStart(int c, int64_t row) const;
    // Byte `byte` of that row, reduced into the file.
    int64_t Address(int c, int64_t row, int byte = 0) const;
    // The bits of pixel i (0 .. PixelsPerByte() - 1 from the left) of a byte of column c.
    uint8_t Mask(int c, int i) const;
    // The bit of a vertical byte that screen row `row` shows.
    uint8_t VerticalMask(int64_t row) const;
    // Pixel x (0 .. Width() - 1) of screen row `row` (any row).
    TPixelBits At(int x, int64_t row) const {
        const TScreenByte b = ByteAt(x / PixelsPerByte());
        const uint8_t mask = shape_.Vertical ? VerticalMask(row) : Mask(b.Column, x % PixelsPerByte());
        TPixelBits bits{b.Column, 0, mask, shape_.Planes, {}};
        for (int j = 0; j < shape_.Planes; ++j) bits.PlaneAddress[size_t(j)] = Address(b.Column + j, row, b.Byte);
        bits.Address = bits.PlaneAddress[0];
        return bits;
    }
    // Where column c shows the byte at `address` on screen rows whose row starts keep
    // their place in the stride: the byte within its row, when that row's first BytesAcross
    // bytes hold it. Rows start at `top` +- whole strides.
    static int64_t ByteInRow(int64_t top, int64_t address, int64_t rowStride) {
        const int64_t d = (address - top) % rowStride;
        return d < 0 ? d + rowStride : d;
    }

private:
    // Where screen row `row` lies in its step: the step (from the top, floor) and the
    // tile row and pixel row within the block, with Descend's flip applied.
    struct TRowInStep {
        int64_t Step = 0;
        int TileRow = 0, Row = 0;
    };
    TRowInStep RowInStep(int64_t row) const;
    int64_t Reduced(int64_t a) const {
        const int64_t m = a % fileSize_;
        return m < 0 ? m + fileSize_ : m;
    }

    TPictureShape shape_;
    std::array<int64_t, kMaxColumns> offsets_;
    int64_t fileSize_;
    TViewOptions options_;
};

}  // namespace tessarin
