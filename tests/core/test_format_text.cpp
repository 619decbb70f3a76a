// Format files: every ready-made format read to its published layout, texts written by
// hand with comments, spacing and either line end, each refusal's message and line, the
// size limits, and random texts that must give a message or a consistent description.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "view/FormatText.h"

// The descriptions below name only the members that differ from the defaults; GCC 12
// warns of the members left out even of designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tessarin {

// GoogleTest finds this printer by argument-dependent lookup when a comparison of two descriptions
// fails, so it has to stand in the namespace of TFormatDescription itself. In the unnamed
// namespace below it would not be found, and a failure would fall back to a less readable dump.
void PrintTo(const TFormatDescription& f, std::ostream* out) {
    *out << "{name \"" << f.Name << "\", bits " << f.Bits << ", planes";
    // Each offset brings its own leading space, so a packed format, which has no planes, prints an
    // empty list with no stray separator.
    for (const int offset : f.PlaneOffsets) *out << " " << offset;
    *out << ", packed " << f.Packed << ", low bits first " << f.LowBitsFirst << ", row stride " << f.RowStride
         << ", tile " << f.TileWidth << "x" << f.TileHeight << ", tile bytes " << f.TileBytes << ", order "
         << int(f.Order) << ", vertical " << f.Vertical << ", palette \"" << f.Palette << "\"}";
}

namespace {

// Each preset goes through the same reader as a user's text, so this covers the texts as well as
// the table that holds them. The tile sizes can be checked by hand: snes4 has its last plane at 17
// and seven strides of 2 before the last row, so its last byte is 17 + 14 = 31 and the tile takes
// 32 bytes.
TEST(FormatTextPresets, EachReadsToItsPublishedLayout) {
    const struct {
        const char* name;
        // Members left out of a row keep their defaults. The oled row names no row stride, and its
        // 128 bytes come from 128 columns of one byte, each byte holding 8 pixels downwards.
        TFormatDescription expected;
    } cases[] = {
        {"nes", {.Name = "NES / Famicom 2 bpp", .Bits = 2, .PlaneOffsets = {0, 8}, .RowStride = 1, .TileWidth = 8,
                 .TileHeight = 8, .TileBytes = 16}},
        {"gb", {.Name = "Game Boy 2 bpp", .Bits = 2, .PlaneOffsets = {0, 1}, .RowStride = 2, .TileWidth = 8,
                .TileHeight = 8, .TileBytes = 16}},
        {"snes2", {.Name = "SNES 2 bpp", .Bits = 2, .PlaneOffsets = {0, 1}, .RowStride = 2, .TileWidth = 8,
                   .TileHeight = 8, .TileBytes = 16}},
        {"snes4", {.Name = "SNES 4 bpp", .Bits = 4, .PlaneOffsets = {0, 1, 16, 17}, .RowStride = 2, .TileWidth = 8,
                   .TileHeight = 8, .TileBytes = 32}},
        {"snes8", {.Name = "SNES 8 bpp", .Bits = 8, .PlaneOffsets = {0, 1, 16, 17, 32, 33, 48, 49}, .RowStride = 2,
                   .TileWidth = 8, .TileHeight = 8, .TileBytes = 64}},
        {"sms", {.Name = "Master System / Game Gear 4 bpp", .Bits = 4, .PlaneOffsets = {0, 1, 2, 3}, .RowStride = 4,
                 .TileWidth = 8, .TileHeight = 8, .TileBytes = 32}},
        {"md", {.Name = "Mega Drive 4 bpp", .Bits = 4, .Packed = true, .LowBitsFirst = false, .RowStride = 4,
                .TileWidth = 8, .TileHeight = 8, .TileBytes = 32}},
        {"gba4", {.Name = "GBA / DS 4 bpp", .Bits = 4, .Packed = true, .LowBitsFirst = true, .RowStride = 4,
                  .TileWidth = 8, .TileHeight = 8, .TileBytes = 32}},
        {"gba8", {.Name = "GBA / DS 8 bpp", .Bits = 8, .Packed = true, .RowStride = 8, .TileWidth = 8,
                  .TileHeight = 8, .TileBytes = 64}},
        {"oled", {.Name = "OLED pages 128 wide", .Bits = 1, .PlaneOffsets = {0}, .TileWidth = 128, .TileHeight = 8,
                  .TileBytes = 128, .Order = TTileOrder::Rows, .Vertical = true}},
    };
    const auto presets = FormatPresets();
    // This has to be an ASSERT: the loop indexes cases by the position in presets, and a longer
    // preset list would read past the end of the array if the test went on.
    ASSERT_EQ(presets.size(), std::size(cases));
    for (size_t i = 0; i < presets.size(); ++i) {
        // A reference, not a copy, because the last check of the loop compares this object's
        // address with the pointer that FormatPresetNamed returns.
        const TFormatPreset& preset = presets[i];
        SCOPED_TRACE(preset.Caption);
        EXPECT_STREQ(preset.Name, cases[i].name) << "menu order";
        // With a start position of 0, rfind can match at the very beginning or not at all, which
        // makes this a test for a prefix.
        EXPECT_EQ(std::string(preset.Text).rfind("# ", 0), 0u) << "a first line saying what it is";
        const TFormatRead read = ReadFormatText(preset.Text);
        EXPECT_EQ(read.Error, "");
        EXPECT_EQ(read.Format, cases[i].expected);
        // The caption and the name inside the text are stored separately, so this keeps a menu
        // entry and the format it loads from drifting apart.
        EXPECT_EQ(read.Format.Name, preset.Caption);
        EXPECT_EQ(FormatPresetNamed(preset.Name), &preset);
    }
}

TEST(FormatTextPresets, OnlyExactNamesAreFound) {
    // The near misses cover the empty name, another letter case, a space on either side, a name
    // cut short and a name with something added. "snes" is the start of three presets and must not
    // pick one of them.
    for (const char* name : {"", "NES", "nes ", " nes", "ne", "nes2", "planes2", "snes"}) {
        EXPECT_EQ(FormatPresetNamed(name), nullptr) << '"' << name << '"';
    }
}

// The rows also pin down what a text may leave out and how it is split. A # starts a comment after
// a value too, so "name =  My tiles  #" gives "My tiles" with the spaces around it gone. Numbers
// may be decimal or hexadecimal, so a row stride of 0x140 is read as 320.
TEST(FormatText, ReadsTextsWrittenByHand) {
    const struct {
        const char* name;
        // An owning string, since some rows build their text at run time. The byte order mark
        // stands in a literal of its own because the b of "bits" is a hexadecimal digit and would
        // otherwise be taken into the \xBF escape.
        std::string text;
        // The last row is the tightest fit: the second plane starts at 1024, its sixteenth row
        // lies 15 strides of 32 further on, and 16 pixels at one bit take 2 bytes, so 1024 + 480 +
        // 2 = 1506. In the 5x16 vertical font, two bands of 5 one-byte columns make 10 bytes.
        TFormatDescription expected;
    } cases[] = {
        {"one bit alone: its plane at 0, no tiles", "bits = 1", {.Bits = 1, .PlaneOffsets = {0}}},
        {"comments, blank lines, tabs and spaces anywhere",
         "# my tiles\n\n   \n\tbits=2   # two planes\nplanes =\t0x0   8 \n  tile = 8 x 16\t\nname =  My tiles  #\n",
         {.Name = "My tiles", .Bits = 2, .PlaneOffsets = {0, 8}, .TileWidth = 8, .TileHeight = 16}},
        {"CR LF line ends, the last line without one",
         "bits = 4\r\npacked = yes\r\n\r\nlow-bits-first = yes\r\ntile = 8X8",
         {.Bits = 4, .Packed = true, .LowBitsFirst = true, .TileWidth = 8, .TileHeight = 8}},
        {"a byte order mark and CR line ends", "\xEF\xBB\xBF" "bits = 8\rpacked = yes\rrow-stride = 0x140\r",
         {.Bits = 8, .Packed = true, .RowStride = 320}},
        {"the largest values", "bits = 8\nplanes = 65535 1 2 3 4 5 6 7\nrow-stride = 65536\ntile = 256x64\n"
         "tile-bytes = 16777216",
         {.Bits = 8, .PlaneOffsets = {65535, 1, 2, 3, 4, 5, 6, 7}, .RowStride = 65536, .TileWidth = 256,
          .TileHeight = 64, .TileBytes = 16777216}},
        {"a name with = and a palette", "name = a = b\npalette = gb tiles.gpl\nbits = 1",
         {.Name = "a = b", .Bits = 1, .PlaneOffsets = {0}, .Palette = "gb tiles.gpl"}},
        {"a name of 64 bytes", "bits = 1\nname = " + std::string(64, 'n'),
         {.Name = std::string(64, 'n'), .Bits = 1, .PlaneOffsets = {0}}},
        {"a planar tile sheet in columns, its tiles spaced apart",
         "bits = 2\nplanes = 0 8\ntile = 8x8\ntile-bytes = 32\norder = columns",
         {.Bits = 2, .PlaneOffsets = {0, 8}, .TileWidth = 8, .TileHeight = 8, .TileBytes = 32,
          .Order = TTileOrder::Columns}},
        {"a 5x8 vertical font in pairs", "bits = 1\nvertical = yes\ntile = 5x16\norder = pairs\ntile-bytes = 10",
         {.Bits = 1, .PlaneOffsets = {0}, .TileWidth = 5, .TileHeight = 16, .TileBytes = 10,
          .Order = TTileOrder::Pairs, .Vertical = true}},
        {"packed 8 bits: any width is whole bytes", "bits = 8\npacked = yes\ntile = 3x2\ntile-bytes = 6",
         {.Bits = 8, .Packed = true, .TileWidth = 3, .TileHeight = 2, .TileBytes = 6}},
        {"the flags said no", "bits = 2\npacked = no\nvertical = no\nplanes = 1 0\n",
         {.Bits = 2, .PlaneOffsets = {1, 0}}},
        {"a tile's rows just fit, the planes 1 KiB apart",
         "bits = 2\nplanes = 0 1024\nrow-stride = 32\ntile = 16x16\ntile-bytes = 1506",
         {.Bits = 2, .PlaneOffsets = {0, 1024}, .RowStride = 32, .TileWidth = 16, .TileHeight = 16,
          .TileBytes = 1024 + 32 * 15 + 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TFormatRead read = ReadFormatText(c.text);
        EXPECT_EQ(read.Error, "");
        EXPECT_EQ(read.Format, c.expected);
    }
}

// A refused text gives its message and an empty description.
void ExpectRefused(std::string_view text, const std::string& message) {
    // The checks here do not stop the calling test, and a failure is reported at this function's
    // lines. The table tests therefore set a SCOPED_TRACE with the text before they call it.
    const TFormatRead read = ReadFormatText(text);
    EXPECT_EQ(read.Error, message);
    // Keys read before the wrong line must not leak out: "bits = 2" given twice has to come back
    // with Bits at its default, not at 2.
    EXPECT_EQ(read.Format, TFormatDescription{});
}

// Shape is judged before range. "tile = 0x8" is a width of 0 and a height of 8, so it gets the
// range message, while "tile = 0x10x8" has one x too many and gets the shape message, since tile
// does not take hexadecimal. Repeated planes are compared by value, so 8 and 0x8 clash. The
// comment is cut off before the equals sign is looked for, which is why "bits # = 2" has none.
TEST(FormatText, RefusesAWrongLineNamingIt) {
    const struct {
        std::string text;
        // The full message is compared, so a change of wording in the reader needs the same change
        // here. An overlong unknown key is quoted cut short, with its control byte shown as a
        // question mark.
        std::string message;
    } cases[] = {
        {"# tiles\nbits = 2\nplanes = 0 8\ntile-byte = 16\n", "Line 4: unknown key \"tile-byte\"."},
        {"Bits = 2", "Line 1: unknown key \"Bits\"."},
        {"bits = 1\n\x01" + std::string(30, 'k') + " = 3", "Line 2: unknown key \"?kkkkkkkkkkkkkkkkkkkkkkk...\"."},
        {"bits = 1\nno equals here", "Line 2: expected key = value."},
        {"= 3", "Line 1: expected key = value."},
        {"bits # = 2", "Line 1: expected key = value."},
        {"bits = 2\nbits = 2", "Line 2: bits is given twice, first on line 1."},
        {"bits = 9", "Line 1: bits wants a number from 1 to 8."},
        {"\nbits = 0", "Line 2: bits wants a number from 1 to 8."},
        {"bits = -1", "Line 1: bits wants a number from 1 to 8."},
        {"bits = +1", "Line 1: bits wants a number from 1 to 8."},
        {"bits = two", "Line 1: bits wants a number from 1 to 8."},
        {"bits =", "Line 1: bits wants a number from 1 to 8."},
        {"bits = 2 2", "Line 1: bits wants a number from 1 to 8."},
        {"bits = 99999999999999999999", "Line 1: bits wants a number from 1 to 8."},
        {"planes =", "Line 1: planes wants 1 to 8 byte offsets from 0 to 65535."},
        {"planes = 0 1 2 3 4 5 6 7 8", "Line 1: planes wants 1 to 8 byte offsets from 0 to 65535."},
        {"planes = 65536", "Line 1: planes wants 1 to 8 byte offsets from 0 to 65535."},
        {"planes = 0,8", "Line 1: planes wants 1 to 8 byte offsets from 0 to 65535."},
        {"planes = 0 8 x", "Line 1: planes wants 1 to 8 byte offsets from 0 to 65535."},
        {"planes = 0 8 0x8", "Line 1: planes lists offset 8 twice."},
        {"bits = 4\npacked = maybe", "Line 2: packed wants yes or no."},
        {"low-bits-first = 1", "Line 1: low-bits-first wants yes or no."},
        {"vertical = Yes", "Line 1: vertical wants yes or no."},
        {"row-stride = 0", "Line 1: row-stride wants a number from 1 to 65536."},
        {"row-stride = 65537", "Line 1: row-stride wants a number from 1 to 65536."},
        {"bits = 1\n# a tile\n\n\n\ntile = 8*8", "Line 6: tile wants WIDTHxHEIGHT, such as 8x8."},
        {"tile = 8", "Line 1: tile wants WIDTHxHEIGHT, such as 8x8."},
        {"tile = 8x", "Line 1: tile wants WIDTHxHEIGHT, such as 8x8."},
        {"tile = 0x10x8", "Line 1: tile wants WIDTHxHEIGHT, such as 8x8."},
        {"tile = 8x8x8", "Line 1: tile wants WIDTHxHEIGHT, such as 8x8."},
        {"tile = 0x8", "Line 1: tile wants a width from 1 to 256 pixels and a height from 1 to 64."},
        {"tile = 264x8", "Line 1: tile wants a width from 1 to 256 pixels and a height from 1 to 64."},
        {"tile = 8x65", "Line 1: tile wants a width from 1 to 256 pixels and a height from 1 to 64."},
        {"tile = 99999999999999x8", "Line 1: tile wants a width from 1 to 256 pixels and a height from 1 to 64."},
        {"tile-bytes = 0", "Line 1: tile-bytes wants a number from 1 to 16777216."},
        {"tile-bytes = 16777217", "Line 1: tile-bytes wants a number from 1 to 16777216."},
        {"order = diagonal", "Line 1: order wants rows, columns or pairs."},
        {"order = Rows", "Line 1: order wants rows, columns or pairs."},
        {"name =", "Line 1: name wants 1 to 64 bytes of text."},
        {"name = " + std::string(65, 'n'), "Line 1: name wants 1 to 64 bytes of text."},
        {"name = a\tb", "Line 1: name wants 1 to 64 bytes of text."},
        {"palette = ../gb.gpl", "Line 1: palette wants the name of a file beside the format file, with no folder."},
        {"palette = a\\b.pal", "Line 1: palette wants the name of a file beside the format file, with no folder."},
        {"palette = ..", "Line 1: palette wants the name of a file beside the format file, with no folder."},
        {"palette = # none", "Line 1: palette wants the name of a file beside the format file, with no folder."},
        // Comments and blank lines count, whatever ends them.
        {"# c\r\n\r\nbits = 1\r\nbogus\r\n", "Line 4: expected key = value."},
        {"bits = 1\r\rbogus", "Line 3: expected key = value."},
        {"\xEF\xBB\xBF" "bits = 1\nbogus", "Line 2: expected key = value."},
        // The first wrong line is named before the keys are weighed against one another.
        {"bits = 4\nplanes = 0 1\nbits = 3\n", "Line 3: bits is given twice, first on line 1."},
        {"bits = 9\nfoo = 1", "Line 1: bits wants a number from 1 to 8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.message);
    }
}

// Each line here is valid by itself, so the messages name keys and values but no line. The width
// rule follows from the bits: a packed pixel of 2 bits needs widths in fours, one of 4 bits in
// twos, and a planar row in eights, while a vertical format puts the rule of eight on the height.
TEST(FormatText, RefusesKeysThatDoNotFitTogether) {
    const struct {
        const char* text;
        // The byte counts come from the last byte a tile touches. With planes 0 1 16 18 and a
        // stride of 2, the eighth row of the last plane is at 18 + 14 = 32, so 33 bytes are
        // needed. Without a row-stride the rows follow one another: 16x8 at one bit is 2 bytes
        // times 8 rows, 16 in all.
        const char* message;
    } cases[] = {
        {"", "bits is missing: every format gives its bits a pixel, from 1 to 8."},
        {"# only a comment\nname = x\n", "bits is missing: every format gives its bits a pixel, from 1 to 8."},
        {"bits = 3\npacked = yes", "a packed format has 2, 4 or 8 bits a pixel, but bits is 3."},
        {"bits = 2\npacked = yes\nplanes = 0 1", "planes is for planar formats: a packed pixel's bits lie together."},
        {"bits = 4\nplanes = 0 1 2 3\nlow-bits-first = no", "low-bits-first is for packed formats only."},
        {"bits = 2", "bits is 2 but planes is missing: a planar format lists one plane offset a bit."},
        {"bits = 4\nplanes = 0 1", "planes lists 2 offsets but bits is 4: a planar format has one plane a bit."},
        {"bits = 2\nplanes = 0", "planes lists 1 offset but bits is 2: a planar format has one plane a bit."},
        {"bits = 2\nplanes = 0 1\nvertical = yes", "vertical is for 1 bit a pixel only, but bits is 2."},
        {"bits = 8\npacked = yes\nvertical = yes", "vertical is for 1 bit a pixel only, but bits is 8."},
        {"bits = 1\ntile-bytes = 8", "tile-bytes needs a tile = WIDTHxHEIGHT."},
        {"bits = 1\norder = columns", "order needs a tile = WIDTHxHEIGHT."},
        {"bits = 1\ntile = 12x8", "tile 12x8 is not whole bytes across: its width wants a multiple of 8."},
        {"bits = 2\npacked = yes\ntile = 6x8", "tile 6x8 is not whole bytes across: its width wants a multiple of 4."},
        {"bits = 4\npacked = yes\ntile = 3x8", "tile 3x8 is not whole bytes across: its width wants a multiple of 2."},
        {"bits = 1\nvertical = yes\ntile = 8x12",
         "tile 8x12 is not whole bytes down: its height wants a multiple of 8."},
        {"bits = 4\npacked = yes\ntile = 8x8\nrow-stride = 2",
         "row-stride 2 is less than the 4 bytes of a tile's row."},
        {"bits = 1\nvertical = yes\ntile = 128x16\nrow-stride = 64",
         "row-stride 64 is less than the 128 bytes of a tile's row."},
        {"bits = 2\nplanes = 0 1\nrow-stride = 2\ntile = 8x8\ntile-bytes = 15",
         "tile-bytes is 15 but one tile's rows need 16 bytes."},
        {"bits = 4\nplanes = 0 1 16 18\nrow-stride = 2\ntile = 8x8\ntile-bytes = 32",
         "tile-bytes is 32 but one tile's rows need 33 bytes."},
        {"bits = 1\ntile = 16x8\ntile-bytes = 15", "tile-bytes is 15 but one tile's rows need 16 bytes."},
        {"bits = 4\npacked = yes\ntile = 8x8\ntile-bytes = 31", "tile-bytes is 31 but one tile's rows need 32 bytes."},
        {"bits = 1\nvertical = yes\ntile = 128x16\ntile-bytes = 200",
         "tile-bytes is 200 but one tile's rows need 256 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.message);
    }
}

TEST(FormatText, KeepsToItsSizeAndLineLimits) {
    // The text ends inside an open comment, so it can be padded to any length and stay a valid
    // format. Size is then the one thing that can get it refused.
    const std::string start = "bits = 1\n# ";
    // The start is 11 bytes long, so 65525 more bring the text to exactly 65536, the largest size
    // accepted. One byte more must be refused.
    const std::string largest = start + std::string(64 * 1024 - start.size(), 'c');
    EXPECT_EQ(ReadFormatText(largest).Error, "");
    ExpectRefused(largest + "c", "The format file is larger than 64 KiB.");

    std::string lines = "bits = 1\n" + std::string(255, '\n');
    EXPECT_EQ(ReadFormatText(lines).Error, "");
    // A comment takes up a line like any other, though it adds nothing to the format.
    ExpectRefused(lines + "# one more", "Line 257: a format file has at most 256 lines.");
    // A blank line is enough to go over the limit too, and its CR LF counts as a single line end.
    ExpectRefused(lines + "\r\n", "Line 257: a format file has at most 256 lines.");
}

// What a description read without error always holds, whatever the text.
void ExpectConsistent(const TFormatRead& read) {
    // Refusals and descriptions have separate rules, and the early return below keeps an empty
    // description from being held to the rules for a valid one.
    if (!read.Ok()) {
        EXPECT_EQ(read.Format, TFormatDescription{});
        EXPECT_EQ(read.Error.back(), '.');
        // Messages can quote a piece of the text, such as an unknown key, so this bound fails if a
        // long piece is ever quoted whole.
        EXPECT_LT(read.Error.size(), 160u);
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // count as a control character. With it, the values 0 to 31 are the ones refused.
        EXPECT_TRUE(std::none_of(read.Error.begin(), read.Error.end(), [](char ch) { return uint8_t(ch) < 0x20; }))
            << read.Error;
        return;
    }
    const TFormatDescription& f = read.Format;
    EXPECT_GE(f.Bits, 1);
    EXPECT_LE(f.Bits, 8);
    if (f.Packed) {
        // One bit is left out on purpose: a one-bit format is read as planar, with a single plane.
        EXPECT_TRUE(f.Bits == 2 || f.Bits == 4 || f.Bits == 8);
        EXPECT_TRUE(f.PlaneOffsets.empty());
    } else {
        // This holds for a text of "bits = 1" alone as well, since the reader then fills in one
        // plane at offset 0.
        EXPECT_EQ(f.PlaneOffsets.size(), size_t(f.Bits));
        EXPECT_FALSE(f.LowBitsFirst);
    }
    for (const int offset : f.PlaneOffsets) {
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, 65535);
    }
    if (f.Vertical) {
        EXPECT_EQ(f.Bits, 1);
    }
    // A tile has both sizes or neither, and 0 in both stands for a format without tiles.
    EXPECT_EQ(f.TileWidth == 0, f.TileHeight == 0);
    EXPECT_LE(f.TileWidth, 256);
    EXPECT_LE(f.TileHeight, 64);
    // A tile size in bytes means nothing without a tile, and the reader refuses a text that gives
    // tile-bytes alone.
    if (f.TileBytes != 0) {
        EXPECT_NE(f.TileWidth, 0);
    }
    // The lower bound is 0, although the key itself accepts nothing below 1, so that a stride the
    // text never gave can stay unset.
    EXPECT_GE(f.RowStride, 0);
    EXPECT_LE(f.RowStride, 65536);
    EXPECT_LE(f.Name.size(), 64u);
    EXPECT_EQ(f.Palette.find('/'), std::string::npos);
}

TEST(FormatText, RandomTextsGiveAMessageOrAConsistentFormat) {
    // The fixed seed makes a failure repeatable with the same build. The engine's numbers are set
    // by the standard, but the distribution's results are not, so another standard library may try
    // other texts.
    std::mt19937 random(20261216);
    // Gives a number from 0 to n - 1. n must be at least 1, because n - 1 would wrap round to the
    // largest size_t for 0. The engine is captured by reference, so each call moves the one shared
    // sequence on.
    const auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const auto randomByte = [&] { return char(below(256)); };
    int read = 0, refused = 0;
    const auto check = [&](const std::string& text) {
        // PrintToString escapes control bytes, so a failing text can be read in the log and copied
        // into a test of its own.
        SCOPED_TRACE(testing::PrintToString(text));
        const TFormatRead result = ReadFormatText(text);
        ExpectConsistent(result);
        // Both branches are int variables, so the conditional is an lvalue and the increment
        // reaches the chosen counter.
        ++(result.Ok() ? read : refused);
    };

    // Bytes of any value.
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 299, so the empty text can come up as well.
        std::string text(below(300), '\0');
        for (char& ch : text) ch = randomByte();
        check(text);
    }
    // Lines put together from the format's own words, so that the checks after the
    // last line are reached too.
    const char* const keys[] = {"name", "bits", "planes", "packed", "low-bits-first", "row-stride", "tile",
                                "tile-bytes", "order", "vertical", "palette", "", "bit"};
    // Keys and values are paired blindly, so many lines are wrong for their key, while pairs such
    // as tile with 8x8 or order with rows are accepted.
    const char* const values[] = {"yes", "no", "0", "1", "2", "4", "8", "9", "0 1", "0 8", "0 1 16 17", "8x8",
                                  "128x8", "5x8", "16x16", "rows", "pairs", "gb.gpl", "0x10", "65536", "", "# x"};
    // The space and the tab do not end a line. They run the next key into the same line, as in
    // "planes = 0 8 tile = 8x8", where the rest becomes part of the first value.
    const char* const ends[] = {"\n", "\r\n", "\r", " ", "\t"};
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        for (size_t line = below(8); line > 0; --line) {
            // About one line in eight loses its equals sign. The first piece is made a std::string
            // because two character pointers cannot be added.
            text += std::string(keys[below(std::size(keys))]) + (below(8) == 0 ? " " : " = ") +
                    values[below(std::size(values))] + ends[below(std::size(ends))];
        }
        // A text without bits is refused whatever else it holds, so about two in three get it in
        // front. If a later line draws bits again, the text is refused for giving it twice.
        check((below(3) == 0 ? "" : "bits = 1\n") + text);
    }
    // The ready-made formats with a few bytes changed, left out or put in.
    for (int i = 0; i < 4000; ++i) {
        const auto presets = FormatPresets();
        // The edits work on a copy, so the preset's own text stays as it was for the following
        // rounds.
        std::string text = presets[below(presets.size())].Text;
        for (size_t edit = 1 + below(3); edit > 0; --edit) {
            // The position may equal the length, so that a byte can also be put in after the last
            // one. Overwriting needs the bounds check below for that case, while erase at the end
            // is allowed and removes nothing.
            const size_t at = below(text.size() + 1);
            switch (below(3)) {
                case 0: if (at < text.size()) text[at] = randomByte(); break;
                case 1: text.erase(at, 1); break;
                // The iterator form is used because std::string has no insert that takes an index
                // and a single char.
                default: text.insert(text.begin() + std::ptrdiff_t(at), randomByte());
            }
        }
        check(text);
    }
    // Both outcomes came up, so the consistency checks above were run on descriptions too.
    EXPECT_GT(read, 100);
    // Of the 10000 texts, more than 100 must fall on each side. If a change to the reader or to
    // the word lists tipped nearly all of them one way, the loops would still pass but check
    // little.
    EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace tessarin
