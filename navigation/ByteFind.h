#pragma once
// Finding a byte string in the file image, with ?? for any byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessarin {

struct TFindPattern {
    std::vector<uint8_t> Bytes;  // the byte to match at each place; 0 where any byte matches
    std::vector<uint8_t> Masks;  // 0xFF where the byte must match, 0x00 for ??
    std::string Error;           // empty when the text was read: a sentence for a message box
    bool Ok() const { return Error.empty(); }
    size_t Size() const { return Bytes.size(); }
};

// Reads a hexadecimal byte string: two digits a byte (either case) or ?? for any
// byte, with spaces, tabs and line breaks allowed between bytes and not required
// ("3C42??81" is "3C 42 ?? 81"). Anything else, a lone digit or ? left over, or
// text with no byte at all is an error, and then Bytes and Masks are empty.
TFindPattern ParseFindPattern(const std::string& text);

// The first place after `startAfter` where the pattern matches wholly inside the
// file: places startAfter + 1 .. size - pattern size first, then wrapping round to
// 0 .. startAfter (so a match at startAfter itself is found last, after the whole
// file). A match never runs over the end of the file into its start. With
// startAfter >= size the search runs once over the whole file from 0. None for a
// pattern that is empty, longer than the file, or not there.
//
// Speed: a memchr scan for the pattern's least common-looking fixed byte (a byte
// other than 00 and FF where there is one), checking the rest where it hits; a
// pattern of ?? only matches at once.
std::optional<size_t> FindNext(const uint8_t* data, size_t size, const TFindPattern& pattern, size_t startAfter);

}  // namespace tessarin
