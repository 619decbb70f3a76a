// Paints requested between two frames are drawn when the picture is next needed; the
// picture must be exactly what painting at once would have drawn.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class DeferredPaint : public WindowFixture {
protected:
    int RedPixels() { return CountPixels(*form, qRgb(255, 0, 0)); }
};

TEST_F(DeferredPaint, FrameErasedRightAfterAPendingPaintUsesTheWindowColour) {
    auto& f = StartWith(Pattern(500, 4));
    Trigger(f.N4);
    // No event processing between the commands: each erase finds a paint still pending.
    for (int i = 0; i < 3; ++i) {
        f.ScrollBar().SetPosition(int64_t(f.ScrollBar().Position()) + 1);
        f.SelectColumnRight();
    }
    EXPECT_EQ(f.State.CurrentColumn, 3);
    const int oneFrame = RedPixels();
    EXPECT_GT(oneFrame, 0);
    f.ScrollBar().SetPosition(int64_t(f.ScrollBar().Position()) + 1);
    f.SelectColumnRight();  // back to the lead column, which has no frame
    EXPECT_EQ(RedPixels(), 0);
}

TEST_F(DeferredPaint, ManyChangesBetweenFramesEndInThePictureOfTheLastOne) {
    const auto bytes = Pattern(3000, 9);
    auto& f = StartWith(bytes);
    Trigger(f.N3);
    for (int i = 0; i < 250; ++i) f.FormKeyDown(Qt::Key_Down, {});
    EXPECT_TRUE(GridShowsBytes(f, bytes));
    EXPECT_EQ(f.ScrollBar().Position(), 250);
}

}  // namespace
}  // namespace tessarin::test
