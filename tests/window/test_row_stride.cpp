// Row stride and lining up columns: the stride box, what each row shows, the scroll
// steps and range in rows of the stride, and pictures stored row by row.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class RowStride : public WindowFixture {
protected:
    // Types `text` into the Row stride box (nullopt: cancels it).
    void StrideText(const std::optional<std::string>& text) {
        dialogs.InputAnswers.push_back(text);
        PressKey(Qt::Key_R, Qt::ControlModifier);
    }
};

TEST_F(RowStride, TheBoxSetsTheStrideAndEveryRowShowsItsOwnByte) {
    const auto bytes = Pattern(5000, 9);
    auto& f = StartWith(bytes);
    SetClientHeight(120);
    SetByteWidth(3);
    for (const auto& [text, stride] : std::vector<std::pair<std::string, int>>{{"16", 16}, {"0x20", 32}, {"3", 3}}) {
        SCOPED_TRACE(text);
        StrideText(text);
        ASSERT_EQ(f.State.RowStride, stride);
        EXPECT_EQ(dialogs.Inputs.back().Caption, "Row stride");
        EXPECT_TRUE(GridShowsBytes(f, bytes));
        // Each row's label shows that row's own address.
        for (int row : {0, 1, 5})
            EXPECT_EQ(LabelImage(f, row), ExpectedLabelImage(f, FormatOffset("%4.4x", int64_t(row) * stride), row));
    }
    // Under Descend, Mirror and scrolled too.
    PressKey(Qt::Key_D, Qt::ControlModifier);
    PressKey(Qt::Key_M, Qt::ControlModifier);
    PressKey(Qt::Key_Down);
    EXPECT_TRUE(GridShowsBytes(f, bytes));
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(RowStride, BadInputSaysSoAndChangesNothing) {
    const auto bytes = Pattern(3000, 4);
    auto& f = StartWith(bytes);
    SetClientHeight(120);
    StrideText("7");
    PressKey(Qt::Key_Down);
    const QImage before = f.Canvas().Image().copy();
    const int position = f.ScrollBar().Position(), max = f.ScrollBar().Max();
    const std::optional<std::string> bad[] = {"0", "65537", "abc", "", "0x", "-2", " 4", std::nullopt};
    for (const auto& text : bad) {
        SCOPED_TRACE(text.value_or("<cancelled>"));
        dialogs.Messages.clear();
        StrideText(text);
        EXPECT_EQ(f.State.RowStride, 7);
        EXPECT_EQ(f.ScrollBar().Position(), position);
        EXPECT_EQ(f.ScrollBar().Max(), max);
        EXPECT_EQ(f.Canvas().Image(), before);
        // A cancelled box returns its default text, the stride as it stands: nothing to say.
        if (text) {
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            EXPECT_EQ(dialogs.Messages[0].Caption, "Error");
            EXPECT_NE(dialogs.Messages[0].Text.find("65536"), std::string::npos);
        }
    }
}

// Keys, the wheel and the scroll bar's steps move whole rows of the stride; the range
// lets the last byte reach the row below the last whole row.
TEST_F(RowStride, ScrollStepsAndRangeCountRowsOfTheStride) {
    const auto bytes = Pattern(1000, 2);
    auto& f = StartWith(bytes);
    SetClientHeight(120);  // 10 whole rows
    StrideText("3");
    EXPECT_EQ(f.ScrollBar().Max(), 999 - 30);
    EXPECT_EQ(f.ScrollBar().SmallChange(), 3);
    EXPECT_EQ(f.ScrollBar().LargeChange(), 30);
    const struct {
        const char* name;
        std::function<void()> act;
        int position;
    } steps[] = {
        {"Down", [&] { PressKey(Qt::Key_Down); }, 3},
        {"Page Down", [&] { PressKey(Qt::Key_PageDown); }, 33},
        {"wheel", [&] { SendWheel(f, QPoint(0, -120)); }, 45},
        {"Shift+wheel", [&] { SendWheel(f, QPoint(0, -120), Qt::ShiftModifier); }, 48},
        {"Up", [&] { PressKey(Qt::Key_Up); }, 45},
        {"wheel up", [&] { SendWheel(f, QPoint(0, 120)); }, 33},
        {"Page Up", [&] { PressKey(Qt::Key_PageUp); }, 3},
        {"bar arrow down", [&] { f.ScrollBar().Apply(TScrollBarModel::Gesture::LineDown); }, 6},
        {"bar trough down", [&] { f.ScrollBar().Apply(TScrollBarModel::Gesture::PageDown); }, 36},
        {"End", [&] { PressKey(Qt::Key_End); }, 969},
        {"Home", [&] { PressKey(Qt::Key_Home); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        Settle();
        EXPECT_EQ(f.ScrollBar().Position(), step.position);
        EXPECT_EQ(f.State.ColumnOffsets[0], step.position);
        EXPECT_TRUE(GridShowsBytes(f, bytes));
    }
    PressKey(Qt::Key_End);
    EXPECT_EQ(OracleOf(f).Address(0, 10), 999) << "the last byte is on the row below the last whole row";
    // Goto still reaches any byte.
    dialogs.InputAnswers.push_back("65");
    PressKey(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(f.ScrollBar().Position(), 0x65);
    EXPECT_TRUE(GridShowsBytes(f, bytes));
}

TEST_F(RowStride, PaintingEditsTheByteShownUnderThePointer) {
    auto bytes = std::vector<uint8_t>(400, 0);
    auto& f = StartWith(bytes);
    SetClientHeight(120);
    StrideText("10");
    PressKey(Qt::Key_Down);  // top row shows byte 10
    const GridOracle o = OracleOf(f);
    Click(Qt::LeftButton, o.CellLeft(3) + 2, o.RowTop(4) + 2);
    EXPECT_EQ(f.State.FileBuffer[50], 0x10);
    bytes[50] = 0x10;
    EXPECT_TRUE(GridShowsBytes(f, bytes));
}

TEST_F(RowStride, LoadingAnotherFileKeepsTheStride) {
    auto& f = StartWith(Pattern(600, 3));
    SetClientHeight(120);
    StrideText("0x8");
    const auto other = Pattern(2000, 6);
    dialogs.OpenAnswers.push_back(dir.Write("other.bin", other));
    PressKey(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(f.State.FileSize, 2000);
    EXPECT_EQ(f.State.RowStride, 8);
    EXPECT_EQ(f.ScrollBar().Max(), 1999 - 80);
    EXPECT_TRUE(GridShowsBytes(f, other));
    // The box offers the stride as it stands.
    StrideText(std::nullopt);
    EXPECT_EQ(dialogs.Inputs.back().Default, "8");
}

// Side by side gives the column at display position p the lead column's offset + p;
// one after another + p screens of rows. Both count display positions, so Mirror
// lines the columns up from the right.
TEST_F(RowStride, LiningUpColumnsFollowsDisplayPositions) {
    using Offsets = std::array<int32_t, kMaxColumns>;
    auto& f = StartWith(Pattern(5000, 8));
    SetByteWidth(4);
    SetClientHeight(120);  // 10 whole rows
    StrideText("4");
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Tab);  // column 1 current
    PressKey(Qt::Key_Down);  // only column 1 moves
    ASSERT_EQ(f.State.ColumnOffsets, (Offsets{4, 8, 4, 4, 4, 4}));

    PressKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(f.State.ColumnOffsets, (Offsets{4, 5, 6, 7, 4, 4}));
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_EQ(f.ScrollBar().Position(), 5);

    PressKey(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.State.ColumnOffsets, (Offsets{4, 44, 84, 124, 4, 4}));
    EXPECT_EQ(f.ScrollBar().Position(), 44);

    PressKey(Qt::Key_M, Qt::ControlModifier);  // column 3 leads now
    PressKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(f.State.ColumnOffsets, (Offsets{127, 126, 125, 124, 4, 4}));
    EXPECT_EQ(f.State.CurrentColumn, 2);
    EXPECT_EQ(f.ScrollBar().Position(), 125);
    EXPECT_TRUE(GridShowsBytes(f, Pattern(5000, 8)));
}

// A 16-pixel-wide glyph stored two bytes a row, and a 1-bit picture 20 pixels wide
// with rows padded to four bytes: with the stride of a row and the columns side by
// side, each shows as the picture it is.
TEST_F(RowStride, PicturesStoredRowByRowShowWhole) {
    const struct {
        const char* name;
        int width, stride, columns;
    } cases[] = {{"16-pixel font glyph", 16, 2, 2}, {"padded 1-bit BMP rows", 20, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        // A picture of rows `height` high: a frame with a diagonal, after 6 bytes of header.
        const int height = 16, header = 6;
        std::vector<uint8_t> bytes(size_t(header + height * c.stride + 40), 0x00);
        auto pixel = [&](int x, int y) { return x == 0 || y == 0 || x == c.width - 1 || y == height - 1 || x == y; };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (pixel(x, y)) bytes[size_t(header + y * c.stride + x / 8)] |= uint8_t(0x80u >> (x % 8));
        StartWith(bytes);
        SetClientHeight(240);
        SetByteWidth(c.columns);
        StrideText(std::to_string(c.stride));
        dialogs.InputAnswers.push_back(std::to_string(header));
        PressKey(Qt::Key_G, Qt::ControlModifier);
        PressKey(Qt::Key_L, Qt::ControlModifier);
        // Read the picture back from the screen.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x) ASSERT_EQ(CellSet(x, y), pixel(x, y)) << "x " << x << " y " << y;
    }
}

}  // namespace
}  // namespace tessarin::test
