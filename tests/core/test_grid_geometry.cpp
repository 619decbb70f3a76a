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

// The scroll range: with stride 1 the last byte reaches the row below the last whole
// row; with a longer stride the last whole row. A file too short for that, or with less
// than a row of positions left, scrolls through every byte.
TEST(GridGeometry, ScrollMaxLetsTheLastByteReachItsRow) {
    struct Case {
        int fileSize, stride, height, max;
    };
    const Case cases[] = {
        {1000, 1, 120, 989}, {10, 1, 120, 9},     {11, 1, 120, 0},     {1000, 1, 0, 999},   {1000, 4, 120, 963},
        {1000, 4, 126, 963}, {1000, 3, 120, 972}, {40, 4, 120, 3},     {39, 4, 120, 38},    {37, 4, 120, 36},
        {3, 4, 120, 2},      {1000, 4, 11, 999},  {1000, 4, 12, 999},  {1000, 4, 24, 995},
        {1000, 65536, 120, 999}, {200000, 65536, 36, 200000 - 1 - 2 * 65536},
    };
    for (const auto& tc : cases) {
        TViewerState s;
        s.FileSize = tc.fileSize;
        s.RowStride = tc.stride;
        const TGridGeometry g(s, {}, tc.height);
        EXPECT_EQ(g.ScrollMax(), tc.max) << "file " << tc.fileSize << " stride " << tc.stride << " height "
                                         << tc.height;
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
                    const TPixelBits bit = g.BitAt(k, row);
                    ASSERT_EQ(bit.Address, o.Address(k / 8, row)) << "k " << k << " row " << row;
                    ASSERT_EQ(bit.Mask, o.Mask(k / 8, k % 8)) << "k " << k << " row " << row;
                    ASSERT_EQ(g.Address(g.ColumnAt(k / 8), row), bit.Address);
                    ASSERT_EQ(g.Mask(g.ColumnAt(k / 8), k % 8), bit.Mask);
                }
            }
        }
    }
}

// With a row stride every row of a column moves the stride down the file, wrapping
// within it, under Descend and Mirror too; a page of rows is stride bytes a row.
TEST(GridGeometry, RowStrideMovesEachRowByTheStride) {
    TViewerState s = StateOf(30, 12, 3);
    s.FileSize = 1000;
    s.ColumnOffsets = {5, 990, -7, 0, 0, 0};
    for (const int stride : {1, 2, 3, 16, 999, 1000, 1001, 65536}) {
        s.RowStride = stride;
        for (int bits = 0; bits < 4; ++bits) {
            const TViewOptions opt{(bits & 1) != 0, (bits & 2) != 0, false, false};
            const TGridGeometry g(s, opt, 100);
            const GridOracle o(s, opt.Ascend, opt.Mirror, false, 100);
            SCOPED_TRACE("stride " + std::to_string(stride) + " options " + std::to_string(bits));
            EXPECT_EQ(g.BytesPerRow(), stride);
            EXPECT_EQ(g.PageBytes(), 8 * stride);
            for (int row = 0; row < g.PaintedRows() + 2; ++row)
                for (int k = 0; k < 24; ++k) ASSERT_EQ(g.BitAt(k, row).Address, o.Address(k / 8, row)) << k << " " << row;
        }
    }
    // A few addresses worked out by hand: offset 5, stride 16, row 7 in a 1000-byte file.
    s.RowStride = 16;
    EXPECT_EQ(TGridGeometry(s, {}, 100).Address(0, 7), 117);
    EXPECT_EQ(TGridGeometry(s, {false, false, false, false}, 100).Address(0, 7), 1000 - 1 - 5 - 112);
    EXPECT_EQ(TGridGeometry(s, {}, 100).Address(1, 1), 6);  // 990 + 16 wraps to 6
    EXPECT_EQ(TGridGeometry(s, {}, 100).Address(2, 0), 993);  // -7 wraps to 993
}

// At every zoom level the rectangles, the frame, the label spacing and the hit test
// agree with the model, and every pixel of the grid belongs to the cell it lies in.
TEST(GridGeometry, EveryZoomLevelMatchesTheModel) {
    for (const int pitch : kZoomRowPitches) {
        for (const int stretch : {1, 2}) {
            TViewerState s = StateOf(58, pitch * stretch, 2);
            s.RowHeight = pitch;
            const int height = 5 * pitch + pitch / 2;
            const TGridGeometry g(s, {}, height);
            const GridOracle o(s, true, false, false, height);
            SCOPED_TRACE("pitch " + std::to_string(pitch) + " stretch " + std::to_string(stretch));
            EXPECT_EQ(g.LineWidth(), o.Line());
            EXPECT_EQ(g.PageRows(), 5);
            EXPECT_EQ(g.GridRight(), o.GridRight());
            EXPECT_EQ(g.LabelEvery(), o.LabelEvery());
            for (int p = 0; p < 2; ++p)
                EXPECT_EQ(g.ColumnFrameRect(p), (TRect{o.FrameLeft(p), 0, o.FrameRight(p), height}));
            for (int row = 0; row < 6; ++row) {
                for (int k = 0; k < 16; ++k) ASSERT_EQ(g.CellRect(k, row), o.CellRect(k, row)) << k << " " << row;
                EXPECT_EQ(g.LabelRect(row).Top, o.RowTop(row));
                EXPECT_EQ(g.LabelSpanRect(row).Bottom, (row + o.LabelEvery()) * pitch);
            }
            for (int y = 0; y < height; ++y) {
                for (int x = 58; x < o.GridRight(); ++x) {
                    const auto hit = g.HitTest(x, y);
                    ASSERT_TRUE(hit) << x << "," << y;
                    const TRect r = o.CellRect(hit->K, hit->Row);
                    // The cell's own pixels, or the lines left of and above it.
                    ASSERT_TRUE(x >= r.Left - o.Line() && x < r.Right && y >= r.Top - o.Line() && y < r.Bottom)
                        << x << "," << y << " hit " << hit->K << "," << hit->Row;
                }
            }
        }
    }
    // Labels leave 11 rows for their text: every row at actual size and above.
    TViewerState s = StateOf(30, 12, 1);
    for (const auto& [pitch, every] : std::vector<std::pair<int, int>>{{1, 11}, {2, 6}, {3, 4}, {4, 3}, {6, 2}, {8, 2}, {12, 1}, {48, 1}}) {
        s.RowHeight = pitch;
        EXPECT_EQ(TGridGeometry(s, {}, 100).LabelEvery(), every) << "pitch " << pitch;
    }
}

// The address of every cell under stride, Descend, Mirror and zoom, and which rows are
// labelled, against the model.
TEST(GridGeometry, AddressesAndLabelsUnderStrideOrderMirrorAndZoom) {
    TViewerState s = StateOf(30, 1, 3);
    s.FileSize = 777;
    s.ColumnOffsets = {12, 700, -5, 0, 0, 0};
    for (const int pitch : kZoomRowPitches) {
        s.RowHeight = s.CellWidth = pitch;
        for (const int stride : {1, 2, 4, 100}) {
            s.RowStride = stride;
            for (int bits = 0; bits < 4; ++bits) {
                const TViewOptions opt{(bits & 1) != 0, (bits & 2) != 0, false, false};
                const TGridGeometry g(s, opt, 60);
                const GridOracle o(s, opt.Ascend, opt.Mirror, false, 60);
                SCOPED_TRACE("pitch " + std::to_string(pitch) + " stride " + std::to_string(stride) + " options " +
                             std::to_string(bits));
                for (int row = 0; row < g.PaintedRows(); ++row) {
                    for (int k = 0; k < 24; ++k)
                        ASSERT_EQ(g.BitAt(k, row).Address, o.Address(k / 8, row)) << k << " " << row;
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(g.RowLabelled(c, row), o.Labelled(o.FramedPosition(c), row)) << c << " " << row;
                }
            }
        }
    }
}

// One column of a file with a row stride, in a client area 1,000 pixels high.
struct ColumnCase {
    int32_t fileSize;
    int32_t offset;
    int stride;
};

// Calls check(g, c, ascend) on the geometry of each case at each row pitch, ascending
// and descending.
template <class Check>
void ForEachColumnGeometry(std::initializer_list<ColumnCase> cases, std::initializer_list<int> pitches, Check check) {
    for (const ColumnCase& c : cases) {
        for (const int pitch : pitches) {
            for (const bool ascend : {true, false}) {
                TViewerState s = StateOf(30, pitch, 1);
                s.RowHeight = pitch;
                s.FileSize = c.fileSize;
                s.RowStride = c.stride;
                s.ColumnOffsets[0] = c.offset;
                const TGridGeometry g(s, TViewOptions{ascend, false, false, false}, 1000);
                SCOPED_TRACE("size " + std::to_string(c.fileSize) + " offset " + std::to_string(c.offset) +
                             " stride " + std::to_string(c.stride) + " pitch " + std::to_string(pitch) +
                             (ascend ? " ascend" : " descend"));
                check(g, c, ascend);
            }
        }
    }
}

// The walk a zoomed-out paint uses must give exactly the addresses and labelled rows
// of the geometry from any row it starts on, across wraps at either end of the file, in
// files as small as one byte, with strides larger than the file and in files near the
// 2 GiB limit.
void ExpectWalkMatches(const TGridGeometry& g, const ColumnCase&, bool) {
    for (const int start : {0, 1, 37}) {  // a walk may start below the top row
        TRowWalk walk(g, 0, start);
        for (int row = start; row < 600; ++row, walk.Next()) {
            ASSERT_EQ(walk.Address(), g.Address(0, row)) << row;
            ASSERT_EQ(walk.Labelled(), g.RowLabelled(0, row)) << row;
        }
    }
}

TEST(RowWalk, MatchesTheGeometryRowAfterRow) {
    ForEachColumnGeometry({{1, 0, 1},
                           {7, 3, 1},
                           {7, 6, 3},
                           {777, 12, 4},
                           {777, 700, 100},
                           {100, 99, 65536},
                           {65539, 65000, 65536},
                           {0x7FFFFFFF, 0x7FFFFF00, 65536},
                           {0x7FFFFFFF, 5, 1}},
                          {1, 3, 4, 12}, ExpectWalkMatches);
}

// The labels a paint draws: exactly the rows the geometry labels, with their addresses,
// and blank exactly the rows with no labelled row among the LabelEvery() - 1 above them.
// Columns that stay inside the file (each row a whole stride on) take a shortcut.
void ExpectLabelsMatch(const TGridGeometry& g, const ColumnCase& c, bool ascend) {
    const int32_t top = g.Address(0, 0);
    bool straight = true;
    for (int rows = 1; rows <= g.PaintedRows(); ++rows) {
        const int64_t r = rows - 1;
        straight = straight && g.Address(0, r) == top + (ascend ? r : -r) * c.stride;
        ASSERT_EQ(g.StaysInFile(top, rows), straight) << rows;
    }
    std::vector<int32_t> labelled(size_t(g.PaintedRows()), -1);
    std::vector<bool> blank(size_t(g.PaintedRows()), false);
    int last = -1;  // rows come from the top down, each once
    ForEachLabel(
        g, 0,
        [&](int r, int32_t address) {
            ASSERT_GT(r, last);
            last = r;
            labelled[size_t(r)] = address;
        },
        [&](int r) {
            ASSERT_GT(r, last);
            last = r;
            blank[size_t(r)] = true;
        });
    for (int r = 0; r < g.PaintedRows(); ++r) {
        const bool isLabelled = g.RowLabelled(0, r);
        ASSERT_EQ(labelled[size_t(r)] >= 0, isLabelled) << r;
        if (isLabelled) {
            ASSERT_EQ(labelled[size_t(r)], g.Address(0, r)) << r;
        }
        bool covered = false;
        for (int above = std::max(r - g.LabelEvery() + 1, 0); above <= r; ++above)
            covered = covered || g.RowLabelled(0, above);
        ASSERT_EQ(blank[size_t(r)], !covered) << r;
    }
}

TEST(ForEachLabel, GivesTheGeometrysLabelsAndBlanksTheUncoveredRows) {
    // 1,000 pixels at pitch 1 paint 1,001 rows: 10 + 1,000 x 3 is the last byte of 3,011,
    // so the first two cases end exactly on the file's last byte and one byte short of
    // it, in either direction.
    ForEachColumnGeometry({{3011, 10, 3},
                           {3010, 10, 3},
                           {100000, 50000, 3},
                           {100000, 99999, 7},
                           {7, 3, 1},
                           {777, 12, 4},
                           {777, 700, 100},
                           {100, 99, 65536},
                           {0x7FFFFFFF, 5, 1},
                           {0x7FFFFFFF, 0x7FFFFF00, 65536},
                           {1, 0, 1}},
                          {1, 2, 3, 12}, ExpectLabelsMatch);
}

// Scroll position <-> the current column's top-row address: the same number with
// Ascend, counted back from the last byte with Descend. Both ways, the file's ends, a
// one-byte file, the largest file, and values outside the file passed through as they are.
TEST(GridGeometry, ScrollPositionAndTopRowAddressConvertBothWays) {
    constexpr int64_t kLargest = 0x7FFFFFFF, kHuge = int64_t(16) << 30;  // 16 GiB
    const struct {
        int64_t fileSize;
        bool ascend;
        int64_t address, position;
    } cases[] = {
        {100, true, 0, 0},     {100, true, 37, 37},   {100, true, 99, 99},
        {100, false, 0, 99},   {100, false, 37, 62},  {100, false, 99, 0},
        {1, true, 0, 0},       {1, false, 0, 0},
        {kLargest, false, 0, kLargest - 1},           {kLargest, false, kLargest - 1, 0},
        {100, false, 100, -1}, {100, false, -1, 100}, {100, true, -1, -1},
        {kHuge, true, kHuge - 1, kHuge - 1},          {kHuge, false, 0, kHuge - 1},
        {kHuge, false, 0x123456789, kHuge - 1 - 0x123456789},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.fileSize << (c.ascend ? " ascend" : " descend") << " address "
                                        << c.address);
        TViewerState s;
        s.FileSize = c.fileSize;
        const TGridGeometry g(s, {c.ascend, false, false, false}, 100);
        EXPECT_EQ(g.ScrollPositionOf(c.address), c.position);
        EXPECT_EQ(g.AddressAtScrollPosition(c.position), c.address);
        EXPECT_EQ(g.AddressAtScrollPosition(g.ScrollPositionOf(c.address)), c.address);
        EXPECT_EQ(g.ScrollPositionOf(g.AddressAtScrollPosition(c.position)), c.position);
        // Inside the file it is the address the grid shows when the lead column's offset
        // is that position, as scrolling makes it.
        if (c.address >= 0 && c.address < c.fileSize) {
            s.ColumnOffsets[0] = c.position;
            EXPECT_EQ(TGridGeometry(s, {c.ascend, false, false, false}, 100).Address(0, 0), c.address);
        }
    }
}

// A file of 16 GiB: rows, labels and the scroll range past 4 GiB keep every bit.
TEST(GridGeometry, AddressesPastFourGiB) {
    constexpr int64_t kHuge = int64_t(16) << 30;
    TViewerState s = StateOf(65, 12, 2);
    s.FileSize = kHuge;
    s.RowStride = 40;
    s.ColumnOffsets = {kHuge - 100, kHuge - 99};
    const TGridGeometry g(s, TViewOptions{}, 600);
    EXPECT_EQ(g.Address(0, 0), kHuge - 100);
    EXPECT_EQ(g.Address(1, 1), kHuge - 59);
    EXPECT_EQ(g.Address(0, 3), 20) << "the rows wrap round the end of the file";
    EXPECT_GT(g.ScrollMax(), kHuge - 40 * 60) << "no more than a page of rows before the end";
    EXPECT_LT(g.ScrollMax(), kHuge);
    // Each label names its row's address, the ones before the end past 4 GiB.
    int labels = 0, past = 0;
    ForEachLabel(
        g, 0,
        [&](int r, int64_t address) {
            ++labels;
            past += address > (int64_t(1) << 32);
            EXPECT_EQ(address, g.Address(0, r)) << "row " << r;
        },
        [](int) {});
    EXPECT_GE(labels, 2);
    EXPECT_GE(past, 1);
}

}  // namespace
}  // namespace tessarin
