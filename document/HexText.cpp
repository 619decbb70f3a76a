#include "document/HexText.h"

#include <charconv>

namespace tessarin {

void AppendHex(std::string& out, uint64_t value, int digits) {
    // Sixteen digits hold any 64-bit value, so to_chars cannot run out of room.
    char text[16];
    const char* const end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    const int length = int(end - text);
    if (digits > length) out.append(size_t(digits - length), '0');
    // to_chars writes lower case.
    for (const char* c = text; c != end; ++c) out += *c >= 'a' ? char(*c - 'a' + 'A') : *c;
}

std::string HexText(uint64_t value, int digits) {
    std::string text;
    AppendHex(text, value, digits);
    return text;
}

int DigitValue(char ch, int base) {
    // Unsigned, so that a sign is no digit either.
    unsigned value = 0;
    const auto result = std::from_chars(&ch, &ch + 1, value, base);
    return result.ec == std::errc() ? int(value) : -1;
}

}  // namespace tessarin
