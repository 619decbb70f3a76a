// Bytes as text: the three copy forms, reading them and hand-written lists back,
// refusing everything else, and seeded random round trips.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "document/ByteText.h"

namespace tessarin {
namespace {

using TBytes = std::vector<uint8_t>;

// Writes bytes as a hex dump, a C list and assembler lines, and reads such texts back. The first
// test fixes the layout, two tables fix which texts ParseBytes takes and what it says to those it
// refuses, and the last test passes the output of each Format function through ParseBytes. A
// change to a layout therefore has to be one the reader still understands. In these tests a text
// yields either bytes or an error, never some of both.
TEST(ByteTextFormat, TheThreeFormsLaidOut) {
    const TBytes three{0x3C, 0x42, 0x81};
    EXPECT_EQ(FormatHex(three), "3C 42 81\n");
    // The address stands in a comment, which the reader skips, so it does not turn into data.
    EXPECT_EQ(FormatCArray(three, 0x1234), "/* 0x00001234 */\n    0x3C, 0x42, 0x81,\n");
    EXPECT_EQ(FormatAsmBinary(three), "    .byte %00111100\n    .byte %01000010\n    .byte %10000001\n");

    // Seventeen is one more than a full line of the hex dump, and the nine used below one more
    // than a full line of the C list, so both show where a line breaks.
    TBytes seventeen(17);
    for (size_t i = 0; i < seventeen.size(); ++i) seventeen[i] = uint8_t(i);
    EXPECT_EQ(FormatHex(seventeen), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n");
    EXPECT_EQ(FormatCArray(TBytes(seventeen.begin(), seventeen.begin() + 9), 0xFFFFFFFF),
              "/* 0xFFFFFFFF */\n"
              "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,\n"
              "    0x08,\n");
    EXPECT_EQ(FormatHex({}), "");
    EXPECT_EQ(FormatAsmBinary({}), "");

    // A picture's rows, two bytes each (a 16-pixel glyph), the last row short.
    const TBytes glyph{0x3C, 0x00, 0x42, 0x80, 0x81};
    // The second argument sets the number of bytes to a line. The assembler form then joins a row
    // with commas after one .byte, where without it each byte has its own line.
    EXPECT_EQ(FormatHex(glyph, 2), "3C 00\n42 80\n81\n");
    EXPECT_EQ(FormatCArray(glyph, 0x10, 2), "/* 0x00000010 */\n    0x3C, 0x00,\n    0x42, 0x80,\n    0x81,\n");
    EXPECT_EQ(FormatAsmBinary(glyph, 2),
              "    .byte %00111100, %00000000\n    .byte %01000010, %10000000\n    .byte %10000001\n");
}

TEST(ByteTextParse, AcceptedTexts) {
    struct Case {
        std::string text;
        TBytes bytes;
    };
    // How a bare number reads depends on what surrounds it: 42 in a dump is 0x42, 66 after .byte
    // is decimal, and 0102 between braces is octal, which is 66 again. Only the first brace list
    // is read, so the 9 in "int after = {9};" is left out, and a brace inside a comment does not
    // open a list.
    const Case cases[] = {
        {"3C 42 81", {0x3C, 0x42, 0x81}},
        {"3c\n42\r\n\t81\n\n", {0x3C, 0x42, 0x81}},
        {"0x3C, 0x42, 0x81,", {0x3C, 0x42, 0x81}},
        {"0x3c,0X42,0x1", {0x3C, 0x42, 0x01}},
        {"0x3C 0x42", {0x3C, 0x42}},
        {"$3C $42 $0", {0x3C, 0x42, 0x00}},
        {"$3C, $ff,", {0x3C, 0xFF}},
        {"%00111100 %01000010", {0x3C, 0x42}},
        {"%1, %11111111", {0x01, 0xFF}},
        {"0x3C, $42, %10000001", {0x3C, 0x42, 0x81}},
        {"/* 0x00001234 */\n    0x3C, 0x42, /* eye */ 0x81, // mouth\n", {0x3C, 0x42, 0x81}},
        {"/* multi\nline */ 0x01,\n0x02", {0x01, 0x02}},
        {"0x01/*a*/0x02//b", {0x01, 0x02}},
        {"    .byte %00111100\n    .BYTE %01000010 ; row 2\n", {0x3C, 0x42}},
        {"; sprite\n  .byte $3C, $42\n  dc.b $81\n  !byte %1\n  .db 0x7E", {0x3C, 0x42, 0x81, 0x01, 0x7E}},
        {"0x3C\n, 0x42", {0x3C, 0x42}},
        {"00 FF", {0x00, 0xFF}},
        {"\xEF\xBB\xBF$01", {0x01}},
        // A whole C or C++ declaration: only what lies between its braces counts.
        {"const unsigned char a[] = {0x3C, 0x42, 0x81};", {0x3C, 0x42, 0x81}},
        {"static const uint8_t glyph_A[16] = { /* row 0 */ 0x00, 0x18,\n  0x3c, 66, 0102, 0b10000001u, 0 }; // end",
         {0x00, 0x18, 0x3C, 66, 0102, 0x81, 0x00}},
        {"// font { not this }\nconst char t[2][2] = {{1, 2}, {3, 4},};\nint after = {9};", {1, 2, 3, 4}},
        {"{ 0x3C, 0x42 }", {0x3C, 0x42}},
        // Assembler lines: decimal after a directive, h suffixes, db with and without
        // a dot, labels before the directive.
        {".byte 60, 66, 255", {60, 66, 255}},
        {"sprite:\n  db 3Ch, 42h, 0FFh ; eyes\nrow2: DB 0, $81", {0x3C, 0x42, 0xFF, 0x00, 0x81}},
        {"glyph: .db %00111100, 10", {0x3C, 10}},
        {"DB 3C 42", {0xDB, 0x3C, 0x42}},  // a dump that starts with the byte DB
    };
    for (const Case& tc : cases) {
        const TParsedBytes parsed = ParseBytes(tc.text);
        EXPECT_TRUE(parsed.Ok()) << "\"" << tc.text << "\": " << parsed.Error;
        EXPECT_EQ(parsed.Bytes, tc.bytes) << "\"" << tc.text << "\"";
    }
}

TEST(ByteTextParse, RefusedTextsSayWhereAndWhy) {
    struct Case {
        std::string text;
        std::string error;  // the whole message
    };
    // Each refusal opens with these words. A text that holds no values at all, such as blanks,
    // comments or empty braces, ends there with a full stop; the others add the line, counted from
    // 1, and the cause.
    const std::string no = "The clipboard holds no bytes in a form Tessarin reads";
    // Too many digits and too large a value are told apart: "%000000001" is worth 1 but has nine
    // digits, so it is not a byte, while "%101010101" is worth 341 and is more than one byte. "60,
    // 66, 81" is refused because 60 could be decimal or hexadecimal. In a plain list one marked
    // value makes a bare one an error even if the bare one came first, so "42 $43" names 42.
    const Case cases[] = {
        {"", no + "."},
        {" \n\t\n", no + "."},
        {"/* only a comment */ // and another", no + "."},
        {"; nothing but a remark", no + "."},
        {"0x100", no + " (line 1: \"0x100\" is more than one byte)."},
        {"$1FF", no + " (line 1: \"$1FF\" is more than one byte)."},
        {"%101010101", no + " (line 1: \"%101010101\" is more than one byte)."},
        {"%000000001", no + " (line 1: \"%000000001\" is not a byte)."},
        {"0x003C", no + " (line 1: \"0x003C\" is not a byte)."},
        {"0xFFFFFFFFFFFFFFFFFFFFFFFF", no + " (line 1: \"0xFFFFFFFFFFFFFFFFFFFFFFFF\" is more than one byte)."},
        {"3C 4", no + " (line 1: \"4\" is not a byte)."},
        {"3C\n42 814", no + " (line 2: \"814\" is more than one byte)."},
        {"0x", no + " (line 1: \"0x\" is not a byte)."},
        {"%", no + " (line 1: \"%\" is not a byte)."},
        {"%102", no + " (line 1: \"%102\" is not a byte)."},
        {"0x3G", no + " (line 1: \"0x3G\" is not a byte)."},
        {"hello world", no + " (line 1: \"hello\" is not a byte)."},
        {"-1", no + " (line 1: \"-1\" is not a byte)."},
        {"0x3C;0x42", no + " (line 1: \";\" is not a byte)."},
        {"0x3C,, 0x42", no + " (line 1: a comma with no value before it)."},
        {", 0x3C", no + " (line 1: a comma with no value before it)."},
        {"0x3C /* open", no + " (line 1: a comment that is never closed)."},
        {"0x3C .byte $42", no + " (line 1: \".byte\" must begin its line)."},
        {"$3C\n.byte\n$42", no + " (line 2: \".byte\" with no value)."},
        {".byte 3C", no + " (line 1: \"3C\" after .byte needs $, 0x or %)."},
        {".byte 256", no + " (line 1: \"256\" is more than one byte)."},
        {"db 3Ch, 4G", no + " (line 1: \"4G\" is not a byte)."},
        {"uint8_t a[] = {0x3C, 0x100};", no + " (line 1: \"0x100\" is more than one byte)."},
        {"uint8_t a[] = {0x3C,\n 0x42 0x43};", no + " (line 2: \"0x43\" follows a value without a comma)."},
        {"uint8_t a[] = {0x3C, 0x42", no + " (line 1: a brace that is never closed)."},
        {"uint8_t a[] = {0x3C, -1};", no + " (line 1: \"-1\" is not a byte)."},
        {"uint8_t a[] = {'A'};", no + " (line 1: \"'A'\" is not a byte)."},
        {"uint8_t a[] = {};", no + "."},
        {"60, 66, 81", no + " (line 1: \"60\" in a list with commas needs 0x, $ or %)."},
        {"0x3C\n42", no + " (line 2: \"42\" has no 0x, $ or %, unlike the other values)."},
        {"42 $43", no + " (line 1: \"42\" has no 0x, $ or %, unlike the other values)."},
        // A huge word is quoted by its first 40 characters, so the message box stays small.
        {"3C " + std::string(1000000, 'x'), no + " (line 1: \"" + std::string(40, 'x') + "...\" is not a byte)."},
        {"0x" + std::string(100000, '1'), no + " (line 1: \"0x" + std::string(38, '1') + "...\" is more than one byte)."},
        // Cut at a character boundary, never inside one.
        {std::string(39, 'a') + "\xC3\xA9zzz", no + " (line 1: \"" + std::string(39, 'a') + "...\" is not a byte)."},
    };
    // The 40 characters of a quote are counted in bytes: in the last case the 40th byte is the
    // first half of a two-byte letter, so the quote ends after 39.
    for (const Case& tc : cases) {
        const TParsedBytes parsed = ParseBytes(tc.text);
        EXPECT_EQ(parsed.Error, tc.error) << "\"" << tc.text << "\"";
        // Good values before a fault are dropped, so a caller cannot use half a text: "3C 4" gives
        // nothing, not 3C.
        EXPECT_TRUE(parsed.Bytes.empty()) << "\"" << tc.text << "\"";
    }
}

TEST(ByteTextRoundTrip, EveryFormReadsBackToTheSameBytes) {
    uint64_t seed = std::random_device{}();
    // Samples, addresses and row lengths all come from this one seed, so setting the variable to
    // the number in a failure's trace repeats them.
    if (const char* env = std::getenv("TESSARIN_FUZZ_SEED")) seed = std::strtoull(env, nullptr, 0);
    std::mt19937_64 rng(seed);
    std::vector<TBytes> samples{{0x00}, {0xFF}, {0x3C, 0x42, 0x81}, TBytes(16, 0xAA), TBytes(17, 0x55)};
    TBytes all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i);
    samples.push_back(all);
    for (int n = 0; n < 300; ++n) {
        // At least one byte, since FormatHex turns an empty sample into an empty text, which
        // ParseBytes refuses.
        TBytes bytes(1 + rng() % 70);
        for (uint8_t& b : bytes) b = uint8_t(rng());
        samples.push_back(bytes);
    }
    for (const TBytes& bytes : samples) {
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes; seed " + std::to_string(seed));
        const uint32_t address = uint32_t(rng());
        const size_t row = 1 + rng() % 6;  // the bytes of a picture's row
        // The list keeps its six strings alive for the whole loop, so the reference stays valid.
        for (const std::string& text : {FormatHex(bytes), FormatCArray(bytes, address), FormatAsmBinary(bytes),
                                        FormatHex(bytes, row), FormatCArray(bytes, address, row),
                                        FormatAsmBinary(bytes, row)}) {
            const TParsedBytes parsed = ParseBytes(text);
            ASSERT_TRUE(parsed.Ok()) << text << parsed.Error;
            ASSERT_EQ(parsed.Bytes, bytes) << text;
        }
    }
}

}  // namespace
}  // namespace tessarin
