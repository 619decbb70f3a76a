/*
 * Turns typed text into non-negative integers: std::from_chars converts, and the result counts
 * only if the whole text was consumed and the value is within kMaxFileSize. ParseRowStride and
 * ParseTypedCount build on ParseCount and turn its -1 into their own failure value.
 */
#include "document/HexParse.h"

#include <charconv>

namespace tessarin {

int64_t ParseHexOffset(const std::string& text) {
    // from_chars takes no sign, prefix or spaces for an unsigned type, and fails
    // rather than wraps on a number too large for it.
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // Text such as "0x10" stops after the first 0, so stop differs from end and it is refused.
    if (error != std::errc() || stop != end || value > uint64_t(kMaxFileSize)) return -1;
    return int64_t(value);
}

int64_t ParseCount(const std::string& text) {
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the x and
    // fails.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    uint64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (begin == end || error != std::errc() || stop != end || value > uint64_t(kMaxFileSize)) return -1;
    return int64_t(value);
}

int ParseRowStride(const std::string& text) {
    const int64_t value = ParseCount(text);
    return value >= 1 && value <= 65536 ? int(value) : -1;
}

std::optional<int64_t> ParseTypedCount(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    const int64_t value = ParseCount(text);
    return value >= 0 ? std::optional<int64_t>(value) : std::nullopt;
}

}  // namespace tessarin
