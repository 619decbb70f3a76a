#pragma once
// Text from outside (a pasted word, a link's target) quoted in a message: long text
// is cut, so that a message box never has to lay out megabytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace tessarin {

// At most `limit` bytes of text, cut at a character boundary and ended with "..."
// when cut.
inline std::string QuotedPart(std::string_view text, size_t limit = 40) {
    if (text.size() <= limit) return std::string(text);
    size_t cut = limit;
    // Not inside a UTF-8 sequence: back up over its continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

}  // namespace tessarin
