// Input at the edges: keys that share codes with the navigation keys, pointer positions
// between pixels, scroll bar commands without an action, wheel reports that change
// direction, and very long file names.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <filesystem>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

using InputEdges = WindowFixture;

TEST_F(InputEdges, PunctuationKeysDoNotScroll) {
    auto& f = StartWith(Pattern(1000, 2));
    f.ScrollBar().SetPosition(500);
    // Their Qt codes equal the virtual keys of Page Up, Page Down, End, Home, Up and Down.
    for (const Qt::Key key : {Qt::Key_Exclam, Qt::Key_QuoteDbl, Qt::Key_NumberSign, Qt::Key_Dollar,
                              Qt::Key_Ampersand, Qt::Key_ParenLeft, Qt::Key_Percent, Qt::Key_Apostrophe}) {
        SCOPED_TRACE(int(key));
        PressKey(key, Qt::ShiftModifier);
        PressKey(key);
        EXPECT_EQ(f.ScrollBar().Position(), 500);
    }
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.ScrollBar().Position(), 501);
}

TEST_F(InputEdges, APointerBetweenPixelsHitsTheCellOfThePixelItIsOver) {
    auto& f = StartWith(std::vector<uint8_t>(64, 0));
    const auto& s = f.State;
    // x = OffsetWidth + 12.6 is over the last pixel of cell 0, y = 11.6 over the last row of row 0.
    const QPointF at(s.OffsetWidth + 12.6, 11.6);
    QWidget* w = f.ClientWidget();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(f.State.Bytes[0], 0x80);
    EXPECT_EQ(f.State.Bytes[1], 0x00);

    // Just left of the grid by half a pixel is still the label column: a column selection.
    Trigger(f.N2);
    const QPointF label(s.OffsetWidth - 0.5, 30);
    QMouseEvent onLabel(QEvent::MouseButtonPress, label, w->mapToGlobal(label), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &onLabel);
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_EQ(f.State.Bytes[2], 0x00);
}

TEST_F(InputEdges, ScrollBarValueSetWithoutAnActionStillMovesTheFile) {
    auto& f = StartWith(Pattern(1000, 5));
    SetClientHeight(240);
    // What the scroll bar's "Scroll here" command does: a value, no action.
    f.ScrollBarWidget()->setValue(300);
    Settle();
    EXPECT_EQ(f.ScrollBar().Position(), 300);
    EXPECT_EQ(f.State.ColumnOffsets[0], 300);
    EXPECT_TRUE(GridShowsBytes(f, ReadBytes(f.DocumentFileName)));
    // Positions past the thumb's travel stay where the keys put them.
    PressKey(Qt::Key_End);
    EXPECT_EQ(f.ScrollBar().Position(), 979);
    EXPECT_EQ(f.ScrollBarWidget()->value(), 960);
}

TEST_F(InputEdges, WheelReportsAreSummedWhateverTheirDirection) {
    auto& f = StartWith(Pattern(1000, 5));
    f.ScrollBar().SetPosition(100);
    for (const int delta : {60, -30, 90}) SendWheel(f, QPoint(0, delta));
    EXPECT_EQ(f.ScrollBar().Position(), 96);  // 60 - 30 + 90 = 120: one notch up
}

TEST_F(InputEdges, SaveAsUnderAVeryLongNewName) {
    auto& f = StartWith({1, 2, 3});
    const std::string name = (dir.Path() / (std::string(250, 'n') + ".bin")).string();
    dialogs.SaveAnswers = {name};
    Trigger(f.Saveas1);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0].Text;
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace tessarin::test
