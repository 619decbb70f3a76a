// Finding bytes: reading the pattern, the wrap round the end of the file, and a
// seeded random comparison with a plain search written from the rule.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "document/ByteFind.h"

namespace tessarin {
namespace {

// Parses patterns, counts their matches and searches for them in both directions, over small files
// held in memory. The table tests hand the result of ParseFindPattern to CountMatches, FindNext or
// FindPrevious, while the random test builds its patterns directly and takes its answers from
// PlainFind. The searches keep one rule: the place to try wraps round the end of the file, but a
// match must lie wholly inside it. The place the search starts from is tried last, so a lone match
// finds itself again.
TEST(ParseFindPattern, ReadsBytesAndWildcards) {
    struct Case {
        std::string text;
        // A mask of 0xFF compares the byte and 0x00 accepts any. The byte under a wildcard is kept
        // as 0x00, so the two lists stay the same length.
        std::vector<uint8_t> bytes, masks;
    };
    const Case cases[] = {
        {"3C 42 ?? 81", {0x3C, 0x42, 0x00, 0x81}, {0xFF, 0xFF, 0x00, 0xFF}},
        {"3c42??81", {0x3C, 0x42, 0x00, 0x81}, {0xFF, 0xFF, 0x00, 0xFF}},
        {"  ff\t00\n", {0xFF, 0x00}, {0xFF, 0xFF}},
        {"??", {0x00}, {0x00}},
        {"?? ?? 01", {0x00, 0x00, 0x01}, {0x00, 0x00, 0xFF}},
    };
    for (const Case& tc : cases) {
        const TFindPattern p = ParseFindPattern(tc.text);
        EXPECT_TRUE(p.Ok()) << tc.text << ": " << p.Error;
        EXPECT_EQ(p.Bytes, tc.bytes) << tc.text;
        EXPECT_EQ(p.Masks, tc.masks) << tc.text;
    }
}

TEST(ParseFindPattern, RefusesWithAClearMessage) {
    const std::string how = " Type two hexadecimal digits a byte, or ?? for any byte (for example 3C 42 ?? 81).";
    // An odd number of characters is reported before a wrong character: "3C,42" has five and is
    // not whole bytes, while "0x3C" has four and is not hexadecimal. The message quotes only the
    // word at fault, so "3C 4" names "4".
    const std::pair<std::string, std::string> cases[] = {
        {"", "There are no bytes to find." + how},
        {"   \n", "There are no bytes to find." + how},
        {"3", "\"3\" is not whole bytes." + how},
        {"3C 4", "\"4\" is not whole bytes." + how},
        {"3C4", "\"3C4\" is not whole bytes." + how},
        {"?", "\"?\" is not whole bytes." + how},
        {"?3", "\"?3\" is not hexadecimal bytes." + how},
        {"3?", "\"3?\" is not hexadecimal bytes." + how},
        {"3G", "\"3G\" is not hexadecimal bytes." + how},
        {"0x3C", "\"0x3C\" is not hexadecimal bytes." + how},
        {"3C,42", "\"3C,42\" is not whole bytes." + how},
        {std::string(999999, 'A'), "\"" + std::string(40, 'A') + "...\" is not whole bytes." + how},
    };
    for (const auto& [text, error] : cases) {
        const TFindPattern p = ParseFindPattern(text);
        EXPECT_EQ(p.Error, error) << text;
        // Bytes read before the fault are dropped too, like the good 3C in "3C 4".
        EXPECT_TRUE(p.Bytes.empty() && p.Masks.empty()) << text;
    }
}

TEST(CountMatches, CountsTheWholeFileAndPlacesTheMatch) {
    const std::vector<uint8_t> file{0xAA, 0xAA, 0xAA, 0x01, 0xAA, 0xAA, 0x02, 0xAA, 0xAA};
    struct Case {
        const char* name;
        const char* pattern;
        size_t at;
        size_t limit;
        // Index counts from 1 in file order, and 0 means that no counted match begins at the given
        // place. "AA AA" begins at 0, 1, 4 and 7, so asking at 7 gives 4.
        size_t index, total;
        // True only if a further match lies beyond the limit: "AA" occurs seven times, so a limit
        // of 3 leaves more, while "AA AA" occurs four times and a limit of 4 does not.
        bool more;
    };
    const Case cases[] = {
        {"overlapping matches, the first", "AA AA", 0, 100, 1, 4, false},
        {"overlapping matches, the last", "AA AA", 7, 100, 4, 4, false},
        {"a place that is no match", "AA AA", 2, 100, 0, 4, false},
        {"one match", "01 AA", 3, 100, 1, 1, false},
        {"none", "03", 0, 100, 0, 0, false},
        {"a wildcard", "AA ?? AA", 2, 100, 2, 3, false},  // at 0, 2 and 5
        {"counting stops at the limit, the match within", "AA", 1, 3, 2, 3, true},
        {"counting stops before the match", "AA", 8, 3, 0, 3, true},
        {"exactly the limit", "AA AA", 7, 4, 4, 4, false},
        {"longer than the file", "AA AA AA AA AA AA AA AA AA AA", 0, 100, 0, 0, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const TMatchCount count = CountMatches(file.data(), file.size(), ParseFindPattern(tc.pattern), tc.at, tc.limit);
        EXPECT_EQ(count.Index, tc.index);
        EXPECT_EQ(count.Total, tc.total);
        EXPECT_EQ(count.More, tc.more);
        EXPECT_FALSE(count.Stopped);
    }
    // A count nobody waits for any more ends at once and says so.
    const std::atomic<bool> stop{true};
    const TMatchCount stopped = CountMatches(file.data(), file.size(), ParseFindPattern("AA"), 0, 100, &stop);
    EXPECT_TRUE(stopped.Stopped);
    // The file begins with AA, so this zero comes from the flag and not from a lack of matches. A
    // caller has to look at Stopped before believing Total.
    EXPECT_EQ(stopped.Total, 0u);
}

TEST(FindNext, StartEndWrapAndNone) {
    //                                0     1     2     3     4     5     6     7     8     9
    const std::vector<uint8_t> file{0x3C, 0x42, 0x00, 0x00, 0x3C, 0x99, 0x42, 0x00, 0x3C, 0x42};
    struct Case {
        std::string name, pattern;
        size_t startAfter;
        std::optional<size_t> found;
    };
    const Case cases[] = {
        {"at the start, from the end", "3C 42", 9, 0},
        {"at the start, from past the end", "3C 42", 1000, 0},
        {"at the end", "3C 42", 0, 8},
        {"at the end, from just before", "3C 42", 7, 8},
        {"across the wrap", "3C 42", 8, 0},
        {"the only match is where we are", "00 00", 2, 2},
        {"wildcard", "3C ?? 42", 0, 4},
        {"wildcard across the wrap", "3C ?? 42", 4, 4},
        {"wildcard first", "?? 42", 1, 5},
        {"anchor on a later byte", "00 3C", 0, 3},
        {"none", "42 3C", 3, std::nullopt},
        {"no match runs over the end into the start", "42 3C 42", 0, std::nullopt},
        {"all wildcards", "?? ??", 3, 4},
        {"all wildcards at the end wrap", "?? ??", 8, 0},
        {"the whole file", "3C 42 00 00 3C 99 42 00 3C 42", 5, 0},
        {"longer than the file", "3C 42 00 00 3C 99 42 00 3C 42 00", 0, std::nullopt},
    };
    for (const Case& tc : cases) {
        const TFindPattern p = ParseFindPattern(tc.pattern);
        ASSERT_TRUE(p.Ok()) << tc.name;
        EXPECT_EQ(FindNext(file.data(), file.size(), p, tc.startAfter), tc.found) << tc.name;
    }
    EXPECT_EQ(FindNext(file.data(), 0, ParseFindPattern("3C"), 0), std::nullopt);
    EXPECT_EQ(FindPrevious(file.data(), 0, ParseFindPattern("3C"), 0), std::nullopt);
    // A pattern without bytes finds nothing, rather than matching everywhere.
    EXPECT_EQ(FindNext(file.data(), file.size(), TFindPattern{}, 0), std::nullopt);
}

TEST(FindPrevious, StartEndWrapAndNone) {
    //                                0     1     2     3     4     5     6     7     8     9
    const std::vector<uint8_t> file{0x3C, 0x42, 0x00, 0x00, 0x3C, 0x99, 0x42, 0x00, 0x3C, 0x42};
    struct Case {
        std::string name, pattern;
        // Zero and places past the end both begin at the last byte and go down. For "3C 42" from
        // 0, place 9 is too short, so 8 is found.
        size_t startBefore;
        std::optional<size_t> found;
    };
    const Case cases[] = {
        {"the one before", "3C 42", 8, 0},
        {"from the start, wrapping to the end", "3C 42", 0, 8},
        {"from past the end", "3C 42", 1000, 8},
        {"the match where we are is found last", "00 00", 2, 2},
        {"wildcard", "3C ?? 42", 9, 4},
        {"none", "42 3C", 5, std::nullopt},
        {"all wildcards", "?? ??", 3, 2},
    };
    for (const Case& tc : cases) {
        const TFindPattern p = ParseFindPattern(tc.pattern);
        ASSERT_TRUE(p.Ok()) << tc.name;
        EXPECT_EQ(FindPrevious(file.data(), file.size(), p, tc.startBefore), tc.found) << tc.name;
    }
}

// The rule written plainly: try every place in the wrap order, forwards after
// `start` or backwards before it.
std::optional<size_t> PlainFind(const std::vector<uint8_t>& file, const TFindPattern& p, size_t start,
                                bool forward = true) {
    const size_t n = file.size();
    // Leaving here for an empty file also keeps n - 1 from going below zero and % n from dividing
    // by zero.
    if (p.Size() == 0 || p.Size() > n) return std::nullopt;
    // Forwards from the last byte, begin equals n, which the modulo below turns into 0.
    const size_t begin = forward ? (start >= n ? 0 : start + 1) : (start == 0 || start >= n ? n - 1 : start - 1);
    for (size_t step = 0; step < n; ++step) {
        // Adding n first keeps the unsigned subtraction from going below zero: with n 10, begin 2
        // and step 3 it gives 9.
        const size_t at = forward ? (begin + step) % n : (begin + n - step) % n;
        if (at + p.Size() > n) continue;
        bool match = true;
        for (size_t i = 0; i < p.Size() && match; ++i) match = p.Masks[i] == 0 || file[at + i] == p.Bytes[i];
        if (match) return at;
    }
    return std::nullopt;
}

TEST(FindNext, AgreesBothWaysWithAPlainSearchOnRandomFiles) {
    uint64_t seed = std::random_device{}();
    // Base 0 lets the variable hold the seed in decimal, as the failure messages print it, or in
    // hexadecimal with 0x.
    if (const char* env = std::getenv("TESSARIN_FUZZ_SEED")) seed = std::strtoull(env, nullptr, 0);
    std::mt19937_64 rng(seed);
    int found = 0;
    for (int n = 0; n < 20000; ++n) {
        // Few distinct byte values, so that matches and near misses are common.
        std::vector<uint8_t> file(1 + rng() % (n % 4 == 0 ? 300 : 40));
        const uint8_t alphabet[] = {0x00, 0xFF, 0x3C, 0x42};
        for (uint8_t& b : file) b = alphabet[rng() % 4];
        TFindPattern p;
        const size_t length = 1 + rng() % 4;
        for (size_t i = 0; i < length; ++i) {
            const bool wild = rng() % 4 == 0;
            p.Bytes.push_back(wild ? 0 : alphabet[rng() % 4]);
            p.Masks.push_back(wild ? 0x00 : 0xFF);
        }
        // Goes up to one beyond the file size, so starts past the last byte are tried as well.
        const size_t startAfter = rng() % (file.size() + 2);
        const auto expected = PlainFind(file, p, startAfter);
        ASSERT_EQ(FindNext(file.data(), file.size(), p, startAfter), expected)
            << "iteration " << n << ", seed " << seed << " (TESSARIN_FUZZ_SEED)";
        ASSERT_EQ(FindPrevious(file.data(), file.size(), p, startAfter), PlainFind(file, p, startAfter, false))
            << "backwards, iteration " << n << ", seed " << seed << " (TESSARIN_FUZZ_SEED)";
        found += expected.has_value();
    }
    // Both bounds guard the test itself: if nearly every search found something, or nearly none
    // did, agreement would prove little.
    EXPECT_GT(found, 2000);
    EXPECT_LT(found, 18000);
}

}  // namespace
}  // namespace tessarin
