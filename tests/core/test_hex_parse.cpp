// Typed hexadecimal offsets: a table of accepted and refused texts, and a seeded
// random comparison against a rule written independently of the parser.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include "document/HexParse.h"

namespace tessarin {
namespace {

TEST(ParseHexOffset, AcceptsDigitsOnlyBelowTwoToThe61) {
    struct Case {
        std::string text;
        int64_t expected;
    };
    const Case cases[] = {
        {"FFF", 0xFFF},
        {"ff0", 0xFF0},
        {"fF0", 0xFF0},
        {"000000000ff0", 0xFF0},
        {"0", 0},
        {"00000000000000000000", 0},
        {"abcdef", 0xABCDEF},
        {"012345678", 0x12345678},
        {"0123456789", 0x123456789LL},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", 0x80000000LL},
        {"FFFFFFFF", 4294967295LL},
        {"0FFFFFFFF", 4294967295LL},
        {"100000000", 0x100000000LL},
        {"FFFFFFFFF", 0xFFFFFFFFFLL},
        {"1FFFFFFFFFFFFFFF", kMaxFileSize},
        {"2000000000000000", -1},
        {"7FFFFFFFFFFFFFFF", -1},
        {"FFFFFFFFFFFFFFFFFFFF", -1},
        {"10000000000000000", -1},  // 2^64 would wrap a 64-bit accumulator to 0
        {"", -1},
        {" FF0", -1},
        {"FF0 ", -1},
        {"F F", -1},
        {"\tF", -1},
        {"F\n", -1},
        {"-5", -1},
        {"+5", -1},
        {"0x10", -1},
        {"0X10", -1},
        {"$10", -1},
        {"10h", -1},
        {"xyz", -1},
        {"1g", -1},
        {"G", -1},
        {"\xC3\xA9", -1},
        {"1\xFF", -1},
        {"\xB1", -1},  // a high byte that is '1' with the top bit set
        {"\xC1", -1},  // 'A' with the top bit set
        {std::string("1\0" "2", 3), -1},
        {std::string(300, '0') + "1", 1},
        {std::string(300, '0') + "FFFFFFFF", 4294967295LL},
        {std::string(300, '0') + "100000000", 0x100000000LL},
        {std::string(300, '0') + "2000000000000000", -1},
    };
    for (const auto& tc : cases) EXPECT_EQ(ParseHexOffset(tc.text), tc.expected) << "text \"" << tc.text << "\"";
}

// The rule stated plainly: one or more hexadecimal digits and nothing else, with
// the value below 2^61.
int64_t ReferenceParse(const std::string& text) {
    static const std::regex digitsOnly("^[0-9A-Fa-f]+$");
    if (!std::regex_match(text, digitsOnly)) return -1;
    const auto firstNonZero = text.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return 0;
    const std::string significant = text.substr(firstNonZero);
    if (significant.size() > 16) return -1;
    errno = 0;
    const unsigned long long value = std::strtoull(significant.c_str(), nullptr, 16);
    if (errno == ERANGE || value > 0x1FFFFFFFFFFFFFFFULL) return -1;
    return int64_t(value);
}

std::string Printable(const std::string& text) {
    std::string out;
    for (const unsigned char ch : text) {
        if (ch >= 0x20 && ch < 0x7F) {
            out += char(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        }
    }
    return out;
}

// Draws texts that are mostly near the boundary between accepted and refused:
// pure digit strings of 1..17 digits, long runs of zeros, and single foreign
// characters dropped into otherwise valid text.
std::string RandomText(std::mt19937_64& rng) {
    static const std::string hex = "0123456789ABCDEFabcdef";
    static const std::string foreign = " x$-+gGX\t";
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::string text;
    if (pick(4) == 0) text.append(pick(320), '0');
    const size_t digits = pick(18);
    for (size_t i = 0; i < digits; ++i) text += pick(3) == 0 ? 'F' : hex[pick(hex.size())];
    const size_t intruders = pick(3) == 0 ? 1 + pick(2) : 0;
    for (size_t i = 0; i < intruders; ++i) {
        char ch;
        switch (pick(3)) {
            case 0: ch = foreign[pick(foreign.size())]; break;
            case 1: ch = char(0x80 + pick(0x80)); break;
            default: ch = char(pick(2) ? 0 : '0' + 0x80); break;
        }
        text.insert(text.begin() + std::ptrdiff_t(pick(text.size() + 1)), ch);
    }
    return text;
}

TEST(ParseHexOffset, AgreesWithThePlainRuleOnRandomTexts) {
    // The suite's run is the same every time; a long run asked for by hand draws a new
    // seed unless one is given.
    long long iterations = 100000;
    uint64_t seed = 20261216;
    if (const char* env = std::getenv("TESSARIN_FUZZ_ITERATIONS")) {
        iterations = std::atoll(env);
        seed = std::random_device{}();
    }
    if (const char* env = std::getenv("TESSARIN_FUZZ_SEED")) seed = std::strtoull(env, nullptr, 0);
    std::mt19937_64 rng(seed);

    long long accepted = 0, refused = 0;
    for (long long n = 0; n < iterations; ++n) {
        const std::string text = RandomText(rng);
        const int64_t expected = ReferenceParse(text);
        ASSERT_EQ(ParseHexOffset(text), expected)
            << "text \"" << Printable(text) << "\" at iteration " << n << "; rerun with TESSARIN_FUZZ_SEED=" << seed;
        (expected >= 0 ? accepted : refused) += 1;
    }
    // Both outcomes must actually have been exercised.
    if (iterations >= 1000) {
        EXPECT_GT(accepted, iterations / 10) << "seed " << seed;
        EXPECT_GT(refused, iterations / 10) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tessarin

namespace tessarin {
namespace {

TEST(ParseRowStride, AcceptsDecimalOrPrefixedHexFrom1To65536) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"1", 1},          {"2", 2},        {"16", 16},        {"0016", 16},     {"65536", 65536},
        {"0x10", 16},      {"0X10", 16},    {"0xff", 255},     {"0xFF", 255},    {"0x10000", 65536},
        {"0x1", 1},        {"0", -1},       {"0x0", -1},       {"65537", -1},    {"0x10001", -1},
        {"", -1},          {"0x", -1},      {"x10", -1},       {"-1", -1},       {"+4", -1},
        {" 4", -1},        {"4 ", -1},      {"ff", -1},        {"1.5", -1},      {"99999999999999999999", -1},
        {"0x0x1", -1},     {"4096", 4096},
    };
    for (const auto& tc : cases) EXPECT_EQ(ParseRowStride(tc.text), tc.expected) << "text \"" << tc.text << "\"";
}

}  // namespace
}  // namespace tessarin
