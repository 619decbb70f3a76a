// Scrolling: keys, the wheel, the scroll bar, the order commands and the column offsets.
#include <QCoreApplication>
#include <QScrollBar>
#include <functional>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

using Offsets = std::array<int64_t, kMaxColumns>;

// One step of a scripted session and what it must leave behind.
struct Step {
    std::string what;
    // Runs when Run reaches the step, not when the list is built, so it sees the state left by the
    // steps before it.
    std::function<void()> act;
    // Expected scroll bar position once act has run. This is the current column's position, so Tab
    // can change it while the offsets stay as they are.
    int position;
    // Expected offsets of all six columns, including those the chosen byte width leaves off
    // screen, because these can still move along with column 0.
    Offsets offsets;
};

// Fixture for scripted sessions on a 1000-byte file. StartThousand has to come first: it fills
// bytes and opens the form that Run and the Expect helpers compare with each other.
class Scrolling : public WindowFixture {
protected:
    // A 1000-byte file in `byteWidth` columns, 20 whole rows a page: positions 0..979.
    TForm1& StartThousand(int byteWidth, int height = 240) {
        bytes = Pattern(1000, 81);
        auto& f = StartWith(bytes);
        // The menu items are indexed from zero, so byteWidth must lie in 1..6; 3 picks N3.
        TMenuItem* items[] = {f.N1, f.N2, f.N3, f.N4, f.N5, f.N6};
        Trigger(items[byteWidth - 1]);
        SetClientHeight(height);
        // A row is 12 pixels high and the division drops a partial row. Height 240 gives 999 - 20
        // = 979, and so does 251; height 60 gives 999 - 5 = 994.
        EXPECT_EQ(f.ScrollBar().Max(), 999 - height / 12);
        return f;
    }
    // Builds the action for a step without pressing anything yet. Key, count and modifiers are
    // captured by value because the returned function outlives this call.
    std::function<void()> Keys(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=, this] {
            for (int i = 0; i < times; ++i) PressKey(key, modifiers);
        };
    }
    // Plays the steps in order on the one open form, so each expectation builds on the steps
    // before it, and a second Run continues where the first stopped. The checks are EXPECTs: after
    // a mismatch the later steps still run, and the trace names the step that failed.
    void Run(const std::vector<Step>& steps) {
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(form->ScrollBar().Position(), step.position);
            EXPECT_EQ(form->State.ColumnOffsets, step.offsets);
            // Position and offsets could both be right over a stale picture, so the drawn grid is
            // compared with the file's bytes after each step too.
            EXPECT_TRUE(CanvasShowsGrid(*form, bytes));
        }
    }
    // The label of screen row `row` reads `address`.
    void ExpectLabel(int row, int address) {
        // Uses the form's current offset format, so the expected text follows the form's setting
        // instead of assuming one.
        const std::string text = FormatOffset(form->State.OffsetFormat, address);
        EXPECT_EQ(LabelImage(*form, row), ExpectedLabelImage(*form, text, row))
            << "row " << row << " should read " << text;
    }
    // The eight cells of display position p on screen row `row` show the byte at `address`.
    void ExpectRowShows(int p, int row, int address) {
        // Each byte takes eight cells with its highest bit on the left: cell 0 tests 0x80 and cell
        // 7 tests 0x01. Position p therefore starts at cell 8 * p.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(CellSet(8 * p + i, row), (bytes[size_t(address)] & (0x80 >> i)) != 0)
                << "row " << row << " position " << p << " cell " << i << " for address " << address;
    }

    // The contents of the open file, kept as the reference for the drawn cells. They must stay
    // equal to what StartThousand opened.
    std::vector<uint8_t> bytes;
};

// ---------------------------------------------------------------------------
// Sessions.

// Any client height from 240 to 251 pixels gives 20 whole rows.
class ScrollingPage : public Scrolling, public ::testing::WithParamInterface<int> {};

// Moving column 0 shifts the other columns by the same distance, while moving another column
// leaves the rest alone. After five Downs in column 1 it stands at 15; two Downs in column 0 then
// take column 0 from 10 to 12 and column 1 from 15 to 17. Sync offsets copies the current column's
// 17 to the three displayed columns and leaves columns 3..5 at 12.
TEST_P(ScrollingPage, ThreeColumnsAscending) {
    auto& f = StartThousand(3, GetParam());
    ASSERT_EQ(f.ScrollBar().Max(), 979);
    Run({
        {"Down x10", Keys(Qt::Key_Down, 10), 10, {10, 10, 10, 10, 10, 10}},
        {"Tab", Keys(Qt::Key_Tab), 10, {10, 10, 10, 10, 10, 10}},
        {"Down x5 in column 1", Keys(Qt::Key_Down, 5), 15, {10, 15, 10, 10, 10, 10}},
        {"Shift+Tab", Keys(Qt::Key_Tab, 1, Qt::ShiftModifier), 10, {10, 15, 10, 10, 10, 10}},
        {"Down x2 in column 0", Keys(Qt::Key_Down, 2), 12, {12, 17, 12, 12, 12, 12}},
        {"Tab", Keys(Qt::Key_Tab), 17, {12, 17, 12, 12, 12, 12}},
        {"Sync offsets", Keys(Qt::Key_Z, 1, Qt::ControlModifier), 17, {17, 17, 17, 12, 12, 12}},
        {"End", Keys(Qt::Key_End), 979, {17, 979, 17, 12, 12, 12}},
        {"Home", Keys(Qt::Key_Home), 0, {17, 0, 17, 12, 12, 12}},
        {"thumb dragged past the bottom", [&] { f.ScrollBar().DragThumbTo(100000); }, 960, {17, 960, 17, 12, 12, 12}},
        {"End", Keys(Qt::Key_End), 979, {17, 979, 17, 12, 12, 12}},
        {"Return to column 2", Keys(Qt::Key_Return), 17, {17, 979, 17, 12, 12, 12}},
        {"Page Up in column 2", Keys(Qt::Key_PageUp), 0, {17, 979, 0, 12, 12, 12}},
        {"Page Down x2 in column 2", Keys(Qt::Key_PageDown, 2), 40, {17, 979, 40, 12, 12, 12}},
    });
    EXPECT_TRUE(dialogs.Messages.empty());
}

// 240 is exactly 20 rows, while 245 and 251 leave 5 and 11 pixels of a further row. At 252 a 21st
// whole row would fit and the numbers of the session would no longer hold.
INSTANTIATE_TEST_SUITE_P(Heights, ScrollingPage, ::testing::Values(240, 245, 251));

TEST_F(Scrolling, ScrollBarWidgetGestures) {
    auto& f = StartThousand(1);
    QScrollBar* bar = f.ScrollBarWidget();
    // The widget's range ends where the last full page starts: 979 - 20 + 1 = 960. Positions
    // 961..979 lie beyond the thumb's reach and are reached by other means, such as End.
    EXPECT_EQ(bar->maximum(), 960);
    EXPECT_EQ(bar->pageStep(), 20);
    // Imitates a mouse drag. The slider has to be down while its position is set, since that is
    // when Qt reports the change as a thumb movement; the events are then processed before Run
    // checks the result.
    auto drag = [bar](int to) {
        return [bar, to] {
            bar->setSliderDown(true);
            bar->setSliderPosition(to);
            bar->setSliderDown(false);
            QCoreApplication::processEvents();
        };
    };
    // Triggers what a click on an arrow or on the trough would. The steps below count from the
    // window's position, not from the widget's value: line up from 979 must give 978, although the
    // widget itself stands at 960.
    auto action = [bar](QAbstractSlider::SliderAction a) {
        return [bar, a] {
            bar->triggerAction(a);
            QCoreApplication::processEvents();
        };
    };
    Run({
        {"thumb to the bottom", drag(960), 960, {960, 960, 960, 960, 960, 960}},
        {"End", Keys(Qt::Key_End), 979, {979, 979, 979, 979, 979, 979}},
        {"thumb to 500", drag(500), 500, {500, 500, 500, 500, 500, 500}},
        {"line down", action(QAbstractSlider::SliderSingleStepAdd), 501, {501, 501, 501, 501, 501, 501}},
        {"page up", action(QAbstractSlider::SliderPageStepSub), 481, {481, 481, 481, 481, 481, 481}},
        {"to the maximum", action(QAbstractSlider::SliderToMaximum), 979, {979, 979, 979, 979, 979, 979}},
        {"line up", action(QAbstractSlider::SliderSingleStepSub), 978, {978, 978, 978, 978, 978, 978}},
        {"to the minimum", action(QAbstractSlider::SliderToMinimum), 0, {0, 0, 0, 0, 0, 0}},
        {"page down", action(QAbstractSlider::SliderPageStepAdd), 20, {20, 20, 20, 20, 20, 20}},
    });
    // The thumb stops where the last page starts while the position goes on to the end.
    PressKey(Qt::Key_End);
    EXPECT_EQ(bar->value(), 960);
    EXPECT_EQ(bar->sliderPosition(), 960);
    PressKey(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(Scrolling, TwoColumnsThroughMirror) {
    auto& f = StartThousand(2);
    // Round n starts with column 1 at 979 n and columns 2..5 at 979 (n - 1); they
    // follow column 0 whenever it moves as the leftmost column.
    const auto round = [&](int n) {
        // For n = 2, column 1 starts at 1958 and columns 2..5 at 979. The closing End moves column
        // 0 from 0 to 979 and adds 979 to the others, giving 2937 and 1958, which are the starting
        // values for n = 3.
        const int32_t one = 979 * n, rest = 979 * (n - 1);
        // Mirroring swaps the two displayed columns while the selected place on screen stays the
        // same. After Ctrl+M and Tab the right-hand place holds column 0, so Home sets it to 0
        // without moving the others. The second Ctrl+M puts column 1 back there, and its offset,
        // beyond the range, shows as position 979.
        return std::vector<Step>{
            {"Ctrl+M", Keys(Qt::Key_M, 1, Qt::ControlModifier), 979, {979, one, rest, rest, rest, rest}},
            {"Tab", Keys(Qt::Key_Tab), 979, {979, one, rest, rest, rest, rest}},
            {"Home", Keys(Qt::Key_Home), 0, {0, one, rest, rest, rest, rest}},
            {"Ctrl+M", Keys(Qt::Key_M, 1, Qt::ControlModifier), 979, {0, one, rest, rest, rest, rest}},
            {"Shift+Tab", Keys(Qt::Key_Tab, 1, Qt::ShiftModifier), 0, {0, one, rest, rest, rest, rest}},
            {"End", Keys(Qt::Key_End), 979, {979, one + 979, rest + 979, rest + 979, rest + 979, rest + 979}},
        };
    };
    // Brings the offsets to the state round 2 expects. Column 1 goes to 979 by itself and is then
    // carried to 1958 by End in column 0, so an offset may exceed the scroll bar's maximum.
    Run({
        {"Tab", Keys(Qt::Key_Tab), 0, {0, 0, 0, 0, 0, 0}},
        {"End in column 1", Keys(Qt::Key_End), 979, {0, 979, 0, 0, 0, 0}},
        {"Shift+Tab", Keys(Qt::Key_Tab, 1, Qt::ShiftModifier), 0, {0, 979, 0, 0, 0, 0}},
        {"End in column 0", Keys(Qt::Key_End), 979, {979, 1958, 979, 979, 979, 979}},
    });
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE("round " + std::to_string(n - 1));
        Run(round(n));
        // Each round presses Ctrl+M twice and goes back with Shift+Tab, so it ends unmirrored in
        // column 0, as the next one needs.
        EXPECT_FALSE(f.Mirror1->Checked());
        EXPECT_EQ(f.State.CurrentColumn, 0);
        EXPECT_EQ(f.State.ColumnOffsets[1], 979 * (n + 1));
        // An offset past the end of the file wraps round at its 1000 bytes: 2937 shows address 937
        // in round 2, 3916 shows 916 and 4895 shows 895.
        ExpectRowShows(1, 0, (979 * (n + 1)) % 1000);
        if (n == 2) {
            EXPECT_EQ(RowAddress(f.State.ColumnOffsets[1], 0, 1000, true), 937);
        }
    }
}

// ---------------------------------------------------------------------------
// Keys.

TEST_F(Scrolling, KeysMoveTheSameWithAnyModifier) {
    auto& f = StartThousand(3);
    struct KeyCase {
        Qt::Key key;
        int from, to;
    };
    // Covers plain moves, stops at both ends and keys that must not scroll. Page Up from 10 stops
    // at 0 and Page Down from 970 at 979, instead of reaching -10 and 990.
    const KeyCase keys[] = {{Qt::Key_Down, 100, 101},   {Qt::Key_Up, 100, 99},     {Qt::Key_PageDown, 100, 120},
                            {Qt::Key_PageUp, 100, 80},  {Qt::Key_Home, 100, 0},    {Qt::Key_End, 100, 979},
                            {Qt::Key_Left, 100, 100},   {Qt::Key_Right, 100, 100}, {Qt::Key_Up, 0, 0},
                            {Qt::Key_PageUp, 10, 0},    {Qt::Key_Down, 979, 979},  {Qt::Key_PageDown, 970, 979},
                            {Qt::Key_Escape, 100, 100}, {Qt::Key_Space, 100, 100}};
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                               Qt::ShiftModifier | Qt::ControlModifier};
    for (const auto m : modifiers) {
        for (const auto& k : keys) {
            SCOPED_TRACE(QKeySequence(k.key | m).toString().toStdString() + " from " + std::to_string(k.from));
            // Each case sets its own start, so the order of the cases does not matter. The ASSERT
            // stops the test if the start was not reached, since the result would then mean
            // nothing.
            f.ScrollBar().SetPosition(k.from);
            ASSERT_EQ(f.ScrollBar().Position(), k.from);
            PressKey(k.key, m);
            EXPECT_EQ(f.ScrollBar().Position(), k.to);
            // Column 0 is current throughout, so the other five columns must have moved with it,
            // including the three not displayed.
            EXPECT_EQ(f.State.ColumnOffsets, (Offsets{k.to, k.to, k.to, k.to, k.to, k.to}));
            EXPECT_EQ(f.State.CurrentColumn, 0);
        }
    }
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    EXPECT_TRUE(dialogs.Messages.empty());
}

// ---------------------------------------------------------------------------
// The wheel.

struct WheelCase {
    const char* name;
    int from;
    // Angle deltas in the order they are sent. A notch is 120 units, negative y scrolls down, and
    // x is horizontal rotation.
    std::vector<QPoint> reports;
    Qt::KeyboardModifiers modifiers;
    int to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WheelCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class ScrollingWheel : public Scrolling, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(ScrollingWheel, MovesByNotches) {
    const auto& param = GetParam();
    auto& f = StartThousand(3);
    f.ScrollBar().SetPosition(param.from);
    ASSERT_EQ(f.ScrollBar().Position(), param.from);
    // Horizontal reports must return true as well, although they leave the position alone.
    for (const QPoint delta : param.reports) EXPECT_TRUE(SendWheel(f, delta, param.modifiers));
    EXPECT_EQ(f.ScrollBar().Position(), param.to);
    EXPECT_EQ(f.State.ColumnOffsets, (Offsets{param.to, param.to, param.to, param.to, param.to, param.to}));
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// A notch moves four rows, or one with Shift. Rotation adds up across reports until a whole notch
// is reached: -60, +60, +60 leaves +60 and no movement, while a further +60 makes 120 and moves
// from 10 to 6. Both ends clamp, so 2 goes up to 0 and 977 goes down to 979. The names become part
// of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Reports, ScrollingWheel,
    ::testing::Values(WheelCase{"ShiftNotchDown", 0, {{0, -120}}, Qt::ShiftModifier, 1},
                      WheelCase{"NotchDown", 0, {{0, -120}}, Qt::NoModifier, 4},
                      WheelCase{"NotchUpStopsAtTop", 2, {{0, 120}}, Qt::NoModifier, 0},
                      WheelCase{"ShiftNotchUp", 50, {{0, 120}}, Qt::ShiftModifier, 49},
                      WheelCase{"TwoNotchesInOneReport", 0, {{0, -240}}, Qt::NoModifier, 8},
                      WheelCase{"TwoHalfNotches", 0, {{0, -60}, {0, -60}}, Qt::NoModifier, 4},
                      WheelCase{"HalfNotchAlone", 0, {{0, -60}}, Qt::NoModifier, 0},
                      WheelCase{"HalfNotchesChangingDirectionCancel", 10, {{0, -60}, {0, 60}, {0, 60}}, Qt::NoModifier, 10},
                      WheelCase{"HalfNotchesSummedAcrossDirections", 10, {{0, -60}, {0, 60}, {0, 60}, {0, 60}}, Qt::NoModifier, 6},
                      WheelCase{"AltNotchDown", 0, {{0, -120}}, Qt::AltModifier, 4},
                      WheelCase{"AltShiftNotchUp", 7, {{0, 120}}, Qt::AltModifier | Qt::ShiftModifier, 6},
                      // A tilt wheel is no wheel of ours, whatever the modifiers.
                      WheelCase{"Horizontal", 7, {{-120, 0}}, Qt::NoModifier, 7},
                      WheelCase{"ShiftHorizontal", 7, {{-120, 0}}, Qt::ShiftModifier, 7},
                      WheelCase{"ShiftHorizontalUp", 7, {{120, 0}}, Qt::ShiftModifier, 7},
                      WheelCase{"AltHorizontal", 7, {{-120, 0}}, Qt::AltModifier, 7},
                      WheelCase{"CtrlAltShiftHorizontal", 7, {{240, 0}}, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 7},
                      WheelCase{"NotchDownNearTheEnd", 977, {{0, -120}}, Qt::NoModifier, 979}),
    [](const auto& info) { return std::string(info.param.name); });

// Qt under X11 reports the wheel turned with Alt held as horizontal rotation and the
// tilt wheel with Alt as vertical; elsewhere the axes stay as they are.
TEST(WheelAxes, AltIsUndoneWhereThePlatformSwapsTheAxes) {
    // The x component counts as vertical when Alt is held and the platform swaps the axes;
    // otherwise it is y. The delta (30, -90) has two different nonzero parts to tell them apart:
    // it gives 30 with both flags set and -90 without Alt.
    const struct {
        QPoint angleDelta;
        bool alt, altSwapsAxes;
        int expected;
    } cases[] = {
        {{0, -120}, false, false, -120}, {{0, -120}, false, true, -120}, {{-120, 0}, false, true, 0},
        {{0, -120}, true, false, -120},  {{-120, 0}, true, false, 0},    {{-120, 0}, true, true, -120},
        {{0, 120}, true, true, 0},       {{30, -90}, true, true, 30},    {{30, -90}, false, true, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta (" << c.angleDelta.x() << ", " << c.angleDelta.y() << ") alt " << c.alt
                                        << " swapped " << c.altSwapsAxes);
        EXPECT_EQ(VerticalWheelDelta(c.angleDelta, c.alt, c.altSwapsAxes), c.expected);
    }
}

// The scroll bar leaves the wheel to the window: Qt hands a report it ignores on to
// the client area under it, where it moves by the window's rules.
TEST_F(Scrolling, ScrollBarLeavesTheWheelToTheWindow) {
    auto& f = StartThousand(1);
    f.ScrollBar().SetPosition(10);
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        // The last argument sends the report to the scroll bar widget itself. False means that the
        // widget did not accept it, which is what lets Qt pass it on to the parent.
        EXPECT_FALSE(SendWheel(f, {0, -120}, modifiers, f.ScrollBarWidget()));
        EXPECT_FALSE(SendWheel(f, {0, 120}, modifiers, f.ScrollBarWidget()));
        EXPECT_EQ(f.ScrollBar().Position(), 10);
        EXPECT_EQ(f.ScrollBarWidget()->value(), 10);
    }
}

// Without a file the wheel does nothing.
TEST_F(Scrolling, WheelWithoutAFile) {
    auto& f = Start();
    // Read from the form rather than assumed, because the test is about the position not changing,
    // whatever it is at the start.
    const int position = f.ScrollBar().Position();
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        SendWheel(f, {0, -120}, modifiers);
        SendWheel(f, {0, 240}, modifiers);
    }
    EXPECT_EQ(f.ScrollBar().Position(), position);
    EXPECT_FALSE(f.ScrollBar().Enabled());
    // The count of button-face pixels equals the area of the canvas, so no label or cell has been
    // drawn anywhere.
    EXPECT_EQ(CountPixels(f, Colour(TColor::clBtnFace)), f.Canvas().Width() * f.Canvas().Height());
    EXPECT_TRUE(dialogs.Messages.empty());
}

// ---------------------------------------------------------------------------
// Order.

TEST_F(Scrolling, DescendAgainDoesNothing) {
    auto& f = StartThousand(2);
    PressKey(Qt::Key_PageDown);
    PressKey(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(f.Desend1->Checked());
    ASSERT_EQ(f.ScrollBar().Position(), 979);
    // A separate copy of the pixels, so that later painting on the canvas cannot change the
    // picture compared against.
    const QImage before = f.Canvas().Image().copy();
    const Offsets offsets = f.State.ColumnOffsets;
    // The page down to 20 became 999 - 20 = 979 on the first Descend. If a repeat converted the
    // position again it would jump back to 20, so both the shortcut and the menu item are tried.
    const std::pair<const char*, std::function<void()>> again[] = {
        {"Ctrl+D", [&] { PressKey(Qt::Key_D, Qt::ControlModifier); }},
        {"menu click", [&] { Trigger(f.Desend1); }},
        {"Ctrl+D", [&] { PressKey(Qt::Key_D, Qt::ControlModifier); }},
    };
    for (const auto& [what, act] : again) {
        SCOPED_TRACE(what);
        act();
        EXPECT_TRUE(f.Desend1->Checked());
        EXPECT_FALSE(f.Ascend1->Checked());
        EXPECT_EQ(f.ScrollBar().Position(), 979);
        EXPECT_EQ(f.State.ColumnOffsets, offsets);
        EXPECT_EQ(f.Canvas().Image(), before);
    }
}

// Changing the order turns position p into 999 - p, which keeps the byte in the top row: 100
// becomes 899, and in descending order offset 899 starts at address 999 - 899 = 100. The rows then
// count down, so row 19 shows 81. Ascend applies the same step and returns to 100.
TEST_F(Scrolling, DescendShowsTheSameTopAddress) {
    auto& f = StartThousand(1);
    Run({{"to 100", [&] { f.ScrollBar().SetPosition(100); }, 100, {100, 100, 100, 100, 100, 100}},
         {"Descend", Keys(Qt::Key_D, 1, Qt::ControlModifier), 899, {899, 899, 899, 899, 899, 899}}});
    EXPECT_EQ(RowAddress(f.State.ColumnOffsets[0], 0, 1000, false), 100);
    EXPECT_EQ(RowAddress(f.State.ColumnOffsets[0], 1, 1000, false), 99);
    ExpectLabel(0, 100);
    ExpectLabel(1, 99);
    ExpectLabel(19, 81);
    ExpectRowShows(0, 0, 100);
    ExpectRowShows(0, 1, 99);
    ExpectRowShows(0, 19, 81);

    Run({{"Ascend", Keys(Qt::Key_A, 1, Qt::ControlModifier), 100, {100, 100, 100, 100, 100, 100}}});
    ExpectLabel(0, 100);
    ExpectLabel(1, 101);
    ExpectRowShows(0, 1, 101);
}

// The converted position 999 - 5 = 994 lies beyond the maximum and is cut to 979. The top address
// therefore becomes 999 - 979 = 20 rather than the 5 shown before.
TEST_F(Scrolling, DescendFromNearTheTopClampsToTheEnd) {
    auto& f = StartThousand(1, 251);
    ASSERT_EQ(f.ScrollBar().Max(), 979);
    Run({{"Down x5", Keys(Qt::Key_Down, 5), 5, {5, 5, 5, 5, 5, 5}},
         {"Descend", Keys(Qt::Key_D, 1, Qt::ControlModifier), 979, {979, 979, 979, 979, 979, 979}}});
    ExpectLabel(0, 20);
    ExpectLabel(1, 19);
    ExpectLabel(20, 0);  // the row below the page, partly shown
    ExpectRowShows(0, 0, 20);
    ExpectRowShows(0, 19, 1);
    // Row 20 shows byte 0 in its visible pixel rows.
    for (int i = 0; i < 8; ++i) {
        const QRgb expected = Colour((bytes[0] & (0x80 >> i)) ? TColor::clWindowText : TColor::clWindow);
        // Row 20 starts at pixel 240 and the client area ends after 250, so the samples run from
        // 241 to 250. Cells are 13 pixels wide and start after the label area; adding 7 samples
        // near the middle of each one.
        for (int y = 241; y < 251; ++y) EXPECT_EQ(Pixel(f.State.OffsetWidth + i * 13 + 7, y), expected) << "cell " << i;
    }
}

// ---------------------------------------------------------------------------
// An offset beyond the end of the range.

TEST_F(Scrolling, OffsetAboveTheMaximumComesBackGradually) {
    auto& f = StartThousand(1, 60);  // 5 rows: positions 0..994
    ASSERT_EQ(f.ScrollBar().Max(), 994);
    // Growing the window lowers the maximum from 994 to 979 and cuts the position, but leaves the
    // stored offsets at 990. The grid is still drawn from the offsets, so Run's comparison covers
    // this state as well.
    Run({{"End", Keys(Qt::Key_End), 994, {994, 994, 994, 994, 994, 994}},
         {"Up x4", Keys(Qt::Key_Up, 4), 990, {990, 990, 990, 990, 990, 990}},
         {"20 rows", [&] { SetClientHeight(240); }, 979, {990, 990, 990, 990, 990, 990}}});
    EXPECT_EQ(f.ScrollBar().Max(), 979);
    EXPECT_EQ(f.ScrollBarWidget()->value(), 960);
    std::vector<Step> steps;
    // Each pair is the position and the offset after one more Up. The offset changes by the new
    // position minus the old offset, with that old offset first cut to 979. So 990 + (978 - 979) =
    // 989, then 989 + (977 - 979) = 987, and the steps grow until 980 + (974 - 979) = 975. From
    // there 975 + (973 - 975) = 973, and the two agree.
    const int expected[][2] = {{978, 989}, {977, 987}, {976, 984}, {975, 980},
                               {974, 975}, {973, 973}, {972, 972}, {971, 971}};
    for (const auto& e : expected) {
        const int32_t o = e[1];
        steps.push_back({"Up to " + std::to_string(e[0]), Keys(Qt::Key_Up), e[0], {o, o, o, o, o, o}});
    }
    Run(steps);
    // With offset and position equal again, a key press moves both by one row.
    Run({{"Down", Keys(Qt::Key_Down), 972, {972, 972, 972, 972, 972, 972}}});
}

// ---------------------------------------------------------------------------
// Commands without a file.

TEST_F(Scrolling, CommandsWithoutAFileResetThePosition) {
    struct Case {
        const char* name;
        bool descendFirst;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"Tab", false, Qt::Key_Tab, Qt::NoModifier},
                          {"Shift+Tab", false, Qt::Key_Tab, Qt::ShiftModifier},
                          {"Mirror", false, Qt::Key_M, Qt::ControlModifier},
                          {"Ascend", true, Qt::Key_A, Qt::ControlModifier},
                          {"Descend", false, Qt::Key_D, Qt::ControlModifier}};
    // Each command gets a new form, because the first one already resets the position and would
    // leave nothing for the next to show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& f = StartThousand(3);
        for (int i = 0; i < 25; ++i) PressKey(Qt::Key_PageDown);
        // The form starts in ascending order, so Ascend needs a descending form to change. The 25
        // pages lead to 500, which Descend turns into 499, still above zero.
        if (c.descendFirst) Trigger(f.Desend1);
        const int left = f.ScrollBar().Position();
        ASSERT_GT(left, 0);
        // The answer must be queued before Open2 is triggered, since the scripted dialog takes its
        // file name from this list.
        dialogs.OpenAnswers.push_back(dir.Write("empty.bin", std::vector<uint8_t>{}));
        Trigger(f.Open2);
        ASSERT_EQ(f.State.FileSize, 0);
        // Opening the empty file disables the scroll bar but leaves the old position, so the reset
        // checked below comes from the command and not from the opening.
        ASSERT_EQ(f.ScrollBar().Position(), left);
        ASSERT_FALSE(f.ScrollBar().Enabled());

        PressKey(c.key, c.modifiers);
        EXPECT_EQ(f.ScrollBar().Position(), 0);
        EXPECT_TRUE(f.ScrollBar().Enabled());
        EXPECT_TRUE(f.ScrollBarWidget()->isEnabled());
        EXPECT_EQ(CountPixels(f, Colour(TColor::clBtnFace)), f.Canvas().Width() * f.Canvas().Height());
        EXPECT_EQ(f.Caption(), "Tessarin - No File Loaded");
        EXPECT_TRUE(dialogs.Messages.empty());
        // The handler is cleared while the form still exists, so that tearing it down cannot run
        // it. After the reset f refers to a destroyed form and must not be used; the next pass
        // binds a new one.
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

}  // namespace
}  // namespace tessarin::test
