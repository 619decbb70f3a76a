// Copy, Copy range and Paste: the bytes of the current column as text in each format,
// their picture, and pasting text back into the image.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "document/ByteText.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

enum class Format { Hex, CArray, Asm };

class Clipboard : public WindowFixture {
protected:
    TForm1& StartClip(const std::vector<uint8_t>& bytes) {
        auto& f = StartWith(bytes);
        f.SetClipboard(clip);
        return f;
    }
    void Choose(Format format) {
        Trigger(format == Format::Hex      ? form->Copyformat1Hex
                : format == Format::CArray ? form->Copyformat1CArray
                                           : form->Copyformat1Asm);
    }
    void GotoAddress(const std::string& hex) {
        dialogs.InputAnswers.push_back(hex);
        PressKey(Qt::Key_G, Qt::ControlModifier);
    }
    std::vector<uint8_t> Image() const {
        const uint8_t* p = form->State.Bytes.Data();
        return {p, p + form->State.FileSize};
    }
    std::string LastMessage() const { return dialogs.Messages.empty() ? "" : dialogs.Messages.back().Text; }

    FakeClipboard clip;
};

// Columns lined up side by side show a picture's rows: Copy takes each row's bytes
// from left to right, row after row (with Descend from the bottom row up), and the
// text pastes back to the same bytes. Other columns standing apart copy the current
// column alone, as ever.
TEST_F(Clipboard, LinedUpColumnsCopyTheirRowsLeftToRight) {
    const auto bytes = Pattern(400, 17);
    auto& f = StartClip(bytes);
    SetByteWidth(2);
    SetClientHeight(8 * 12);  // 8 whole rows
    dialogs.InputAnswers.push_back("2");
    PressKey(Qt::Key_R, Qt::ControlModifier);  // a 16-pixel glyph: 2 bytes a row
    const struct {
        const char* name;
        bool descend;
        bool lineUp;
    } cases[] = {{"ascend", false, true}, {"descend", true, true}, {"not lined up", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PressKey(c.descend ? Qt::Key_D : Qt::Key_A, Qt::ControlModifier);
        GotoAddress("20");
        if (c.lineUp) PressKey(Qt::Key_L, Qt::ControlModifier);
        else PressKey(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        for (const Format format : {Format::Hex, Format::CArray, Format::Asm}) {
            Choose(format);
            PressKey(Qt::Key_C, Qt::ControlModifier);
            ASSERT_TRUE(clip.Content);
            // The 8 rows' 16 bytes in file order: from 0x20 up, or with Descend from the
            // bottom row, 7 rows of 2 below 0x20, up.
            const size_t first = c.descend ? 0x20 - 7 * 2 : 0x20;
            const auto rows = c.lineUp ? Slice(bytes, first, 16) : [&] {
                std::vector<uint8_t> column;
                for (size_t r = 0; r < 8; ++r) column.push_back(bytes[0x20 + 2 * r]);
                return column;
            }();
            const size_t rowLength = c.lineUp ? 2 : 0;
            const std::string expected = format == Format::Hex      ? FormatHex(rows, rowLength)
                                         : format == Format::CArray ? FormatCArray(rows, uint32_t(first), rowLength)
                                                                    : FormatAsmBinary(rows, rowLength);
            EXPECT_EQ(*clip.Content, expected);
            if (c.lineUp && format == Format::Hex) {
                EXPECT_EQ(clip.Content->substr(0, 6), FormatHex(Slice(bytes, first, 2)));  // "XX YY\n": one row
            }
        }
    }
    EXPECT_FALSE(f.Modified());
}

// With records set, Copy takes the record that holds the current column's top row,
// whole, a line of text a row as the columns show it; Copy range proposes the same
// bytes and keeps the rows' shape.
TEST_F(Clipboard, RecordsCopyTheRecordThatHoldsTheTopRow) {
    const auto bytes = Pattern(32 + 32 * 20, 18);  // a font of header 32 and glyphs of 32 bytes
    const struct {
        const char* name;
        int columns;
        bool descend, mirror;
    } cases[] = {{"one column", 1, false, false},
                 {"side by side", 2, false, false},
                 {"side by side, descend", 2, true, false},
                 {"side by side, mirror", 2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        auto& f = StartClip(bytes);
        SetByteWidth(c.columns);
        SetClientHeight(8 * 12);  // fewer rows than a glyph has
        if (c.columns == 2) {
            dialogs.InputAnswers.push_back("2");
            PressKey(Qt::Key_R, Qt::ControlModifier);  // a 16-pixel glyph: 2 bytes a row
        }
        dialogs.FieldsAnswers.push_back(std::vector<std::string>{"32", "0x20"});
        Trigger(f.Records1);
        if (c.descend) PressKey(Qt::Key_D, Qt::ControlModifier);
        if (c.mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
        GotoAddress("8A");  // row 5 of glyph 3, which starts at 0x80
        if (c.columns == 2) PressKey(Qt::Key_L, Qt::ControlModifier);
        PressKey(Qt::Key_C, Qt::ControlModifier);
        ASSERT_TRUE(clip.Content);
        const size_t width = size_t(c.columns);
        const auto glyph = Slice(bytes, 0x80, 32);
        EXPECT_EQ(*clip.Content, FormatHex(glyph, width));
        // The picture as shown: each row's bytes left to right, upside down under
        // Descend, mirrored as a whole under Mirror.
        auto pictureShows = [&](const std::vector<uint8_t>& rowsOf, int rows) {
            if (clip.Picture.size() != QSize(8 * c.columns, rows))
                return ::testing::AssertionFailure() << "size " << clip.Picture.width() << "x" << clip.Picture.height();
            for (int r = 0; r < rows; ++r)
                for (int x = 0; x < 8 * c.columns; ++x) {
                    const size_t row = size_t(c.descend ? rows - 1 - r : r);
                    const size_t at = row * width + size_t(c.mirror ? c.columns - 1 - x / 8 : x / 8);
                    const uint8_t mask = c.mirror ? uint8_t(1 << (x % 8)) : uint8_t(0x80 >> (x % 8));
                    const bool set = at < rowsOf.size() && (rowsOf[at] & mask);
                    if ((clip.Picture.pixel(x, r) == qRgb(0, 0, 0)) != set)
                        return ::testing::AssertionFailure() << "pixel " << x << "," << r;
                }
            return ::testing::AssertionSuccess();
        };
        EXPECT_TRUE(pictureShows(glyph, int(32 / width)));
        // Copy range offers the glyph and copies it in the same shape.
        dialogs.FieldsAnswers.push_back(std::vector<std::string>{"80", "20"});
        clip.Content.reset();
        Trigger(f.Copyrange1);
        EXPECT_EQ(dialogs.FieldsAsked.back().Defaults, (std::vector<std::string>{"0080", "20"}));
        ASSERT_TRUE(clip.Content);
        EXPECT_EQ(*clip.Content, FormatHex(glyph, width));
        // A length that leaves the last row short.
        dialogs.FieldsAnswers.push_back(std::vector<std::string>{"80", "1F"});
        Trigger(f.Copyrange1);
        EXPECT_EQ(*clip.Content, FormatHex(Slice(glyph, 0, 31), width));
        if (!c.descend) {
            EXPECT_TRUE(pictureShows(Slice(glyph, 0, 31), int((31 + width - 1) / width)));
        }
    }
}

// An X bitmap keeps each row's leftmost pixel in bit 0. Pasted whole and lined up
// with Ctrl+L, it reads the right way round under Low bit first; Mirror then shows
// it mirrored as a whole, and lining up again under Mirror changes nothing.
TEST_F(Clipboard, APastedXBitmapReadsTheRightWayRoundWithLowBitFirst) {
    const char* const picture[] = {
        "X...............",
        "XX.............X",
        "XXX...........XX",
        "XXXXXXXX.XXXXXXX",
    };
    clip.Content =
        "#define corner_width 16\n#define corner_height 4\n"
        "static unsigned char corner_bits[] = {\n   0x01, 0x00, 0x03, 0x80, 0x07, 0xc0, 0xff, 0xfe };\n";
    auto& f = StartClip(std::vector<uint8_t>(64, 0));
    SetByteWidth(2);
    dialogs.InputAnswers.push_back("2");
    PressKey(Qt::Key_R, Qt::ControlModifier);
    GotoAddress("10");
    PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.Messages.empty()) << LastMessage();
    PressKey(Qt::Key_L, Qt::ControlModifier);
    // The cell at screen cell k of row r, against the picture's pixel at column x.
    auto shows = [&](auto pixelAt) {
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 16; ++k)
                if (CellSet(k, r) != (picture[r][pixelAt(k)] == 'X'))
                    return ::testing::AssertionFailure() << "cell " << k << ", row " << r;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(shows([](int k) { return k / 8 * 8 + 7 - k % 8; })) << "without it every byte reads backwards";
    Trigger(f.LowBitFirst1);
    EXPECT_TRUE(f.LowBitFirst1->Checked());
    EXPECT_TRUE(shows([](int k) { return k; }));
    Trigger(f.Mirror1);
    EXPECT_TRUE(shows([](int k) { return 15 - k; }));
    PressKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(shows([](int k) { return 15 - k; }));
    EXPECT_TRUE(GridShowsBytes(f, Image()));
}

TEST_F(Clipboard, CopyThenPasteElsewhereGivesTheSameBytesInEveryFormat) {
    const struct {
        Format format;
        std::string (*expected)(const std::vector<uint8_t>&, uint32_t);
    } cases[] = {
        {Format::Hex, [](const std::vector<uint8_t>& b, uint32_t) { return FormatHex(b); }},
        {Format::CArray, [](const std::vector<uint8_t>& b, uint32_t a) { return FormatCArray(b, a); }},
        {Format::Asm, [](const std::vector<uint8_t>& b, uint32_t) { return FormatAsmBinary(b); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        form.reset();
        const auto bytes = Pattern(300, 7);
        auto& f = StartClip(bytes);
        Choose(c.format);
        GotoAddress("10");
        PressKey(Qt::Key_C, Qt::ControlModifier);
        // The 25 rows in view, from address 0x10 on.
        ASSERT_TRUE(clip.Content);
        EXPECT_EQ(*clip.Content, c.expected(Slice(bytes, 0x10, 25), 0x10));
        EXPECT_FALSE(f.Modified());

        GotoAddress("C8");
        PressKey(Qt::Key_V, Qt::ControlModifier);
        auto expected = bytes;
        std::copy_n(bytes.begin() + 0x10, 25, expected.begin() + 200);
        EXPECT_EQ(Image(), expected);
        EXPECT_TRUE(f.Modified());
        EXPECT_TRUE(f.State.ChangedBlocks.Changed(0));
        EXPECT_TRUE(dialogs.Messages.empty()) << LastMessage();
        EXPECT_TRUE(GridShowsBytes(f, expected));
    }
}

TEST_F(Clipboard, DescendCopiesTheRowsInViewInFileOrder) {
    const auto bytes = Pattern(300, 8);
    auto& f = StartClip(bytes);
    PressKey(Qt::Key_D, Qt::ControlModifier);
    Choose(Format::CArray);
    GotoAddress("40");  // the top row shows 0x40, the rows below run down to 0x28
    PressKey(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(clip.Content);
    EXPECT_EQ(*clip.Content, FormatCArray(Slice(bytes, 0x28, 25), 0x28));
    EXPECT_EQ(f.Geometry().Address(0, 0), 0x40);
}

TEST_F(Clipboard, TheCopiedPictureShowsEveryColumnAsTheGridDoes) {
    auto& f = StartClip(Pattern(500, 9));
    SetByteWidth(3);
    SetClientHeight(300);
    Trigger(f.Mirror1);
    Trigger(f.Playfield1);
    PressKey(Qt::Key_Tab);
    PressKey(Qt::Key_Down);  // the current column alone moves a row
    PressKey(Qt::Key_C, Qt::ControlModifier);
    const QImage& picture = clip.Picture;
    ASSERT_EQ(picture.width(), 24);
    ASSERT_EQ(picture.height(), 25);
    for (int r = 0; r < 25; ++r)
        for (int k = 0; k < 24; ++k) {
            const QRgb want = CellSet(k, r) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            ASSERT_EQ(picture.pixel(k, r), want) << "cell " << k << ", row " << r;
        }
}

TEST_F(Clipboard, MalformedOrOversizePastesChangeNothing) {
    const auto bytes = Pattern(200, 10);
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::string messageStart;
    } cases[] = {
        {"no text", std::nullopt, "The clipboard holds no text"},
        {"empty", "", "Nothing was pasted."},
        {"words", "hello world", "Nothing was pasted."},
        {"a decimal value above 255 after .byte", ".byte 60, 300", "Nothing was pasted."},
        {"a declaration never closed", "uint8_t a[] = { 0x3C, 0x42", "Nothing was pasted."},
        {"value above FF", "0x100", "Nothing was pasted."},
        {"one byte too many", FormatHex(Pattern(27, 3)), "Nothing was pasted: the clipboard holds 1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        dialogs.Messages.clear();
        auto& f = StartClip(bytes);
        GotoAddress("B0");  // clamped to 174 (0xAE): 26 bytes to the end of the file
        ASSERT_EQ(f.Geometry().Address(0, 0), 174);
        clip.Content = c.text;
        PressKey(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text.rfind(c.messageStart, 0), 0u) << dialogs.Messages[0].Text;
        EXPECT_EQ(Image(), bytes);
        EXPECT_FALSE(f.Modified());
        EXPECT_FALSE(f.State.ChangedBlocks.Changed(0));
    }
}

TEST_F(Clipboard, APasteThatJustFitsReachesTheLastByte) {
    const auto bytes = Pattern(200, 11);
    auto& f = StartClip(bytes);
    GotoAddress("AE");
    // Prefixed values of every kind mix freely.
    clip.Content = "$01 $02\n%11110000, 0x04\n";
    for (int i = 0; i < 22; ++i) *clip.Content += "0xEE ";
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.Messages.empty()) << LastMessage();
    auto expected = bytes;
    const uint8_t head[] = {0x01, 0x02, 0xF0, 0x04};
    std::copy(std::begin(head), std::end(head), expected.begin() + 174);
    std::fill(expected.begin() + 178, expected.end(), 0xEE);
    EXPECT_EQ(Image(), expected);
    EXPECT_TRUE(f.Modified());
}

// One paste is one step: Undo puts every pasted byte back and clears Modified, Redo
// pastes them again.
TEST_F(Clipboard, APasteIsOneStepToUndo) {
    const auto bytes = Pattern(300, 13);
    auto& f = StartClip(bytes);
    GotoAddress("20");
    clip.Content = "0x11, 0x22, 0x33, 0x44,";
    PressKey(Qt::Key_V, Qt::ControlModifier);
    auto pasted = bytes;
    const uint8_t values[] = {0x11, 0x22, 0x33, 0x44};
    std::copy(std::begin(values), std::end(values), pasted.begin() + 0x20);
    ASSERT_EQ(Image(), pasted);
    EXPECT_EQ(f.Undo1->Caption(), "Undo paste");
    ASSERT_TRUE(f.Undo1->Enabled());
    Trigger(f.Undo1);
    EXPECT_EQ(Image(), bytes);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.Redo1->Caption(), "Redo paste");
    Trigger(f.Redo1);
    EXPECT_EQ(Image(), pasted);
    EXPECT_TRUE(f.Modified());
}

TEST_F(Clipboard, PasteMarksEveryBlockItWrites) {
    auto& f = StartClip(Pattern(20000, 12));
    GotoAddress("FFF");  // from the last byte of block 0 over blocks 1 and 2
    clip.Content = FormatHex(std::vector<uint8_t>(4098, 0x5A));
    PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(f.Modified());
    for (size_t block = 0; block < f.State.ChangedBlocks.Blocks(); ++block)
        EXPECT_EQ(f.State.ChangedBlocks.Changed(block), block <= 2) << "block " << block;
}

TEST_F(Clipboard, CopyRangeCopiesTheBytesAsked) {
    const auto bytes = Pattern(1000, 13);
    auto& f = StartClip(bytes);
    Choose(Format::Asm);
    GotoAddress("20");
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"3e0", "8"});
    Trigger(f.Copyrange1);
    ASSERT_EQ(dialogs.FieldsAsked.size(), 1u);
    EXPECT_EQ(dialogs.FieldsAsked[0].Caption, "Copy range");
    EXPECT_EQ(dialogs.FieldsAsked[0].Defaults, (std::vector<std::string>{"0020", "19"}));
    ASSERT_TRUE(clip.Content);
    EXPECT_EQ(*clip.Content, FormatAsmBinary(Slice(bytes, 0x3E0, 8), 1));
    // One pixel a bit, most significant bit leftmost in an unmirrored column.
    ASSERT_EQ(clip.Picture.size(), QSize(8, 8));
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(clip.Picture.pixel(i, r) == qRgb(0, 0, 0), bool(bytes[size_t(0x3E0 + r)] & (0x80 >> i)));
}

TEST_F(Clipboard, CopyRangeRefusesBadInputWithAClearMessage) {
    const struct {
        const char* name;
        std::string start, length, messageStart;
    } cases[] = {
        {"start not hex", "xyz", "4", "Invalid start address"},
        {"start at the file's size", "3E8", "1", "Invalid start address"},
        {"empty length", "0", "", "Invalid length"},
        {"zero length", "0", "0", "Invalid length"},
        {"past the end", "3E0", "9", "The range runs past the end of the file"},
        {"too long", "0", "10001", "Copy range copies at most 10000 bytes"},
    };
    auto& f = StartClip(Pattern(1000, 14));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        dialogs.FieldsAnswers.push_back(std::vector<std::string>{c.start, c.length});
        Trigger(f.Copyrange1);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text.rfind(c.messageStart, 0), 0u) << dialogs.Messages[0].Text;
        EXPECT_EQ(clip.Sets, 0);
    }
    dialogs.FieldsAnswers.push_back(std::nullopt);  // Cancel
    Trigger(f.Copyrange1);
    EXPECT_EQ(clip.Sets, 0);
}

TEST_F(Clipboard, TheCommandsWorkOnlyWithAFileLoaded) {
    auto& f = Start();
    f.SetClipboard(clip);
    for (auto* item : {f.Copy1, f.Copyrange1, f.Paste1, f.Findbytes1, f.Findnext1, f.Exportpicture1})
        EXPECT_FALSE(item->Enabled()) << item->Name();
    clip.Content = "3C";
    PressKey(Qt::Key_V, Qt::ControlModifier);
    PressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip.Sets, 0);
    form.reset();
    auto& g = StartClip({1, 2, 3});
    for (auto* item : {g.Copy1, g.Copyrange1, g.Paste1, g.Findbytes1, g.Findnext1, g.Exportpicture1})
        EXPECT_TRUE(item->Enabled()) << item->Name();
}

TEST_F(Clipboard, TheSystemClipboardCarriesTextAndPicture) {
    const auto bytes = Pattern(100, 15);
    auto& f = StartWith(bytes);  // the system's clipboard
    PressKey(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), FormatHex(Slice(bytes, 0, 25)));
    ASSERT_TRUE(data->hasImage());
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(picture.size(), QSize(8, 25));
    GotoAddress("32");
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Slice(Image(), 50, 25), Slice(bytes, 0, 25));
    EXPECT_TRUE(f.Modified());
}

}  // namespace
}  // namespace tessarin::test
