// Painting bits with the mouse: which buttons set and clear, strokes, toggle mode,
// and above all that a click changes exactly the bit drawn under the pointer.
#include <QApplication>
#include <bit>
#include <functional>

#include "navigation/StrokeLine.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class Editing : public WindowFixture {
protected:
    QPoint Centre(int k, int row) const {
        const TRect r = OracleOf(*form).CellRect(k, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    void Press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        SendMouse(form->ClientWidget(), QEvent::MouseButtonPress, at, button, button, mods);
        Settle();
    }
    void DoubleClickPress(Qt::MouseButton button, QPoint at) {
        SendMouse(form->ClientWidget(), QEvent::MouseButtonDblClick, at, button, button);
        Settle();
    }
    void MoveTo(Qt::MouseButtons held, QPoint at) {
        SendMouse(form->ClientWidget(), QEvent::MouseMove, at, Qt::NoButton, held);
        Settle();
    }
    void Release(Qt::MouseButton button, QPoint at) {
        SendMouse(form->ClientWidget(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
        Settle();
    }
    void ClickCell(Qt::MouseButton button, int k, int row) { Click(button, Centre(k, row).x(), Centre(k, row).y()); }

    std::vector<uint8_t> Image() const {
        const auto& s = form->State;
        return {s.Bytes.Data(), s.Bytes.Data() + s.FileSize};
    }

    // Cells of a row whose middle lies left of the scroll bar: every one, unless the grid
    // is wider than the window.
    int CellsInView() const {
        const GridOracle o = OracleOf(*form);
        int k = 0;
        while (k < 8 * form->State.ByteWidth && o.CellLeft(k) + o.cellWidth / 2 < form->ClientWidth() - 16) ++k;
        return k;
    }

    // Set or clear, as the canvas shows them, for the cells in view of the first `rows` rows.
    std::vector<bool> Picture(int rows) const {
        std::vector<bool> cells;
        for (int row = 0; row < rows; ++row)
            for (int k = 0; k < CellsInView(); ++k) cells.push_back(CellSet(k, row));
        return cells;
    }

    // The byte a column with this offset shows on a row, worked out here.
    static int32_t AddressOf(int64_t offset, int row, int64_t size, bool ascend) {
        const int64_t a = ascend ? offset + row : size - 1 - offset - row;
        return int32_t(((a % size) + size) % size);
    }
};

// ---------------------------------------------------------------------------
// Buttons and toggle mode

struct ButtonCase {
    const char* name;
    Qt::MouseButton button;
    bool toggleMode;
    bool startsSet;
    bool endsSet;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

const ButtonCase kButtonCases[] = {
    {"LeftSetsAClearCell", Qt::LeftButton, false, false, true},
    {"LeftLeavesASetCellSet", Qt::LeftButton, false, true, true},
    {"RightClearsASetCell", Qt::RightButton, false, true, false},
    {"RightLeavesAClearCellClear", Qt::RightButton, false, false, false},
    {"MiddleClearsASetCell", Qt::MiddleButton, false, true, false},
    {"ToggleLeftSetsAClearCell", Qt::LeftButton, true, false, true},
    {"ToggleLeftClearsASetCell", Qt::LeftButton, true, true, false},
    {"ToggleRightClearsASetCell", Qt::RightButton, true, true, false},
    {"ToggleRightLeavesAClearCellClear", Qt::RightButton, true, false, false},
    {"ToggleMiddleClearsASetCell", Qt::MiddleButton, true, true, false},
};

class Buttons : public Editing, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, AClickEditsTheCellUnderThePointer) {
    const ButtonCase& c = GetParam();
    auto& f = StartWith(std::vector<uint8_t>(64, 0xA5));  // 1010 0101
    if (c.toggleMode) PressKey(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(f.Bitmode->Checked(), c.toggleMode);
    // Cell 0 shows 0x80 (set), cell 1 shows 0x40 (clear); byte 3 is on row 3.
    const int k = c.startsSet ? 0 : 1;
    const uint8_t mask = c.startsSet ? 0x80 : 0x40;
    ASSERT_EQ(CellSet(k, 3), c.startsSet);

    ClickCell(c.button, k, 3);

    auto expected = std::vector<uint8_t>(64, 0xA5);
    expected[3] = c.endsSet ? uint8_t(0xA5 | mask) : uint8_t(0xA5 & ~mask);
    EXPECT_EQ(Image(), expected);
    EXPECT_EQ(CellSet(k, 3), c.endsSet) << "the canvas shows the new bit at once";
    if (c.startsSet != c.endsSet) {
        EXPECT_TRUE(f.Modified());
    }
    EXPECT_EQ(f.ScrollBar().Position(), 0);
    EXPECT_TRUE(dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Click, Buttons, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, AStrokeSetsOrClearsEveryCellItCrosses) {
    const struct {
        const char* name;
        Qt::MouseButton button;
        bool toggleMode;
        int firstCell;  // on 1010 0101: cell 0 set, cell 1 clear
        uint8_t result;
    } cases[] = {
        {"left sets", Qt::LeftButton, false, 0, 0xFF},
        {"left sets from a clear cell", Qt::LeftButton, false, 1, 0xFF},
        {"right clears", Qt::RightButton, false, 0, 0x00},
        {"middle clears", Qt::MiddleButton, false, 1, 0x00},
        {"toggle, starting on a set cell, clears", Qt::LeftButton, true, 0, 0x00},
        {"toggle, starting on a clear cell, sets", Qt::LeftButton, true, 1, 0xFF},
        {"toggle, right button, clears", Qt::RightButton, true, 1, 0x00},
    };
    auto& f = StartWith(std::vector<uint8_t>(64, 0xA5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (f.Bitmode->Checked() != c.toggleMode) PressKey(Qt::Key_B, Qt::ControlModifier);
        std::fill_n(f.State.Bytes.Data(), 64, uint8_t(0xA5));
        f.History.MarkClean();
        Press(c.button, Centre(c.firstCell, 2));
        // Across the row both ways, then down into the next row.
        for (int k = 0; k < 8; ++k) MoveTo(c.button, Centre(k, 2));
        MoveTo(c.button, Centre(7, 3));
        Release(c.button, Centre(7, 3));
        auto expected = std::vector<uint8_t>(64, 0xA5);
        expected[2] = c.result;
        expected[3] = c.result == 0xFF ? uint8_t(0xA5 | 0x01) : uint8_t(0xA5 & ~0x01);
        EXPECT_EQ(Image(), expected);
        EXPECT_TRUE(f.Modified());
        for (int k = 0; k < 8; ++k) EXPECT_EQ(CellSet(k, 2), c.result == 0xFF) << "cell " << k;
    }
}

TEST_F(Editing, DoubleClickInToggleModeTogglesTwice) {
    const struct {
        const char* name;
        bool toggleMode;
        int cell;  // on 1010 0101: cell 0 set, cell 1 clear
        bool afterFirstPress;
        bool afterDoubleClick;
    } cases[] = {
        {"toggle, clear cell", true, 1, true, false},
        {"toggle, set cell", true, 0, false, true},
        {"no toggle, clear cell", false, 1, true, true},
    };
    auto& f = StartWith(std::vector<uint8_t>(16, 0xA5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (f.Bitmode->Checked() != c.toggleMode) PressKey(Qt::Key_B, Qt::ControlModifier);
        std::fill_n(f.State.Bytes.Data(), 16, uint8_t(0xA5));
        const QPoint at = Centre(c.cell, 1);
        const uint8_t mask = uint8_t(0x80 >> c.cell);
        Press(Qt::LeftButton, at);
        EXPECT_EQ(bool(f.State.Bytes[1] & mask), c.afterFirstPress);
        Release(Qt::LeftButton, at);
        DoubleClickPress(Qt::LeftButton, at);
        Release(Qt::LeftButton, at);
        EXPECT_EQ(bool(f.State.Bytes[1] & mask), c.afterDoubleClick);
        EXPECT_EQ(CellSet(c.cell, 1), c.afterDoubleClick);
        EXPECT_EQ(f.State.Bytes[1] & ~mask, 0xA5 & ~mask) << "no other bit moves";
        EXPECT_TRUE(f.Modified());
    }
}

// A click that leaves its bit as it was changes no byte and is still an edit the user
// made: the window reports it modified, with no step to undo, until a save; an undo of
// an earlier step lands on a known image and settles it too.
TEST_F(Editing, AClickThatChangesNoBitStillCountsAsAnEdit) {
    auto& f = StartWith(std::vector<uint8_t>(64, 0xA5));  // cell 0 set, cell 1 clear
    const struct {
        const char* name;
        std::function<void()> settle;
    } cases[] = {
        {"a save", [&] { Trigger(f.Save1); }},
        {"an undo", [&] {
             ClickCell(Qt::LeftButton, 1, 5);
             ClickCell(Qt::LeftButton, 0, 5);
             ASSERT_TRUE(f.Modified());
             Trigger(f.Undo1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before = Image();
        ASSERT_FALSE(f.Modified());
        ClickCell(Qt::LeftButton, 0, 3);
        ClickCell(Qt::RightButton, 1, 3);
        EXPECT_EQ(Image(), before);
        EXPECT_TRUE(f.Modified());
        EXPECT_FALSE(f.Undo1->Enabled());
        c.settle();
        EXPECT_EQ(Image(), before);
        EXPECT_FALSE(f.Modified());
    }
}

// A pointer held in one cell edits it once: if the bit is changed behind the
// stroke's back, further moves inside the same cell leave it alone.
TEST_F(Editing, HoldingThePointerInACellEditsItOnce) {
    const struct {
        const char* name;
        Qt::MouseButton button;
        bool toggleMode;
        int cell;
    } cases[] = {
        {"right on a set cell", Qt::RightButton, false, 0},
        {"left on a clear cell", Qt::LeftButton, false, 1},
        {"toggle on a clear cell", Qt::LeftButton, true, 1},
        {"toggle on a set cell", Qt::LeftButton, true, 0},
    };
    auto& f = StartWith(std::vector<uint8_t>(32, 0xA5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (f.Bitmode->Checked() != c.toggleMode) PressKey(Qt::Key_B, Qt::ControlModifier);
        std::fill_n(f.State.Bytes.Data(), 32, uint8_t(0xA5));
        const uint8_t mask = uint8_t(0x80 >> c.cell);
        const TRect r = OracleOf(f).CellRect(c.cell, 4);
        Press(c.button, Centre(c.cell, 4));
        const bool edited = f.State.Bytes[4] & mask;
        EXPECT_NE(edited, bool(0xA5 & mask)) << "the press edits the cell";
        EXPECT_EQ(f.State.LastCellX, c.cell);
        EXPECT_EQ(f.State.LastRow, 4);

        // Flip it back behind the stroke, then wander inside the cell, its left line included.
        f.State.Bytes[4] ^= mask;
        for (const QPoint p : {QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1), QPoint(r.Left - 1, r.Top),
                               QPoint(r.Left + 2, r.Top - 1), Centre(c.cell, 4)})
            MoveTo(c.button, p);
        EXPECT_EQ(bool(f.State.Bytes[4] & mask), !edited) << "still in the same cell: no second edit";

        // The next cell is edited as the pointer enters it.
        const int next = c.cell + 2;  // same bit value as the first on 1010 0101
        const uint8_t nextMask = uint8_t(0x80 >> next);
        MoveTo(c.button, Centre(next, 4));
        EXPECT_EQ(bool(f.State.Bytes[4] & nextMask), edited);
        EXPECT_EQ(f.State.LastCellX, next);
        Release(c.button, Centre(next, 4));
    }
}

// ---------------------------------------------------------------------------
// Leaving the grid during a stroke

TEST_F(Editing, DraggingOffTheGridChangesNothingUntilThePointerComesBack) {
    auto& f = StartWith(std::vector<uint8_t>(400, 0x00));
    SetByteWidth(2);
    SetClientHeight(240);
    const auto& s = f.State;
    const int gridRight = OracleOf(f).GridRight();  // the last grid line
    const struct {
        const char* name;
        QPoint at;
    } offGrid[] = {
        {"on the bottom edge", {60, 240}},
        {"below the client area", {60, 300}},
        {"far below", {60, 5000}},
        {"above the client area", {60, -1}},
        {"far above", {60, -400}},
        {"past the last column", {gridRight + 1, 30}},
        {"on the grid's right edge", {gridRight, 30}},
        {"over the scroll bar", {f.ClientWidget()->width() - 5, 30}},
        {"right of the window", {f.ClientWidget()->width() + 40, 30}},
        {"a whole cell left of the grid", {s.OffsetWidth - s.CellWidth - 1, 30}},
        {"far left", {-200, 30}},
    };
    for (const auto& c : offGrid) {
        SCOPED_TRACE(c.name);
        std::fill_n(f.State.Bytes.Data(), 400, uint8_t(0));
        Press(Qt::LeftButton, Centre(3, 5));
        ASSERT_EQ(f.State.Bytes[5], 0x10);
        // The one jump off the grid edits the grid's cells on the line to the point
        // left behind, as if the pointer had passed over them; the point itself and
        // the moves off the grid edit nothing.
        auto expected = Image();
        const int pitch = s.CellWidth + 1;
        const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        const TScreenCell outside{floorDiv(c.at.x() - s.OffsetWidth, pitch), floorDiv(c.at.y(), s.RowHeight)};
        // Both columns show byte `row` on row `row`, most significant bit leftmost.
        for (const TScreenCell& cell : CellsOnStrokeLine({3, 5}, outside))
            if (cell.K >= 0 && cell.K < 16 && cell.Row >= 0 && cell.Row * s.RowHeight < 240)
                expected[size_t(cell.Row)] |= uint8_t(0x80 >> (cell.K % 8));
        MoveTo(Qt::LeftButton, c.at);
        EXPECT_EQ(Image(), expected);
        const int lastCell = f.State.LastCellX, lastRow = f.State.LastRow;
        MoveTo(Qt::LeftButton, QPoint(c.at.x(), c.at.y() < 0 ? c.at.y() - 3 : c.at.y() + 3));
        EXPECT_EQ(Image(), expected);
        EXPECT_EQ(f.State.LastCellX, lastCell);
        EXPECT_EQ(f.State.LastRow, lastRow);
        // Back on the grid, in another cell, of the other column: painting goes on.
        MoveTo(Qt::LeftButton, Centre(12, 7));
        EXPECT_EQ(f.State.Bytes[7] & 0x08, 0x08);
        Release(Qt::LeftButton, Centre(12, 7));
    }
}

TEST_F(Editing, ARightDragReleasedOutsideTheWindowEndsTheStroke) {
    auto& f = StartWith(std::vector<uint8_t>(100, 0xFF));
    Press(Qt::RightButton, Centre(0, 0));
    MoveTo(Qt::RightButton, Centre(1, 0));
    ASSERT_EQ(f.State.Bytes[0], 0x3F);
    MoveTo(Qt::RightButton, {-300, -300});
    Release(Qt::RightButton, {-300, -300});
    const auto afterStroke = Image();
    // Hovering over the grid with no button down changes nothing.
    for (int k = 0; k < 8; ++k) MoveTo(Qt::NoButton, Centre(k, 2));
    MoveTo(Qt::NoButton, Centre(3, 0));
    EXPECT_EQ(Image(), afterStroke);
    EXPECT_TRUE(CellSet(5, 2));
}

TEST_F(Editing, LessThanACellLeftOfTheGridStillPaintsTheFirstCell) {
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretched" : "normal");
        form.reset();
        auto& f = StartWith(std::vector<uint8_t>(100, 0x00));
        if (stretch) PressKey(Qt::Key_T, Qt::ControlModifier);
        SetByteWidth(3);
        const int ow = f.State.OffsetWidth, cw = f.State.CellWidth;
        ASSERT_EQ(cw, stretch ? 24 : 12);
        const struct {
            int dx;
            bool paints;
        } cases[] = {{-1, true}, {-6, true}, {-cw, true}, {-cw - 1, false}, {-cw - 2, false}, {-ow, false}};
        int row = 1;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "x = grid - " << -c.dx);
            std::fill_n(f.State.Bytes.Data(), 100, uint8_t(0));
            // From the first cell of the row above, so that the line between the two
            // samples crosses no other cell of the grid.
            Press(Qt::LeftButton, Centre(0, row));
            MoveTo(Qt::LeftButton, {ow + c.dx, Centre(0, row + 1).y()});
            Release(Qt::LeftButton, {ow + c.dx, Centre(0, row + 1).y()});
            EXPECT_EQ(f.State.Bytes[size_t(row)], 0x80);
            EXPECT_EQ(f.State.Bytes[size_t(row + 1)], c.paints ? 0x80 : 0x00);
            EXPECT_EQ(f.State.CurrentColumn, 0) << "a drag there selects nothing";
            ++row;
        }
        // A press at the same place is a press on the labels: it selects a column.
        std::fill_n(f.State.Bytes.Data(), 100, uint8_t(0));
        f.History.MarkClean();
        Press(Qt::LeftButton, {ow - 3, Centre(0, 1).y()});
        MoveTo(Qt::LeftButton, Centre(5, 1));
        Release(Qt::LeftButton, Centre(5, 1));
        EXPECT_EQ(f.State.CurrentColumn, 1);
        EXPECT_EQ(Image(), std::vector<uint8_t>(100, 0x00));
        EXPECT_FALSE(f.Modified());
    }
}

// ---------------------------------------------------------------------------
// The bit changed is the bit drawn: every cell of several rows, under every
// combination of options that changes where a bit is drawn.

struct GridCase {
    const char* name;
    bool mirror, playfield, stretch, descend, invert;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

const GridCase kGridCases[] = {
    {"MirrorAndPlayfield", true, true, false, false, false},
    {"NoOptions", false, false, false, false, false},
    {"Mirror", true, false, false, false, false},
    {"Playfield", false, true, false, false, false},
    {"Stretch", false, false, true, false, false},
    {"Descend", false, false, false, true, false},
    {"Invert", false, false, false, false, true},
    {"Everything", true, true, true, true, true},
};

class ClickedBit : public Editing, public ::testing::WithParamInterface<GridCase> {};

TEST_P(ClickedBit, IsTheOneDrawnInTheCell) {
    const GridCase& g = GetParam();
    constexpr int kSize = 300;
    auto& f = StartWith(Pattern(kSize, 21));
    SetClientHeight(240);
    SetByteWidth(4);
    if (g.mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
    if (g.playfield) PressKey(Qt::Key_P, Qt::ControlModifier);
    if (g.stretch) PressKey(Qt::Key_T, Qt::ControlModifier);
    if (g.descend) PressKey(Qt::Key_D, Qt::ControlModifier);
    if (g.invert) PressKey(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(f.Options().Mirror, g.mirror);
    ASSERT_EQ(f.Options().Playfield, g.playfield);
    ASSERT_EQ(f.Options().Ascend, !g.descend);
    ASSERT_EQ(f.Options().Invert, g.invert);
    ASSERT_EQ(f.State.CellWidth, g.stretch ? 24 : 12);
    ASSERT_EQ(f.ClientWidth(), FittedClientWidth(f, 4 * 8 * (f.State.CellWidth + 1) + 30 + 18));
    // Offsets inside, before and far past the file; the 20 visible rows of the four
    // columns show 80 different bytes in either order, so each bit is drawn once.
    f.State.ColumnOffsets = {0, 37, -50, 1000, 0, 0};
    f.Refresh();
    Settle();
    constexpr int kRows = 20;
    // Every cell left of the scroll bar: all 32, unless stretched cells make the grid
    // wider than the screen.
    const int cells = CellsInView();
    if (!g.stretch) {
        ASSERT_EQ(cells, 32);
    }
    ASSERT_GE(cells, 24);

    for (const int row : {0, 1, 2, kRows - 1}) {
        for (int k = 0; k < cells; ++k) {
            SCOPED_TRACE(testing::Message() << "cell " << k << " row " << row);
            const auto imageBefore = Image();
            const auto pictureBefore = Picture(kRows);
            const bool wasSet = CellSet(k, row);
            f.History.MarkClean();

            ClickCell(wasSet ? Qt::RightButton : Qt::LeftButton, k, row);

            const auto imageAfter = Image();
            int changedBytes = 0;
            size_t address = 0;
            for (size_t a = 0; a < imageAfter.size(); ++a)
                if (imageAfter[a] != imageBefore[a]) {
                    ++changedBytes;
                    address = a;
                }
            ASSERT_EQ(changedBytes, 1);
            ASSERT_EQ(std::popcount(unsigned(imageAfter[address] ^ imageBefore[address])), 1);
            const int p = k / 8;
            const int column = g.mirror ? 3 - p : p;
            ASSERT_EQ(int32_t(address), AddressOf(f.State.ColumnOffsets[size_t(column)], row, kSize, !g.descend));
            ASSERT_TRUE(f.Modified());

            auto pictureExpected = pictureBefore;
            const size_t index = size_t(row * cells + k);
            pictureExpected[index] = !pictureExpected[index];
            const auto pictureAfter = Picture(kRows);
            ASSERT_EQ(pictureAfter[index], !wasSet) << "the cell clicked shows the other value";
            ASSERT_EQ(pictureAfter, pictureExpected) << "no other cell changes";
        }
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

// ---------------------------------------------------------------------------
// A fast drag: the pointer reports only a few samples, and every cell on the
// straight line between two samples is edited as if the pointer had stopped there.

TEST_F(Editing, AFastStrokeEditsEveryCellOnTheLineBetweenSamples) {
    struct Sample {
        int k, row;
    };
    const struct {
        const char* name;
        Qt::MouseButton button;
        std::vector<Sample> samples;  // the press, then the moves
        std::vector<std::pair<int, int>> cells;  // (k, row) that end up edited
    } cases[] = {
        {"twelve cells across two columns in two moves", Qt::LeftButton, {{0, 2}, {6, 2}, {11, 2}},
         {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2}}},
        {"a diagonal", Qt::LeftButton, {{1, 1}, {5, 5}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"straight down", Qt::LeftButton, {{4, 0}, {4, 3}}, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        {"a shallow slope, right to left", Qt::RightButton, {{15, 0}, {0, 2}},
         {{15, 0}, {14, 0}, {13, 0}, {12, 0}, {11, 1}, {10, 1}, {9, 1}, {8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 1},
          {3, 2}, {2, 2}, {1, 2}, {0, 2}}},
    };
    auto& f = StartWith(std::vector<uint8_t>(100, 0x00));
    SetByteWidth(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t fill = c.button == Qt::LeftButton ? 0x00 : 0xFF;
        std::fill_n(f.State.Bytes.Data(), 100, fill);
        Press(c.button, Centre(c.samples[0].k, c.samples[0].row));
        for (size_t i = 1; i < c.samples.size(); ++i) MoveTo(c.button, Centre(c.samples[i].k, c.samples[i].row));
        Release(c.button, Centre(c.samples.back().k, c.samples.back().row));
        auto expected = std::vector<uint8_t>(100, fill);
        for (const auto& [k, row] : c.cells) {
            const uint8_t mask = uint8_t(0x80 >> (k % 8));
            uint8_t& byte = expected[size_t(f.State.ColumnOffsets[size_t(k / 8)] + row)];
            byte = fill ? uint8_t(byte & ~mask) : uint8_t(byte | mask);
        }
        EXPECT_EQ(Image(), expected);
    }
}

TEST_F(Editing, AFastStrokeSkipsTheCellsOffTheGrid) {
    auto& f = StartWith(std::vector<uint8_t>(100, 0x00));
    SetClientHeight(60);  // rows 0..4 whole, row 5 below the client area
    const int right = OracleOf(f).GridRight();
    // From cell 2 of row 1 to far right of the grid on row 1: cells 3..7, then nothing.
    Press(Qt::LeftButton, Centre(2, 1));
    MoveTo(Qt::LeftButton, {right + 200, Centre(2, 1).y()});
    // Down to row 3, still right of the grid: nothing on that line is on the grid.
    MoveTo(Qt::LeftButton, {right + 200, Centre(2, 3).y()});
    // Back to cell 0 of row 3: the line re-enters the grid at cell 7.
    MoveTo(Qt::LeftButton, Centre(0, 3));
    // Far below the client area in one move: row 4 is on the grid, the rows below
    // the client area are not.
    MoveTo(Qt::LeftButton, {Centre(0, 3).x(), 60 + 100});
    Release(Qt::LeftButton, {Centre(0, 3).x(), 60 + 100});
    auto expected = std::vector<uint8_t>(100, 0x00);
    expected[1] = 0x3F;  // cells 2..7
    expected[3] = 0xFF;
    expected[4] = 0x80;
    EXPECT_EQ(Image(), expected);
    EXPECT_TRUE(dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Options, ClickedBit, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, DescendCountsRowsDownFromTheLastByte) {
    auto& f = StartWith(std::vector<uint8_t>(100, 0x00));
    SetClientHeight(300);
    SetByteWidth(2);
    PressKey(Qt::Key_D, Qt::ControlModifier);
    PressKey(Qt::Key_Home);
    ASSERT_EQ(f.State.ColumnOffsets[0], 0);
    ASSERT_EQ(f.State.ColumnOffsets[1], 0);
    const struct {
        int k, row;
        size_t address;
        uint8_t value;
    } cases[] = {{0, 2, 97, 0x80}, {7, 0, 99, 0x01}, {9, 0, 99, 0x40}, {12, 5, 94, 0x08}, {3, 24, 75, 0x10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.k << " row " << c.row);
        const auto before = Image();
        ClickCell(Qt::LeftButton, c.k, c.row);
        auto expected = before;
        expected[c.address] |= c.value;
        EXPECT_EQ(Image(), expected);
    }
}

TEST_F(Editing, ColumnsScrolledApartEachEditTheirOwnBytes) {
    auto& f = StartWith(std::vector<uint8_t>(200, 0x00));
    SetByteWidth(3);
    SetClientHeight(240);
    PressKey(Qt::Key_Tab);  // column 1
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Tab);  // column 2
    PressKey(Qt::Key_PageDown);
    ASSERT_EQ(f.State.ColumnOffsets[0], 0);
    ASSERT_EQ(f.State.ColumnOffsets[1], 5);
    ASSERT_EQ(f.State.ColumnOffsets[2], 20);
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "in order");
        if (f.Mirror1->Checked() != mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
        ASSERT_EQ(f.State.ColumnOffsets[1], 5);
        for (const int row : {0, 3, 19}) {
            for (int p = 0; p < 3; ++p) {
                SCOPED_TRACE(testing::Message() << "row " << row << " position " << p);
                const int column = mirror ? 2 - p : p;
                std::fill_n(f.State.Bytes.Data(), 200, uint8_t(0));
                f.History.MarkClean();
                ClickCell(Qt::LeftButton, 8 * p + 2, row);
                auto expected = std::vector<uint8_t>(200, 0);
                expected[size_t(f.State.ColumnOffsets[size_t(column)] + row)] = mirror ? 0x04 : 0x20;
                EXPECT_EQ(Image(), expected);
                EXPECT_TRUE(f.Modified());
            }
        }
    }
}

}  // namespace
}  // namespace tessarin::test
