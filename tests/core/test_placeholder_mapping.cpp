/*
 * Checks that RowAddress wraps at both ends: 98 plus 2 gives 0.
 */
#include <gtest/gtest.h>

#include "view/CellMapping.h"

namespace tessarin {
namespace {

TEST(RowAddress, WrapsIntoTheFile) {
    EXPECT_EQ(RowAddress(98, 2, 100, true), 0);
    EXPECT_EQ(RowAddress(0, 0, 100, false), 99);
}

}  // namespace
}  // namespace tessarin
