// Zoom: the levels the keys step through, the whole picture and layout at each, and
// painting with cells of a pixel or two.
#include <map>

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
        EXPECT_EQ(f.ClientWidth(), FittedClientWidth(f, o.GridRight() + 18));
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
                    ASSERT_EQ(f.State.Bytes[address], o.Mask(k / 8, k % 8)) << x << "," << y;
                    f.State.Bytes[address] = 0;
                }
        }
        EXPECT_TRUE(dialogs.Messages.empty());
    }
}

class ZoomedOutLabels : public WindowFixture {
protected:
    // A label as TextRect draws it in a rectangle `height` pixels high, kept per address.
    const QImage& Drawn(TForm1& f, int height, int64_t address) {
        auto [it, added] = drawn_.try_emplace({height, address});
        if (added) {
            TCanvas label(f.palette());
            label.SetSize(f.State.OffsetWidth, height, TColor::clBtnFace);
            label.SetFont(f.WindowFont(), TColor::clWindowText);
            label.SetBrushColor(TColor::clInfoBk);
            label.TextRect({0, 0, f.State.OffsetWidth, height}, 1, -1, FormatOffset("%4.4x", address));
            it->second = label.Image().copy();
        }
        return it->second;
    }
    std::map<std::pair<int, int64_t>, QImage> drawn_;

    // A label spans the rows down to the next one and shows the framed column's address
    // of its row; a row with no label in the rows above it is blank. Returns how many
    // labels came nearer the one before than their spacing (round the file's end).
    int ExpectLabels(TForm1& f, const std::vector<uint8_t>& bytes) {
        const GridOracle o = OracleOf(f);
        SCOPED_TRACE("row pitch " + std::to_string(o.rowHeight));
        EXPECT_EQ(o.Line(), 0);
        EXPECT_TRUE(CanvasShowsGrid(f, bytes));
        const int every = o.LabelEvery(), pitch = o.rowHeight, height = f.ClientHeight();
        const int framed = o.FramedPosition(f.State.CurrentColumn);
        const QImage image = f.Canvas().Image().copy();
        const QRgb blank = f.Canvas().Rgb(TColor::clInfoBk);
        int labels = 0, closer = 0, last = -1000;
        for (int r = 0; r * pitch < height; ++r) {
            // The label over this row: the nearest labelled row at most `every` - 1 above.
            int from = r;
            while (from > r - every && from >= 0 && !o.Labelled(framed, from)) --from;
            const bool labelled = from > r - every && from >= 0;
            if (labelled && from == r) {
                ++labels;
                closer += r - last < every;
                last = r;
            }
            const QImage& label = labelled ? Drawn(f, every * pitch, o.Address(framed, from)) : QImage();
            for (int y = r * pitch; y < std::min((r + 1) * pitch, height); ++y)
                for (int x = 0; x < o.offsetWidth; ++x) {
                    const QRgb want = labelled ? label.pixel(x, y - from * pitch) : blank;
                    if (image.pixel(x, y) != want) {
                        ADD_FAILURE() << "row " << r << " pixel " << x << "," << y;
                        return closer;
                    }
                }
        }
        EXPECT_GT(labels, 2);
        return closer;
    }
};

// Zoomed out to rows of 3, 2 and 1 pixels and back in to 2, the labels at each level.
// In a small file the columns wrap round its end within a screen, so labels come closer
// than their spacing and a later one covers the rest of an earlier one; the last row is
// only partly on the image.
TEST_F(ZoomedOutLabels, ShowTheirAddressesAtEveryLevelAndAcrossWraps) {
    struct Case {
        bool descend;
        const char* stride;
        size_t size;
        bool wraps;  // whether the framed column wraps round the file's end within a screen
    };
    const Case cases[] = {{false, "1", 97, true},    {true, "3", 97, true},     {false, "3", 97, true},
                          {true, "1", 97, true},     {true, "1", 2000, false},  {true, "3", 2000, false},
                          {false, "2", 2000, false},
                          // a label on every other row, more kinds of them than a screen's worth
                          {false, "201", 400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descend ? "descend" : "ascend") + " stride " + c.stride + " size " +
                     std::to_string(c.size));
        const auto bytes = Pattern(c.size, 5);
        form.reset();
        drawn_.clear();
        auto& f = StartWith(bytes);
        SetClientHeight(301);
        SetByteWidth(3);
        dialogs.InputAnswers.push_back(c.stride);
        PressKey(Qt::Key_R, Qt::ControlModifier);
        if (c.descend) PressKey(Qt::Key_D, Qt::ControlModifier);
        PressKey(Qt::Key_M, Qt::ControlModifier);
        PressKey(Qt::Key_Tab);
        for (int i = 0; i < 4; ++i) PressKey(Qt::Key_Down);
        if (!c.wraps) PressKey(Qt::Key_Home);  // a framed column that stays inside the file
        for (int i = 0; i < 4; ++i) PressKey(Qt::Key_Minus, Qt::ControlModifier);
        int closer = ExpectLabels(f, bytes);
        for (const Qt::Key key : {Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Equal}) {
            PressKey(key, Qt::ControlModifier);
            closer += ExpectLabels(f, bytes);
        }
        PressKey(Qt::Key_Down);  // one row on: each label one row up
        closer += ExpectLabels(f, bytes);
        if (c.wraps) {
            EXPECT_GT(closer, 0);
        }
    }
}

}  // namespace
}  // namespace tessarin::test
