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
    // Types `hex` into the Goto box.
    void GotoText(const std::string& hex) {
        dialogs.InputAnswers.push_back(hex);
        PressKey(Qt::Key_G, Qt::ControlModifier);
    }
};

// A scroll step as a user takes it, with the position it should end on.
struct Step {
    const char* name;
    std::function<void()> act;
    int position;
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
// lets the last byte reach the last whole row.
TEST_F(RowStride, ScrollStepsAndRangeCountRowsOfTheStride) {
    const auto bytes = Pattern(1000, 2);
    auto& f = StartWith(bytes);
    SetClientHeight(120);  // 10 whole rows
    StrideText("3");
    EXPECT_EQ(f.ScrollBar().Max(), 999 - 27);
    EXPECT_EQ(f.ScrollBar().SmallChange(), 3);
    EXPECT_EQ(f.ScrollBar().LargeChange(), 30);
    const Step steps[] = {
        {"Down", [&] { PressKey(Qt::Key_Down); }, 3},
        {"Page Down", [&] { PressKey(Qt::Key_PageDown); }, 33},
        {"wheel", [&] { SendWheel(f, QPoint(0, -120)); }, 45},
        {"Shift+wheel", [&] { SendWheel(f, QPoint(0, -120), Qt::ShiftModifier); }, 48},
        {"Up", [&] { PressKey(Qt::Key_Up); }, 45},
        {"wheel up", [&] { SendWheel(f, QPoint(0, 120)); }, 33},
        {"Page Up", [&] { PressKey(Qt::Key_PageUp); }, 3},
        {"bar arrow down", [&] { f.ScrollBar().Apply(TScrollBarModel::Gesture::LineDown); }, 6},
        {"bar trough down", [&] { f.ScrollBar().Apply(TScrollBarModel::Gesture::PageDown); }, 36},
        {"End", [&] { PressKey(Qt::Key_End); }, 972},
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
    EXPECT_EQ(OracleOf(f).Address(0, 9), 999) << "the last byte is on the last whole row";
    // Goto still reaches any byte.
    GotoText("65");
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
    EXPECT_EQ(f.State.Bytes[50], 0x10);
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
    EXPECT_EQ(f.ScrollBar().Max(), 1999 - 72);
    EXPECT_TRUE(GridShowsBytes(f, other));
    // The box offers the stride as it stands.
    StrideText(std::nullopt);
    EXPECT_EQ(dialogs.Inputs.back().Default, "8");
}

// Side by side gives column c the lead column's offset + c; one after another + c
// screens of rows (less the lead column's own number). Under Mirror the lead column is
// the last one, so the columns line up from the right, and switching Mirror leaves a
// lined-up picture lined up.
TEST_F(RowStride, LiningUpColumnsKeepsTheLeadColumnsOffset) {
    using Offsets = std::array<int64_t, kMaxColumns>;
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
    EXPECT_EQ(f.State.ColumnOffsets, (Offsets{121, 122, 123, 124, 4, 4}));
    EXPECT_EQ(f.State.CurrentColumn, 2);
    EXPECT_EQ(f.ScrollBar().Position(), 123);
    EXPECT_TRUE(GridShowsBytes(f, Pattern(5000, 8)));
    PressKey(Qt::Key_M, Qt::ControlModifier);
    PressKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(f.State.ColumnOffsets, (Offsets{121, 122, 123, 124, 4, 4})) << "lined up either way";
}

// With Descend, lining the columns up shows the picture that Ascend shows, upside
// down, as a bitmap stored bottom row first needs: each row still reads in file order
// from left to right. The status bar shows each column by its top row's address, as
// the labels and Goto read it.
TEST_F(RowStride, UnderDescendLinedUpColumnsShowTheAscendPictureUpsideDown) {
    auto& f = StartWith(Pattern(700, 31));
    SetByteWidth(3);
    SetClientHeight(120);  // 10 whole rows
    StrideText("3");
    Trigger(f.StatusBar1);
    const int rows = OracleOf(f).PageRows();
    ASSERT_EQ(rows, 10);
    const int first = 0x30;
    for (const Qt::KeyboardModifiers key : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        const bool sideBySide = key == Qt::ControlModifier;
        SCOPED_TRACE(sideBySide ? "side by side" : "one after another");
        PressKey(Qt::Key_A, Qt::ControlModifier);
        GotoText("30");
        PressKey(Qt::Key_L, key);
        std::vector<std::vector<bool>> ascend(size_t(rows), std::vector<bool>(24));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 24; ++x) ascend[size_t(y)][size_t(x)] = CellSet(x, y);

        PressKey(Qt::Key_D, Qt::ControlModifier);
        // The lead column's bottom row is where Ascend's top row was.
        const int top = first + (rows - 1) * 3;
        char text[8];
        std::snprintf(text, sizeof text, "%X", top);
        GotoText(text);
        PressKey(Qt::Key_L, key);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(CellSet(x, y), ascend[size_t(rows - 1 - y)][size_t(x)]) << "x " << x << " y " << y;
        EXPECT_TRUE(GridShowsBytes(f, Pattern(700, 31)));
        const int step = sideBySide ? 1 : rows * 3;
        char offsets[40];
        std::snprintf(offsets, sizeof offsets, "offsets %04X %04X %04X", top, top + step, top + 2 * step);
        EXPECT_NE(f.StatusBarText().find(offsets), std::string::npos) << f.StatusBarText();
    }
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

// End puts the last byte (with Descend the first) on the last whole row, whether the
// client area ends on a row or part of a row lower.
TEST_F(RowStride, EndShowsTheLastByteOnTheLastWholeRow) {
    const auto bytes = Pattern(1000, 5);
    auto& f = StartWith(bytes);
    for (const int stride : {2, 3, 4}) {
        StrideText(std::to_string(stride));
        for (const int height : {120, 126}) {  // 10 whole rows
            SetClientHeight(height);
            for (const bool descend : {false, true}) {
                SCOPED_TRACE("stride " + std::to_string(stride) + " height " + std::to_string(height) +
                             (descend ? " descend" : " ascend"));
                PressKey(descend ? Qt::Key_D : Qt::Key_A, Qt::ControlModifier);
                PressKey(Qt::Key_End);
                EXPECT_EQ(f.ScrollBar().Max(), 999 - 9 * stride);
                EXPECT_EQ(f.ScrollBar().Position(), f.ScrollBar().Max());
                EXPECT_EQ(OracleOf(f).Address(0, 9), descend ? 0 : 999);
                EXPECT_TRUE(GridShowsBytes(f, bytes));
            }
        }
    }
}

// A 1-bit BMP icon 20 x 16 of 126 bytes: its pixel data, rows padded to four bytes and
// the bottom row first, ends the file. Goto the data and Ctrl+L show the picture lined
// up in every window height, its last stored row on a whole row: where the range stops
// the data short of the top, the top row keeps the data's place in a row.
TEST_F(RowStride, BmpIconAtTheEndOfTheFileShowsLinedUp) {
    const int width = 20, height = 16, data = 0x3E;
    // Stored row y, pixel x: a frame, a diagonal and a dot that tells left from right.
    auto pixel = [&](int x, int y) {
        return x == 0 || y == 0 || x == width - 1 || y == height - 1 || x == y || (x == 16 && y == 3);
    };
    std::vector<uint8_t> bmp(size_t(data + 4 * height), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) bmp[at + i] = uint8_t(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, data);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bmp[26] = 1;  // planes
    bmp[28] = 1;  // bits per pixel
    put32(58, 0x00FFFFFF);  // palette: black, white
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixel(x, y)) bmp[size_t(data + 4 * y + x / 8)] |= uint8_t(0x80u >> (x % 8));
    ASSERT_EQ(bmp.size(), 126u);

    const struct {
        int clientHeight, pictureTop;  // the screen row of the first stored row
    } cases[] = {
        // 25, 20, 16 and 31 whole rows: the last stored row on the last whole row.
        {300, 9}, {306, 9}, {240, 4}, {192, 0}, {372, 15},
        // The whole file fits: the range lets every byte be the top row.
        {384, 0}, {480, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("client height " + std::to_string(c.clientHeight));
        form.reset();
        auto& f = StartWith(bmp, "icon.bmp");
        SetByteWidth(3);
        SetClientHeight(c.clientHeight);
        StrideText("4");
        GotoText("3E");
        PressKey(Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(OracleOf(f).Address(0, c.pictureTop), data);
        // Three columns show 24 cells a row: the picture's 20 and 4 bits of padding.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(CellSet(x, c.pictureTop + y), x < width && pixel(x, y)) << "x " << x << " y " << y;
        EXPECT_TRUE(GridShowsBytes(f, bmp));
    }
}

// A move that would pass either end of the range stops on the last (first) position
// with the place in a row it was heading for, so the rows keep their bytes; End and
// Home still go to the very ends, and the layout's clamp, when a taller window
// shortens the range, keeps the place too.
TEST_F(RowStride, MovesPastEitherEndKeepThePlaceInTheRow) {
    const auto bytes = Pattern(1000, 7);
    auto& f = StartWith(bytes);
    SetClientHeight(120);  // 10 whole rows: the range ends at 999 - 9 x stride
    auto wheel = [&](int notches, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [&, notches, m] { SendWheel(f, QPoint(0, -120 * notches), m); };
    };
    auto key = [&](Qt::Key k) { return [&, k] { PressKey(k); }; };
    auto bar = [&](TScrollBarModel::Gesture g) { return [&, g] { f.ScrollBar().Apply(g); }; };
    auto gotoText = [&](const char* hex) { return [&, hex] { GotoText(hex); }; };
    using G = TScrollBarModel::Gesture;
    const struct {
        int stride, start;
        Step step;
    } cases[] = {
        // Stride 4: the range ends at 963, a byte 3 of a row.
        {4, 961, {"Down at the end", key(Qt::Key_Down), 961}},
        {4, 930, {"Page Down", key(Qt::Key_PageDown), 962}},
        {4, 950, {"wheel", wheel(1), 962}},
        {4, 961, {"Shift+wheel", wheel(1, Qt::ShiftModifier), 961}},
        {4, 961, {"bar arrow down", bar(G::LineDown), 961}},
        {4, 929, {"bar trough down", bar(G::PageDown), 961}},
        {4, 900, {"Goto 3E5", gotoText("3E5"), 961}},
        {4, 900, {"Goto 3E6", gotoText("3E6"), 962}},
        {4, 900, {"Goto 3E7", gotoText("3E7"), 963}},
        {4, 961, {"End", key(Qt::Key_End), 963}},
        {4, 2, {"Up at the start", key(Qt::Key_Up), 2}},
        {4, 30, {"Page Up", key(Qt::Key_PageUp), 2}},
        {4, 9, {"wheel up", wheel(-1), 1}},
        {4, 3, {"Shift+wheel up", wheel(-1, Qt::ShiftModifier), 3}},
        {4, 1, {"bar arrow up", bar(G::LineUp), 1}},
        {4, 37, {"bar trough up", bar(G::PageUp), 1}},
        {4, 3, {"Home", key(Qt::Key_Home), 0}},
        // Stride 3: the range ends at 972, a byte 0 of a row.
        {3, 950, {"Page Down, stride 3", key(Qt::Key_PageDown), 971}},
        {3, 900, {"Goto 3E6, stride 3", gotoText("3E6"), 971}},
        {3, 5, {"wheel up, stride 3", wheel(-1), 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.name);
        SetClientHeight(120);
        StrideText(std::to_string(c.stride));
        GotoText(QString::number(c.start, 16).toStdString());
        ASSERT_EQ(f.ScrollBar().Position(), c.start);
        c.step.act();
        Settle();
        EXPECT_EQ(f.ScrollBar().Position(), c.step.position);
        EXPECT_EQ(f.State.ColumnOffsets[0], c.step.position);
        EXPECT_TRUE(GridShowsBytes(f, bytes));
    }
    // A taller window shortens the range to 955: the position keeps its place in a
    // row, the offset stays past the range as ever and then moves in whole rows.
    SetClientHeight(120);
    StrideText("4");
    GotoText("3c2");
    SetClientHeight(144);
    EXPECT_EQ(f.ScrollBar().Position(), 954);
    EXPECT_EQ(f.State.ColumnOffsets[0], 962);
    PressKey(Qt::Key_Up);
    EXPECT_EQ(f.ScrollBar().Position(), 950);
    EXPECT_EQ(f.State.ColumnOffsets[0], 958);
    EXPECT_TRUE(GridShowsBytes(f, bytes));
    // Descend: Goto 5 heads for position 994, past the end; the top row still shows
    // a byte in 5's place in a row.
    SetClientHeight(120);
    PressKey(Qt::Key_D, Qt::ControlModifier);
    GotoText("5");
    EXPECT_EQ(f.ScrollBar().Position(), 962);
    EXPECT_EQ(OracleOf(f).Address(0, 0), 37);
    EXPECT_EQ(OracleOf(f).Address(0, 8), 5);
    EXPECT_TRUE(GridShowsBytes(f, bytes));
}

// Columns lined up near the end: the lead column moves them all in whole rows; a
// column whose offset lies past the range scrolls alone in whole rows too, from the
// position that keeps its place in a row; the lining-up commands move no column
// through the clamp.
TEST_F(RowStride, ColumnsNearTheEndMoveInWholeRows) {
    using Offsets = std::array<int64_t, 3>;  // the columns shown
    const auto bytes = Pattern(1000, 11);
    auto& f = StartWith(bytes);
    auto Shown = [&] { return Offsets{f.State.ColumnOffsets[0], f.State.ColumnOffsets[1], f.State.ColumnOffsets[2]}; };
    SetByteWidth(3);
    SetClientHeight(120);  // 10 whole rows
    StrideText("4");  // the range ends at 963
    GotoText("3A2");
    PressKey(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(Shown(), (Offsets{930, 931, 932}));
    const struct {
        Step step;
        Offsets offsets;
    } cases[] = {
        {{"Page Down, lead column", [&] { PressKey(Qt::Key_PageDown); }, 962}, {962, 963, 964}},
        {{"Down at the end, lead column", [&] { PressKey(Qt::Key_Down); }, 962}, {962, 963, 964}},
        {{"Tab to column 1", [&] { PressKey(Qt::Key_Tab); }, 963}, {962, 963, 964}},
        {{"Tab to column 2, past the range", [&] { PressKey(Qt::Key_Tab); }, 960}, {962, 963, 964}},
        {{"Up, column 2", [&] { PressKey(Qt::Key_Up); }, 956}, {962, 963, 960}},
        {{"Page Down, column 2", [&] { PressKey(Qt::Key_PageDown); }, 960}, {962, 963, 960}},
        {{"Columns one after another", [&] { PressKey(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); }, 962},
         {962, 1002, 1042}},
        {{"Page Up, column 2", [&] { PressKey(Qt::Key_PageUp); }, 922}, {962, 1002, 1002}},
        {{"Columns side by side", [&] { PressKey(Qt::Key_L, Qt::ControlModifier); }, 960}, {962, 963, 964}},
        {{"Tab to the lead column", [&] { PressKey(Qt::Key_Tab); }, 962}, {962, 963, 964}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.name);
        c.step.act();
        Settle();
        EXPECT_EQ(f.ScrollBar().Position(), c.step.position);
        EXPECT_EQ(Shown(), c.offsets);
        EXPECT_TRUE(GridShowsBytes(f, bytes));
    }
}

// Files with about a page of rows or fewer: where the last byte cannot reach the last
// whole row with a row of positions to spare, every byte may be the top row.
TEST_F(RowStride, ShortFilesKeepThePlaceInTheRow) {
    const struct {
        int size, max;
        const char* start;
        Step step;
    } cases[] = {
        {40, 3, "0", {"a page of rows: End", [&] { PressKey(Qt::Key_End); }, 3}},
        {44, 7, "0", {"Goto 2A", [&] { GotoText("2A"); }, 6}},
        {30, 29, "1B", {"fewer rows than the page: Down", [&] { PressKey(Qt::Key_Down); }, 27}},
        {30, 29, "1", {"fewer rows than the page: Page Up", [&] { PressKey(Qt::Key_PageUp); }, 1}},
        {37, 36, "22", {"no row of positions: End", [&] { PressKey(Qt::Key_End); }, 36}},
        {3, 2, "1", {"shorter than the stride: Down", [&] { PressKey(Qt::Key_Down); }, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.name);
        form.reset();
        const auto bytes = Pattern(size_t(c.size), 13);
        auto& f = StartWith(bytes);
        SetClientHeight(120);  // 10 whole rows
        StrideText("4");
        EXPECT_EQ(f.ScrollBar().Max(), c.max);
        GotoText(c.start);
        c.step.act();
        Settle();
        EXPECT_EQ(f.ScrollBar().Position(), c.step.position);
        EXPECT_EQ(f.State.ColumnOffsets[0], c.step.position);
        EXPECT_TRUE(GridShowsBytes(f, bytes));
        if (c.max == c.size - 1 - 9 * 4) {
            PressKey(Qt::Key_End);
            EXPECT_EQ(OracleOf(f).Address(0, 9), c.size - 1) << "End: the last byte on the last whole row";
        }
    }
}

}  // namespace
}  // namespace tessarin::test
