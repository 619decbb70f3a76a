// The scroll bar's rules without a widget: clamping, change events, enabling,
// range and page handling, and the user's gestures.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/ScrollBarModel.h"

namespace tessarin {
namespace {

using Gesture = TScrollBarModel::Gesture;

// A model with its change event recorded: each entry is the position and maximum
// that OnChange saw when it ran.
struct Observed {
    TScrollBarModel bar;
    struct Seen {
        // Both fields are 64 bits wide, so a recorded position or maximum is never cut, and the
        // defaulted comparison lets a test match the whole list of changes with one EXPECT_EQ.
        int64_t position, max;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> changes;
    Observed() {
        // The handler reads the bar at the moment it runs, so an entry shows whether the model had
        // stored its new values before calling out. It captures this, so an Observed must stay
        // where it was built.
        bar.OnChange = [this] { changes.push_back({bar.Position(), bar.Max()}); };
    }
};

// The window's layout for a file of `fileSize` bytes and `rows` whole rows.
void Layout(TScrollBarModel& bar, int fileSize, int rows) {
    // The maximum goes first because a page is checked against the range in force. Going from a
    // range of 0 to a file of 1000 bytes and 20 rows, a page of 20 set first would be refused, and
    // the later maximum of 979 would not bring it back.
    bar.SetMax(fileSize - 1 - rows);
    bar.SetPageSize(rows);
    // The large change is not checked against the range, so page gestures still step by the rows
    // when the page itself was refused.
    bar.SetLargeChange(rows);
}

TEST(ScrollBarModel, StartsAtZeroWithUnitSteps) {
    TScrollBarModel bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.PageSize(), 0);
    EXPECT_EQ(bar.SmallChange(), 1);
    EXPECT_EQ(bar.LargeChange(), 1);
    EXPECT_TRUE(bar.Enabled());
}

TEST(ScrollBarModel, SetPositionClampsIntoRange) {
    struct Case {
        long long target;
        int expected;
    };
    // The targets are 64 bits wide to show that clamping happens before any narrowing: cut to 32
    // bits, LLONG_MAX would be -1 and land on 0 instead of 50.
    const Case cases[] = {{-1, 0},       {LLONG_MIN, 0},  {-5000000000LL, 0}, {0, 0},
                          {1, 1},        {25, 25},        {49, 49},           {50, 50},
                          {51, 50},      {5000000000LL, 50}, {LLONG_MAX, 50}};
    for (const auto& tc : cases) {
        Observed o;
        o.bar.SetMax(50);
        // No case ends on 10, so starting there makes each one a real move, those that end on 0
        // included. The clear that follows drops the event this call records.
        o.bar.SetPosition(10);
        o.changes.clear();
        const bool moved = o.bar.SetPosition(tc.target);
        EXPECT_EQ(o.bar.Position(), tc.expected) << "target " << tc.target;
        EXPECT_EQ(moved, tc.expected != 10) << "target " << tc.target;
        const std::vector<Observed::Seen> expectedChanges =
            tc.expected != 10 ? std::vector<Observed::Seen>{{tc.expected, 50}} : std::vector<Observed::Seen>{};
        EXPECT_EQ(o.changes, expectedChanges) << "target " << tc.target;
    }
}

TEST(ScrollBarModel, OnChangeRunsOnlyForAMoveAndBeforeTheSetterReturns) {
    Observed o;
    o.bar.SetMax(50);
    EXPECT_TRUE(o.bar.SetPosition(30));
    EXPECT_EQ(o.changes, (std::vector<Observed::Seen>{{30, 50}}));
    // What counts is the position after clamping, compared with the current one: 30 onto 30 is no
    // move, so it returns false and adds no entry.
    EXPECT_FALSE(o.bar.SetPosition(30));
    EXPECT_TRUE(o.bar.SetPosition(30000));  // clamps to 50: a move
    EXPECT_FALSE(o.bar.SetPosition(99));    // clamps to 50 again: no move
    EXPECT_EQ(o.changes, (std::vector<Observed::Seen>{{30, 50}, {50, 50}}));
}

TEST(ScrollBarModel, SetPositionFromInsideOnChangeTakesEffect) {
    TScrollBarModel bar;
    bar.SetMax(50);
    std::vector<int> seen;
    bar.OnChange = [&] {
        seen.push_back(bar.Position());
        // The inner SetPosition runs this handler again, now at 10, where the condition is false;
        // without it the handler would call itself without end if each call moved the bar.
        if (bar.Position() == 5) {
            EXPECT_TRUE(bar.SetPosition(10));
        }
    };
    // The outer call still reports its own move to 5, although the handler has moved the bar on to
    // 10 by the time it returns.
    EXPECT_TRUE(bar.SetPosition(5));
    EXPECT_EQ(seen, (std::vector<int>{5, 10}));
    // The model must store the position before it calls OnChange and must not write it again
    // afterwards, or the outer call would put 5 back over the 10 set inside.
    EXPECT_EQ(bar.Position(), 10);
}

TEST(ScrollBarModel, AMoveEnablesTheBarAndANoOpDoesNot) {
    TScrollBarModel bar;
    bar.SetMax(50);
    bar.SetEnabled(false);
    EXPECT_FALSE(bar.SetPosition(0));
    // -4 clamps to 0, where the bar already is, so this counts as no move just like the call
    // before it and leaves the bar disabled.
    EXPECT_FALSE(bar.SetPosition(-4));
    // A wider range changes the maximum but leaves the position at 0. The result tells of a moved
    // position, not of a changed range, so it is false and the bar stays disabled.
    EXPECT_FALSE(bar.SetMax(60));
    EXPECT_FALSE(bar.Enabled());
    EXPECT_TRUE(bar.SetPosition(3));
    EXPECT_TRUE(bar.Enabled());

    bar.SetPosition(40);
    bar.SetEnabled(false);
    EXPECT_TRUE(bar.SetMax(20));  // clamps the position: a move
    EXPECT_TRUE(bar.Enabled());
}

TEST(ScrollBarModel, SetMaxClampsThePositionAndReportsOnlyAMove) {
    struct Case {
        int position, newMax;
        int expectedMax, expectedPosition;
        bool moved;
    };
    // A negative maximum is taken as 0. From 80 that pulls the position down to 0 and is a move;
    // from 0 the same call moves nothing. A position equal to the new maximum, 50 on 50, stays as
    // well.
    const Case cases[] = {
        {80, 50, 50, 50, true},  {30, 50, 50, 30, false}, {50, 50, 50, 50, false}, {80, 200, 200, 80, false},
        {80, -5, 0, 0, true},    {0, -5, 0, 0, false},    {80, INT_MIN, 0, 0, true},
    };
    for (const auto& tc : cases) {
        Observed o;
        // The position is set before any maximum, so this relies on a new model's range reaching
        // at least 80.
        o.bar.SetPosition(tc.position);
        o.changes.clear();
        EXPECT_EQ(o.bar.SetMax(tc.newMax), tc.moved) << "position " << tc.position << " max " << tc.newMax;
        EXPECT_EQ(o.bar.Max(), tc.expectedMax);
        EXPECT_EQ(o.bar.Position(), tc.expectedPosition);
        // OnChange sees the new range.
        using Changes = std::vector<Observed::Seen>;
        const Changes expectedChanges = tc.moved ? Changes{{tc.expectedPosition, tc.expectedMax}} : Changes{};
        EXPECT_EQ(o.changes, expectedChanges);
    }
}

TEST(ScrollBarModel, AMaximumBelowThePageDropsThePage) {
    struct Case {
        int newMax, expectedPage;
    };
    // A page equal to the maximum is still allowed, so 20 keeps it. At 19 the page is dropped to 0
    // outright, not shortened to 19, and a maximum of -1 is first raised to 0.
    for (const auto& tc : {Case{100, 20}, Case{20, 20}, Case{19, 0}, Case{0, 0}, Case{-1, 0}}) {
        TScrollBarModel bar;
        bar.SetMax(100);
        bar.SetPageSize(20);
        ASSERT_EQ(bar.PageSize(), 20);
        bar.SetMax(tc.newMax);
        EXPECT_EQ(bar.PageSize(), tc.expectedPage) << "max " << tc.newMax;
        EXPECT_EQ(bar.Max(), tc.newMax < 0 ? 0 : tc.newMax);
    }
}

TEST(ScrollBarModel, SetPageSizeIgnoresEqualOversizedAndNegativePages) {
    struct Case {
        int page, expected;
        bool notified;
    };
    // With a range of 50 and a page of 20, the pages -1 and 51 are ignored and 20 stays, without a
    // notice. 50 just fits, and 0 is a valid page that takes the old one away.
    const Case cases[] = {{20, 20, false}, {-1, 20, false}, {51, 20, false}, {50, 50, true},
                          {0, 0, true},    {10, 10, true}};
    for (const auto& tc : cases) {
        TScrollBarModel bar;
        bar.SetMax(50);
        bar.SetPageSize(20);
        int stateChanges = 0;
        // The handler is attached after the setup, so only the call under test is counted. The
        // check below asks whether a notice came, not how many.
        bar.OnStateChange = [&] { ++stateChanges; };
        bar.SetPageSize(tc.page);
        EXPECT_EQ(bar.PageSize(), tc.expected) << "page " << tc.page;
        EXPECT_EQ(stateChanges > 0, tc.notified) << "page " << tc.page;
    }
}

TEST(ScrollBarModel, StateChangeFollowsEveryChangeOfRangePositionOrEnabling) {
    TScrollBarModel bar;
    int stateChanges = 0;
    bar.OnStateChange = [&] { ++stateChanges; };
    // The position is 0 before and after, so this notice comes from the range alone; OnStateChange
    // covers changes that OnChange does not report.
    bar.SetMax(50);
    EXPECT_EQ(stateChanges, 1);
    bar.SetPosition(10);
    EXPECT_EQ(stateChanges, 2);
    bar.SetPosition(10);
    EXPECT_EQ(stateChanges, 2);
    bar.SetEnabled(false);
    EXPECT_EQ(stateChanges, 3);
    bar.SetEnabled(false);
    EXPECT_EQ(stateChanges, 3);
}

TEST(ScrollBarModel, LargeChangeTakesAnyValue) {
    TScrollBarModel bar;
    // No range is set here and 0 is accepted. With a large change of 0 the page gestures stay
    // where they are, as the gesture table further down shows.
    for (const int v : {0, 25, 1, 0}) {
        bar.SetLargeChange(v);
        EXPECT_EQ(bar.LargeChange(), v);
    }
    bar.SetSmallChange(3);
    EXPECT_EQ(bar.SmallChange(), 3);
}

TEST(ScrollBarModel, ThumbTravelsToMaxMinusPagePlusOne) {
    TScrollBarModel bar;
    Layout(bar, 1000, 20);
    ASSERT_EQ(bar.Max(), 979);
    ASSERT_EQ(bar.PageSize(), 20);
    // 979 - 20 + 1 = 960. The positions from 961 to 979 are valid but lie past the thumb's travel,
    // so at 979 the thumb is shown at 960.
    EXPECT_EQ(bar.ThumbTravelEnd(), 960);
    bar.SetPosition(979);
    EXPECT_EQ(bar.ThumbPosition(), 960);
    bar.SetPosition(500);
    EXPECT_EQ(bar.ThumbPosition(), 500);

    bar.SetPageSize(0);
    // Without a page the travel ends at the maximum itself; the plus one belongs to the page
    // formula, which would give 980 here.
    EXPECT_EQ(bar.ThumbTravelEnd(), 979);
}

TEST(ScrollBarModel, DraggingTheThumbStopsAtItsTravel) {
    struct Case {
        int start, thumb, expected;
    };
    // A drag cannot reach the last positions, 961 to 979, that SetPosition can. From 979 a thumb
    // at 970 is cut to 960, so even that drag moves the bar, and upwards.
    const Case cases[] = {{0, 2000, 960}, {0, 979, 960}, {0, 961, 960}, {0, 960, 960},
                          {0, 500, 500},  {500, -5, 0},  {979, 970, 960}, {500, INT_MIN, 0}};
    for (const auto& tc : cases) {
        Observed o;
        Layout(o.bar, 1000, 20);
        o.bar.SetPosition(tc.start);
        o.changes.clear();
        EXPECT_EQ(o.bar.DragThumbTo(tc.thumb), tc.expected != tc.start) << "thumb " << tc.thumb;
        EXPECT_EQ(o.bar.Position(), tc.expected) << "thumb " << tc.thumb;
        EXPECT_EQ(o.changes.size(), tc.expected != tc.start ? 1u : 0u);
    }
}

TEST(ScrollBarModel, GesturesMoveByTheirStepsWithinTheRange) {
    struct Case {
        Gesture gesture;
        int largeChange, start, expected;
    };
    const Case cases[] = {
        {Gesture::LineDown, 20, 0, 1},       {Gesture::LineDown, 20, 979, 979},  {Gesture::LineUp, 20, 5, 4},
        {Gesture::LineUp, 20, 0, 0},         {Gesture::PageDown, 20, 0, 20},     {Gesture::PageDown, 20, 970, 979},
        {Gesture::PageUp, 20, 500, 480},     {Gesture::PageUp, 20, 10, 0},       {Gesture::PageDown, 0, 500, 500},
        {Gesture::PageUp, 0, 500, 500},      {Gesture::Top, 20, 500, 0},         {Gesture::Top, 20, 0, 0},
        {Gesture::Bottom, 20, 0, 979},       {Gesture::Bottom, 20, 979, 979},
    };
    for (const auto& tc : cases) {
        Observed o;
        Layout(o.bar, 1000, 20);
        // This has to follow Layout, which sets the large change to 20 and would overwrite the
        // case's own value. With 20, PageDown from 970 aims at 990 and stops at 979.
        o.bar.SetLargeChange(tc.largeChange);
        o.bar.SetPosition(tc.start);
        o.changes.clear();
        const bool moved = o.bar.Apply(tc.gesture);
        SCOPED_TRACE("gesture " + std::to_string(int(tc.gesture)) + " from " + std::to_string(tc.start));
        EXPECT_EQ(o.bar.Position(), tc.expected);
        EXPECT_EQ(moved, tc.expected != tc.start);
        EXPECT_EQ(o.changes.size(), tc.expected != tc.start ? 1u : 0u);
    }
}

// A 40-byte file in a window of 25 rows: the range is shorter than the page.
TEST(ScrollBarModel, FileShorterThanTheWindowStaysScrollable) {
    TScrollBarModel bar;
    // The maximum is 40 - 1 - 25 = 14. The page of 25 does not fit in that and is refused, so it
    // stays 0, while the large change keeps 25 and PageDown goes from 0 straight to 14.
    Layout(bar, 40, 25);
    EXPECT_EQ(bar.Max(), 14);
    EXPECT_EQ(bar.PageSize(), 0);
    EXPECT_EQ(bar.LargeChange(), 25);
    EXPECT_EQ(bar.ThumbTravelEnd(), 14);
    EXPECT_TRUE(bar.Apply(Gesture::PageDown));
    EXPECT_EQ(bar.Position(), 14);
    EXPECT_TRUE(bar.DragThumbTo(0));
    EXPECT_TRUE(bar.DragThumbTo(100));
    EXPECT_EQ(bar.Position(), 14);
}

// Growing the window over a long file and shrinking it again: the page follows
// the rows, and a short range drops it.
TEST(ScrollBarModel, RelayoutKeepsPositionAndPageConsistent) {
    Observed o;
    Layout(o.bar, 1000, 20);
    o.bar.SetPosition(979);
    o.changes.clear();
    // The new maximum is 1000 - 1 - 40 = 959, and SetMax pulls the position down from 979. That is
    // the one move of the relayout; setting the page and the large change adds no event.
    Layout(o.bar, 1000, 40);
    EXPECT_EQ(o.bar.Max(), 959);
    EXPECT_EQ(o.bar.PageSize(), 40);
    EXPECT_EQ(o.bar.Position(), 959);
    EXPECT_EQ(o.changes, (std::vector<Observed::Seen>{{959, 959}}));
    // 30 - 1 - 40 is -11, taken as 0. SetMax drops the old page of 40, and the SetPageSize(40)
    // that follows is refused because 40 is more than 0.
    Layout(o.bar, 30, 40);
    EXPECT_EQ(o.bar.Max(), 0);
    EXPECT_EQ(o.bar.PageSize(), 0);
    EXPECT_EQ(o.bar.Position(), 0);
}

// With a row stride a target past either end lands on the nearest position in range
// with the target's remainder modulo the stride; only when the range holds none, on the
// end itself. A stride of 1 is the plain clamp. The layout's clamp follows the same
// rule; Top and Bottom go to the ends exactly.
TEST(ScrollBarModel, RowStrideClampKeepsThePlaceInARow) {
    struct Case {
        int max, stride;
        long long target;
        int expected;
    };
    // With stride 4 and maximum 963, target 965 has remainder 1 and lands on 961, while -7 is
    // raised by two strides to 1. With maximum 2, target 7 has remainder 3, which 0 to 2 does not
    // hold, so it lands on the end, 2.
    const Case cases[] = {
        {50, 1, 51, 50},          {50, 1, -3, 0},          {963, 4, 500, 500},       {963, 4, 965, 961},
        {963, 4, 970, 962},       {963, 4, 999, 963},      {963, 4, 964, 960},       {963, 4, LLONG_MAX, 963},
        {963, 4, -7, 1},          {963, 4, -2, 2},         {963, 4, LLONG_MIN, 0},   {972, 3, 980, 971},
        {2, 4, 5, 1},             {2, 4, 7, 2},            {2, 4, -1, 0},            {0, 65536, 70000, 0},
        {100, 65536, -65535, 1},  {100, 65536, 65636, 100},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE("max " + std::to_string(tc.max) + " stride " + std::to_string(tc.stride) + " target " +
                     std::to_string(tc.target));
        Observed o;
        o.bar.SetRowStride(tc.stride);
        o.bar.SetMax(tc.max);
        // Clamped only works out the place; SetPosition must then land on the same one, so both
        // have to follow one rule.
        EXPECT_EQ(o.bar.Clamped(tc.target), tc.expected);
        o.bar.SetPosition(tc.target);
        EXPECT_EQ(o.bar.Position(), tc.expected);
    }
    Observed o;
    o.bar.SetRowStride(4);
    o.bar.SetMax(963);
    o.bar.SetPosition(962);
    o.changes.clear();
    EXPECT_TRUE(o.bar.SetMax(955));
    // 962 has remainder 2 modulo 4, and the last such position up to 955 is 954. A plain clamp
    // would give 955 and shift the place in the row.
    EXPECT_EQ(o.changes, (std::vector<Observed::Seen>{{954, 955}}));
    EXPECT_TRUE(o.bar.Apply(Gesture::Bottom));
    EXPECT_EQ(o.bar.Position(), 955);
    EXPECT_TRUE(o.bar.Apply(Gesture::Top));
    EXPECT_EQ(o.bar.Position(), 0);
    o.bar.SetRowStride(0);
    // A stride of 0 is stored as 1, so the remainder modulo the stride is always defined.
    EXPECT_EQ(o.bar.RowStride(), 1);
}

// A position for each byte of a 16 GiB file: nothing is cut to 32 bits.
TEST(ScrollBarModel, PositionsPastFourGiBStayExact) {
    // The cast comes before the shift because 16 << 30 does not fit in an int.
    constexpr int64_t kHuge = int64_t(16) << 30;
    TScrollBarModel bar;
    bar.SetMax(kHuge - 1);
    bar.SetRowStride(48);
    bar.SetPageSize(48 * 40);
    bar.SetSmallChange(48);
    bar.SetLargeChange(48 * 40);
    EXPECT_TRUE(bar.SetPosition(kHuge - 1000));
    EXPECT_EQ(bar.Position(), kHuge - 1000);
    bar.Apply(TScrollBarModel::Gesture::LineDown);
    EXPECT_EQ(bar.Position(), kHuge - 952);
    // Past the end: the last position in the same place of its row.
    bar.Apply(TScrollBarModel::Gesture::PageDown);
    // From kHuge - 952 there are 951 positions left to the maximum, kHuge - 1. That holds 951 / 48
    // = 19 whole rows, or 912, so the page of 40 rows ends at kHuge - 40.
    EXPECT_EQ(bar.Position(), kHuge - 952 + (951 / 48) * 48);
    EXPECT_EQ(bar.ThumbTravelEnd(), kHuge - 48 * 40);
    bar.DragThumbTo(int64_t(5) << 30);
    // Cut to 32 bits, five GiB would come out as one, so this value shows a narrowing that a
    // smaller one would hide.
    EXPECT_EQ(bar.Position(), int64_t(5) << 30);
}

}  // namespace
}  // namespace tessarin
