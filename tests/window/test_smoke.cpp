/*
 * Loads three bytes into the window and checks caption, cell order (0x80 sets the leftmost cell,
 * 0x01 the rightmost) and the width shortcut.
 */
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

using Smoke = WindowFixture;

TEST_F(Smoke, LoadsAFileAndDrawsItsFirstByte) {
    auto& f = StartWith({0x80, 0x01, 0xFF});
    EXPECT_EQ(f.Caption(), "Tessarin - file.bin");
    EXPECT_TRUE(CellSet(0, 0));
    EXPECT_FALSE(CellSet(1, 0));
    EXPECT_TRUE(CellSet(7, 1));
    PressKey(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(f.State.ByteWidth, 2);
}

}  // namespace
}  // namespace tessarin::test
