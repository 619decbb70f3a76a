// The grid's pixels: rectangles, frame, sizes, the hit test that must invert the cell
// rectangles exactly, and the bit each cell shows, against the tests' own model.
#include <gtest/gtest.h>

#include <string>

#include "support/GridOracle.h"
#include "view/GridGeometry.h"

namespace tessarin {
namespace {

using test::GridOracle;

TViewerState StateOf(int offsetWidth, int cellWidth, int byteWidth) {
    TViewerState s;
    s.OffsetWidth = offsetWidth;
    s.CellWidth = cellWidth;
    s.ByteWidth = byteWidth;
    return s;
}

TGridGeometry GeometryOf(int offsetWidth, int cellWidth, int byteWidth, int clientHeight) {
    return {StateOf(offsetWidth, cellWidth, byteWidth), TViewOptions{}, clientHeight};
}

TEST(GridGeometry, LabelCellAndFrameRectanglesAndSizes) {
    for (const int offsetWidth : {30, 58}) {
        for (const int cellWidth : {12, 24}) {
            for (int byteWidth = 1; byteWidth <= 6; ++byteWidth) {
                const TViewerState s = StateOf(offsetWidth, cellWidth, byteWidth);
                const TGridGeometry g(s, {}, 50);
                const GridOracle o(s, true, false, false, 50);
                SCOPED_TRACE("offset width " + std::to_string(offsetWidth) + " cell width " +
                             std::to_string(cellWidth) + " byte width " + std::to_string(byteWidth));
                for (const int row : {0, 1, 7}) {
                    EXPECT_EQ(g.LabelRect(row), (TRect{0, o.RowTop(row), offsetWidth, o.RowTop(row) + 11}));
                    EXPECT_EQ(g.LabelTextY(row), o.RowTop(row) - 1);
                    for (int k = 0; k < 8 * byteWidth; ++k) {
                        const int left = o.CellLeft(k);
                        EXPECT_EQ(g.CellRect(k, row), (TRect{left, o.RowTop(row), left + cellWidth, o.RowTop(row) + 11}))
                            << "k " << k << " row " << row;
                    }
                }
                EXPECT_EQ(g.LabelTextX(), 1);
                for (int p = 0; p < byteWidth; ++p)
                    EXPECT_EQ(g.ColumnFrameRect(p), (TRect{o.FrameLeft(p), 0, o.FrameRight(p), 50})) << "p " << p;
                EXPECT_EQ(g.GridRight(), o.GridRight());
                EXPECT_EQ(g.ClientWidth(), o.GridRight() + 18);
            }
        }
    }
    // The widths the layout gives the window for the smallest and largest grids.
    EXPECT_EQ(GeometryOf(30, 12, 1, 0).ClientWidth(), 30 + 104 + 18);
    EXPECT_EQ(GeometryOf(58, 24, 6, 0).ClientWidth(), 58 + 6 * 200 + 18);
    EXPECT_EQ(GeometryOf(30, 12, 1, 0).ColumnPitch(), 104);
    EXPECT_EQ(GeometryOf(30, 24, 1, 0).ColumnPitch(), 200);
}

TEST(GridGeometry, PageRowsCountsWholeRowsOnly) {
    struct Case {
        int height, rows;
    };
    for (const auto& tc : {Case{0, 0}, Case{11, 0}, Case{12, 1}, Case{23, 1}, Case{24, 2}, Case{26, 2}, Case{35, 2},
                           Case{36, 3}, Case{-5, 0}}) {
        const TGridGeometry g = GeometryOf(30, 12, 1, tc.height);
        EXPECT_EQ(g.PageRows(), tc.rows) << "height " << tc.height;
        EXPECT_EQ(g.PaintedRows(), tc.rows + 1) << "height " << tc.height;
    }
}

// Every pixel of every cell leads back to that cell, and every pixel of the grid,
// lines included, belongs to the cell whose rectangle lies right of and below it.
TEST(HitTest, InvertsCellRectOverTheWholeGrid) {
    for (const int cellWidth : {12, 24}) {
        for (const int offsetWidth : {30, 58}) {
            for (int byteWidth = 1; byteWidth <= 6; ++byteWidth) {
                const TGridGeometry g = GeometryOf(offsetWidth, cellWidth, byteWidth, 50);  // 4 whole rows and a part
                SCOPED_TRACE("cell width " + std::to_string(cellWidth) + " offset width " +
                             std::to_string(offsetWidth) + " byte width " + std::to_string(byteWidth));
                for (int row = 0; row <= 4; ++row) {
                    for (int k = 0; k < 8 * byteWidth; ++k) {
                        const TRect r = g.CellRect(k, row);
                        for (int y = r.Top; y < r.Bottom && y < g.ClientHeight(); ++y) {
                            for (int x = r.Left; x < r.Right; ++x) {
                                const auto hit = g.HitTest(x, y);
                                ASSERT_TRUE(hit) << "x " << x << " y " << y;
                                ASSERT_EQ(*hit, (TCellHit{k, row, k / 8, k % 8})) << "x " << x << " y " << y;
                            }
                        }
                    }
                }
                const int gridRight = offsetWidth + 8 * byteWidth * (cellWidth + 1);
                for (int y = 0; y < g.ClientHeight(); ++y) {
                    for (int x = offsetWidth; x < gridRight; ++x) {
                        const auto hit = g.HitTest(x, y);
                        ASSERT_TRUE(hit) << "x " << x << " y " << y;
                        const TRect r = g.CellRect(hit->K, hit->Row);
                        ASSERT_TRUE(x >= r.Left - 1 && x < r.Right && y >= r.Top - 1 && y < r.Bottom)
                            << "x " << x << " y " << y << " hit k " << hit->K << " row " << hit->Row;
                    }
                }
            }
        }
    }
}

TEST(HitTest, LinePixelBelongsToTheCellAfterIt) {
    const auto hit = GeometryOf(30, 12, 1, 48).HitTest(30 + 13, 12);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (TCellHit{1, 1, 0, 1}));
}

TEST(HitTest, PointsOutsideTheGrid) {
    for (const int cellWidth : {12, 24}) {
        for (const int offsetWidth : {30, 58}) {
            for (const int byteWidth : {1, 3, 6}) {
                const TGridGeometry g = GeometryOf(offsetWidth, cellWidth, byteWidth, 48);
                SCOPED_TRACE("cell width " + std::to_string(cellWidth) + " offset width " +
                             std::to_string(offsetWidth) + " byte width " + std::to_string(byteWidth));
                // Less than a whole cell pitch left of the grid still counts as cell 0:
                // the division truncates towards zero.
                for (int d = 1; d <= cellWidth; ++d) {
                    const auto hit = g.HitTest(offsetWidth - d, 20);
                    ASSERT_TRUE(hit) << "distance " << d;
                    EXPECT_EQ(*hit, (TCellHit{0, 1, 0, 0})) << "distance " << d;
                }
                for (const int d : {cellWidth + 1, cellWidth + 2, offsetWidth})
                    EXPECT_FALSE(g.HitTest(offsetWidth - d, 20)) << "distance " << d;

                const int gridRight = offsetWidth + 8 * byteWidth * (cellWidth + 1);
                EXPECT_TRUE(g.HitTest(gridRight - 1, 20));
                EXPECT_FALSE(g.HitTest(gridRight, 20));
                EXPECT_FALSE(g.HitTest(gridRight + 8 * (cellWidth + 1), 20));
                EXPECT_FALSE(g.HitTest(gridRight + 5000, 20));

                // Row 0 would come out of y / 12 for small negative y: it must not.
                for (const int y : {-1, -11, -12, -13})
                    EXPECT_FALSE(g.HitTest(offsetWidth + 5, y)) << "y " << y;
                EXPECT_TRUE(g.HitTest(offsetWidth + 5, 47));
                for (const int y : {48, 49, 60})
                    EXPECT_FALSE(g.HitTest(offsetWidth + 5, y)) << "y " << y;
            }
        }
    }
}

// The bit each cell shows, and the column at each place, for every option the
// mapping depends on, with offsets inside and outside the file.
TEST(GridGeometry, CellsShowTheBitsOfTheModel) {
    TViewerState s = StateOf(30, 12, 6);
    s.FileSize = 100;
    s.ColumnOffsets = {0, 98, -3, 103, 50, 2000000000};
    for (int bits = 0; bits < 8; ++bits) {
        const TViewOptions opt{(bits & 1) != 0, (bits & 2) != 0, false, (bits & 4) != 0};
        for (int byteWidth = 1; byteWidth <= 6; ++byteWidth) {
            s.ByteWidth = byteWidth;
            const TGridGeometry g(s, opt, 40);
            const GridOracle o(s, opt.Ascend, opt.Mirror, opt.Playfield, 40);
            SCOPED_TRACE("options " + std::to_string(bits) + " byte width " + std::to_string(byteWidth));
            EXPECT_EQ(g.LeadColumn(), o.Column(0));
            for (int p = 0; p < byteWidth; ++p) {
                EXPECT_EQ(g.ColumnAt(p), o.Column(p));
                EXPECT_EQ(g.PositionOf(g.ColumnAt(p)), p);
            }
            for (int row = 0; row < g.PaintedRows() + 3; ++row) {
                for (int k = 0; k < 8 * byteWidth; ++k) {
                    const TCellBit bit = g.BitAt(k, row);
                    ASSERT_EQ(bit.Address, o.Address(k / 8, row)) << "k " << k << " row " << row;
                    ASSERT_EQ(bit.Mask, o.Mask(k / 8, k % 8)) << "k " << k << " row " << row;
                    ASSERT_EQ(g.Address(g.ColumnAt(k / 8), row), bit.Address);
                    ASSERT_EQ(g.Mask(g.ColumnAt(k / 8), k % 8), bit.Mask);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tessarin
