#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "storage/FileRoutines.h"

namespace tessarin {

// A typed hexadecimal offset: one or more digits 0-9, A-F, a-f and nothing else
// (no spaces, sign or prefix), any number of leading zeros, value below 2^61 (the
// largest file's size, kMaxFileSize).
// Returns the value, or -1 for anything else.
int64_t ParseHexOffset(const std::string& text);

// A typed count: decimal digits, or hexadecimal digits after 0x or 0X, with no spaces
// or sign, value below 2^61 as above. Returns the value, or -1 for anything else.
int64_t ParseCount(const std::string& text);

// A count (above) as typed in a box, with spaces around it; nothing for anything else.
std::optional<int64_t> ParseTypedCount(std::string text);

// A typed row stride: a count (above) from 1 to 65536. Returns the value, or -1 for
// anything else.
int ParseRowStride(const std::string& text);

}  // namespace tessarin
