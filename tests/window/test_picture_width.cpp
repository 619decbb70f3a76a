// Picture width: one picture N bytes across, shown and panned, painted, copied and
// found in, and the byte columns given back as they were.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class PictureWidth : public WindowFixture {
protected:
    void WidthText(const std::string& text) {
        dialogs.InputAnswers.push_back(text);
        PressKey(Qt::Key_K, Qt::ControlModifier);
    }

    // Every cell in view, sampled in its middle, shows bit x % 8 (from the left) of byte
    // x / 8 of the row that starts `offset` + r x stride, for x from the pan on.
    ::testing::AssertionResult PictureShows(const std::vector<uint8_t>& bytes, int64_t offset) {
        const auto& s = form->State;
        const TGridGeometry g = form->Geometry();
        const QRgb set = Colour(TColor::clWindowText), clear = Colour(TColor::clWindow);
        const int pitch = s.CellWidth + g.LineWidth();
        const int64_t n = int64_t(bytes.size());
        int checked = 0;
        for (int r = 0; r < g.PageRows(); ++r)
            for (int x = 8 * g.Pan(); x < 8 * s.PictureWidth; ++x) {
                const int px = s.OffsetWidth + (x - 8 * g.Pan()) * pitch + g.LineWidth() + s.CellWidth / 2;
                if (px >= form->ClientWidth() - 18) break;
                const int64_t a = ((offset + r * int64_t(s.RowStride) + x / 8) % n + n) % n;
                const QRgb want = (bytes[size_t(a)] & (0x80 >> (x % 8))) ? set : clear;
                const QRgb got = Pixel(px, r * s.RowHeight + g.LineWidth() + (s.RowHeight - 1) / 2);
                if (got != want)
                    return ::testing::AssertionFailure() << "cell " << x << " of row " << r << " (byte " << a << ")";
                ++checked;
            }
        if (checked < 8) return ::testing::AssertionFailure() << "only " << checked << " cells in view";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(PictureWidth, ShowsRowsOfNBytesAndGivesTheColumnsBack) {
    const auto bytes = Pattern(20000, 5);
    auto& f = StartWith(bytes);
    SetClientHeight(300);
    SetByteWidth(3);
    f.State.ColumnOffsets = {100, 7, 4000, 0, 0, 0};
    PressKey(Qt::Key_Tab);  // column 1 current
    const QImage columns = f.Canvas().Image().copy();
    const auto offsets = f.State.ColumnOffsets;

    WidthText("0x28");
    ASSERT_EQ(f.State.PictureWidth, 40);
    EXPECT_EQ(f.State.RowStride, 40) << "a picture wider than the stride sets the stride";
    EXPECT_FALSE(f.Playfield1->Enabled());
    EXPECT_TRUE(PictureShows(bytes, 100)) << "the picture starts at the lead column's offset";
    // Each label gives its row's first address.
    for (const int row : {0, 1, 5})
        EXPECT_EQ(LabelImage(f, row), ExpectedLabelImage(f, FormatOffset(f.State.OffsetFormat, 100 + 40 * row), row));

    // Records of four rows: a line over each record's first row, across the whole view.
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"0", "160"});
    Trigger(f.Records1);
    const QRgb highlight = Colour(TColor::clHighlight), face = Colour(TColor::clBtnFace);
    const int right = f.Geometry().ViewRight() - 2;
    for (const auto& [row, marked] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, false}, {5, true}}) {
        // The picture starts at 100, so records start at 160 and 320, in rows 1 and 5.
        const int y = row * f.State.RowHeight;
        EXPECT_EQ(Pixel(40, y), marked ? highlight : face) << "row " << row;
        EXPECT_EQ(Pixel(right, y), marked ? highlight : face) << "row " << row;
    }
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"0", ""});
    Trigger(f.Records1);

    // Zoomed out far enough the whole picture fits.
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(f.Geometry().MaxPan(), 0);
    EXPECT_TRUE(PictureShows(bytes, 100));
    PressKey(Qt::Key_0, Qt::ControlModifier);

    // Back to columns: width, offsets, current column, stride and pixels as they were.
    WidthText("");
    EXPECT_EQ(f.State.PictureWidth, 0);
    EXPECT_EQ(f.State.ByteWidth, 3);
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_EQ(f.State.ColumnOffsets, offsets);
    EXPECT_EQ(f.State.RowStride, 1);
    EXPECT_TRUE(f.Playfield1->Enabled());
    EXPECT_EQ(f.Canvas().Image(), columns);

    // A picture scrolled down gives the columns back moved as far, by Ctrl+W too.
    WidthText("40");
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.State.PictureWidth, 0);
    EXPECT_EQ(f.State.ByteWidth, 3);
    EXPECT_EQ(f.State.ColumnOffsets[0], offsets[0] + 40);
    EXPECT_EQ(f.State.ColumnOffsets[2], offsets[2] + 40);
}

TEST_F(PictureWidth, BadWidthsSayWhyAndChangeNothing) {
    auto& f = StartWith(Pattern(5000, 2));
    WidthText("8");
    for (const char* text : {"4097", "abc", "-1", "0x", "1.5"}) {
        SCOPED_TRACE(text);
        dialogs.Messages.clear();
        WidthText(text);
        EXPECT_EQ(f.State.PictureWidth, 8);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_NE(dialogs.Messages[0].Text.find("1 to 4096"), std::string::npos);
    }
}

// Left and Right pan a byte, Ctrl+Left and Ctrl+Right a screen, never past either edge;
// in byte columns they do nothing.
TEST_F(PictureWidth, LeftAndRightPanAPictureWiderThanTheWindow) {
    const auto bytes = Pattern(1 << 20, 7);
    auto& f = StartWith(bytes);
    SetClientHeight(200);
    PressKey(Qt::Key_Right);
    EXPECT_EQ(f.State.PanBytes, 0);
    WidthText("4096");
    const TGridGeometry g = f.Geometry();
    ASSERT_GT(g.MaxPan(), 0);
    PressKey(Qt::Key_Right);
    PressKey(Qt::Key_Right);
    EXPECT_EQ(f.Geometry().Pan(), 2);
    EXPECT_TRUE(PictureShows(bytes, 0));
    PressKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(f.Geometry().Pan(), 2 + g.WholeShownBytes());
    for (int i = 0; i < 4096; i += g.WholeShownBytes()) PressKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(f.Geometry().Pan(), g.MaxPan()) << "the right edge";
    EXPECT_TRUE(PictureShows(bytes, 0));
    PressKey(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(f.Geometry().Pan(), g.MaxPan() - g.WholeShownBytes());

    // The horizontal bar and wheel pan too; the status bar names the width.
    ASSERT_TRUE(f.HorzScrollBarShown());
    f.HorzScrollBar().SetPosition(0);
    Settle();
    EXPECT_EQ(f.Geometry().Pan(), 0);
    EXPECT_TRUE(PictureShows(bytes, 0));
    EXPECT_TRUE(SendWheel(f, QPoint(-120, 0)));
    Settle();
    EXPECT_EQ(f.Geometry().Pan(), 4);
    EXPECT_EQ(f.HorzScrollBar().Position(), 4);
    Trigger(f.StatusBar1);
    EXPECT_NE(f.StatusBarText().find("width 4096"), std::string::npos) << f.StatusBarText();
    // Byte columns that fit need no bar.
    WidthText("0");
    EXPECT_FALSE(f.HorzScrollBarShown());
}

// A stroke goes on in picture cells: panned under a held button, the next move joins
// the cell pressed to the one under the pointer, with no gap.
TEST_F(PictureWidth, AStrokeAcrossAPanLeavesNoGap) {
    std::vector<uint8_t> bytes(100000, 0);
    auto& f = StartWith(bytes);
    SetClientHeight(200);
    WidthText("1000");
    const TGridGeometry g = f.Geometry();
    const TRect cell = g.CellRect(8, 2);  // byte 1, row 2
    const QPoint at(cell.Left + 2, cell.Top + 2);
    SendMouse(f.ClientWidget(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    PressKey(Qt::Key_Right);
    PressKey(Qt::Key_Right);
    SendMouse(f.ClientWidget(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(f.ClientWidget(), QEvent::MouseButtonRelease, at + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
    Settle();
    // Picture cells 8 to 24 of row 2: bytes 1 and 2 whole, and bit 7 of byte 3.
    const auto& image = f.State.Bytes;
    EXPECT_EQ(image[2 * 1000 + 1], 0xFF);
    EXPECT_EQ(image[2 * 1000 + 2], 0xFF);
    EXPECT_EQ(image[2 * 1000 + 3], 0x80);
    EXPECT_EQ(image[2 * 1000 + 0], 0x00);
    PressKey(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(image[2 * 1000 + 2], 0x00) << "one step to undo";
}

TEST_F(PictureWidth, CopyGivesNBytesARowAndFindPansToTheMatch) {
    std::vector<uint8_t> bytes(50000, 0);
    bytes[3 * 400 + 350] = 0xA5;
    bytes[3 * 400 + 351] = 0x5A;
    auto& f = StartWith(bytes);
    SetClientHeight(100);
    WidthText("400");
    ASSERT_LT(f.Geometry().WholeShownBytes(), 350);
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"A5 5A"});
    PressKey(Qt::Key_F, Qt::ControlModifier);
    const TGridGeometry g = f.Geometry();
    EXPECT_EQ(g.Address(0, 0), 3 * 400) << "the match's row on top, rows kept in their phase";
    EXPECT_GE(350, g.Pan());
    EXPECT_LT(351, g.Pan() + g.WholeShownBytes()) << "panned to show the match";
    EXPECT_TRUE(PictureShows(bytes, 3 * 400));

    FakeClipboard clip;
    f.SetClipboard(clip);
    WidthText("40");
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_C, Qt::ControlModifier);
    const std::string text = clip.Content.value_or("");
    const size_t firstLine = text.find('\n');
    ASSERT_NE(firstLine, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, firstLine), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(clip.Picture.width(), 320);
}

}  // namespace
}  // namespace tessarin::test
