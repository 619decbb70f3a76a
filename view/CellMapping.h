#pragma once
// The mapping between screen cells and file bits, in both directions.
// Painting runs it forwards (row, display position, cell -> address and mask);
// hit testing runs it backwards (pixel -> cell). Keeping both here is what makes
// the bit that a click changes always the bit drawn under the pointer.
#include <cstdint>
#include <optional>
#include <string>

namespace tessarin {

// The view options, read from the menu's check marks when a command runs.
struct TViewOptions {
    bool Ascend = true;
    bool Mirror = false;
    bool Invert = false;
    bool Playfield = false;
};

// Pixel rectangle, right and bottom edges exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Display position p <-> column c: identity without Mirror, reversed with it.
// The same formula goes both ways. Expects 0 <= p < byteWidth.
int ColumnAtPosition(int p, int byteWidth, bool mirror);
inline int PositionOfColumn(int c, int byteWidth, bool mirror) { return ColumnAtPosition(c, byteWidth, mirror); }

// The column shown leftmost; when current, scrolling moves every column.
int LeadColumn(int byteWidth, bool mirror);

// A column shows its least significant bit leftmost when exactly one of these
// holds: Mirror is on; Playfield mode is on and c is neither 1 nor 4.
bool IsColumnReversed(int c, bool mirror, bool playfield);
// The mask of cell i (0..7 from the left) of column c.
uint8_t CellMask(int c, int i, bool mirror, bool playfield);

// The byte that a column with the given offset shows on screen row r, reduced
// into 0..fileSize-1 whatever the offset (offsets may lie far outside the file).
// Expects fileSize > 0.
int32_t RowAddress(int32_t offset, int64_t r, int32_t fileSize, bool ascend);

// Whole rows in a client area of the given height.
inline int PageRows(int clientHeight, int rowHeight) { return clientHeight / rowHeight; }
// Width of one byte column: eight cells and their lines.
inline int ColumnPitch(int cellWidth) { return 8 * (cellWidth + 1); }

TRect LabelRect(int row, int offsetWidth, int rowHeight);
// Cell with screen cell index k = 8p + i on screen row `row`.
TRect CellRect(int k, int row, int offsetWidth, int cellWidth, int rowHeight);

struct TGridGeometry {
    int OffsetWidth = 0;
    int CellWidth = 12;
    int RowHeight = 12;
    int ByteWidth = 1;
    int ClientHeight = 0;
};

struct TCellHit {
    int K = 0;    // screen cell index
    int Row = 0;  // screen row
    int P = 0;    // display position
    int I = 0;    // cell within the column
    friend bool operator==(const TCellHit&, const TCellHit&) = default;
};

// The cell under a client point, or nothing when the point is left of the first
// cell by a whole cell or more, right of the last column, above the client area
// or at or below its bottom. Each cell owns the line at its left and the line
// above it. Divisions truncate towards zero, so a point less than one cell left
// of the grid still belongs to cell 0.
std::optional<TCellHit> HitTest(int x, int y, const TGridGeometry& g);

// Offset label text: four or eight upper-case hexadecimal digits, zero-padded,
// for the formats "%4.4x" and "%8.8x".
std::string FormatOffset(const std::string& format, int64_t value);

}  // namespace tessarin
