// The one rule from a shown cell to its byte and bit: byte columns against the tests'
// own model of the cell rule over many random states, a picture width against the
// plain formula of a picture stored row by row, and the places a pan leaves in view.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/GridOracle.h"
#include "view/GridGeometry.h"
#include "view/ShownBytes.h"

namespace tessarin {
namespace {

using test::GridOracle;

std::string Describe(const TViewerState& s, const TViewOptions& o) {
    return "size " + std::to_string(s.FileSize) + " width " + std::to_string(s.ByteWidth) + " picture " +
           std::to_string(s.PictureWidth) + " stride " + std::to_string(s.RowStride) + " ascend " +
           std::to_string(o.Ascend) + " mirror " + std::to_string(o.Mirror) + " playfield " +
           std::to_string(o.Playfield) + " low bit first " + std::to_string(o.LowBitFirst) + " offsets " +
           std::to_string(s.ColumnOffsets[0]) + "," + std::to_string(s.ColumnOffsets[1]);
}

TViewerState RandomState(std::mt19937& random) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    TViewerState s;
    s.FileSize = pick(0, 3) == 0 ? pick(1, 8) : pick(1, 5000);
    s.ByteWidth = pick(1, kMaxByteWidth);
    s.RowStride = pick(0, 4) == 0 ? 1 : pick(1, 40);
    s.OffsetWidth = 30;
    s.RowHeight = s.CellWidth = 12;
    // Offsets anywhere: inside the file, far outside it either way, near the 32-bit ends.
    for (auto& offset : s.ColumnOffsets) {
        switch (pick(0, 3)) {
            case 0: offset = pick(0, s.FileSize - 1); break;
            case 1: offset = pick(-100000, 100000); break;
            case 2: offset = pick(0, 1) ? INT32_MAX - pick(0, 50) : INT32_MIN + pick(0, 50); break;
            default: offset = pick(-3 * s.FileSize, 3 * s.FileSize); break;
        }
    }
    return s;
}

// Byte columns: every cell of many random states shows the byte and bit of the cell
// rule as it stood before pictures had a width.
TEST(PictureLayout, ByteColumnsShowWhatTheCellRuleShows) {
    std::mt19937 random(20261218);
    for (int n = 0; n < 3000; ++n) {
        const TViewerState s = RandomState(random);
        const int bits = n % 16;
        const TViewOptions opt{(bits & 1) != 0, (bits & 2) != 0, false, (bits & 4) != 0, (bits & 8) != 0};
        const TGridGeometry g(s, opt, 100);
        GridOracle o(s, opt.Ascend, opt.Mirror, opt.Playfield, 100);
        o.lowBitFirst = opt.LowBitFirst;
        SCOPED_TRACE(Describe(s, opt));
        ASSERT_EQ(g.ScreenBytes(), s.ByteWidth);
        for (const int row : {0, 1, 7, 100000}) {
            for (int k = 0; k < 8 * s.ByteWidth; ++k) {
                const TPixelBits bit = g.BitAt(k, row);
                ASSERT_EQ(bit.Address, o.Address(k / 8, row)) << k << " " << row;
                ASSERT_EQ(bit.Mask, o.Mask(k / 8, k % 8)) << k;
                ASSERT_EQ(bit.Column, o.Column(k / 8)) << k;
            }
        }
    }
}

// A picture width: cell x of row r shows bit x % 8 of byte x / 8 of the row that
// starts r strides from the offset (counted back from the file's end under Descend),
// the whole row reversed under Mirror. Far rows stay exact in 64 bits.
TEST(PictureLayout, APictureWidthShowsRowsOfThatManyBytes) {
    std::mt19937 random(18122026);
    for (int n = 0; n < 2000; ++n) {
        TViewerState s = RandomState(random);
        s.PictureWidth = std::uniform_int_distribution<int>(1, 4096)(random);
        s.RowStride = std::max(s.RowStride, s.PictureWidth - int(random() % 3) * s.PictureWidth / 2);
        const int bits = n % 16;
        // Playfield has no meaning for a picture: its check mark changes nothing.
        const TViewOptions opt{(bits & 1) != 0, (bits & 2) != 0, false, (bits & 4) != 0, (bits & 8) != 0};
        const TGridGeometry g(s, opt, 100);
        SCOPED_TRACE(Describe(s, opt));
        ASSERT_EQ(g.ByteWidth(), 1);
        ASSERT_EQ(g.ScreenBytes(), s.PictureWidth);
        const int64_t size = s.FileSize, offset = s.ColumnOffsets[0];
        for (const int64_t row : {int64_t(0), int64_t(3), int64_t(5) << 32}) {
            const int64_t along = opt.Ascend ? offset + row * s.RowStride : size - 1 - offset - row * s.RowStride;
            const int64_t start = (along % size + size) % size;
            for (int t = 0; t < 40; ++t) {
                const int x = std::uniform_int_distribution<int>(0, 8 * s.PictureWidth - 1)(random);
                const int shownByte = opt.Mirror ? s.PictureWidth - 1 - x / 8 : x / 8;
                const bool lowFirst = opt.Mirror != opt.LowBitFirst;
                const TPixelBits bit = g.BitAt(x, row);
                ASSERT_EQ(bit.Address, (start + shownByte) % size) << x << " " << row;
                ASSERT_EQ(bit.Mask, lowFirst ? 1u << (x % 8) : 0x80u >> (x % 8)) << x;
                ASSERT_EQ(bit.Column, 0);
            }
        }
    }
}

// A pan moves the cells left by whole bytes; the hit test stays the inverse of the
// cell rectangles, and only the places in view are read, those cut by the client's
// edge included.
TEST(PictureLayout, APanShowsThePlacesInViewAndHitsThem) {
    struct Case {
        int pictureWidth, cellWidth, rowHeight, clientWidth, pan;
        int wantPan, wantEnd;  // the pan kept, and the end of the places in view
    };
    // Offset width 30; a byte place is 8 cell pitches wide, the client keeps 18 pixels right.
    const Case cases[] = {
        {40, 12, 12, 30 + 10 * 104 + 18, 0, 0, 10},      // ten places fit whole
        {40, 12, 12, 30 + 10 * 104 + 18, 7, 7, 17},      // panned
        {40, 12, 12, 30 + 10 * 104 + 18, 99, 30, 40},    // a pan past the end stops at the last place
        {40, 12, 12, 30 + 10 * 104 + 60, 3, 3, 14},      // a place cut by the edge is in view
        {40, 1, 1, 30 + 40 * 8 + 18, 5, 0, 40},          // zoomed out, everything fits: no pan
        {4096, 1, 1, 1900, 4000, 4096 - 231, 4096},      // 231 places of 8 pixels in 1900 - 48
    };
    for (const auto& tc : cases) {
        TViewerState s;
        s.FileSize = 100000;
        s.OffsetWidth = 30;
        s.CellWidth = tc.cellWidth;
        s.RowHeight = tc.rowHeight;
        s.PictureWidth = tc.pictureWidth;
        s.RowStride = tc.pictureWidth;
        s.PanBytes = tc.pan;
        const TGridGeometry g(s, TViewOptions{}, 200, tc.clientWidth);
        SCOPED_TRACE("picture " + std::to_string(tc.pictureWidth) + " client " + std::to_string(tc.clientWidth) +
                     " pan " + std::to_string(tc.pan));
        EXPECT_EQ(g.Pan(), tc.wantPan);
        EXPECT_EQ(g.EndShownByte(), tc.wantEnd);
        EXPECT_LE(g.ViewRight(), tc.clientWidth - 17);
        const TShownBytes shown(g);
        EXPECT_EQ(shown.Count(), tc.wantEnd - tc.wantPan);
        // The first place in view starts right of the labels, and each cell in view is hit
        // at its corners; nothing is hit past the view's right edge.
        EXPECT_EQ(g.CellRect(8 * g.Pan(), 0).Left, 30 + g.LineWidth());
        for (int k = 8 * g.Pan(); k < 8 * g.EndShownByte(); ++k) {
            const TRect cell = g.CellRect(k, 1);
            if (cell.Left >= g.ViewRight()) break;
            const auto hit = g.HitTest(cell.Left, cell.Top);
            ASSERT_TRUE(hit) << k;
            EXPECT_EQ(hit->K, k);
            EXPECT_EQ(hit->P, k / 8);
        }
        EXPECT_FALSE(g.HitTest(g.ViewRight(), 5));
    }
}

}  // namespace
}  // namespace tessarin
