#include "view/CellMapping.h"

#include <iterator>

namespace tessarin {

int ColumnAtPosition(int p, int byteWidth, bool mirror) { return mirror ? byteWidth - 1 - p : p; }

int LeadColumn(int byteWidth, bool mirror) { return ColumnAtPosition(0, byteWidth, mirror); }

bool IsColumnReversed(int c, bool mirror, bool playfield) {
    const bool playfieldReversed = playfield && c != 1 && c != 4;
    return mirror != playfieldReversed;
}

uint8_t CellMask(int c, int i, bool mirror, bool playfield) {
    return IsColumnReversed(c, mirror, playfield) ? uint8_t(1u << i) : uint8_t(0x80u >> i);
}

int32_t RowAddress(int32_t offset, int64_t r, int32_t fileSize, bool ascend) {
    const int64_t n = fileSize;
    const int64_t a = ascend ? int64_t(offset) + r : n - 1 - int64_t(offset) - r;
    const int64_t m = a % n;
    return static_cast<int32_t>(m < 0 ? m + n : m);
}

std::string FormatOffset(const std::string& format, int64_t value) {
    // By hand rather than through printf: zoomed out, a paint writes hundreds of labels.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int least = format == "%8.8x" ? 8 : 4;
    auto bits = static_cast<unsigned long long>(value);
    char text[16];
    int n = 0;
    do {
        text[n++] = kDigits[bits & 15];
        bits >>= 4;
    } while (bits != 0);
    while (n < least) text[n++] = '0';
    return std::string(std::rbegin(text) + (16 - n), std::rend(text));
}

}  // namespace tessarin
