#pragma once
// Which byte and bit each shown cell stands for. One rule serves every view: the grid
// shows strips side by side, each strip a byte column with its own offset, and each
// strip's row is BytesAcross bytes read in file order. Byte columns are strips one
// byte across; a picture width is one strip of N bytes. ShapeOf is the only place
// that knows which of them is shown.
//
// Across, cells are counted in picture x from the picture's left edge (8 per byte,
// whatever is panned out of view); down, in screen rows from the top. Mirror reverses
// each row as a whole (the strips' order, the bytes in a strip and every byte's bits);
// Descend runs the rows towards lower addresses, each row still read left to right in
// file order. Addresses are 64-bit and always reduced into the file.
#include <array>
#include <cstdint>

#include "view/CellMapping.h"
#include "view/ViewerState.h"

namespace tessarin {

struct TPictureShape {
    int Strips = 1;       // byte columns side by side
    int BytesAcross = 1;  // bytes of one strip's row
    int64_t RowStride = 1;
    bool Playfield = false;  // the 2600 playfield's column bit orders (byte columns only)
    friend bool operator==(const TPictureShape&, const TPictureShape&) = default;
};

TPictureShape ShapeOf(const TViewerState& state, const TViewOptions& options);

// The bit one cell shows.
struct TPixelBits {
    int Column = 0;        // the column (strip) whose offset it follows
    int64_t Address = 0;   // the byte, reduced into the file
    uint8_t Mask = 0;      // its bit
};

// A byte place across the picture: which column's row it belongs to and which byte
// of that row (in file order) it shows.
struct TScreenByte {
    int Column = 0;
    int Byte = 0;
};

class TPictureLayout {
public:
    // Expects fileSize > 0 for any address question.
    TPictureLayout(const TPictureShape& shape, const std::array<int32_t, kMaxColumns>& offsets, int64_t fileSize,
                   const TViewOptions& options);

    const TPictureShape& Shape() const { return shape_; }
    int Strips() const { return shape_.Strips; }
    int BytesAcross() const { return shape_.BytesAcross; }
    // Byte places across the whole picture, and its cells across.
    int ScreenBytes() const { return shape_.Strips * shape_.BytesAcross; }
    int Width() const { return 8 * ScreenBytes(); }
    int64_t RowStride() const { return shape_.RowStride; }
    int64_t FileSize() const { return fileSize_; }
    bool Ascend() const { return options_.Ascend; }
    bool Mirror() const { return options_.Mirror; }

    // Display position (strip from the left) <-> column.
    int ColumnAt(int p) const { return ColumnAtPosition(p, shape_.Strips, options_.Mirror); }
    int PositionOf(int c) const { return PositionOfColumn(c, shape_.Strips, options_.Mirror); }
    int LeadColumn() const { return tessarin::LeadColumn(shape_.Strips, options_.Mirror); }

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
    // The mask of cell i (0..7 from the left) of a byte of column c.
    uint8_t Mask(int c, int i) const {
        return CellMask(c, i, options_.Mirror, shape_.Playfield, options_.LowBitFirst);
    }
    // Cell x (0 .. Width() - 1) of screen row `row` (any row).
    TPixelBits At(int x, int64_t row) const {
        const TScreenByte b = ByteAt(x / 8);
        return {b.Column, Address(b.Column, row, b.Byte), Mask(b.Column, x % 8)};
    }
    // Where column c shows the byte at `address` on screen rows whose row starts keep
    // their place in the stride: the byte within its row, when that row's first BytesAcross
    // bytes hold it. Rows start at `top` +- whole strides.
    static int64_t ByteInRow(int64_t top, int64_t address, int64_t rowStride) {
        const int64_t d = (address - top) % rowStride;
        return d < 0 ? d + rowStride : d;
    }

private:
    TPictureShape shape_;
    std::array<int32_t, kMaxColumns> offsets_;
    int64_t fileSize_;
    TViewOptions options_;
};

}  // namespace tessarin
