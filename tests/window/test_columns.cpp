// Which byte column is current: Tab, Enter and clicks on the row labels move the
// selection, the red frame follows it, and Mirror turns the grid around.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <set>
#include <utility>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// The tests drive a real window with key presses, mouse events and menu triggers, then compare the
// selection, the scroll position and the canvas with values worked out here. CurrentPosition turns
// the current column into its place on screen, FrameOutline turns that place into the pixels its
// frame should cover, and ExpectFrameOnCurrentColumnOnly compares them with the red pixels found
// on the canvas. A test loads its bytes, sets the width and then calls MakeCurrent, because places
// and frames depend on the width and on Mirror at the time of the call.
class Columns : public WindowFixture {
protected:
    // Screen position of a column, worked out here rather than asked of the program.
    int DisplayPosition(int column) const {
        // The formula is its own inverse: with 4 columns under Mirror, column 1 stands at position
        // 2, and the column at position 2 is 4 - 1 - 2 = 1.
        return form->Mirror1->Checked() ? form->State.ByteWidth - 1 - column : column;
    }
    int CurrentPosition() const { return DisplayPosition(form->State.CurrentColumn); }

    // Makes `column` current without going through the commands under test.
    void MakeCurrent(int column) {
        // Only the selection is written, with no range check, so the column must be below
        // ByteWidth. The scroll bar is not set here; a test that needs it to agree with the column
        // sets it itself.
        form->State.CurrentColumn = column;
        form->Refresh();
        Settle();
    }

    // Scans the whole canvas, so red in any unexpected place counts too. The match is exact and
    // includes full opacity: a shade close to red is not part of the frame.
    std::set<std::pair<int, int>> RedPixels() const {
        std::set<std::pair<int, int>> red;
        const QImage& img = form->Canvas().Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(255, 0, 0)) red.insert({x, y});
        return red;
    }

    // The one-pixel outline of the frame around the column at display position p:
    // from the grid line left of the column to the one right of it, top to bottom.
    std::set<std::pair<int, int>> FrameOutline(int p) const {
        std::set<std::pair<int, int>> outline;
        // The empty set makes the comparison demand that there is no red pixel at all.
        if (p == 0) return outline;  // the leftmost column has no frame
        const GridOracle o = OracleOf(*form);
        const int left = o.FrameLeft(p);
        const int right = o.FrameRight(p) - 1;  // inclusive: the next grid line
        const int bottom = form->ClientHeight() - 1;
        // Both loops insert the four corners; the set keeps each of them once.
        for (int x = left; x <= right; ++x) {
            outline.insert({x, 0});
            outline.insert({x, bottom});
        }
        for (int y = 0; y <= bottom; ++y) {
            outline.insert({left, y});
            outline.insert({right, y});
        }
        return outline;
    }

    // The two sets must be equal, so this fails for a missing piece of the frame as well as for
    // red left behind elsewhere.
    void ExpectFrameOnCurrentColumnOnly() {
        EXPECT_EQ(RedPixels(), FrameOutline(CurrentPosition()))
            << "column " << form->State.CurrentColumn << " at position " << CurrentPosition();
    }

    // Sends a single mouse event. A whole click takes two calls, a press and a release. The
    // default point lies near the left edge, over the row labels.
    void PressOnLabel(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x = 3, int y = 30) {
        // Qt reports the buttons held after the event, so a release no longer includes the button
        // that was let go.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        SendMouse(form->ClientWidget(), type, {x, y}, button, held, mods);
        Settle();
    }
};

// ---------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int step;  // +1: one place to the right on screen, -1: to the left
};
// GoogleTest finds this by the argument's namespace and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Shift alone decides the direction: each row with Shift goes left, while Ctrl, Alt and the keypad
// change nothing. Qt delivers Shift+Tab as the separate key Key_Backtab, hence the two key codes
// for Tab.
const KeyCase kKeyCases[] = {
    {"Tab", Qt::Key_Tab, Qt::NoModifier, +1},
    {"CtrlTab", Qt::Key_Tab, Qt::ControlModifier, +1},
    {"AltTab", Qt::Key_Tab, Qt::AltModifier, +1},
    {"CtrlAltTab", Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier, +1},
    {"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, -1},
    {"CtrlShiftTab", Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, -1},
    {"AltShiftTab", Qt::Key_Backtab, Qt::ShiftModifier | Qt::AltModifier, -1},
    {"Return", Qt::Key_Return, Qt::NoModifier, +1},
    {"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, +1},
    {"AltReturn", Qt::Key_Return, Qt::AltModifier, +1},
    {"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, -1},
    {"CtrlShiftReturn", Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier, -1},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, +1},
    {"ShiftKeypadEnter", Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, -1},
    {"CtrlKeypadEnter", Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier, +1},
};

// The fixture already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ColumnKeys : public Columns, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ColumnKeys, MoveOnePlaceOnScreenWithAndWithoutMirror) {
    const KeyCase& c = GetParam();
    auto& f = StartWith(Pattern(1000, 3));
    SetByteWidth(4);
    // The four shown columns get different offsets, so the scroll position alone tells which
    // column was selected.
    f.State.ColumnOffsets = {11, 22, 33, 44, 0, 0};
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "Mirror" : "no Mirror");
        // Ctrl+M toggles, so it is pressed only when the state differs from the one wanted.
        if (f.Mirror1->Checked() != mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
        // Start at screen position 1, so that both directions have a neighbour.
        MakeCurrent(mirror ? 2 : 1);
        // Copied after Mirror and MakeCurrent, so that a difference found later can come only from
        // the key under test.
        const auto offsets = f.State.ColumnOffsets;
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(CurrentPosition(), 1 + c.step);
        // Under Mirror a step to the right goes from position 1 to 2, which is column 3 - 2 = 1; a
        // step to the left reaches position 0, which is column 3.
        const int expected = mirror ? 3 - (1 + c.step) : 1 + c.step;
        EXPECT_EQ(f.State.CurrentColumn, expected);
        EXPECT_EQ(f.ScrollBar().Position(), offsets[size_t(expected)]);
        EXPECT_EQ(f.State.ColumnOffsets, offsets) << "selecting a column moves no offset";
        // By default Qt uses Tab to move the focus to the next widget, so the selection must not
        // cost the grid its keyboard focus.
        EXPECT_EQ(QApplication::focusWidget(), f.ClientWidget());
        ExpectFrameOnCurrentColumnOnly();
    }
    EXPECT_FALSE(f.Modified());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Keys, ColumnKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One key press at an edge. Both start and expected are column numbers, not screen positions, so
// the mirrored rows seem to run backwards.
struct WrapCase {
    int byteWidth;
    bool mirror;
    int start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;
};

// With width 6 under Mirror, column 5 is at position 0; Shift+Return wraps to position 5, which is
// column 0. With a single column every step lands on column 0 again.
TEST_F(Columns, SelectionWrapsAroundAtTheEdgesOfTheScreen) {
    const WrapCase cases[] = {
        {3, false, 2, Qt::Key_Tab, Qt::NoModifier, 0},       // rightmost + Tab -> leftmost
        {3, false, 0, Qt::Key_Backtab, Qt::ShiftModifier, 2},
        {3, true, 0, Qt::Key_Tab, Qt::NoModifier, 2},        // column 0 is shown rightmost
        {3, true, 2, Qt::Key_Backtab, Qt::ShiftModifier, 0},
        {6, false, 5, Qt::Key_Return, Qt::NoModifier, 0},
        {6, true, 5, Qt::Key_Return, Qt::ShiftModifier, 0},  // column 5 is shown leftmost
        {6, true, 0, Qt::Key_Enter, Qt::KeypadModifier, 5},
        {1, false, 0, Qt::Key_Tab, Qt::NoModifier, 0},
        {1, false, 0, Qt::Key_Backtab, Qt::ShiftModifier, 0},
        {1, true, 0, Qt::Key_Return, Qt::NoModifier, 0},
        {1, true, 0, Qt::Key_Return, Qt::ShiftModifier, 0},
    };
    auto& f = StartWith(Pattern(500, 4));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.byteWidth << (c.mirror ? " mirrored" : "") << " from "
                                        << c.start << " key " << std::hex << c.key);
        // The width goes first, since the start column has to exist before it is made current.
        SetByteWidth(c.byteWidth);
        if (f.Mirror1->Checked() != c.mirror) PressKey(Qt::Key_M, Qt::ControlModifier);
        MakeCurrent(c.start);
        PressKey(c.key, c.modifiers);
        EXPECT_EQ(f.State.CurrentColumn, c.expected);
        ExpectFrameOnCurrentColumnOnly();
    }
}

// Six columns at the largest zoom are wider than the screen: a column selected out of
// view pans into it, and the frame is drawn where it shows.
TEST_F(Columns, ASelectedColumnCutByTheWindowPansIntoView) {
    auto& f = StartWith(Pattern(4096, 3));
    SetByteWidth(6);
    for (int i = 0; i < 4; ++i) PressKey(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_GT(f.Geometry().MaxPan(), 0);
    for (int c = 1; c < 6; ++c) {
        PressKey(Qt::Key_Tab);
        const TGridGeometry g = f.Geometry();
        EXPECT_GE(c, g.Pan()) << "column " << c;
        EXPECT_LT(c, g.Pan() + g.WholeShownBytes()) << "column " << c;
        const TRect frame = g.ColumnFrameRect(c);
        EXPECT_EQ(Pixel(frame.Left, 5), qRgb(255, 0, 0)) << "column " << c;
        // No frame stays where an earlier column stood before the pan.
        const QImage& image = f.Canvas().Image();
        for (int x = 0; x < image.width(); ++x) {
            if (x < frame.Left || x >= frame.Right) {
                ASSERT_NE(image.pixel(x, 5), qRgb(255, 0, 0)) << x;
            }
        }
    }
    // Panned by the bar, the frame goes with its column.
    f.HorzScrollBar().SetPosition(0);
    Settle();
    const TRect frame = f.Geometry().ColumnFrameRect(5);
    const QImage& image = f.Canvas().Image();
    for (int x = 0; x < image.width(); ++x) {
        if (x < frame.Left || x >= frame.Right) {
            ASSERT_NE(image.pixel(x, 5), qRgb(255, 0, 0)) << x;
        }
    }
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(f.State.CurrentColumn, 0);
    EXPECT_EQ(f.Geometry().Pan(), 0);
}

TEST_F(Columns, KeysWorkWithNoFileLoaded) {
    // Scroll a file first, then open an empty one: the scroll position stays behind
    // on a disabled bar while every offset is back at 0.
    auto& f = StartWith(Pattern(1000, 5));
    SetByteWidth(3);
    for (int i = 0; i < 5; ++i) PressKey(Qt::Key_Down);
    ASSERT_EQ(f.ScrollBar().Position(), 5);
    dialogs.OpenAnswers.push_back(dir.Write("empty.bin", std::vector<uint8_t>{}));
    PressKey(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(f.State.FileSize, 0);
    ASSERT_FALSE(f.ScrollBar().Enabled());
    ASSERT_EQ(f.ScrollBar().Position(), 5);

    PressKey(Qt::Key_Tab);
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_EQ(f.ScrollBar().Position(), 0) << "the position is set to the column's offset";
    EXPECT_TRUE(f.ScrollBar().Enabled()) << "a bar whose position changed enables itself";

    // With the position unchanged the bar is left as it is.
    f.ScrollBar().SetEnabled(false);
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.State.CurrentColumn, 0);
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.State.CurrentColumn, 2) << "wraps to the right end";
    PressKey(Qt::Key_Return);
    EXPECT_EQ(f.State.CurrentColumn, 0);
    PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_EQ(f.ScrollBar().Position(), 0);
    EXPECT_FALSE(f.ScrollBar().Enabled());
    EXPECT_EQ(f.State.ColumnOffsets, (std::array<int64_t, kMaxColumns>{}));
    EXPECT_EQ(QApplication::focusWidget(), f.ClientWidget());
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(Columns, KeysWorkInAWindowThatNeverHadAFile) {
    auto& f = Start();
    // Each Ctrl+W adds a column, so two presses lead from one column to three.
    PressKey(Qt::Key_W, Qt::ControlModifier);
    PressKey(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(f.State.ByteWidth, 3);
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(f.State.CurrentColumn, 1);
    PressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.State.CurrentColumn, 2);
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(f.State.CurrentColumn, 0);
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.State.CurrentColumn, 2);
    // No column has an offset other than 0, so the position never changes and nothing enables the
    // bar.
    EXPECT_EQ(f.ScrollBar().Position(), 0);
    EXPECT_FALSE(f.ScrollBar().Enabled());
    EXPECT_EQ(f.Caption(), "Tessarin - No File Loaded");
}

// Tab must not walk the keyboard focus to another widget, and no shortcut of the
// window may take Tab or Enter away from the column selection.
TEST_F(Columns, TabAndEnterKeepTheFocusAndBeatEveryShortcut) {
    auto& f = StartWith(Pattern(300, 6));
    SetByteWidth(3);
    // The form is the parent and deletes the widget together with itself, as it does with the
    // action below.
    auto* other = new QLineEdit(&f);  // another widget that would take the focus
    other->setGeometry(0, 0, 10, 10);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    int stolen = 0;
    auto* thief = new QAction(&f);
    // Qt treats the keypad's Enter as a key sequence of its own, with the keypad modifier, so both
    // forms are claimed. F9 is no selection key and serves as the control at the end.
    thief->setShortcuts({QKeySequence(Qt::Key_Tab), QKeySequence(Qt::Key_Backtab),
                         QKeySequence(Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::Key_Return),
                         QKeySequence(Qt::Key_Enter), QKeySequence(Qt::KeypadModifier | Qt::Key_Enter),
                         QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Return),
                         QKeySequence(Qt::Key_F9)});
    thief->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(thief, &QAction::triggered, thief, [&stolen] { ++stolen; });
    // A QAction's shortcuts work only once the action belongs to a widget, and the menu provides
    // that.
    f.menuBar()->addMenu("Extra")->addAction(thief);
    f.ClientWidget()->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), f.ClientWidget());

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The column after this step. The steps build on each other from column 0, so moving one
        // changes the values expected after it: 1, 2, 1, 2, then 0 by wrapping, 1, 0.
        int expected;
    } steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1},          {Qt::Key_Tab, Qt::NoModifier, 2},
        {Qt::Key_Backtab, Qt::ShiftModifier, 1},   {Qt::Key_Return, Qt::NoModifier, 2},
        {Qt::Key_Enter, Qt::KeypadModifier, 0},    {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Return, Qt::ShiftModifier, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << s.key << " modifiers " << s.modifiers.toInt());
        PressKey(s.key, s.modifiers);
        EXPECT_EQ(f.State.CurrentColumn, s.expected);
        EXPECT_EQ(QApplication::focusWidget(), f.ClientWidget());
        EXPECT_EQ(stolen, 0);
    }
    // The extra menu item's shortcuts do work for keys other than these.
    PressKey(Qt::Key_F9);
    // This shows that the action was live all along; without it, a count of 0 above could just
    // mean that its shortcuts never worked.
    EXPECT_EQ(stolen, 1);
    EXPECT_EQ(f.State.CurrentColumn, 0);
}

// ---------------------------------------------------------------------------
// Clicks on the row labels

struct LabelCase {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    int step;
};
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

// Every button selects, and again only Shift turns the direction around.
const LabelCase kLabelCases[] = {
    {"Left", Qt::LeftButton, Qt::NoModifier, +1},
    {"Right", Qt::RightButton, Qt::NoModifier, +1},
    {"Middle", Qt::MiddleButton, Qt::NoModifier, +1},
    {"Back", Qt::BackButton, Qt::NoModifier, +1},
    {"CtrlLeft", Qt::LeftButton, Qt::ControlModifier, +1},
    {"ShiftLeft", Qt::LeftButton, Qt::ShiftModifier, -1},
    {"ShiftRight", Qt::RightButton, Qt::ShiftModifier, -1},
    {"ShiftMiddle", Qt::MiddleButton, Qt::ShiftModifier, -1},
    {"ShiftForward", Qt::ForwardButton, Qt::ShiftModifier, -1},
};

class LabelClicks : public Columns, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelClicks, APressSelectsANeighbourAndPaintsNothing) {
    const LabelCase& c = GetParam();
    auto& f = StartWith(Pattern(400, 7));
    SetByteWidth(4);
    const std::vector<uint8_t> before(f.State.Bytes.Data(), f.State.Bytes.Data() + 400);
    const int labelWidth = f.State.OffsetWidth;
    ASSERT_EQ(labelWidth, 30);

    const int xs[] = {0, labelWidth / 2, labelWidth - 1};
    int expected = 1;
    MakeCurrent(1);
    for (const int x : xs) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        PressOnLabel(QEvent::MouseButtonPress, c.button, c.modifiers, x, 40);
        expected = (expected + c.step + 4) % 4;
        EXPECT_EQ(f.State.CurrentColumn, expected);
        // The button is still down: dragging over the cells must not paint.
        SendMouse(f.ClientWidget(), QEvent::MouseMove, {labelWidth + 5, 40}, Qt::NoButton, c.button, c.modifiers);
        SendMouse(f.ClientWidget(), QEvent::MouseMove, {labelWidth + 60, 80}, Qt::NoButton, c.button, c.modifiers);
        PressOnLabel(QEvent::MouseButtonRelease, c.button, c.modifiers, labelWidth + 60, 80);
        ExpectFrameOnCurrentColumnOnly();
    }
    EXPECT_EQ(std::vector<uint8_t>(f.State.Bytes.Data(), f.State.Bytes.Data() + 400), before);
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.State.LastCellX, -1);
}

TEST_P(LabelClicks, ADoubleClickMovesTwoPlaces) {
    const LabelCase& c = GetParam();
    auto& f = StartWith(Pattern(400, 8));
    // Five columns with the middle one current leave two places on either side, so the result is 4
    // or 0 without any wrapping.
    SetByteWidth(5);
    MakeCurrent(2);
    // Qt sends a double click as press, release, double click, release. The second press arrives
    // only as the double-click event, so that event has to move the selection as well.
    PressOnLabel(QEvent::MouseButtonPress, c.button, c.modifiers);
    PressOnLabel(QEvent::MouseButtonRelease, c.button, c.modifiers);
    PressOnLabel(QEvent::MouseButtonDblClick, c.button, c.modifiers);
    PressOnLabel(QEvent::MouseButtonRelease, c.button, c.modifiers);
    EXPECT_EQ(f.State.CurrentColumn, 2 + 2 * c.step);
    EXPECT_FALSE(f.Modified());
    ExpectFrameOnCurrentColumnOnly();
}

// Both parameterized tests above run for each of the nine cases.
INSTANTIATE_TEST_SUITE_P(Buttons, LabelClicks, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Columns, LabelClicksFollowTheScreenOrderUnderMirror) {
    auto& f = StartWith(Pattern(400, 9));
    SetByteWidth(3);
    PressKey(Qt::Key_M, Qt::ControlModifier);
    MakeCurrent(1);  // the middle, in either order
    PressOnLabel(QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier);
    PressOnLabel(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(f.State.CurrentColumn, 0) << "to the right on screen is towards column 0";
    // Two clicks to the left on screen lead from column 0 over column 1 to column 2, which is
    // shown leftmost under Mirror and therefore has no frame.
    PressOnLabel(QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier);
    PressOnLabel(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::ShiftModifier);
    PressOnLabel(QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier);
    PressOnLabel(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(f.State.CurrentColumn, 2);
    ExpectFrameOnCurrentColumnOnly();
}

// ---------------------------------------------------------------------------
// The scroll position follows the selected column

TEST_F(Columns, SelectingAColumnShowsItsOffsetClampedAndMovesNoOffset) {
    // The offsets lie on and next to both ends of the bar's range, 0 and 979, as well as far
    // outside and in the middle.
    const struct {
        int32_t offset;
        int position;
    } cases[] = {
        {2937, 979}, {-50, 0}, {500, 500}, {979, 979}, {980, 979}, {0, 0}, {1, 1}, {-1, 0}, {978, 978},
    };
    auto& f = StartWith(Pattern(1000, 10));
    SetByteWidth(3);
    SetClientHeight(240);  // 20 whole rows
    ASSERT_EQ(f.ScrollBar().Max(), 979);
    for (const auto& c : cases) {
        // The column reached by Tab from column 0 (not the lead) and by Tab from
        // column 2 (the lead, which otherwise moves every column when scrolled).
        for (const int target : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "offset " << c.offset << " column " << target);
            const int from = target == 1 ? 0 : 2;
            MakeCurrent(from);
            // Park the position somewhere else, where the column left behind agrees with it.
            f.State.ColumnOffsets = {300, 300, 300, 7, 8, 9};
            // No case expects 300, so Tab has to move the bar for the check to pass.
            f.ScrollBar().SetPosition(300);
            // Set after the bar is parked, because scrolling with the lead column current moves
            // the offsets and would disturb the value under test.
            f.State.ColumnOffsets[size_t(target)] = c.offset;
            const auto offsets = f.State.ColumnOffsets;
            PressKey(Qt::Key_Tab);
            ASSERT_EQ(f.State.CurrentColumn, target);
            EXPECT_EQ(f.ScrollBar().Position(), c.position);
            // Only the position is clamped: an offset of 2937 shows as 979 on the bar but stays
            // 2937 in the state.
            EXPECT_EQ(f.State.ColumnOffsets, offsets);
        }
    }
}

// ---------------------------------------------------------------------------
// The red frame

TEST_F(Columns, TheOldFrameIsErasedWhenTheSelectionMoves) {
    auto& f = StartWith(Pattern(600, 11));
    SetClientHeight(240);
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // Each step starts where the one before ended. From column 0 the selection goes to 1, 2, 0, 2,
    // 0 and 2; Mirror turns that into column 0 at the same place, the two Tabs reach columns 2 and
    // 1, and Mirror off leaves column 1.
    const std::vector<Step> steps = {
        {"Tab", [&] { PressKey(Qt::Key_Tab); }},
        {"Tab", [&] { PressKey(Qt::Key_Tab); }},
        {"Tab wraps to the unframed column", [&] { PressKey(Qt::Key_Tab); }},
        {"Shift+Tab", [&] { PressKey(Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Enter", [&] { PressKey(Qt::Key_Return); }},
        {"label click",
         [&] {
             PressOnLabel(QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier);
             PressOnLabel(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::ShiftModifier);
         }},
        {"Mirror", [&] { PressKey(Qt::Key_M, Qt::ControlModifier); }},
        {"Tab under Mirror", [&] { PressKey(Qt::Key_Tab); }},
        {"Tab under Mirror", [&] { PressKey(Qt::Key_Tab); }},
        {"Mirror off", [&] { PressKey(Qt::Key_M, Qt::ControlModifier); }},
    };
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretched" : "normal width");
        // The steps press Mirror twice, so the second pass starts unmirrored too and only the
        // stretching needs to be set.
        if (f.Stretch1->Checked() != stretch) PressKey(Qt::Key_T, Qt::ControlModifier);
        SetByteWidth(3);
        MakeCurrent(0);
        ASSERT_TRUE(RedPixels().empty());
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            // Read before the step, as afterwards the old place can no longer be told from the
            // state.
            const int oldPosition = CurrentPosition();
            step.act();
            ExpectFrameOnCurrentColumnOnly();
            // The old outline, where the new one does not cover it and no cell is
            // painted over it (its bottom edge crosses the last row's cells), is
            // back to the window colour.
            const auto current = FrameOutline(CurrentPosition());
            std::set<std::pair<int, int>> left;
            for (const auto& [x, y] : FrameOutline(oldPosition))
                if (!current.count({x, y}) && y < f.ClientHeight() - 1 && Pixel(x, y) != Colour(TColor::clBtnFace))
                    left.insert({x, y});
            // GoogleTest evaluates the streamed values only on failure, when the set has at least
            // one element, so reading its first one is valid.
            EXPECT_TRUE(left.empty()) << left.size() << " pixels of the old frame remain, first at "
                                      << left.begin()->first << "," << left.begin()->second;
        }
    }
}

// ---------------------------------------------------------------------------
// Mirror

TEST_F(Columns, MirrorKeepsTheSelectionAtTheSameScreenPlace) {
    auto& f = StartWith(Pattern(800, 12));
    SetByteWidth(4);
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(f.State.CurrentColumn, 1);
    const auto frame = RedPixels();
    // Ties the snapshot to the outline worked out here, so the later comparisons with it are
    // against a correct frame.
    ASSERT_EQ(frame, FrameOutline(1));

    PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f.Mirror1->Checked());
    // Column 1 of 4 is at position 1, and under Mirror position 1 belongs to column 4 - 1 - 1 = 2.
    // The second press leads back the same way.
    EXPECT_EQ(f.State.CurrentColumn, 2);
    EXPECT_EQ(CurrentPosition(), 1);
    EXPECT_EQ(RedPixels(), frame) << "the frame stays where it was";

    PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(f.Mirror1->Checked());
    EXPECT_EQ(f.State.CurrentColumn, 1);
    EXPECT_EQ(RedPixels(), frame);

    Trigger(f.Mirror1);  // the menu item does the same as its shortcut
    EXPECT_TRUE(f.Mirror1->Checked());
    EXPECT_EQ(f.State.CurrentColumn, 2);
}

// Mirror reverses both the order of the columns on screen and the order of the bits
// in every byte. Checked against a picture worked out here from the file's bytes.
TEST_F(Columns, MirrorReversesColumnsAndBitsEvenWhenThePositionStaysPut) {
    std::vector<uint8_t> bytes(300, 0);
    bytes[0] = 0x80;  // shown by column 0 on its top row
    bytes[1] = 0x40;
    bytes[2] = 0x21;
    bytes[3] = 0x18;
    bytes[4] = 0x03;
    bytes[5] = 0xF0;
    const struct {
        const char* name;
        std::array<int64_t, kMaxColumns> offsets;  // the new current column's offset decides the position
    } cases[] = {
        {"position changes", {0, 1, 2, 3, 0, 0}},
        {"position unchanged", {0, 1, 2, 0, 0, 0}},
        {"position unchanged, not at the top", {4, 1, 2, 4, 0, 0}},
    };
    auto& f = StartWith(bytes);
    SetClientHeight(240);
    SetByteWidth(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (f.Mirror1->Checked()) {
            PressKey(Qt::Key_M, Qt::ControlModifier);
        }
        MakeCurrent(0);
        f.State.ColumnOffsets = c.offsets;
        f.ScrollBar().SetPosition(c.offsets[0]);
        f.State.ColumnOffsets = c.offsets;
        f.Refresh();
        Settle();
        const int positionBefore = f.ScrollBar().Position();

        PressKey(Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(f.Mirror1->Checked());
        EXPECT_EQ(f.State.CurrentColumn, 3);
        if (c.offsets[3] == c.offsets[0]) {
            ASSERT_EQ(f.ScrollBar().Position(), positionBefore);
        }

        for (int row = 0; row < 20; ++row)
            for (int k = 0; k < 32; ++k) {
                const int p = k / 8, i = k % 8;
                const int column = 3 - p;
                const uint8_t byte = bytes[size_t(f.State.ColumnOffsets[size_t(column)] + row) % bytes.size()];
                const bool expected = (byte >> i) & 1;  // least significant bit leftmost
                ASSERT_EQ(CellSet(k, row), expected) << "cell " << k << " row " << row;
            }
        if (c.offsets[0] == 0) {
            EXPECT_TRUE(CellSet(31, 0)) << "0x80 of column 0 is the rightmost cell of the screen";
            EXPECT_FALSE(CellSet(24, 0));
        }
    }
}

TEST_F(Columns, MirrorTwiceGivesBackThePicture) {
    auto& f = StartWith(Pattern(700, 13));
    SetClientHeight(240);
    SetByteWidth(5);
    f.State.ColumnOffsets = {0, 50, 100, 150, 200, 0};
    f.Refresh();
    Settle();
    // A deep copy, which later painting on the canvas cannot alter.
    const QImage before = f.Canvas().Image().copy();
    PressKey(Qt::Key_M, Qt::ControlModifier);
    // Mirror must change the picture first; otherwise a command that does nothing would pass the
    // final comparison.
    EXPECT_NE(f.Canvas().Image(), before);
    PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f.Canvas().Image(), before);
    EXPECT_FALSE(f.Modified());
}

TEST_F(Columns, MirrorWithNoFileFlipsTheCheckAndTheCurrentColumn) {
    auto& f = Start();
    for (int i = 0; i < 3; ++i) PressKey(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(f.State.ByteWidth, 4);
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(f.State.CurrentColumn, 1);
    PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f.Mirror1->Checked());
    // The menu item's own state and the check mark of the Qt action behind it are checked
    // separately, since both have to change.
    EXPECT_TRUE(f.Mirror1->Action()->isChecked());
    EXPECT_EQ(f.State.CurrentColumn, 2);
    // Column 2 is at position 1 under Mirror; one place to the right is position 2, which is
    // column 1. Turning Mirror off then keeps position 2, so column 2 becomes current.
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(f.State.CurrentColumn, 1) << "to the right on screen, under Mirror";
    PressKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(f.Mirror1->Checked());
    EXPECT_FALSE(f.Mirror1->Action()->isChecked());
    EXPECT_EQ(f.State.CurrentColumn, 2);
    EXPECT_EQ(f.State.FileSize, 0);
    EXPECT_TRUE(dialogs.Messages.empty());
}

}  // namespace
}  // namespace tessarin::test
