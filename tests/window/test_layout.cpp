// Layout of the window around the grid, and the commands that change the grid's shape.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// These tests change the file size, the window height, the byte width or a view option, then
// compare the client width, the scroll range, the column offsets and the painted grid with numbers
// worked out by hand. The sums that recur are 12 pixels for a row, 8 * (cell width + 1) for a byte
// column, which is 104 or, stretched, 200, and 18 pixels beside the label column. Many tests open
// several windows in turn, so a reference to one must not be used after `form.reset()`.
class Layout : public WindowFixture {
protected:
    // `byteWidth` has to be from 1 to 6; it is turned into an index without a check.
    TMenuItem* WidthItem(int byteWidth) const {
        TMenuItem* items[] = {form->N1, form->N2, form->N3, form->N4, form->N5, form->N6};
        return items[byteWidth - 1];
    }
    // The width item of `byteWidth` alone is checked.
    void ExpectWidthChecked(int byteWidth) const {
        for (int w = 1; w <= 6; ++w) EXPECT_EQ(WidthItem(w)->Checked(), w == byteWidth) << "N" << w;
    }
    // `max` is the highest position the keys can reach, which can lie beyond the widget's own
    // maximum. With 4070 and a page of 25 the widget stops at 4046; with a page of 0 both are the
    // same.
    void ExpectRange(int max, int page, int largeChange) const {
        EXPECT_EQ(form->ScrollBar().Max(), max);
        EXPECT_EQ(form->ScrollBar().PageSize(), page);
        EXPECT_EQ(form->ScrollBar().LargeChange(), largeChange);
        // The widget follows: its thumb travels to the last position a page can start at.
        EXPECT_EQ(form->ScrollBarWidget()->maximum(), page > 0 ? max - page + 1 : max);
    }
    void ExpectOffsets(const std::array<int64_t, kMaxColumns>& expected) const {
        EXPECT_EQ(form->State.ColumnOffsets, expected);
    }
    // The grid wants `gridClientWidth`; the window takes it within its limits.
    void ExpectClientWidth(int gridClientWidth) const {
        // The wanted width may not fit the window's limits, so the expectation goes through
        // FittedClientWidth. The form, its client widget and the canvas must then agree, or
        // painting would not cover the client area exactly.
        const int expected = FittedClientWidth(*form, gridClientWidth);
        EXPECT_EQ(form->ClientWidth(), expected);
        EXPECT_EQ(form->ClientWidget()->width(), expected);
        EXPECT_EQ(form->Canvas().Width(), expected);
    }
};

// ---------------------------------------------------------------------------
// Width.

TEST_F(Layout, ClientWidthFollowsByteWidthStretchAndFileSize) {
    // The two sizes lie on either side of the change from four-digit to eight-digit labels, which
    // widens the label column from 30 to 58 pixels.
    struct FileCase {
        int32_t size;
        int offsetWidth;
    };
    for (const FileCase file : {FileCase{1000, 30}, FileCase{65536, 58}}) {
        SCOPED_TRACE("file of " + std::to_string(file.size) + " bytes");
        const auto bytes = Pattern(size_t(file.size), 61);
        auto& f = StartWith(bytes);
        for (const bool stretch : {false, true}) {
            // The command is a toggle, so it is triggered only where the mark differs from the
            // state wanted.
            if (stretch != f.Stretch1->Checked()) Trigger(f.Stretch1);
            const int cellWidth = stretch ? 24 : 12;
            for (int byteWidth = 1; byteWidth <= 6; ++byteWidth) {
                SCOPED_TRACE(std::to_string(byteWidth) + (stretch ? " stretched" : "") + " byte(s)");
                Trigger(WidthItem(byteWidth));
                EXPECT_EQ(f.State.CellWidth, cellWidth);
                EXPECT_EQ(f.State.OffsetWidth, file.offsetWidth);
                // For one byte of plain cells with the narrow labels this is 1 * 8 * 13 + 30 + 18
                // = 152.
                const int expected = byteWidth * 8 * (cellWidth + 1) + file.offsetWidth + 18;
                ExpectClientWidth(expected);
                EXPECT_TRUE(CanvasShowsGrid(f, bytes));
            }
        }
        // Detaches the close handler first, so that it cannot run while the window is being
        // destroyed.
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

// Plain numbers as a check on the formula used in the test above: 65536 bytes, width 6, stretched,
// is 6 * 8 * 25 + 58 + 18 = 1276.
TEST_F(Layout, SomeWidthsByNumber) {
    struct Case {
        int32_t size;
        int byteWidth;
        bool stretch;
        int width;
    };
    const Case cases[] = {{1000, 1, false, 152},  {1000, 6, false, 672},  {1000, 1, true, 248},
                          {65536, 1, false, 180}, {65536, 6, false, 700}, {65536, 6, true, 1276}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, width " + std::to_string(c.byteWidth) +
                     (c.stretch ? " stretched" : ""));
        auto& f = StartWith(Pattern(size_t(c.size), 62));
        Trigger(WidthItem(c.byteWidth));
        if (c.stretch) Trigger(f.Stretch1);
        ExpectClientWidth(c.width);
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

TEST_F(Layout, WidthIsReappliedOnEveryResize) {
    const auto bytes = Pattern(1000, 63);
    auto& f = StartWith(bytes);
    Trigger(f.N4);
    const int expected = 4 * 104 + 30 + 18;
    ExpectClientWidth(expected);
    // Each height differs from the one before it, so each is a real resize. They include 8 pixels,
    // less than one row, and 37, three rows and one pixel.
    for (int height : {100, 37, 400, 8, 240}) {
        SCOPED_TRACE("height " + std::to_string(height));
        SetClientHeight(height);
        ExpectClientWidth(expected);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
    // The width comes from the settings in force at each resize, whatever set them.
    struct Change {
        int byteWidth, cellWidth, height;
    };
    for (const Change c : {Change{2, 12, 200}, Change{6, 24, 201}, Change{1, 24, 300}, Change{4, 12, 240}}) {
        SCOPED_TRACE(std::to_string(c.byteWidth) + " bytes of cells " + std::to_string(c.cellWidth) + " wide");
        // The state is written directly, without the menu commands, so the resize that follows is
        // what has to bring the width up to date. Two bytes of 12-pixel cells give 2 * 8 * 13 + 48
        // = 256.
        f.State.ByteWidth = c.byteWidth;
        f.State.CellWidth = c.cellWidth;
        SetClientHeight(c.height);
        ExpectClientWidth(c.byteWidth * 8 * (c.cellWidth + 1) + 30 + 18);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
}

// ---------------------------------------------------------------------------
// Height and the scroll range.

TEST_F(Layout, HeightSetsRangePageAndLargeChange) {
    // The page is the number of whole rows, height / 12 rounded down, and the range ends at 4095
    // less that number: 347 pixels hold 28 rows, so 4067. With no whole row, at 8 pixels, the page
    // is 0 and the last byte itself can be on top.
    const auto bytes = Pattern(4096, 64);
    auto& f = StartWith(bytes);
    struct Step {
        int height;
        int max, page, largeChange;
    };
    const Step steps[] = {
        {300, 4070, 25, 25}, {311, 4070, 25, 25},  // 25 whole rows
        {336, 4067, 28, 28}, {347, 4067, 28, 28},  // three rows more
        {8, 4095, 0, 0},                           // not a single whole row
        {12, 4094, 1, 1},    {300, 4070, 25, 25},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("height " + std::to_string(step.height));
        SetClientHeight(step.height);
        ExpectRange(step.max, step.page, step.largeChange);
        EXPECT_EQ(f.ScrollBar().Position(), 0);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

// The range ends at 40 - 1 - 25 = 14. A page of 25 would be longer than that range, so the page is
// 0, while the large change keeps the full 25 rows.
TEST_F(Layout, FirstShortFileGetsNoPage) {
    auto& f = StartWith(Pattern(40, 65));
    ASSERT_EQ(f.ClientHeight(), 300);
    ExpectRange(14, 0, 25);
    EXPECT_TRUE(dialogs.Messages.empty());
}

// A file with fewer bytes than rows in view can put any of its bytes on the top row;
// a file with as many bytes or more keeps the range that puts its last byte on row n.
TEST_F(Layout, ShortFilesReachEveryByte) {
    // The maximum is size - 1 - 25 while that is not negative, otherwise size - 1: 26 bytes give
    // 0, but 25 bytes give 24. The page is 0 until the maximum reaches 25, which first happens
    // here at 51 bytes.
    struct Case {
        int32_t size;
        int max, page;
    };
    // 300 pixels: 25 whole rows.
    const Case cases[] = {{1, 0, 0}, {2, 1, 0}, {5, 4, 0}, {25, 24, 0}, {26, 0, 0}, {27, 1, 0}, {40, 14, 0}, {51, 25, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
        const auto bytes = Pattern(size_t(c.size), 71);
        auto& f = StartWith(bytes);
        // The expected ranges hold for 25 rows only, so another starting height must stop the
        // test.
        ASSERT_EQ(f.ClientHeight(), 300);
        ExpectRange(c.max, c.page, 25);
        PressKey(Qt::Key_End);
        EXPECT_EQ(f.ScrollBar().Position(), c.max);
        // The first column leads, so End takes the hidden columns along as well.
        ExpectOffsets({c.max, c.max, c.max, c.max, c.max, c.max});
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        form->Events.OnClose = nullptr;
        form.reset();
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

// One window is carried through the whole test, and each step starts from the position the last
// one left. With 5 bytes and 25 rows the range is 0 to 4.
TEST_F(Layout, AShortFileScrollsByKeysGotoAndColumn) {
    const auto bytes = Pattern(5, 72);
    auto& f = StartWith(bytes);
    Trigger(f.N2);
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.ScrollBar().Position(), 1);
    ExpectOffsets({1, 1, 1, 1, 1, 1});
    PressKey(Qt::Key_PageDown);  // 25 rows down, held at the last byte
    EXPECT_EQ(f.ScrollBar().Position(), 4);
    dialogs.InputAnswers.push_back("2");
    Trigger(f.Goto1);
    EXPECT_EQ(f.ScrollBar().Position(), 2);
    ExpectOffsets({2, 2, 2, 2, 2, 2});
    // The second column gets an offset of its own.
    PressKey(Qt::Key_Tab);
    // Column 1 does not lead, so it moves alone, from 2 to 3.
    PressKey(Qt::Key_Down);
    ExpectOffsets({2, 3, 2, 2, 2, 2});
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    // Descend keeps the current column's top row where it was, as in a long file.
    PressKey(Qt::Key_D, Qt::ControlModifier);
    // Column 1 had address 3 on its top row; counted from the end that is 5 - 1 - 3 = 1. Column 0
    // keeps its offset of 2, and the label shows the current column's address, 0003.
    EXPECT_EQ(f.ScrollBar().Position(), 1);
    ExpectOffsets({2, 1, 2, 2, 2, 2});
    EXPECT_EQ(LabelImage(f, 0), ExpectedLabelImage(f, "0003", 0));
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    // A taller window keeps the range: still fewer bytes than rows.
    SetClientHeight(600);
    // 600 pixels hold 50 rows, so the large change grows, while the maximum stays at the last byte
    // and the page at 0.
    ExpectRange(4, 0, 50);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// At 8 pixels the large change is 0, so Page Up and Page Down have no distance to move. Down still
// moves one byte and End still reaches the last one.
TEST_F(Layout, UnderOneRowPageKeysMoveNothing) {
    const auto bytes = Pattern(4096, 66);
    auto& f = StartWith(bytes);
    SetClientHeight(8);
    ExpectRange(4095, 0, 0);
    // Moves away from the top first; at position 0 a Page Up that wrongly moved would be held
    // there and go unnoticed.
    for (int i = 0; i < 10; ++i) PressKey(Qt::Key_Down);
    ASSERT_EQ(f.ScrollBar().Position(), 10);
    PressKey(Qt::Key_PageDown);
    EXPECT_EQ(f.ScrollBar().Position(), 10);
    PressKey(Qt::Key_PageUp);
    EXPECT_EQ(f.ScrollBar().Position(), 10);
    ExpectOffsets({10, 10, 10, 10, 10, 10});
    PressKey(Qt::Key_End);
    EXPECT_EQ(f.ScrollBar().Position(), 4095);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// A walk through heights and keys in one window, checking after each step that no position or
// offset leaves the 5 bytes. The range changes on the way: 30 pixels hold two rows and end it at 5
// - 1 - 2 = 2, while 8, 61 and 600 pixels end it at 4. A resize can therefore arrive with the
// position at the old, higher end.
TEST_F(Layout, ShortFilesSurviveEveryResize) {
    const std::vector<uint8_t> bytes{0x81, 0x42, 0x24, 0x18, 0xFF};
    auto& f = StartWith(bytes);
    Trigger(f.N3);
    struct Step {
        const char* what;
        int height;  // 0: keep
        Qt::Key key;
    };
    const Step steps[] = {
        {"8 px", 8, Qt::Key_unknown},      {"End", 0, Qt::Key_End},        {"600 px", 600, Qt::Key_unknown},
        {"Down", 0, Qt::Key_Down},         {"30 px", 30, Qt::Key_unknown}, {"End", 0, Qt::Key_End},
        {"8 px", 8, Qt::Key_unknown},      {"Tab", 0, Qt::Key_Tab},        {"End", 0, Qt::Key_End},
        {"61 px", 61, Qt::Key_unknown},    {"Up", 0, Qt::Key_Up},          {"600 px", 600, Qt::Key_unknown},
        {"PageDown", 0, Qt::Key_PageDown}, {"8 px", 8, Qt::Key_unknown},   {"Home", 0, Qt::Key_Home},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // A step does one thing: its key is pressed only when its height is 0.
        if (step.height) SetClientHeight(step.height);
        else PressKey(step.key);
        EXPECT_GE(f.ScrollBar().Position(), 0);
        EXPECT_LE(f.ScrollBar().Position(), 4);
        EXPECT_LE(f.ScrollBar().Max(), 4);
        // Hidden columns are checked too, since widening the grid later would show them at these
        // offsets.
        for (int c = 0; c < kMaxColumns; ++c) {
            EXPECT_GE(f.State.ColumnOffsets[size_t(c)], 0) << "column " << c;
            EXPECT_LE(f.State.ColumnOffsets[size_t(c)], 4) << "column " << c;
        }
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        EXPECT_TRUE(dialogs.Messages.empty());
    }
}

// ---------------------------------------------------------------------------
// Byte width commands.

TEST_F(Layout, WidthItemsSetByteWidthAndKeepTheCurrentColumnInside) {
    const auto bytes = Pattern(1000, 67);
    struct Case {
        int from, column, to;
        int expectedColumn;
    };
    // The current column keeps its index while that still exists, otherwise it becomes the last
    // one: column 5 of 6 becomes column 1 at width 2, and column 2 stays when 5 bytes become 3.
    const Case cases[] = {{6, 5, 2, 1}, {6, 5, 6, 5}, {3, 1, 1, 0}, {2, 1, 4, 1}, {5, 2, 3, 2}, {4, 3, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " bytes, column " + std::to_string(c.column) + " -> N" +
                     std::to_string(c.to));
        auto& f = StartWith(bytes);
        Trigger(WidthItem(c.from));
        // A new window starts on column 0, so the number of Tab presses is the column reached.
        for (int i = 0; i < c.column; ++i) PressKey(Qt::Key_Tab);
        ASSERT_EQ(f.State.CurrentColumn, c.column);
        Trigger(WidthItem(c.to));
        EXPECT_EQ(f.State.ByteWidth, c.to);
        EXPECT_EQ(f.State.CurrentColumn, c.expectedColumn);
        ExpectWidthChecked(c.to);
        ExpectClientWidth(c.to * 104 + 48);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

TEST_F(Layout, CtrlWCyclesThroughTheWidths) {
    const auto bytes = Pattern(1000, 68);
    auto& f = StartWith(bytes);
    struct Step {
        int tabsBefore;  // Tab presses before Ctrl+W
        int width, column;
    };
    // The steps build on each other, and the Tab presses move within the width from before Ctrl+W.
    // Going wider keeps the column, as from column 4 of 5 to column 4 of 6. After 6 the width
    // wraps to 1, where column 5 has to become column 0.
    const Step steps[] = {{0, 2, 0}, {1, 3, 1}, {1, 4, 2}, {0, 5, 2}, {2, 6, 4}, {1, 1, 0}, {0, 2, 0}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.tabsBefore; ++i) PressKey(Qt::Key_Tab);
        const int before = f.State.CurrentColumn;
        SCOPED_TRACE("to " + std::to_string(step.width) + " bytes from column " + std::to_string(before));
        PressKey(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(f.State.ByteWidth, step.width);
        EXPECT_EQ(f.State.CurrentColumn, step.column);
        ExpectWidthChecked(step.width);
        ExpectClientWidth(step.width * 104 + 48);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
}

TEST_F(Layout, CtrlWBackToOneColumnKeepsThePosition) {
    const auto bytes = Pattern(1000, 69);
    auto& f = StartWith(bytes);
    Trigger(f.N6);
    SetClientHeight(240);  // 20 rows, with the menu bar on one line at this width
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Tab);
    ASSERT_EQ(f.State.CurrentColumn, 5);
    // Twenty-five pages of 20 rows make 500. Column 5 does not lead, so the other offsets stay at
    // 0.
    for (int i = 0; i < 25; ++i) PressKey(Qt::Key_PageDown);
    ASSERT_EQ(f.ScrollBar().Position(), 500);
    ExpectOffsets({0, 0, 0, 0, 0, 500});

    PressKey(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.State.ByteWidth, 1);
    EXPECT_EQ(f.State.CurrentColumn, 0);
    EXPECT_EQ(f.ScrollBar().Position(), 500);
    // Ctrl+W changes the current column but neither the bar nor the offsets: the bar stays at 500
    // while column 0 still has offset 0.
    ExpectOffsets({0, 0, 0, 0, 0, 500});
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));

    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.ScrollBar().Position(), 501);
    // Column 0 leads again and goes from its own offset of 0 to the bar's 501. The others move by
    // that same 501, which takes column 5 from 500 to 1001.
    ExpectOffsets({501, 501, 501, 501, 501, 1001});
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// ---------------------------------------------------------------------------
// View options.

TEST_F(Layout, StretchDoublesAndRestoresTheCellWidth) {
    const auto bytes = Pattern(3000, 70);
    auto& f = StartWith(bytes);
    Trigger(f.N2);
    // The second round starts from the restored width, so a change that did not fully undo itself
    // would show. Each round switches on by the shortcut and off by the menu item.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PressKey(Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(f.Stretch1->Checked());
        EXPECT_EQ(f.State.CellWidth, 24);
        ExpectClientWidth(2 * 200 + 48);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        Trigger(f.Stretch1);
        EXPECT_FALSE(f.Stretch1->Checked());
        EXPECT_EQ(f.State.CellWidth, 12);
        ExpectClientWidth(2 * 104 + 48);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
}

TEST_F(Layout, InvertAndPlayfieldFlipTheirMarksAndRepaint) {
    // In the first byte, 0x01, the bits 0x80 and 0x01 differ, so the first cell tells the two bit
    // orders apart.
    const std::vector<uint8_t> bytes{0x01, 0x80, 0x0F};
    auto& f = StartWith(bytes);
    Trigger(f.N2);
    struct Step {
        TMenuItem* TForm1::*item;
        Qt::Key key;
        bool invert, playfield;
    };
    // The options go on by their shortcuts and off by their menu items, overlapping in between, so
    // each must leave the other's mark alone.
    const Step steps[] = {{&TForm1::Invert1, Qt::Key_I, true, false},
                          {&TForm1::Playfield1, Qt::Key_P, true, true},
                          {&TForm1::Invert1, Qt::Key_unknown, false, true},
                          {&TForm1::Playfield1, Qt::Key_unknown, false, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE((f.*step.item)->Name());
        if (step.key != Qt::Key_unknown) PressKey(step.key, Qt::ControlModifier);
        else Trigger(f.*step.item);
        EXPECT_EQ(f.Invert1->Checked(), step.invert);
        EXPECT_EQ(f.Playfield1->Checked(), step.playfield);
        // The menu item and its Qt action each have a checked state, and the two must not drift
        // apart.
        EXPECT_EQ(f.Invert1->Action()->isChecked(), step.invert);
        EXPECT_EQ(f.Playfield1->Action()->isChecked(), step.playfield);
        // Cell 0 of row 0 shows bit 0x80 of 0x01, or bit 0x01 in Playfield mode.
        const QRgb setColour = Colour(step.invert ? TColor::clWindow : TColor::clWindowText);
        // Under Invert a set bit takes the window colour instead of the text colour. The cell must
        // match the set colour in Playfield mode and differ from it otherwise, whichever colours
        // are in force.
        EXPECT_EQ(CellColour(0, 0) == setColour, step.playfield);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    }
}

TEST_F(Layout, CommandsWithoutAFileChangeOnlySettings) {
    auto& f = Start();
    const int width = f.ClientWidth();
    const QRgb face = Colour(TColor::clBtnFace);
    // Taken before the commands run. With no file the client area is plain button face throughout,
    // and the count below shows that no command painted on it or resized it.
    const int pixels = f.Canvas().Width() * f.Canvas().Height();

    Trigger(f.Stretch1);
    Trigger(f.Invert1);
    Trigger(f.Playfield1);
    Trigger(f.N3);
    PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f.Stretch1->Checked());
    EXPECT_TRUE(f.Invert1->Checked());
    EXPECT_TRUE(f.Playfield1->Checked());
    EXPECT_TRUE(f.Mirror1->Checked());
    EXPECT_TRUE(f.N3->Checked());
    EXPECT_EQ(f.State.CellWidth, 24);
    EXPECT_EQ(f.State.ByteWidth, 3);
    EXPECT_EQ(f.ClientWidth(), width);
    EXPECT_EQ(CountPixels(f, face), pixels);
    EXPECT_EQ(f.Caption(), "Tessarin - No File Loaded");

    const auto bytes = Pattern(2000, 71);
    // Loading a file puts the settings chosen earlier into effect: three bytes of stretched cells
    // need 3 * 8 * 25 + 30 + 18 = 648 pixels.
    dialogs.OpenAnswers.push_back(dir.Write("later.bin", bytes));
    Trigger(f.Open2);
    ASSERT_EQ(f.State.FileSize, 2000);
    ExpectClientWidth(3 * 8 * 25 + 30 + 18);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    EXPECT_TRUE(dialogs.Messages.empty());
}

}  // namespace
}  // namespace tessarin::test
