// The mapping between columns, cells and file bits: column order, bit order and
// row addresses.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "view/CellMapping.h"

namespace tessarin {
namespace {

// Mirroring maps p to width - 1 - p, which undoes itself: at width 6 position 1 shows column 4,
// and column 4 sits at position 1. That is why one formula can serve both directions.
TEST(ColumnMapping, PositionAndColumnForEveryWidth) {
    for (int width = 1; width <= 6; ++width) {
        for (int p = 0; p < width; ++p) {
            SCOPED_TRACE("width " + std::to_string(width) + " position " + std::to_string(p));
            EXPECT_EQ(ColumnAtPosition(p, width, false), p);
            EXPECT_EQ(ColumnAtPosition(p, width, true), width - 1 - p);
            // The same formula runs both ways.
            for (const bool mirror : {false, true})
                EXPECT_EQ(PositionOfColumn(ColumnAtPosition(p, width, mirror), width, mirror), p);
        }
        // The lead column is the one at position 0: column 0 as it stands, or column 5 when six
        // columns are mirrored.
        EXPECT_EQ(LeadColumn(width, false), 0);
        EXPECT_EQ(LeadColumn(width, true), width - 1);
    }
}

// Low bit first turns every column's order round once more, whatever the others did.
TEST(ColumnMapping, ReversedColumnsForEveryOptionPair) {
    struct Case {
        bool mirror, playfield, lowBitFirst;
        std::vector<bool> reversed;  // columns 0..5
    };
    // Each option that applies to a column flips it once, and an odd number of flips leaves it
    // reversed. Mirror and low bit first flip all six columns, playfield only 0, 2, 3 and 5. With
    // all three set, column 0 is flipped three times and ends reversed, while column 1 is flipped
    // twice and ends as it began.
    const Case cases[] = {
        {false, false, false, {false, false, false, false, false, false}},
        {false, true, false, {true, false, true, true, false, true}},
        {true, false, false, {true, true, true, true, true, true}},
        {true, true, false, {false, true, false, false, true, false}},
        {false, false, true, {true, true, true, true, true, true}},
        {false, true, true, {false, true, false, false, true, false}},
        {true, false, true, {false, false, false, false, false, false}},
        {true, true, true, {true, false, true, true, false, true}},
    };
    for (const auto& tc : cases) {
        for (int c = 0; c < 6; ++c) {
            SCOPED_TRACE("mirror " + std::to_string(tc.mirror) + " playfield " + std::to_string(tc.playfield) +
                         " low bit first " + std::to_string(tc.lowBitFirst) + " column " + std::to_string(c));
            EXPECT_EQ(IsColumnReversed(c, tc.mirror, tc.playfield, tc.lowBitFirst), tc.reversed[size_t(c)]);
            // Collects the masks of the column's cells. Eight single-bit masks can only add up to
            // 0xFF when no two are the same, so a bit shown twice or left out is caught here.
            uint8_t all = 0;
            for (int i = 0; i < 8; ++i) {
                // Cell 0 holds the top bit in a normal column and the lowest in a reversed one;
                // cell 2 gives 0x20 or 0x04.
                const uint8_t expected = tc.reversed[size_t(c)] ? uint8_t(1u << i) : uint8_t(0x80u >> i);
                const uint8_t mask = CellMask(c, i, tc.mirror, tc.playfield, tc.lowBitFirst);
                EXPECT_EQ(mask, expected) << "cell " << i;
                all |= mask;
            }
            EXPECT_EQ(all, 0xFF) << "the eight cells must cover the eight bits";
        }
    }
}

TEST(ColumnMapping, TopBitShowsLeftmostUnlessMirrored) {
    // Finds the cell that holds bit 0x80 in column 0, or -1 when none does. The last argument of
    // CellMask is left out, so this also pins its default: the expected cells 0 and 7 are those of
    // high bit first.
    auto cellOfTopBit = [](bool mirror) {
        for (int i = 0; i < 8; ++i)
            if (CellMask(0, i, mirror, false) & 0x80) return i;
        return -1;
    };
    EXPECT_EQ(cellOfTopBit(false), 0);
    EXPECT_EQ(cellOfTopBit(true), 7);
}

TEST(RowAddress, WrapsRowsIntoTheFile) {
    struct Case {
        int32_t offset;
        int64_t row;
        int32_t fileSize;
        bool ascend;
        int32_t expected;
    };
    // Ascending, the address is offset + row modulo the file size, always brought into 0..size -
    // 1: -3 in 100 bytes gives 97, where the % operator alone would give -3. Descending counts the
    // same value back from the last byte, so -3 gives 99 - 97 = 2.
    const Case cases[] = {
        {98, 0, 100, true, 98},
        {98, 1, 100, true, 99},
        {98, 2, 100, true, 0},
        {98, 3, 100, true, 1},
        {0, 0, 100, false, 99},
        {0, 1, 100, false, 98},
        {0, 2, 100, false, 97},
        {0, 3, 100, false, 96},
        // Offsets outside the file wrap like any other.
        {-3, 0, 100, true, 97},
        {103, 0, 100, true, 3},
        {-3, 0, 100, false, 2},
        {103, 0, 100, false, 96},
        {-3, 0, 7, true, 4},
        {10, 0, 7, true, 3},
        {0, 5, 1, true, 0},
        {0, 5, 1, false, 0},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(RowAddress(tc.offset, tc.row, tc.fileSize, tc.ascend), tc.expected)
            << "offset " << tc.offset << " row " << tc.row << " size " << tc.fileSize << " ascend " << tc.ascend;
    }
}

TEST(RowAddress, ExtremeOffsetsAndRowsDoNotOverflow) {
    constexpr int32_t kMax = INT32_MAX;  // 2^31 - 1, the largest file
    constexpr int64_t kFar = int64_t(1) << 40;  // 2^40 = 2^31 * 2^9, and 2^31 leaves 1 modulo kMax
    struct Case {
        int32_t offset;
        int64_t row;
        int32_t fileSize;
        bool ascend;
        int32_t expected;
    };
    // INT32_MAX equals kMax and so wraps to 0, while INT32_MIN is -(kMax + 1) and wraps to -1, the
    // last byte. INT32_MAX + INT32_MAX does not fit 32 bits, so the sum has to be made in 64. At
    // size 2 only parity counts: INT32_MIN is even and gives 0, INT32_MAX is odd and gives 1, or 0
    // descending.
    const Case cases[] = {
        {INT32_MAX, 0, kMax, true, 0},
        {INT32_MAX, 1, kMax, true, 1},
        {INT32_MIN, 0, kMax, true, kMax - 1},
        {INT32_MAX, INT32_MAX, kMax, true, 0},
        {INT32_MIN, INT32_MAX, kMax, true, kMax - 1},
        {0, kFar, kMax, true, 512},
        {INT32_MIN, 0, kMax, false, 0},
        {INT32_MAX, 0, kMax, false, kMax - 1},
        {INT32_MIN, INT32_MAX, kMax, false, 0},
        {0, kFar, kMax, false, kMax - 1 - 512},
        {INT32_MAX, INT32_MAX, kMax, false, kMax - 1},
        {INT32_MIN, INT32_MAX, 1, true, 0},
        {INT32_MAX, INT32_MAX, 1, true, 0},
        {INT32_MIN, kFar, 1, false, 0},
        {INT32_MAX, kFar, 1, false, 0},
        {INT32_MIN, 0, 2, true, 0},
        {INT32_MAX, 0, 2, true, 1},
        {INT32_MAX, 0, 2, false, 0},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(RowAddress(tc.offset, tc.row, tc.fileSize, tc.ascend), tc.expected)
            << "offset " << tc.offset << " row " << tc.row << " size " << tc.fileSize << " ascend " << tc.ascend;
    }
}

// Painting starts from row 0 and steps one byte per row; a click computes its row
// directly. Both must land on the same byte.
TEST(RowAddress, AgreesWithStepwiseWalk) {
    for (const int32_t size : {1, 2, 3, 100, 65536}) {
        // The offsets sit on both sides of each edge of the file, with the ends of the type added.
        // For 100 bytes, -size - 1 is -101, which wraps past a whole file to byte 99.
        for (const int32_t offset : {INT32_MIN, -size - 1, -1, 0, 1, size - 1, size, size + 5, INT32_MAX}) {
            for (const bool ascend : {true, false}) {
                // The walk starts from the function's own answer for row 0, so this test checks
                // the steps between rows; the starting addresses themselves are pinned by the
                // tables above.
                int32_t walked = RowAddress(offset, 0, size, ascend);
                // 300 rows take the small files round several times. The 65536-byte file crosses
                // its end only from offsets close to it: ascending from -1, row 0 is byte 65535
                // and row 1 is byte 0.
                for (int64_t r = 0; r < 300; ++r) {
                    const int32_t direct = RowAddress(offset, r, size, ascend);
                    // ASSERT leaves the test at the first mismatch, which would otherwise be
                    // reported again for row after row.
                    ASSERT_EQ(direct, walked) << "size " << size << " offset " << offset << " row " << r
                                              << " ascend " << ascend;
                    ASSERT_GE(direct, 0);
                    ASSERT_LT(direct, size);
                    if (ascend) walked = walked == size - 1 ? 0 : walked + 1;
                    else walked = walked == 0 ? size - 1 : walked - 1;
                }
                // Descending order is the ascending one read from the other end.
                EXPECT_EQ(RowAddress(offset, 7, size, false), size - 1 - RowAddress(offset, 7, size, true));
            }
        }
    }
}

TEST(FormatOffset, UpperCaseZeroPadded) {
    struct Case {
        const char* format;
        int64_t value;
        const char* text;
    };
    // The number in the format is a least width, not a limit: 0x12345 under %4.4x keeps its five
    // digits. 0x3FFFFFFFF needs 34 bits, so a value cut to 32 on the way would show as FFFFFFFF.
    // The digits come out in upper case although the format says x.
    const Case cases[] = {
        {"%4.4x", 250, "00FA"},      {"%8.8x", 250, "000000FA"},         {"%4.4x", 0, "0000"},
        {"%4.4x", 0xFFFF, "FFFF"},   {"%8.8x", 0, "00000000"},           {"%8.8x", 0xABCDEF, "00ABCDEF"},
        {"%8.8x", 0x7FFFFFFE, "7FFFFFFE"}, {"%4.4x", 0x12345, "12345"},
        {"%9.9x", 0xFA, "0000000FA"}, {"%9.9x", 0x3FFFFFFFF, "3FFFFFFFF"}, {"%8.8x", 0x3FFFFFFFF, "3FFFFFFFF"},
    };
    for (const auto& tc : cases) EXPECT_EQ(FormatOffset(tc.format, tc.value), tc.text) << tc.format << " " << tc.value;
}

TEST(OffsetDigits, FourThenEightThenWhatTheLastAddressNeeds) {
    // Above eight digits the last address, size - 1, decides: 2^32 bytes end at FFFFFFFF and need
    // eight, one byte more ends at 100000000 and needs nine. The step from four to eight goes by
    // the size itself, so 0x10000 bytes already get eight although their last address is FFFF.
    const struct {
        int64_t fileSize;
        int digits;
    } cases[] = {{1, 4},  {0xFFFF, 4}, {0x10000, 8}, {int64_t(1) << 32, 8}, {(int64_t(1) << 32) + 1, 9},
                 {int64_t(16) << 30, 9}, {(int64_t(1) << 40) + 1, 11}};
    for (const auto& c : cases) EXPECT_EQ(OffsetDigits(c.fileSize), c.digits) << c.fileSize;
}

}  // namespace
}  // namespace tessarin
