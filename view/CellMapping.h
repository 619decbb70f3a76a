#pragma once
// The rules that turn a column, a cell and a row into a byte address and a bit mask:
// column order, bit order and row addresses. The grid's pixels are in GridGeometry.h,
// which applies these rules in both directions.
#include <cstdint>
#include <string>

#include "platform/Rect.h"

namespace tessarin {

// The view options, read from the menu's check marks when a command runs.
struct TViewOptions {
    bool Ascend = true;
    bool Mirror = false;
    bool Invert = false;
    bool Playfield = false;
    // Every byte's cells run from bit 0 on the left, as X bitmaps and many LCD fonts
    // store a row; the columns stay where they are.
    bool LowBitFirst = false;
};

// Display position p <-> column c: identity without Mirror, reversed with it.
// The same formula goes both ways. Expects 0 <= p < byteWidth.
int ColumnAtPosition(int p, int byteWidth, bool mirror);
inline int PositionOfColumn(int c, int byteWidth, bool mirror) { return ColumnAtPosition(c, byteWidth, mirror); }

// The column shown leftmost; when current, scrolling moves every column.
int LeadColumn(int byteWidth, bool mirror);

// A column shows its least significant bit leftmost when an odd number of these
// hold: Mirror is on; Playfield mode is on and c is neither 1 nor 4; Low bit first
// is on. Without Low bit first that is exactly one of the first two.
bool IsColumnReversed(int c, bool mirror, bool playfield, bool lowBitFirst = false);
// The mask of cell i (0..7 from the left) of column c.
uint8_t CellMask(int c, int i, bool mirror, bool playfield, bool lowBitFirst = false);

// The byte that a column with the given offset shows on screen row r, reduced
// into 0..fileSize-1 whatever the offset (offsets may lie far outside the file).
// Expects fileSize > 0.
int64_t RowAddress(int64_t offset, int64_t r, int64_t fileSize, bool ascend);

// Offset label text: upper-case hexadecimal digits, zero-padded, as many as the
// format "%N.Nx" says: "%4.4x", "%8.8x", or more for files of 4 GiB and more.
std::string FormatOffset(const std::string& format, int64_t value);

// The digits of a file's offsets: 4 under 64 KiB, 8 up to 4 GiB, then as many as its
// last address needs.
int OffsetDigits(int64_t fileSize);

}  // namespace tessarin
