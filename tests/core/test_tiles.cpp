// Tile sheets: each ready-made format against a tile built by hand from the console's
// published layout, the tile orders on a sheet of numbered tiles, and a 16 x 16 glyph
// of vertical bytes as small displays keep them.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "view/FormatText.h"
#include "support/ConsoleTiles.h"
#include "view/GridGeometry.h"

namespace tessarin {
namespace {

using test::EncodeTile;
using test::TTile;

// A tile with values 0 .. 2^bits - 1 everywhere and no symmetry.
TTile TestTile(int bits) {
    TTile t{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t[size_t(y)][size_t(x)] = (x * 7 + y * 3 + x * y) % (1 << bits);
    return t;
}

// A window's state for a preset read from its text, with the file's bytes from `at`.
struct TSheet {
    TViewerState State;
    TViewOptions Options;
    TFormatDescription Format;
    TSheet(const TFormatDescription& f, int64_t at, int32_t fileSize) : Format(f) {
        auto& s = State;
        const int planes = f.Packed ? 1 : int(f.PlaneOffsets.size());
        s.PixelFormat = f.Packed ? (f.Bits == 2 ? TPixelFormat::Packed2 : f.Bits == 4 ? TPixelFormat::Packed4
                                                                                      : TPixelFormat::Packed8)
                        : planes == 2 ? TPixelFormat::Planes2
                        : planes == 4 ? TPixelFormat::Planes4
                        : planes == 8 ? TPixelFormat::Planes8
                                      : TPixelFormat::OneBit;
        s.LowBitsFirst = f.LowBitsFirst;
        s.VerticalBytes = f.Vertical;
        s.FileSize = fileSize;
        s.RowStride = f.RowStride > 0 ? f.RowStride : 1;
        s.Tiles = {true, f.TileWidth, f.TileHeight, 4, f.TileBytes, f.Order};
        s.PictureWidth = 4 * f.TileWidth * (f.Packed ? f.Bits : 1) / 8;
        s.ByteWidth = std::max(planes, 1);
        s.OffsetWidth = 30;
        s.RowHeight = s.CellWidth = 12;
        for (size_t j = 0; j < f.PlaneOffsets.size(); ++j) s.ColumnOffsets[j] = int32_t(at + f.PlaneOffsets[j]);
        if (f.PlaneOffsets.empty()) s.ColumnOffsets[0] = int32_t(at);
    }
    TGridGeometry Geometry() const { return TGridGeometry(State, Options, 400); }
};

TEST(Tiles, EachPresetShowsATileBuiltByHand) {
    for (const char* name : {"nes", "gb", "snes2", "snes4", "snes8", "sms", "md", "gba4", "gba8"}) {
        SCOPED_TRACE(name);
        const TFormatRead read = ReadFormatText(FormatPresetNamed(name)->Text);
        ASSERT_TRUE(read.Ok()) << read.Error;
        const TTile tile = TestTile(read.Format.Bits), second = TestTile(1);
        // Two tiles, the second made of other values, after some bytes of noise.
        std::vector<uint8_t> bytes(40, 0xA5);
        for (const TTile* t : {&tile, &second}) {
            const auto encoded = EncodeTile(name, *t);
            ASSERT_EQ(int(encoded.size()), read.Format.TileBytes);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        }
        bytes.resize(bytes.size() + 200, 0x5A);
        const TSheet sheet(read.Format, 40, int32_t(bytes.size()));
        const TGridGeometry g = sheet.Geometry();
        for (int t = 0; t < 2; ++t)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(g.BitAt(8 * t + x, y).Value(bytes.data()), (t ? second : tile)[size_t(y)][size_t(x)])
                        << "tile " << t << " pixel " << x << "," << y;
        EXPECT_EQ(g.Layout().TileAt(9, 3), 1 + 40 / read.Format.TileBytes) << "counted in the file from its phase";
    }
}

// Sixteen numbered tiles of 8 x 2 pixels, one byte a row holding the tile's number,
// four across: where each order puts each tile, and one scroll step a block.
TEST(Tiles, OrdersPlaceNumberedTiles) {
    std::vector<uint8_t> bytes;
    for (int t = 0; t < 64; ++t) bytes.insert(bytes.end(), {uint8_t(t), uint8_t(t)});
    const struct {
        TTileOrder order;
        std::vector<std::vector<int>> sheet;  // the tile numbers of the first tile rows
        int stepRows;
    } cases[] = {
        {TTileOrder::Rows, {{0, 1, 2, 3}, {4, 5, 6, 7}}, 2},
        {TTileOrder::Pairs, {{0, 2, 4, 6}, {1, 3, 5, 7}, {8, 10, 12, 14}}, 4},
        {TTileOrder::Columns, {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {16, 20, 24, 28}}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.order));
        TFormatDescription f;
        f.TileWidth = 8;
        f.TileHeight = 2;
        f.TileBytes = 2;
        f.Order = c.order;
        const TSheet sheet(f, 0, int32_t(bytes.size()));
        const TGridGeometry g = sheet.Geometry();
        EXPECT_EQ(g.RowsPerStep(), c.stepRows);
        for (size_t tileRow = 0; tileRow < c.sheet.size(); ++tileRow)
            for (size_t column = 0; column < 4; ++column) {
                const int want = c.sheet[tileRow][column];
                const int x = int(column) * 8, y = int(tileRow) * 2 + 1;
                EXPECT_EQ(g.BitAt(x, y).Address, 2 * want + 1) << "tile row " << tileRow << " column " << column;
                EXPECT_EQ(g.Layout().TileAt(x, y), want);
            }
    }
}

// A 16 x 16 glyph for a small display: two pages of 16 bytes, each byte a column of
// eight pixels, bit 0 on top (bit 7 with Top bit first).
TEST(Tiles, VerticalBytesShowAGlyphOfPages) {
    std::array<std::array<int, 16>, 16> glyph{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) glyph[size_t(y)][size_t(x)] = (x == y || x == 3 || (y == 12 && x > 8)) ? 1 : 0;
    for (const bool topBitFirst : {false, true}) {
        SCOPED_TRACE(topBitFirst);
        std::vector<uint8_t> bytes(8, 0xFF);
        for (int page = 0; page < 2; ++page)
            for (int x = 0; x < 16; ++x) {
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit)
                    byte |= glyph[size_t(8 * page + bit)][size_t(x)] << (topBitFirst ? 7 - bit : bit);
                bytes.push_back(uint8_t(byte));
            }
        bytes.resize(100, 0);
        TFormatDescription f;
        f.Vertical = true;
        f.TileWidth = 16;
        f.TileHeight = 16;
        f.RowStride = 16;
        f.TileBytes = 32;
        TSheet sheet(f, 8, int32_t(bytes.size()));
        sheet.State.TopBitFirst = topBitFirst;
        sheet.State.PictureWidth = 64;
        const TGridGeometry g = sheet.Geometry();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(g.BitAt(x, y).Value(bytes.data()), glyph[size_t(y)][size_t(x)]) << x << "," << y;
    }
}

// The OLED preset: pages of 128 bytes, one under the other, each byte a column of 8
// pixels with bit 0 on top.
TEST(Tiles, TheOledPresetShowsPages) {
    const TFormatRead read = ReadFormatText(FormatPresetNamed("oled")->Text);
    ASSERT_TRUE(read.Ok()) << read.Error;
    std::vector<uint8_t> bytes(3 * 128);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + i / 128);
    TSheet sheet(read.Format, 0, int32_t(bytes.size()));
    sheet.State.Tiles.Across = 1;
    sheet.State.PictureWidth = 128;
    const TGridGeometry g = sheet.Geometry();
    ASSERT_EQ(g.Layout().Width(), 128);
    for (const int y : {0, 5, 7, 8, 13, 23})
        for (const int x : {0, 1, 64, 127})
            EXPECT_EQ(g.BitAt(x, y).Value(bytes.data()), (bytes[size_t(y / 8 * 128 + x)] >> (y % 8)) & 1) << x << "," << y;
}

}  // namespace
}  // namespace tessarin
