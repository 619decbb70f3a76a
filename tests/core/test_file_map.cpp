// The file map: each kind of slice named from bytes made to be that kind, the slices'
// sizes and count, a file of regions mapped in order by any number of threads, long
// slices judged by their samples, and a map stopped early.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "analysis/FileMap.h"
#include "support/HiddenPictures.h"

namespace tessarin {
namespace {

using test::RandomBytes;
using test::TSeededRandom;
using Bytes = std::vector<uint8_t>;

Bytes Repeated(const std::string& text, size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(text[i % text.size()]);
    return bytes;
}

Bytes Prose(size_t size) {
    return Repeated(
        "The quick brown fox jumps over the lazy dog; then it naps.\n"
        "Grüße aus Köln: café, naïve, 東京 and a line of plain ASCII words.\n",
        size);
}

// Pictures drawn at random, one after another, until `size` bytes: drawn once, repeated
// for more.
Bytes Pictures(size_t size, size_t start) {
    static const Bytes drawn = [] {
        TSeededRandom random(2);
        Bytes bytes;
        while (bytes.size() < (size_t(256) << 10)) {
            const test::TPicture picture = test::DrawPicture(random);
            bytes.insert(bytes.end(), picture.Bytes.begin(), picture.Bytes.end());
        }
        return bytes;
    }();
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = drawn[(start + i) % drawn.size()];
    return bytes;
}

// Like machine code or a table: 48 byte values at random, none repeating for long.
Bytes Mixed(size_t size, uint64_t seed) {
    TSeededRandom random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random.Between(0, 47) * 5);
    return bytes;
}

TSliceKind Kind(const Bytes& bytes) { return ClassifySlice(bytes.data(), bytes.size()); }

TEST(FileMap, NamesEachKindOfSlice) {
    constexpr size_t kSize = 16 << 10;
    EXPECT_EQ(Kind(Bytes(kSize, 0x00)), TSliceKind::Fill);
    EXPECT_EQ(Kind(Bytes(kSize, 0xFF)), TSliceKind::Fill);
    EXPECT_EQ(Kind(Bytes(kSize, 0x4E)), TSliceKind::Fill);
    Bytes padding(kSize, 0xFF);
    for (size_t i = 0; i < kSize; i += 100) padding[i] = 0x12;  // 1 % other bytes
    EXPECT_EQ(Kind(padding), TSliceKind::Fill);
    EXPECT_EQ(Kind(Prose(kSize)), TSliceKind::Text);
    EXPECT_EQ(Kind(RandomBytes(kSize, 1)), TSliceKind::Dense);
    EXPECT_EQ(Kind(Pictures(kSize, 0)), TSliceKind::Sparse);
    EXPECT_EQ(Kind(Mixed(kSize, 3)), TSliceKind::Mixed);
}

TEST(FileMap, TellsPicturesOfEitherDepthFromTheirNeighbours) {
    TSeededRandom random(4);
    int oneBit = 0, eightBit = 0;
    while (oneBit < 5 || eightBit < 5) {
        const test::TPicture picture = test::DrawPicture(random);
        (picture.OneBit ? oneBit : eightBit) += 1;
        EXPECT_EQ(Kind(picture.Bytes), TSliceKind::Sparse)
            << picture.Width << " x " << picture.Rows << (picture.OneBit ? " at 1 bit" : " at 8 bits");
    }
}

TEST(FileMap, TextNeedsWholeCharacters) {
    Bytes text = Prose(8192);
    EXPECT_EQ(Kind(text), TSliceKind::Text);
    // Bytes above 0x7F that start or continue no character: 10 % of them.
    for (size_t i = 0; i < text.size(); i += 10) text[i] = 0x80 | uint8_t(i % 0x3F);
    EXPECT_NE(Kind(text), TSliceKind::Text);
    // Words and control bytes (a binary's string table).
    Bytes table = Prose(8192);
    for (size_t i = 0; i < table.size(); i += 8) table[i] = 0x00;
    EXPECT_NE(Kind(table), TSliceKind::Text);
}

// A smooth 8-bit picture has nearly as many values as random bytes, and like them hardly
// ever repeats a byte, but its neighbours are close.
TEST(FileMap, SmoothBytesAreNotCompressed) {
    Bytes smooth(16 << 10);
    TSeededRandom random(6);
    int level = 0;
    for (uint8_t& b : smooth) {
        const int step = random.Between(1, 7);
        level += random.Chance(50) ? step : -step;
        b = uint8_t(level);
    }
    EXPECT_EQ(Kind(smooth), TSliceKind::Sparse);
}

TEST(FileMap, CutsTheFileIntoEqualSlices) {
    const Bytes bytes = RandomBytes(100000, 7);
    const TFileMap map = MapFile(bytes.data(), int64_t(bytes.size()), 7);
    EXPECT_EQ(map.SliceBytes, 14286);  // 100000 / 7 rounded up
    EXPECT_EQ(map.Slices.size(), 7u);  // the last holds 14284 bytes

    const TFileMap even = MapFile(bytes.data(), 90000, 9);
    EXPECT_EQ(even.SliceBytes, 10000);
    EXPECT_EQ(even.Slices.size(), 9u);

    // A small file has fewer slices than asked for, each at least kLeastSliceBytes.
    const TFileMap small = MapFile(bytes.data(), 2000, 1000);
    EXPECT_EQ(small.SliceBytes, kLeastSliceBytes);
    EXPECT_EQ(small.Slices.size(), 4u);

    const TFileMap one = MapFile(bytes.data(), 300, 0);
    EXPECT_EQ(one.SliceBytes, kLeastSliceBytes);
    EXPECT_EQ(one.Slices.size(), 1u);

    EXPECT_TRUE(MapFile(bytes.data(), 0, 10).Slices.empty());
    EXPECT_TRUE(MapFile(nullptr, 100, 10).Slices.empty());
}

// A file of regions, each a slice long or longer, so that most slices are judged by
// samples: every slice is named after its region, whatever the number of threads.
TEST(FileMap, MapsEachRegionWhereItLies) {
    constexpr size_t kRegion = 256 << 10;
    const std::vector<std::pair<TSliceKind, Bytes>> regions = {
        {TSliceKind::Fill, Bytes(kRegion, 0)},           {TSliceKind::Text, Prose(kRegion)},
        {TSliceKind::Dense, RandomBytes(kRegion, 8)},    {TSliceKind::Sparse, Pictures(kRegion, 0)},
        {TSliceKind::Fill, Bytes(kRegion, 0xFF)},        {TSliceKind::Mixed, Mixed(kRegion, 10)},
        {TSliceKind::Sparse, Pictures(kRegion, 100000)}, {TSliceKind::Dense, RandomBytes(kRegion, 12)},
    };
    Bytes file;
    std::vector<TSliceKind> expected;
    constexpr int kSlicesARegion = 4;  // 64 KiB slices: sampled
    for (const auto& [kind, bytes] : regions) {
        file.insert(file.end(), bytes.begin(), bytes.end());
        expected.insert(expected.end(), kSlicesARegion, kind);
    }
    for (const int threads : {1, 3, 0}) {
        const TFileMap map = MapFile(file.data(), int64_t(file.size()), int(expected.size()), nullptr, threads);
        EXPECT_EQ(map.SliceBytes, int64_t(kRegion / kSlicesARegion));
        ASSERT_EQ(map.Slices.size(), expected.size()) << threads;
        for (size_t s = 0; s < expected.size(); ++s)
            EXPECT_EQ(map.Slices[s], expected[s]) << "slice " << s << " with " << threads << " threads";
    }
}

// Slices longer than the samples' bytes: 512 KiB of random bytes and 512 KiB of pictures
// are told apart by 16 KiB of each.
TEST(FileMap, JudgesALongSliceByItsSamples) {
    constexpr size_t kSlice = 512 << 10;
    Bytes file = RandomBytes(2 * kSlice, 13);
    const Bytes picture = Pictures(kSlice, 30000);
    std::copy(picture.begin(), picture.end(), file.begin() + kSlice);
    const TFileMap map = MapFile(file.data(), int64_t(file.size()), 2);
    ASSERT_EQ(map.Slices.size(), 2u);
    EXPECT_EQ(map.Slices[0], TSliceKind::Dense);
    EXPECT_EQ(map.Slices[1], TSliceKind::Sparse);
}

TEST(FileMap, StopsWhenAsked) {
    const Bytes bytes = RandomBytes(1 << 20, 15);
    std::atomic<bool> stop{true};
    const TFileMap stopped = MapFile(bytes.data(), int64_t(bytes.size()), 64, &stop, 2);
    EXPECT_TRUE(stopped.Slices.empty());
    EXPECT_EQ(stopped.SliceBytes, 16384);
    stop = false;
    EXPECT_EQ(MapFile(bytes.data(), int64_t(bytes.size()), 64, &stop, 2).Slices.size(), 64u);
}

TEST(FileMap, NamesEveryKindForTheLegend) {
    std::set<std::string> names;
    for (const TSliceKind kind :
         {TSliceKind::Fill, TSliceKind::Text, TSliceKind::Dense, TSliceKind::Sparse, TSliceKind::Mixed}) {
        const std::string name = SliceKindName(kind);
        EXPECT_FALSE(name.empty());
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
}

}  // namespace
}  // namespace tessarin
