// The window's width between the menu bar's narrowest and the screen's available
// width, put back after a change from outside; the horizontal scroll bar; the
// horizontal wheel and touchpad.
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

constexpr int kBar = 16;  // the scroll bars' thickness

class WindowSize : public WindowFixture {
protected:
    // Zooms out with the menu item until it changes nothing.
    void ZoomAllTheWayOut() {
        for (int level = -1; level != form->State.ZoomLevel;) {
            level = form->State.ZoomLevel;
            Trigger(form->ZoomOut1);
        }
    }
    // The scroll bar stands at the client area's right edge, over the full client height.
    ::testing::AssertionResult ScrollBarAtTheRightEdge() const {
        const QRect bar = form->ScrollBarWidget()->geometry();
        const QRect expected(form->ClientWidget()->width() - kBar, 0, kBar, form->ClientHeight());
        if (bar != expected || !form->ScrollBarWidget()->isVisible())
            return ::testing::AssertionFailure() << "scroll bar at " << bar.x() << "," << bar.y() << " " << bar.width()
                                                 << "x" << bar.height() << ", expected at " << expected.x();
        return ::testing::AssertionSuccess();
    }
};

// Between the narrowest window that keeps each menu title whole and the widest the
// screen holds, the window is as wide as the grid; past either, it stops there.
TEST_F(WindowSize, WidthStopsAtTheMenuBarAndTheScreen) {
    const auto bytes = Pattern(4000, 31);
    auto& f = StartWith(bytes);
    const QRect free = f.screen()->availableGeometry();
    const int frameSides = f.frameGeometry().width() - f.width();
    EXPECT_EQ(f.AvailableClientWidth(), free.width() - frameSides);
    EXPECT_EQ(f.MinimumClientWidth(), f.MenuBar().NarrowestWidth() + kBar);
    int widest = 0;
    for (QAction* title : f.MenuBar().Titles())
        widest = std::max(widest, f.MenuBar().LineOf(title)->actionGeometry(title).width());
    EXPECT_GT(f.MinimumClientWidth(), widest + kBar);

    // One column zoomed all the way out is narrower than the menu's widest title.
    ZoomAllTheWayOut();
    Settle();
    ASSERT_LT(OracleOf(f).GridRight() + 18, f.MinimumClientWidth());
    EXPECT_EQ(f.ClientWidth(), f.MinimumClientWidth());
    EXPECT_EQ(f.width(), f.MinimumClientWidth());
    EXPECT_TRUE(ScrollBarAtTheRightEdge());
    // The grid at the left, the band up to the scroll bar in the window's colour.
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
    for (QAction* title : f.MenuBar().Titles()) {
        QMenuBar* line = f.MenuBar().LineOf(title);
        EXPECT_TRUE(line->rect().contains(line->actionGeometry(title))) << title->text().toStdString();
    }

    // Six stretched columns at the largest zoom are far wider than the screen.
    PressKey(Qt::Key_0, Qt::ControlModifier);
    SetByteWidth(6);
    Trigger(f.Stretch1);
    for (int i = 0; i < 4; ++i) Trigger(f.ZoomIn1);
    Settle();
    ASSERT_GT(OracleOf(f).GridRight() + 18, f.AvailableClientWidth());
    EXPECT_EQ(f.ClientWidth(), f.AvailableClientWidth());
    EXPECT_EQ(f.width(), f.AvailableClientWidth());
    EXPECT_TRUE(free.contains(f.frameGeometry())) << "the window lies within the screen";
    EXPECT_TRUE(ScrollBarAtTheRightEdge());
    EXPECT_TRUE(f.ScrollBarWidget()->isVisible());

    // In between, as wide as the grid once more.
    PressKey(Qt::Key_0, Qt::ControlModifier);
    Trigger(f.Stretch1);
    SetByteWidth(2);
    Settle();
    EXPECT_EQ(f.ClientWidth(), OracleOf(f).GridRight() + 18);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// A change of the width from outside (here the platform window's own resize, which
// passes by the fixed width as an X client does with no window manager) is put back;
// the height stays as it came. With and without a file.
TEST_F(WindowSize, AWidthChangedFromOutsideIsPutBack) {
    const auto bytes = Pattern(3000, 32);
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "a file loaded" : "no file");
        auto& f = loaded ? StartWith(bytes) : Start();
        if (loaded) SetByteWidth(2);
        Settle();
        const int width = f.width(), client = f.ClientWidth();
        for (const int outside : {400, width - 40, width + 150}) {
            SCOPED_TRACE("resized to " + std::to_string(outside));
            const int height = f.height() + 24;
            f.windowHandle()->resize(outside, height);
            Settle();
            Settle();
            EXPECT_EQ(f.width(), width);
            EXPECT_EQ(f.ClientWidth(), client);
            EXPECT_EQ(f.ClientWidget()->width(), client);
            EXPECT_EQ(f.height(), height) << "the height is the user's";
            EXPECT_TRUE(ScrollBarAtTheRightEdge());
            if (loaded) {
                EXPECT_TRUE(CanvasShowsGrid(f, bytes));
            }
        }
        form.reset();
    }
}

// The horizontal bar lies under the grid, left of the vertical one; the rows are laid
// out above it, and showing or hiding it is a resize of the client area. A grid wider
// than the window shows it; one that fits hides it.
TEST_F(WindowSize, HorizontalScrollBarTakesItsHeightFromTheGrid) {
    const auto bytes = Pattern(30000, 33);
    auto& f = StartWith(bytes);
    SetByteWidth(2);
    SetClientHeight(300);
    QScrollBar* bar = f.HorzScrollBarWidget();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_FALSE(f.HorzScrollBarShown());
    EXPECT_FALSE(bar->isVisible());
    const int height = f.ClientHeight(), rows = OracleOf(f).PageRows();
    ASSERT_EQ(height, 300);

    f.SetPictureWidth(400);
    EXPECT_TRUE(f.HorzScrollBarShown());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(f.ClientHeight(), height - kBar);
    EXPECT_EQ(bar->geometry(), QRect(0, height - kBar, f.ClientWidth() - kBar, kBar));
    EXPECT_EQ(f.ScrollBarWidget()->geometry(), QRect(f.ClientWidth() - kBar, 0, kBar, height - kBar));
    EXPECT_EQ(f.Canvas().Height(), height - kBar) << "nothing drawn under the bar";
    EXPECT_EQ(f.Geometry().PageRows(), (height - kBar) / 12);
    EXPECT_EQ(f.ScrollBar().PageSize(), f.Geometry().PageBytes());
    int resizes = 0;
    const auto layout = f.Events.OnResize;
    f.Events.OnResize = [&] {
        ++resizes;
        layout();
    };
    f.ShowHorzScrollBar(true);
    EXPECT_EQ(resizes, 0) << "shown already";

    // The window's height changes round it: the bar stays at the bottom.
    f.resize(f.width(), f.height() - 100);
    Settle();
    EXPECT_EQ(f.ClientHeight(), height - kBar - 100);
    EXPECT_EQ(bar->geometry(), QRect(0, height - kBar - 100, f.ClientWidth() - kBar, kBar));
    f.resize(f.width(), f.height() + 100);
    Settle();

    f.SetPictureWidth(0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(f.ClientHeight(), height);
    EXPECT_EQ(OracleOf(f).PageRows(), rows);
    EXPECT_TRUE(ScrollBarAtTheRightEdge());
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// The widget follows the model, and the user's gestures on it go through the model.
TEST_F(WindowSize, HorizontalScrollBarFollowsItsModel) {
    auto& f = StartWith(Pattern(3000, 34));
    f.ShowHorzScrollBar(true);
    TScrollBarModel& model = f.HorzScrollBar();
    QScrollBar* bar = f.HorzScrollBarWidget();
    int changes = 0;
    model.OnChange = [&] { ++changes; };
    model.SetMax(1000);
    model.SetPageSize(100);
    model.SetLargeChange(100);
    EXPECT_TRUE(model.SetPosition(250));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar->maximum(), 901);
    EXPECT_EQ(bar->pageStep(), 100);
    EXPECT_EQ(bar->value(), 250);

    const struct {
        QAbstractSlider::SliderAction action;
        int position;
    } gestures[] = {
        {QAbstractSlider::SliderSingleStepAdd, 251}, {QAbstractSlider::SliderPageStepAdd, 351},
        {QAbstractSlider::SliderSingleStepSub, 350}, {QAbstractSlider::SliderPageStepSub, 250},
        {QAbstractSlider::SliderToMaximum, 1000},    {QAbstractSlider::SliderToMinimum, 0},
    };
    for (const auto& g : gestures) {
        bar->triggerAction(g.action);
        EXPECT_EQ(model.Position(), g.position) << g.action;
        EXPECT_EQ(bar->value(), model.ThumbPosition()) << g.action;
    }
    EXPECT_EQ(changes, 1 + int(std::size(gestures)));
    EXPECT_EQ(f.ScrollBar().Position(), 0) << "the vertical bar stays";
    model.OnChange = nullptr;
}

// Tilt wheels and sideways swipes reach the horizontal event, notch by notch; the
// ordinary wheel, Shift held or not, stays vertical.
TEST_F(WindowSize, HorizontalWheelAndTouchpad) {
    const struct {
        const char* name;
        std::vector<std::pair<QPoint, QPoint>> reports;  // angle delta, pixel delta
        Qt::KeyboardModifiers modifiers;
        std::vector<int> steps;
        int position;  // the vertical bar's, from 10
    } cases[] = {
        {"tilt right", {{{-120, 0}, {}}}, Qt::NoModifier, {1}, 10},
        {"tilt left, two notches at once", {{{240, 0}, {}}}, Qt::NoModifier, {-2}, 10},
        {"half notches summed", {{{-60, 0}, {}}, {{-60, 0}, {}}, {{-60, 0}, {}}}, Qt::NoModifier, {1}, 10},
        {"half notches cancel", {{{-60, 0}, {}}, {{60, 0}, {}}, {{-60, 0}, {}}}, Qt::NoModifier, {}, 10},
        {"touchpad angles with pixels", {{{-40, 0}, {-25, 0}}, {{-40, 0}, {-25, 0}}, {{-40, 0}, {-25, 0}}},
         Qt::NoModifier, {1}, 10},
        {"pixels alone", {{{}, {-50, 0}}, {{}, {-50, 0}}, {{}, {-50, 0}}}, Qt::NoModifier, {1}, 10},
        {"pixels alone, left", {{{}, {300, 0}}}, Qt::NoModifier, {-2}, 10},
        {"with Shift", {{{-120, 0}, {}}}, Qt::ShiftModifier, {1}, 10},
        {"a diagonal swipe", {{{-120, -120}, {}}}, Qt::NoModifier, {1}, 14},
        {"the wheel", {{{0, -120}, {}}}, Qt::NoModifier, {}, 14},
        {"the wheel with Shift", {{{0, -120}, {}}, {{0, 120}, {}}, {{0, 120}, {}}}, Qt::ShiftModifier, {}, 9},
        {"a touchpad's vertical pixels", {{{}, {0, -200}}}, Qt::NoModifier, {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own: what is left of a notch stays with the window.
        auto& f = StartWith(Pattern(3000, 35));
        f.ScrollBar().SetPosition(10);
        std::vector<int> steps;
        f.Events.OnMouseWheelHorizontal = [&](int n) { steps.push_back(n); };
        for (const auto& [angle, pixels] : c.reports) EXPECT_TRUE(SendWheel(f, angle, c.modifiers, nullptr, pixels));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(f.ScrollBar().Position(), c.position);
        form.reset();
    }
}

// Qt under X11 swaps the axes with Alt held (see VerticalWheelDelta): the tilt wheel
// is horizontal there with or without Alt.
TEST(WheelAxes, HorizontalRotationUndoesTheAltSwap) {
    const struct {
        QPoint angle, pixels;
        bool alt, altSwapsAxes;
        int expected;  // towards the right
    } cases[] = {
        {{-120, 0}, {}, false, false, 120}, {{120, 0}, {}, false, true, -120}, {{0, -120}, {}, false, true, 0},
        {{-120, 0}, {}, true, false, 120},  {{-120, 0}, {}, true, true, 0},    {{0, -120}, {}, true, true, 120},
        {{30, -90}, {}, true, true, 90},    {{30, -90}, {}, false, true, -30}, {{}, {-7, 3}, false, false, 7},
        {{}, {-7, 3}, true, true, -3},      {{-8, 0}, {-50, 0}, false, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle (" << c.angle.x() << ", " << c.angle.y() << ") pixels ("
                                        << c.pixels.x() << ", " << c.pixels.y() << ") alt " << c.alt << " swapped "
                                        << c.altSwapsAxes);
        EXPECT_EQ(HorizontalWheelDelta(c.angle, c.pixels, c.alt, c.altSwapsAxes), c.expected);
    }
}

}  // namespace
}  // namespace tessarin::test
