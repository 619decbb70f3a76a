// Zoom: the levels the keys step through, the whole picture and layout at each, and
// painting with cells of a pixel or two.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class Zoom : public WindowFixture {};

// Out to the smallest level and in to the largest: at each the canvas is the grid of
// the model pixel for pixel, and the layout counts rows of the new height; Actual size
// brings back the very picture of the start.
TEST_F(Zoom, EveryLevelShowsTheGridAndActualSizeRestoresIt) {
    const auto bytes = Pattern(6000, 12);
    auto& f = StartWith(bytes);
    SetClientHeight(300);
    SetByteWidth(3);
    dialogs.InputAnswers.push_back("3");
    PressKey(Qt::Key_R, Qt::ControlModifier);
    PressKey(Qt::Key_M, Qt::ControlModifier);
    PressKey(Qt::Key_Tab);  // a framed column
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Down);
    const QImage actual = f.Canvas().Image().copy();
    const int width = f.ClientWidth();
    ASSERT_TRUE(CanvasShowsGrid(f, bytes));

    auto expectLevel = [&](int pitch) {
        SCOPED_TRACE("row pitch " + std::to_string(pitch));
        ASSERT_EQ(f.State.RowHeight, pitch);
        ASSERT_EQ(f.State.CellWidth, pitch);
        const GridOracle o = OracleOf(f);
        EXPECT_EQ(f.ClientWidth(), o.GridRight() + 18);
        const int rows = f.ClientHeight() / pitch;
        // The last byte can reach the last whole row.
        const int max = 5999 - (rows - 1) * 3;
        EXPECT_EQ(f.ScrollBar().Max(), max < 2 ? 5999 : max);
        EXPECT_EQ(f.ScrollBar().LargeChange(), rows * 3);
        if (pitch <= 4 || pitch == 8 || pitch == 48) EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        else EXPECT_TRUE(GridShowsBytes(f, bytes));
    };
    for (const int pitch : {8, 6, 4, 3, 2, 1}) {
        PressKey(Qt::Key_Minus, Qt::ControlModifier);
        expectLevel(pitch);
    }
    PressKey(Qt::Key_Minus, Qt::ControlModifier);
    expectLevel(1);
    for (const int pitch : {2, 3, 4, 6, 8, 12, 16, 24, 36, 48}) {
        PressKey(Qt::Key_Equal, Qt::ControlModifier);
        expectLevel(pitch);
    }
    PressKey(Qt::Key_Plus, Qt::ControlModifier);
    expectLevel(48);
    PressKey(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(f.ClientWidth(), width);
    EXPECT_EQ(f.Canvas().Image(), actual);
}

// Zoomed out a row holds hundreds of bytes a screen, and the labels go to every few
// rows at addresses that are whole multiples of those rows.
TEST_F(Zoom, StretchAndLabelsAtSmallLevels) {
    const auto bytes = Pattern(9000, 3);
    auto& f = StartWith(bytes);
    SetClientHeight(300);
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_EQ(f.State.RowHeight, 2);
    PressKey(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(f.State.CellWidth, 4);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    EXPECT_EQ(OracleOf(f).LabelEvery(), 6);
    PressKey(Qt::Key_Down);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    PressKey(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(f.State.CellWidth, 24);
    PressKey(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(f.State.CellWidth, 12);
}

// With cells of one to three pixels every pixel of a cell edits that cell's bit.
TEST_F(Zoom, PaintingEditsTheBitUnderThePointerAtSmallLevels) {
    for (const int steps : {6, 5, 4}) {  // row pitches 1, 2 and 3
        form.reset();
        auto& f = StartWith(std::vector<uint8_t>(2000, 0));
        SetClientHeight(200);
        SetByteWidth(2);
        for (int i = 0; i < steps; ++i) PressKey(Qt::Key_Minus, Qt::ControlModifier);
        const GridOracle o = OracleOf(f);
        SCOPED_TRACE("row pitch " + std::to_string(o.rowHeight));
        for (const auto& [k, row] : std::vector<std::pair<int, int>>{{0, 0}, {9, 3}, {15, 40}, {7, 11}}) {
            const TRect r = o.CellRect(k, row);
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) {
                    Click(Qt::LeftButton, x, y);
                    const size_t address = size_t(o.Address(k / 8, row));
                    ASSERT_EQ(f.State.FileBuffer[address], o.Mask(k / 8, k % 8)) << x << "," << y;
                    f.State.FileBuffer[address] = 0;
                }
        }
        EXPECT_TRUE(dialogs.Messages.empty());
    }
}

}  // namespace
}  // namespace tessarin::test
