#include "navigation/HexParse.h"

#include <charconv>

namespace tessarin {

int64_t ParseHexOffset(const std::string& text) {
    // from_chars takes no sign, prefix or spaces for an unsigned type, and fails
    // rather than wraps on a number too large for it.
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    if (error != std::errc() || stop != end || value > 0xFFFFFFFFu) return -1;
    return int64_t(value);
}

}  // namespace tessarin
