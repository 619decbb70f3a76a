/*
 * Turns typed text into parallel lists of bytes and masks, and searches a byte array for them with
 * wrap-around. ParseFindPattern returns either a filled pattern or an empty one carrying an error
 * sentence. FindNext splits the circular search into at most two ranges of start places and hands
 * each to FindInRange, which lets memchr jump to the next anchor byte and then checks the whole
 * pattern there. Nothing is kept between calls.
 */
#include "navigation/ByteFind.h"

#include <cstring>
#include <utility>

namespace tessarin {

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

// Starts from a fresh pattern, so bytes already read from the good words before the bad one are
// dropped.
TFindPattern Refuse(std::string message) {
    TFindPattern pattern;
    pattern.Error = std::move(message);
    return pattern;
}

// The index of the fixed byte to scan for: one that is neither 00 nor FF if there
// is one (those two fill large stretches of most binaries), else the first fixed
// byte. -1 when every byte is ??.
long AnchorIndex(const TFindPattern& pattern) {
    long first = -1;
    for (size_t i = 0; i < pattern.Size(); ++i) {
        if (pattern.Masks[i] == 0) continue;
        if (pattern.Bytes[i] != 0x00 && pattern.Bytes[i] != 0xFF) return long(i);
        if (first < 0) first = long(i);
    }
    return first;
}

// The masked comparison needs Bytes to hold 0 at a wildcard: the data ANDed with mask 00 gives 0,
// which then matches.
bool MatchesAt(const uint8_t* at, const TFindPattern& pattern, bool anyWild) {
    if (!anyWild) return std::memcmp(at, pattern.Bytes.data(), pattern.Size()) == 0;
    for (size_t i = 0; i < pattern.Size(); ++i) {
        if ((at[i] & pattern.Masks[i]) != pattern.Bytes[i]) return false;
    }
    return true;
}

// The first match starting in first..last (both included, last + pattern size <= size).
std::optional<size_t> FindInRange(const uint8_t* data, const TFindPattern& pattern, size_t first, size_t last) {
    const long anchor = AnchorIndex(pattern);
    // With wildcards only, the first place matches at once; this relies on the caller passing
    // first <= last.
    if (anchor < 0) return first;
    bool anyWild = false;
    for (const uint8_t mask : pattern.Masks) anyWild |= mask == 0;
    const uint8_t anchorByte = pattern.Bytes[size_t(anchor)];
    size_t p = first;
    while (p <= last) {
        // Scans the anchor's place for the starts p to last, hence last - p + 1 bytes. For pattern
        // 00 42 in data 10 00 42, the anchor is 42 at index 1 and last is 1: the scan covers
        // indexes 1 and 2, hits 2, and the candidate is 2 - 1 = 1.
        const void* hit = std::memchr(data + p + size_t(anchor), anchorByte, last - p + 1);
        if (!hit) return std::nullopt;
        const size_t candidate = size_t(static_cast<const uint8_t*>(hit) - data) - size_t(anchor);
        if (MatchesAt(data + candidate, pattern, anyWild)) return candidate;
        // One step only, since matches may overlap.
        p = candidate + 1;
    }
    return std::nullopt;
}

}  // namespace

TFindPattern ParseFindPattern(const std::string& text) {
    static const char* const kHow = "Type two hexadecimal digits a byte, or ?? for any byte (for example 3C 42 ?? 81).";
    TFindPattern pattern;
    size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        size_t end = i;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        const std::string word = text.substr(start, end - start);
        // Pairs are cut within a word, so an even length keeps word[j + 1] in range below.
        if (word.size() % 2 != 0) return Refuse("\"" + word + "\" is not whole bytes. " + kHow);
        for (size_t j = 0; j < word.size(); j += 2) {
            if (word[j] == '?' && word[j + 1] == '?') {
                pattern.Bytes.push_back(0);
                pattern.Masks.push_back(0x00);
                continue;
            }
            const int high = HexDigit(word[j]), low = HexDigit(word[j + 1]);
            // A half wildcard such as 3? ends up here, because ? has no digit value.
            if (high < 0 || low < 0) return Refuse("\"" + word + "\" is not hexadecimal bytes. " + kHow);
            pattern.Bytes.push_back(uint8_t(high * 16 + low));
            pattern.Masks.push_back(0xFF);
        }
        i = end;
    }
    if (pattern.Bytes.empty()) return Refuse(std::string("There are no bytes to find. ") + kHow);
    return pattern;
}

std::optional<size_t> FindNext(const uint8_t* data, size_t size, const TFindPattern& pattern, size_t startAfter) {
    const size_t length = pattern.Size();
    if (length == 0 || length > size || pattern.Masks.size() != length) return std::nullopt;
    // Cannot wrap below zero, as a pattern longer than the data has been turned away.
    const size_t lastStart = size - length;
    if (startAfter >= size) return FindInRange(data, pattern, 0, lastStart);
    // With size 10 and a pattern of 3, lastStart is 7: startAfter 4 searches 5 to 7 and then 0 to
    // 4, while startAfter 8 has no later place and searches 0 to 7 once.
    if (startAfter < lastStart) {
        if (auto found = FindInRange(data, pattern, startAfter + 1, lastStart)) return found;
    }
    return FindInRange(data, pattern, 0, startAfter < lastStart ? startAfter : lastStart);
}

}  // namespace tessarin
