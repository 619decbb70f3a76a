// The window on a screen of twice the pixel density: its own process, started with
// QT_SCALE_FACTOR=2.
#include <QMouseEvent>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class HighDensity : public WindowFixture {
protected:
    void SetUp() override { ASSERT_EQ(qEnvironmentVariable("QT_SCALE_FACTOR"), "2") << "run with QT_SCALE_FACTOR=2"; }
};

TEST_F(HighDensity, GridStaysSharpAndClicksHitTheCellDrawn) {
    auto& f = StartWith(Pattern(64, 7));
    ASSERT_DOUBLE_EQ(f.ClientWidget()->devicePixelRatioF(), 2.0);
    const QImage shown = f.ClientWidget()->grab().toImage();
    ASSERT_EQ(shown.width(), 2 * f.ClientWidth());

    // Every pixel on the screen is exactly the canvas pixel it stands for: no blending,
    // so one-pixel lines stay crisp lines two device pixels wide.
    const QImage& canvas = f.Canvas().Image();
    const int gridRight = f.State.OffsetWidth + 8 * 13 + 1;
    for (int y = 0; y < 10 * 12; ++y)
        for (int x = 0; x < gridRight; ++x)
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(shown.pixel(2 * x + d % 2, 2 * y + d / 2), canvas.pixel(x, y)) << x << "," << y;

    // A click at a logical point edits the cell drawn there.
    const auto before = f.State.Bytes[3];
    const TRect cell = OracleOf(f).CellRect(5, 3);
    const bool wasSet = CellSet(5, 3);
    Click(wasSet ? Qt::RightButton : Qt::LeftButton, cell.Left + 2, cell.Top + 2);
    EXPECT_EQ(f.State.Bytes[3], uint8_t(before ^ 0x04));
    EXPECT_NE(CellSet(5, 3), wasSet);
}

}  // namespace
}  // namespace tessarin::test
