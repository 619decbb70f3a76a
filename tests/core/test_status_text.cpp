// The status bar's text for pointers on cells and off the grid, small and large
// files, offsets outside the file, and the optional stride, width and zoom; and the
// text cut to the bar's width, least important parts first.
#include <gtest/gtest.h>

#include <string>

#include "document/ByteFind.h"
#include "view/StatusText.h"

namespace tessarin {
namespace {

// A text's width in characters (code points of its UTF-8).
int Chars(const std::string& text) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. The middle dot is
    // stored as C2 B7: C2 counts and B7 does not, so it is one character wide although it takes
    // two bytes.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(StatusText, TableOfStates) {
    struct Case {
        std::string name;
        TStatusValues values;
        std::string text;
    };
    TStatusValues onCell;
    onCell.FileSize = 4096;
    onCell.Modified = true;
    // 0x1234 % 4096 is 0x234, inside the file. The column is an index from 0, so 1 is shown as
    // column 2, and CurrentColumn 0 below is shown as 1.
    onCell.Pointer = TStatusCell{0x1234 % 4096, 7, 0x3C, 1};
    onCell.CurrentColumn = 0;
    onCell.ColumnOffsets = {0x0000, 0x0010, 0x0020};

    TStatusValues offGrid = onCell;
    offGrid.Pointer.reset();
    offGrid.Modified = false;

    TStatusValues large;
    large.FileSize = 0x10000;
    large.Pointer = TStatusCell{0xFFFF, 0, 0x81, 5};
    large.CurrentColumn = 5;
    // Offsets are shown wrapped into the file of 0x10000 bytes: -1 becomes 0000FFFF, 0x10000
    // becomes 00000000 and 3 * 0x10000 + 2 becomes 00000002. At this size addresses take eight
    // digits, where the 4096-byte file uses four.
    large.ColumnOffsets = {-1, 0x10000, 3 * 0x10000 + 2, 7, 8, 9};
    large.RowStride = 2;
    large.ZoomPercent = 50;

    auto withMatch = [&](size_t index, size_t total, bool more, std::optional<int64_t> record = std::nullopt) {
        // Each call changes its own copy of offGrid, so the match cases share one base text and
        // differ only in the match part.
        TStatusValues v = offGrid;
        v.Match = TStatusMatch{index, total, more, record};
        return v;
    };

    TStatusValues inRecord = onCell;
    inRecord.Record = TStatusRecord{false, 65, 3};
    TStatusValues inHeader = onCell;
    // With the header flag set the text says only "header"; the two numbers after it are not
    // shown.
    inHeader.Record = TStatusRecord{true, 0, 0};

    TStatusValues tiny;
    tiny.FileSize = 1;
    // In a file of one byte any offset wraps to 0, so -5 is shown as 0000. This state also checks
    // the singular forms, "offset" and "1 byte".
    tiny.ColumnOffsets = {-5};

    // An index of 0 with the count cut short means that the match lies beyond the counted ones, so
    // the text repeats the total, "10,000+ of 10,000+". Once the index is known, as with 12, only
    // the total carries the plus.
    const Case cases[] = {
        {"on a cell", onCell,
         "Address 0x0234 \u00B7 bit 7 \u00B7 0x3C %00111100 \u00B7 column 2 | current column 1 \u00B7 offsets 0000 0010 "
         "0020 | 4096 bytes | Modified"},
        {"off the grid", offGrid, "current column 1 \u00B7 offsets 0000 0010 0020 | 4096 bytes"},
        {"large file, offsets outside it, stride and zoom", large,
         "Address 0x0000FFFF \u00B7 bit 0 \u00B7 0x81 %10000001 \u00B7 column 6 | current column 6 \u00B7 offsets "
         "0000FFFF 00000000 00000002 00000007 00000008 00000009 \u00B7 stride 2 \u00B7 zoom 50% | 65536 bytes"},
        {"one byte, one column", tiny, "current column 1 \u00B7 offset 0000 | 1 byte"},
        {"no file", TStatusValues{}, "No file loaded"},
        {"in a record", inRecord,
         "Address 0x0234 \u00B7 bit 7 \u00B7 0x3C %00111100 \u00B7 column 2 \u00B7 record 65, row 3 | current column 1 "
         "\u00B7 offsets 0000 0010 0020 | 4096 bytes | Modified"},
        {"in the header before the records", inHeader,
         "Address 0x0234 \u00B7 bit 7 \u00B7 0x3C %00111100 \u00B7 column 2 \u00B7 header | current column 1 \u00B7 "
         "offsets 0000 0010 0020 | 4096 bytes | Modified"},
        {"a match of a few", withMatch(3, 17, false),
         "current column 1 \u00B7 offsets 0000 0010 0020 \u00B7 match 3 of 17 | 4096 bytes"},
        {"a match of thousands", withMatch(1234, 9999, false),
         "current column 1 \u00B7 offsets 0000 0010 0020 \u00B7 match 1,234 of 9,999 | 4096 bytes"},
        {"counting stopped before the match", withMatch(0, 10000, true),
         "current column 1 \u00B7 offsets 0000 0010 0020 \u00B7 match 10,000+ of 10,000+ | 4096 bytes"},
        {"counting stopped after the match", withMatch(12, 10000, true),
         "current column 1 \u00B7 offsets 0000 0010 0020 \u00B7 match 12 of 10,000+ | 4096 bytes"},
        {"a match shown from its record's first row", withMatch(2, 5, false, 65),
         "current column 1 \u00B7 offsets 0000 0010 0020 \u00B7 match 2 of 5 in record 65 | 4096 bytes"},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(StatusText(tc.values), tc.text) << tc.name;
        // A bar wide enough for it shows it whole, byte for byte.
        EXPECT_EQ(StatusText(tc.values, Chars(tc.text), Chars), tc.text) << tc.name;
        EXPECT_EQ(StatusText(tc.values, 10000, Chars), tc.text) << tc.name;
    }
}

// Every part given, the bar narrowed a character at a time: the parts go, least
// important first, and each text is the widest that fits.
TEST(StatusText, PartsDropLeastImportantFirst) {
    TStatusValues v;
    v.FileSize = 4096;
    v.Modified = true;
    v.Pointer = TStatusCell{0x234, 7, 0x3C, 1};
    v.Record = TStatusRecord{false, 65, 3};
    v.ColumnOffsets = {0x0000, 0x0010};
    v.RowStride = 2;
    v.PictureWidth = 20;
    v.ZoomPercent = 50;
    v.Match = TStatusMatch{3, 17, false, std::nullopt};
    const std::string cell = "Address 0x0234 \u00B7 bit 7 \u00B7 0x3C %00111100 \u00B7 column 2";
    const std::string record = cell + " \u00B7 record 65, row 3";
    // dropped[i] names the part that went last to give texts[i], so the two lists must stay in
    // step; the first entry stands for the full text.
    const char* const dropped[] = {"(nothing)", "zoom", "stride", "offsets", "file size", "current column",
                                   "width", "match", "record", "Modified", "column", "byte value", "bit",
                                   "address"};
    const std::string texts[] = {
        record + " | current column 1 \u00B7 offsets 0000 0010 \u00B7 stride 2 \u00B7 width 20 \u00B7 zoom 50% \u00B7 "
                 "match 3 of 17 | 4096 bytes | Modified",
        record + " | current column 1 \u00B7 offsets 0000 0010 \u00B7 stride 2 \u00B7 width 20 \u00B7 match 3 of 17 | "
                 "4096 bytes | Modified",
        record + " | current column 1 \u00B7 offsets 0000 0010 \u00B7 width 20 \u00B7 match 3 of 17 | 4096 bytes | "
                 "Modified",
        record + " | current column 1 \u00B7 width 20 \u00B7 match 3 of 17 | 4096 bytes | Modified",
        record + " | current column 1 \u00B7 width 20 \u00B7 match 3 of 17 | Modified",
        record + " | width 20 \u00B7 match 3 of 17 | Modified",
        record + " | match 3 of 17 | Modified",
        record + " | Modified",
        cell + " | Modified",
        cell,
        "Address 0x0234 \u00B7 bit 7 \u00B7 0x3C %00111100",
        "Address 0x0234 \u00B7 bit 7",
        "Address 0x0234",
        "",
    };
    // The widths below are taken from this list, so the loop means nothing unless the full text
    // matches; hence an assertion that ends the test.
    ASSERT_EQ(StatusText(v), texts[0]);
    for (size_t i = 0; i + 1 < std::size(texts); ++i) {
        SCOPED_TRACE(std::string("after dropping ") + dropped[i]);
        // This is the narrowest bar that holds texts[i], so one character less must give the next
        // text. The last step takes "Address 0x0234" from 14 to 13, where nothing fits. The loop
        // ends one entry early because it looks at i + 1.
        const int width = Chars(texts[i]);
        EXPECT_EQ(StatusText(v, width, Chars), texts[i]);
        EXPECT_EQ(StatusText(v, width - 1, Chars), texts[i + 1]);
    }
    // Nothing fits: nothing shows, wider text never.
    EXPECT_EQ(StatusText(v, 0, Chars), "");
    EXPECT_EQ(StatusText(v, -5, Chars), "");
}

// Texts without some parts: the others drop in the same order, the separators
// following whatever is left; with no file, the one message or nothing.
TEST(StatusText, FittedTextsOfOtherStates) {
    TStatusValues offGrid;
    offGrid.FileSize = 0x10000;
    offGrid.CurrentColumn = 2;
    offGrid.ColumnOffsets = {1, 2, 3};
    offGrid.ZoomPercent = 400;
    TStatusValues header = offGrid;
    header.Pointer = TStatusCell{0xFFFF, 0, 0x81, 2};
    header.Record = TStatusRecord{true, 0, 0};
    // The widths lie between the lengths of neighbouring texts. Off the grid, the text without the
    // zoom is 67 characters and with it 79, so 70 drops the zoom alone; 40 holds the 30 left
    // without the offsets; 15 is one short of "current column 3".
    const struct {
        const char* name;
        TStatusValues values;
        int width;
        std::string text;
    } cases[] = {
        {"off the grid, no zoom", offGrid, 70, "current column 3 \u00B7 offsets 00000001 00000002 00000003 | 65536 bytes"},
        {"off the grid, no offsets", offGrid, 40, "current column 3 | 65536 bytes"},
        {"off the grid, the current column alone", offGrid, 20, "current column 3"},
        {"off the grid, nothing", offGrid, 15, ""},
        {"in the header, the pointer whole", header, 71,
         "Address 0x0000FFFF \u00B7 bit 0 \u00B7 0x81 %10000001 \u00B7 column 3 \u00B7 header"},
        {"in the header, no header", header, 60, "Address 0x0000FFFF \u00B7 bit 0 \u00B7 0x81 %10000001 \u00B7 column 3"},
        {"no file, room for the message", TStatusValues{}, 14, "No file loaded"},
        {"no file, too narrow", TStatusValues{}, 13, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusText(c.values, c.width, Chars), c.text);
    }
    // At every width the text fits, and a wider bar never shows less.
    for (const TStatusValues& v : {offGrid, header}) {
        // Holds the byte length of the text at the previous width, 0 before the first, so the
        // sizes must never fall as the bar widens.
        size_t shorter = 0;
        // The range runs from no room at all to one character more than the whole text, so each
        // step at which a part appears is crossed.
        for (int width = 0; width <= Chars(StatusText(v)) + 1; ++width) {
            const std::string text = StatusText(v, width, Chars);
            EXPECT_LE(Chars(text), width);
            EXPECT_GE(text.size(), shorter) << width;
            shorter = text.size();
        }
    }
}

// The Find box's count of the whole file's matches, as the user types.
TEST(StatusText, MatchCountsAsTheFindBoxSaysThem) {
    const struct {
        TMatchCount count;
        std::string text;
    } cases[] = {
        {{0, 0, false, false}, "No match in the file"},
        {{0, 1, false, false}, "1 match in the file"},
        {{0, 1234, false, false}, "1,234 matches in the file"},
        {{0, 10000, true, false}, "10,000+ matches in the file"},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchCountText(c.count), c.text);
}

}  // namespace
}  // namespace tessarin
