#include "document/ByteFind.h"
#include "document/HexText.h"
#include "document/MessageText.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <utility>

namespace tessarin {

namespace {

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; }

TFindPattern Refuse(std::string message) {
    TFindPattern pattern;
    pattern.Error = std::move(message);
    return pattern;
}

// The two fixed bytes to scan for: the ones least common in a sample of the file
// (up to 16 stretches of 4 KiB spread over it), so that the scan stops as seldom
// as it can; 00 00 00 01 in a file of zeros scans for the 01. Ties go to the
// earlier byte. First is -1 when every byte is ??, Second when only one is fixed.
// Rare: the first is so seldom in the sample (under 1 in 4096) that memchr for it
// alone stops too seldom to cost anything.
struct TAnchors {
    long First = -1;
    long Second = -1;
    bool Rare = false;
};

TAnchors ChooseAnchors(const uint8_t* data, size_t size, const TFindPattern& pattern) {
    constexpr size_t kChunk = 4096, kChunks = 16;
    size_t counts[256] = {};
    if (size <= kChunk * kChunks) {
        for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    } else {
        for (size_t c = 0; c < kChunks; ++c) {
            const uint8_t* chunk = data + c * ((size - kChunk) / (kChunks - 1));
            for (size_t i = 0; i < kChunk; ++i) ++counts[chunk[i]];
        }
    }
    const size_t sampled = std::min(size, kChunk * kChunks);
    TAnchors anchors;
    const auto rarer = [&](size_t i, long than) {
        return than < 0 || counts[pattern.Bytes[i]] < counts[pattern.Bytes[size_t(than)]];
    };
    for (size_t i = 0; i < pattern.Size(); ++i) {
        if (pattern.Masks[i] == 0) continue;
        if (rarer(i, anchors.First)) {
            anchors.Second = anchors.First;
            anchors.First = long(i);
        } else if (rarer(i, anchors.Second)) {
            anchors.Second = long(i);
        }
    }
    anchors.Rare = anchors.First >= 0 && counts[pattern.Bytes[size_t(anchors.First)]] * 4096 < sampled;
    return anchors;
}

bool MatchesAt(const uint8_t* at, const TFindPattern& pattern, bool anyWild) {
    if (!anyWild) return std::memcmp(at, pattern.Bytes.data(), pattern.Size()) == 0;
    for (size_t i = 0; i < pattern.Size(); ++i) {
        if (((at[i] ^ pattern.Bytes[i]) & pattern.Masks[i]) != 0) return false;
    }
    return true;
}

struct TSearch {
    const uint8_t* Data;
    const TFindPattern& Pattern;
    TAnchors Anchors;
    bool AnyWild;
};

// memchr for the first anchor byte, checking the whole pattern where it stops.
std::optional<size_t> ScanOneByte(const TSearch& s, size_t first, size_t last) {
    const size_t anchor = size_t(s.Anchors.First);
    const uint8_t anchorByte = s.Pattern.Bytes[anchor];
    size_t p = first;
    while (p <= last) {
        const void* hit = std::memchr(s.Data + p + anchor, anchorByte, last - p + 1);
        if (!hit) return std::nullopt;
        const size_t candidate = size_t(static_cast<const uint8_t*>(hit) - s.Data) - anchor;
        if (MatchesAt(s.Data + candidate, s.Pattern, s.AnyWild)) return candidate;
        p = candidate + 1;
    }
    return std::nullopt;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSARIN_FIND_AVX2 1
// 32 places at a time: both anchor bytes compared at once, so that in ordinary
// data a place passes only once in about 65536 and the scan runs at nearly the
// speed of memchr, where a single anchor byte would stop memchr every 256 bytes.
__attribute__((target("avx2"))) std::optional<size_t> ScanTwoBytesAvx2(const TSearch& s, size_t first, size_t last) {
    const size_t a1 = size_t(s.Anchors.First), a2 = size_t(s.Anchors.Second);
    const __m256i byte1 = _mm256_set1_epi8(char(s.Pattern.Bytes[a1]));
    const __m256i byte2 = _mm256_set1_epi8(char(s.Pattern.Bytes[a2]));
    size_t p = first;
    for (; p <= last && last - p >= 31; p += 32) {  // places p..p+31 all <= last
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.Data + p + a1));
        const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.Data + p + a2));
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(x1, byte1), _mm256_cmpeq_epi8(x2, byte2));
        auto hits = uint32_t(_mm256_movemask_epi8(both));
        while (hits != 0) {
            const size_t candidate = p + size_t(__builtin_ctz(hits));
            if (MatchesAt(s.Data + candidate, s.Pattern, s.AnyWild)) return candidate;
            hits &= hits - 1;
        }
    }
    for (; p <= last; ++p) {
        if (MatchesAt(s.Data + p, s.Pattern, s.AnyWild)) return p;
    }
    return std::nullopt;
}
#endif

// The first match starting in first..last (both included, last + pattern size <= size).
std::optional<size_t> FindInRange(const TSearch& s, size_t first, size_t last) {
    if (s.Anchors.First < 0) return first;
#ifdef TESSARIN_FIND_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && s.Anchors.Second >= 0 && !s.Anchors.Rare) return ScanTwoBytesAvx2(s, first, last);
#endif
    return ScanOneByte(s, first, last);
}

// The last match starting in first..last (both included, last + pattern size <= size),
// scanning down with memrchr for the first anchor byte.
std::optional<size_t> FindLastInRange(const TSearch& s, size_t first, size_t last) {
    if (s.Anchors.First < 0) return last;
    const size_t anchor = size_t(s.Anchors.First);
    const uint8_t anchorByte = s.Pattern.Bytes[anchor];
    size_t end = last + 1;  // places first..end-1 are left
    while (end > first) {
        const void* hit = memrchr(s.Data + first + anchor, anchorByte, end - first);
        if (!hit) return std::nullopt;
        const size_t candidate = size_t(static_cast<const uint8_t*>(hit) - s.Data) - anchor;
        if (MatchesAt(s.Data + candidate, s.Pattern, s.AnyWild)) return candidate;
        end = candidate;
    }
    return std::nullopt;
}

// The search over a file, or nothing when the pattern cannot match in it at all.
std::optional<TSearch> SearchOf(const uint8_t* data, size_t size, const TFindPattern& pattern) {
    const size_t length = pattern.Size();
    if (length == 0 || length > size || pattern.Masks.size() != length) return std::nullopt;
    bool anyWild = false;
    for (const uint8_t mask : pattern.Masks) anyWild |= mask == 0;
    return TSearch{data, pattern, ChooseAnchors(data, size, pattern), anyWild};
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
        if (word.size() % 2 != 0) return Refuse("\"" + QuotedPart(word) + "\" is not whole bytes. " + kHow);
        for (size_t j = 0; j < word.size(); j += 2) {
            if (word[j] == '?' && word[j + 1] == '?') {
                pattern.Bytes.push_back(0);
                pattern.Masks.push_back(0x00);
                continue;
            }
            const int high = DigitValue(word[j]), low = DigitValue(word[j + 1]);
            if (high < 0 || low < 0) return Refuse("\"" + QuotedPart(word) + "\" is not hexadecimal bytes. " + kHow);
            pattern.Bytes.push_back(uint8_t(high * 16 + low));
            pattern.Masks.push_back(0xFF);
        }
        i = end;
    }
    if (pattern.Bytes.empty()) return Refuse(std::string("There are no bytes to find. ") + kHow);
    return pattern;
}

TMatchCount CountMatches(const uint8_t* data, size_t size, const TFindPattern& pattern, size_t at, size_t limit,
                         const std::atomic<bool>* stop) {
    TMatchCount count;
    const auto search = SearchOf(data, size, pattern);
    if (!search) return count;
    const size_t lastStart = size - pattern.Size();
    // In slices, so that a count nobody waits for any more ends soon.
    constexpr size_t kSlice = size_t(1) << 22;
    for (size_t from = 0; from <= lastStart;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            count.Stopped = true;
            break;
        }
        const size_t sliceLast = lastStart - from > kSlice ? from + kSlice : lastStart;
        const auto found = FindInRange(*search, from, sliceLast);
        if (!found) {
            from = sliceLast + 1;
            continue;
        }
        if (count.Total == limit) {
            count.More = true;
            break;
        }
        ++count.Total;
        if (*found == at) count.Index = count.Total;
        from = *found + 1;
    }
    return count;
}

std::optional<size_t> FindNext(const uint8_t* data, size_t size, const TFindPattern& pattern, size_t startAfter) {
    const auto search = SearchOf(data, size, pattern);
    if (!search) return std::nullopt;
    const size_t lastStart = size - pattern.Size();
    if (startAfter >= size) return FindInRange(*search, 0, lastStart);
    if (startAfter < lastStart) {
        if (auto found = FindInRange(*search, startAfter + 1, lastStart)) return found;
    }
    return FindInRange(*search, 0, startAfter < lastStart ? startAfter : lastStart);
}

std::optional<size_t> FindPrevious(const uint8_t* data, size_t size, const TFindPattern& pattern,
                                   size_t startBefore) {
    const auto search = SearchOf(data, size, pattern);
    if (!search) return std::nullopt;
    const size_t lastStart = size - pattern.Size();
    if (startBefore == 0 || startBefore > lastStart) return FindLastInRange(*search, 0, lastStart);
    if (auto found = FindLastInRange(*search, 0, startBefore - 1)) return found;
    return FindLastInRange(*search, startBefore, lastStart);
}

}  // namespace tessarin
