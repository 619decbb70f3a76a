#pragma once
// Finding a byte string in the file image, with ?? for any byte.
#include <atomic>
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
// Speed: the pattern's two fixed bytes least common in a sample of the file are
// compared 32 places at a time (AVX2), or, when the rarest one is rare enough or
// the processor lacks AVX2, memchr scans for that one; the whole pattern is
// checked only where they match. About 1.0-1.5 times one memchr over the same
// bytes (bench_find). A pattern of ?? only matches at once. At worst, when every
// fixed byte is everywhere, the time is the file's size times the pattern's length.
std::optional<size_t> FindNext(const uint8_t* data, size_t size, const TFindPattern& pattern, size_t startAfter);

// The last place before `startBefore` where the pattern matches wholly inside the
// file, wrapping round to the end: places startBefore - 1 .. 0 first, then
// size - pattern size .. startBefore (so a match at startBefore itself is found last).
// With startBefore 0 or past the last place the search runs once over the whole file
// from its end. None for a pattern that is empty, longer than the file, or not there.
// The scan runs at about the speed of memrchr for the pattern's rarest fixed byte.
std::optional<size_t> FindPrevious(const uint8_t* data, size_t size, const TFindPattern& pattern,
                                   size_t startBefore);

// How many places in the whole file the pattern matches, and which of them is the one
// at `at`, for "match 3 of 17". Counting stops at `limit` matches: a pattern of
// zeros in a file of zeros matches everywhere.
struct TMatchCount {
    size_t Index = 0;   // the match at `at` counted from 1; 0 when it lies past the ones counted
    size_t Total = 0;   // the matches counted, at most the limit
    bool More = false;  // there are more than Total
    bool Stopped = false;  // `stop` was raised before the count was done
};
constexpr size_t kMatchCountLimit = 10000;
// As fast as FindNext over the whole file when matches are few (bench_find).
// A count run beside the user's typing is given `stop`: raised, the count ends within
// a few milliseconds and says Stopped.
TMatchCount CountMatches(const uint8_t* data, size_t size, const TFindPattern& pattern, size_t at,
                         size_t limit = kMatchCountLimit, const std::atomic<bool>* stop = nullptr);

}  // namespace tessarin
