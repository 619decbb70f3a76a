/*
 * Pure functions that turn an offset and a row into a byte address, and a column and a cell into a
 * bit mask.
 */
#include "view/CellMapping.h"

#include "document/HexText.h"

namespace tessarin {

int ColumnAtPosition(int p, int byteWidth, bool mirror) { return mirror ? byteWidth - 1 - p : p; }

int LeadColumn(int byteWidth, bool mirror) { return ColumnAtPosition(0, byteWidth, mirror); }

bool IsColumnReversed(int c, bool mirror, bool playfield, bool lowBitFirst) {
    const bool playfieldReversed = playfield && c != 1 && c != 4;
    // Each != is an exclusive or: Mirror and a reversed playfield column cancel out, and
    // lowBitFirst flips the result.
    return (mirror != playfieldReversed) != lowBitFirst;
}

uint8_t CellMask(int c, int i, bool mirror, bool playfield, bool lowBitFirst) {
    return IsColumnReversed(c, mirror, playfield, lowBitFirst) ? uint8_t(1u << i) : uint8_t(0x80u >> i);
}

int32_t RowAddress(int32_t offset, int64_t r, int32_t fileSize, bool ascend) {
    const int64_t n = fileSize;
    const int64_t a = ascend ? int64_t(offset) + r : n - 1 - int64_t(offset) - r;
    // The remainder keeps the sign of a: descending in 10 bytes, offset 3 and r 8 give -2, which
    // becomes 8.
    const int64_t m = a % n;
    return static_cast<int32_t>(m < 0 ? m + n : m);
}

std::string FormatOffset(const std::string& format, int64_t value) {
    // Through to_chars rather than printf: zoomed out, a paint writes hundreds of labels.
    return HexText(static_cast<uint64_t>(value), format == "%8.8x" ? 8 : 4);
}

}  // namespace tessarin
