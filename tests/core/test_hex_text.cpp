// Hexadecimal digits written and read: padding, case, the widest values, and which
// characters are digits of which base.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "document/HexText.h"

namespace tessarin {
namespace {

// The digits argument is a least width, not an exact one: 0x12345 at width 4 keeps all five
// digits, and UINT64_MAX at width 20 gets four zeros before its sixteen.
TEST(HexText, UpperCaseZeroPaddedNeverCutShort) {
    const struct {
        uint64_t value;
        int digits;
        const char* text;
    } cases[] = {
        {0, 1, "0"},
        {0, 4, "0000"},
        {0xFA, 2, "FA"},
        {0xFA, 4, "00FA"},
        {0xabcdef, 1, "ABCDEF"},
        {0x12345, 4, "12345"},
        {0x7FFFFFFE, 8, "7FFFFFFE"},
        {0x9, 8, "00000009"},
        {UINT64_MAX, 1, "FFFFFFFFFFFFFFFF"},
        {UINT64_MAX, 20, "0000FFFFFFFFFFFFFFFF"},
        {0x1, 0, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexText(c.value, c.digits), c.text);
        std::string out = "0x";
        AppendHex(out, c.value, c.digits);
        EXPECT_EQ(out, std::string("0x") + c.text) << "appended after what was there";
    }
}

TEST(HexText, DigitValueOfEachBase) {
    const std::string hex = "0123456789ABCDEF", lower = "0123456789abcdef";
    for (int v = 0; v < 16; ++v) {
        SCOPED_TRACE(hex.substr(size_t(v), 1));
        // Called without a base, DigitValue must take A to F too, so the default base is 16.
        EXPECT_EQ(DigitValue(hex[size_t(v)]), v);
        EXPECT_EQ(DigitValue(lower[size_t(v)], 16), v);
        EXPECT_EQ(DigitValue(hex[size_t(v)], 2), v < 2 ? v : -1);
    }
    // The slash, colon, at sign, backquote, G and g sit right beside the ranges of digits and
    // letters, so a bound wrong by one shows here; \xFF is negative where char is signed.
    for (const char ch : {'G', 'g', 'x', '/', ':', '@', '`', ' ', '-', '+', '?', '\0', '\xFF'}) {
        SCOPED_TRACE(int(ch));
        EXPECT_EQ(DigitValue(ch), -1);
        EXPECT_EQ(DigitValue(ch, 2), -1);
    }
}

}  // namespace
}  // namespace tessarin
