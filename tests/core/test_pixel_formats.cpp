// Pixels of more than one bit: every format's values for bytes made by hand, a value
// written into a pixel and read back without touching its neighbours, and the values a
// painter reads row by row against the layout's own answer for each pixel.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "view/GridGeometry.h"
#include "view/ShownBytes.h"

namespace tessarin {
namespace {

// Runs pixel formats through the layout twice: directly, on small byte arrays that stand for a
// whole file, and through the grid geometry and the shown bytes, on random views. A case's byte
// count is handed over as the file size, so its offsets count within those few bytes, and offsets
// it leaves out are 0. The hand-made expectations anchor the meaning of At and Value; the random
// test then trusts that pair as its reference for whole rows.
struct TFormatCase {
    const char* name;
    TPixelFormat format;
    bool lowBitsFirst, mirror, lowBitFirst;
    int pictureWidth;  // 0 for byte columns
    std::array<int64_t, kMaxColumns> offsets;
    std::vector<uint8_t> bytes;
    std::vector<int> row0;  // the values of row 0 from the left
};

// Fills the caller's state, then passes offsets and size straight to the layout, so
// s.ColumnOffsets and s.FileSize play no part. The stride is kept at 1 or more because byte
// columns have a picture width of 0.
TPictureLayout LayoutOf(const TFormatCase& c, int byteWidth, TViewerState& s) {
    s.PixelFormat = c.format;
    s.LowBitsFirst = c.lowBitsFirst;
    s.ByteWidth = byteWidth;
    s.PictureWidth = c.pictureWidth;
    s.RowStride = std::max(1, c.pictureWidth);
    TViewOptions o;
    o.Mirror = c.mirror;
    o.LowBitFirst = c.lowBitFirst;
    return TPictureLayout(ShapeOf(s, o), c.offsets, int64_t(c.bytes.size()), o);
}

// Planes 3 traced: 0x81, 0x41 and 0xA0 have the top bits 1, 0, 1, so pixel 0 is 1 + 4 = 5, and the
// lowest bits 1, 1, 0 make pixel 7 a 3. Mirroring a packed byte swaps whole pixels, not the bits
// inside them: 0xA5 gives 5, 10.
TEST(PixelFormats, ValuesOfBytesMadeByHand) {
    const TFormatCase cases[] = {
        // Plane 0 in column 0, plane 1 in column 1: value bit j from plane j.
        {"planes 2", TPixelFormat::Planes2, false, false, false, 0, {0, 1}, {0b10100000, 0b11000000},
         {3, 2, 1, 0, 0, 0, 0, 0}},
        {"planes 3", TPixelFormat::Planes3, false, false, false, 0, {0, 1, 2}, {0x81, 0x41, 0xA0},
         {5, 2, 4, 0, 0, 0, 0, 3}},
        {"planes 4, each on its own offset", TPixelFormat::Planes4, false, false, false, 0, {3, 0, 2, 1},
         {0x01, 0x80, 0x80, 0xFF}, {13, 1, 1, 1, 1, 1, 1, 3}},
        {"planes 2 mirrored", TPixelFormat::Planes2, false, true, false, 0, {0, 1}, {0b10100000, 0b11000000},
         {0, 0, 0, 0, 0, 1, 2, 3}},
        {"packed 2", TPixelFormat::Packed2, false, false, false, 0, {0}, {0b11100100}, {3, 2, 1, 0}},
        {"packed 4", TPixelFormat::Packed4, false, false, false, 0, {0}, {0xA5}, {10, 5}},
        {"packed 4, low bits first", TPixelFormat::Packed4, true, false, false, 0, {0}, {0xA5}, {5, 10}},
        {"packed 4 mirrored", TPixelFormat::Packed4, false, true, false, 0, {0}, {0xA5}, {5, 10}},
        {"packed 4, both reversals cancel", TPixelFormat::Packed4, true, false, true, 0, {0}, {0xA5}, {10, 5}},
        {"packed 8", TPixelFormat::Packed8, false, false, false, 0, {0}, {0x7F}, {127}},
        {"packed 4, a picture two bytes across", TPixelFormat::Packed4, false, false, false, 2, {1}, {0x12, 0x34, 0x56},
         {3, 4, 5, 6}},
        {"planes 2, a picture whose planes lie 4 bytes apart", TPixelFormat::Planes2, false, false, false, 2, {0, 4},
         {0xF0, 0x0F, 0, 0, 0xFF, 0x00}, {3, 3, 3, 3, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 1}},
    };
    // One column per plane is the narrowest byte width a format can have, so row 0 holds the
    // pixels of one byte place, or of a picture's full width.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TViewerState s;
        const TPictureLayout layout = LayoutOf(c, PlanesOf(c.format), s);
        ASSERT_EQ(layout.Width(), int(c.row0.size()));
        for (int x = 0; x < layout.Width(); ++x) EXPECT_EQ(layout.At(x, 0).Value(c.bytes.data()), c.row0[size_t(x)]) << x;
    }
}

// Every value written into any pixel reads back, and no other pixel changes.
TEST(PixelFormats, AValueWrittenReadsBackAndLeavesTheOthers) {
    // Four different bytes at offsets 0 to 3 give up to four planes a byte each, so a write to the
    // wrong plane shows.
    for (const auto format : {TPixelFormat::Planes2, TPixelFormat::Planes3, TPixelFormat::Planes4,
                              TPixelFormat::Packed2, TPixelFormat::Packed4, TPixelFormat::Packed8}) {
        SCOPED_TRACE(PixelFormatName(format));
        TFormatCase c{"", format, false, false, false, 0, {0, 1, 2, 3}, {0x5A, 0xC3, 0x0F, 0x99}, {}};
        TViewerState s;
        const TPictureLayout layout = LayoutOf(c, PlanesOf(format), s);
        // The step is 1 + value / 16, so values up to 15 are tried one by one, while 8-bit pixels
        // are sampled from there on: 16, 18, 20.
        for (int x = 0; x < layout.Width(); ++x)
            for (int value = 0; value < (1 << BitsPerPixel(format)); value += 1 + value / 16) {
                std::vector<uint8_t> bytes = c.bytes;
                const TPixelBits pixel = layout.At(x, 0);
                // A planar pixel has one bit in each of several bytes, so With is asked once per
                // plane for the new byte to store.
                for (int j = 0; j < pixel.Planes; ++j)
                    bytes[size_t(pixel.PlaneAddress[size_t(j)])] = pixel.With(bytes.data(), j, value);
                ASSERT_EQ(pixel.Value(bytes.data()), value) << x;
                // Neighbours are compared with the untouched c.bytes, since they share bytes with
                // the pixel just written.
                for (int other = 0; other < layout.Width(); ++other) {
                    if (other == x) continue;
                    ASSERT_EQ(layout.At(other, 0).Value(bytes.data()), layout.At(other, 0).Value(c.bytes.data()));
                }
            }
    }
}

// What a painter reads of a row, place by place, is what the layout says of each pixel,
// in every format, panned or not, with offsets that wrap round the file.
TEST(PixelFormats, PaintedRowsAgreeWithEachPixel) {
    std::mt19937 random(20270104);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int n = 0; n < 400; ++n) {
        TViewerState s;
        // The cast covers the format values 0 to 6; a format added after them needs a higher bound
        // here.
        s.PixelFormat = TPixelFormat(pick(0, 6));
        s.LowBitsFirst = pick(0, 1);
        s.FileSize = pick(1, 3000);
        const int planes = PlanesOf(s.PixelFormat);
        s.PictureWidth = pick(0, 1) ? 0 : pick(1, 300);
        // Byte columns come in whole groups of planes: with 3 planes the width is a multiple of 3
        // that does not pass kMaxByteWidth.
        s.ByteWidth = s.PictureWidth ? planes : planes * pick(1, kMaxByteWidth / planes);
        s.RowStride = std::max(s.PictureWidth, pick(1, 50));
        s.OffsetWidth = 30;
        s.RowHeight = s.CellWidth = pick(0, 1) ? 12 : 1;
        s.PanBytes = pick(0, 40);
        // Offsets reach 5000 either way while the file has at most 3000 bytes, so both ends are
        // crossed.
        for (auto& offset : s.ColumnOffsets) offset = pick(-5000, 5000);
        std::vector<uint8_t> bytes(size_t(s.FileSize));
        for (auto& b : bytes) b = uint8_t(pick(0, 255));
        const TViewOptions o{pick(0, 1) == 1, pick(0, 1) == 1, false, false, pick(0, 1) == 1};
        const TGridGeometry g(s, o, 100, 700);
        const TShownBytes shown(g);
        SCOPED_TRACE(std::string(PixelFormatName(s.PixelFormat)) + " width " + std::to_string(s.PictureWidth) +
                     " case " + std::to_string(n));
        // Kept from row to row, so the size check also shows that Values leaves nothing over from
        // the row before.
        std::vector<uint8_t> values;
        for (const int64_t row : {0, 3, 77}) {
            shown.Values(row, bytes.data(), values);
            ASSERT_EQ(values.size(), size_t(shown.Count() * g.CellsPerByte()));
            for (size_t i = 0; i < values.size(); ++i) {
                // The geometry may keep a smaller pan than PanBytes asked for, so the pixel is
                // counted from g.Pan(): with 2 cells a byte and a pan of 5, entry 3 is pixel 13.
                const int x = g.CellsPerByte() * g.Pan() + int(i);
                ASSERT_EQ(values[i], g.BitAt(x, row).Value(bytes.data())) << "pixel " << x << " row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace tessarin
