/*
 * Turns rows into byte addresses and cells into bit masks by plain arithmetic with no stored
 * state, and writes file offsets as hexadecimal labels; LeadColumn and CellMask reuse the order
 * rules of the functions above them.
 */
#include "view/CellMapping.h"

#include <algorithm>

#include "document/HexText.h"

namespace tessarin {

int ColumnAtPosition(int p, int byteWidth, bool mirror) { return mirror ? byteWidth - 1 - p : p; }

int LeadColumn(int byteWidth, bool mirror) { return ColumnAtPosition(0, byteWidth, mirror); }

bool IsColumnReversed(int c, bool mirror, bool playfield, bool lowBitFirst) {
    const bool playfieldReversed = playfield && c != 1 && c != 4;
    return (mirror != playfieldReversed) != lowBitFirst;
}

uint8_t CellMask(int c, int i, bool mirror, bool playfield, bool lowBitFirst) {
    return IsColumnReversed(c, mirror, playfield, lowBitFirst) ? uint8_t(1u << i) : uint8_t(0x80u >> i);
}

int64_t RowAddress(int64_t offset, int64_t r, int64_t fileSize, bool ascend) {
    const int64_t n = fileSize;
    const int64_t a = ascend ? int64_t(offset) + r : n - 1 - int64_t(offset) - r;
    // The remainder keeps the sign of a, so a negative one is moved up by n: -11 in 100 bytes
    // becomes 89.
    const int64_t m = a % n;
    return m < 0 ? m + n : m;
}

std::string FormatOffset(const std::string& format, int64_t value) {
    // Through to_chars rather than printf: zoomed out, a paint writes hundreds of labels.
    int digits = 0;
    for (size_t i = 1; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) digits = digits * 10 + (format[i] - '0');
    return HexText(static_cast<uint64_t>(value), std::clamp(digits, 4, 16));
}

int OffsetDigits(int64_t fileSize) {
    if (fileSize < 0x10000) return 4;
    int digits = 0;
    // Counts the digits of the last address, not of the size: exactly 4 GiB ends at 0xFFFFFFFF and
    // keeps 8.
    for (uint64_t last = uint64_t(fileSize - 1); last != 0; last >>= 4) ++digits;
    return std::max(digits, 8);
}

}  // namespace tessarin
