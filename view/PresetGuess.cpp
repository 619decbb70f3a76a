#include "view/PresetGuess.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "view/FormatText.h"
#include "view/PictureLayout.h"

namespace tessarin {

namespace {

constexpr size_t kHorizon = 16 * 1024;  // bytes after the row in view whose tiles count
constexpr double kMostScore = 36.0;
constexpr size_t kFewestTiles = 4;      // at every place, to score a layout at all
constexpr double kAsAlike = 0.005;      // bits alike within this are as alike

// Where each pixel of a tile lies, for a tile that starts at 0, row by row; from the
// layout, so that the guess reads tiles exactly as the sheet will show them.
struct TTileMap {
    int Width = 0, Height = 0;
    size_t TileBytes = 0;
    // Each pixel's planes' bytes from the tile's start, and where its bits lie in them:
    // packed small for reading many tiles.
    struct TPlace {
        std::array<uint16_t, kMaxPlanes> Offset{};
        uint8_t Planes = 1, Shift = 0, Bits = 1, Mask = 1;
        friend bool operator==(const TPlace&, const TPlace&) = default;
    };
    std::vector<TPlace> Places;
    friend bool operator==(const TTileMap&, const TTileMap&) = default;

    void Read(const uint8_t* tile, uint8_t* values) const {
        switch (Places.empty() ? 0 : Places[0].Planes) {
            case 1: ReadPlanes<1>(tile, values); break;
            case 2: ReadPlanes<2>(tile, values); break;
            case 4: ReadPlanes<4>(tile, values); break;
            case 8: ReadPlanes<8>(tile, values); break;
            default: ReadPlanes<0>(tile, values);
        }
    }
    // Every pixel has the same number of planes; with it known, the loop over them is
    // unrolled (0: each pixel's own count).
    template <int Planes>
    void ReadPlanes(const uint8_t* tile, uint8_t* values) const {
        for (const TPlace& p : Places) {
            unsigned value = 0;
            for (int j = 0; j < (Planes ? Planes : p.Planes); ++j)
                value |= ((tile[p.Offset[size_t(j)]] >> p.Shift) & p.Mask) << (j * p.Bits);
            *values++ = uint8_t(value);
        }
    }
};

std::optional<TTileMap> TileMapOf(const TFormatDescription& f) {
    if (f.TileWidth <= 0) return std::nullopt;
    TPictureShape shape;
    shape.Planes = f.Packed ? 1 : std::max<int>(1, int(f.PlaneOffsets.size()));
    shape.PixelBits = f.Packed ? f.Bits : 1;
    shape.LowBitsFirst = f.LowBitsFirst;
    shape.Vertical = f.Vertical;
    const int rowBytes = f.Vertical ? f.TileWidth : f.TileWidth * shape.PixelBits / 8;
    shape.BytesAcross = rowBytes;
    shape.RowStride = f.RowStride > 0 ? f.RowStride : rowBytes;
    shape.TileWidth = f.TileWidth;
    shape.TileHeight = f.TileHeight;
    const int64_t strides = f.Vertical ? (f.TileHeight + 7) / 8 : f.TileHeight;
    shape.TileBytes = f.TileBytes > 0 ? f.TileBytes : strides * shape.RowStride;
    std::array<int64_t, kMaxColumns> offsets{};
    for (size_t j = 0; j < f.PlaneOffsets.size() && j < offsets.size(); ++j) offsets[j] = f.PlaneOffsets[j];
    const TPictureLayout layout(shape, offsets, int64_t(1) << 40, TViewOptions{});
    TTileMap map{f.TileWidth, f.TileHeight, size_t(shape.TileBytes), {}};
    for (int i = 0; i < f.TileWidth * f.TileHeight; ++i) {
        const TPixelBits bits = layout.At(i % f.TileWidth, i / f.TileWidth);
        TTileMap::TPlace place;
        place.Planes = uint8_t(bits.Planes);
        place.Shift = uint8_t(std::countr_zero(unsigned(bits.Mask)));
        place.Bits = uint8_t(std::popcount(unsigned(bits.Mask)));
        place.Mask = uint8_t(bits.Mask >> place.Shift);
        for (int j = 0; j < bits.Planes; ++j) {
            if (bits.PlaneAddress[size_t(j)] < 0 || bits.PlaneAddress[size_t(j)] >= shape.TileBytes) return std::nullopt;
            place.Offset[size_t(j)] = uint16_t(bits.PlaneAddress[size_t(j)]);
        }
        map.Places.push_back(place);
    }
    return map;
}

// Neighbours alike within the tile: right and lower neighbours with the same value.
int AlikeInTile(const TTileMap& map, const uint8_t* values) {
    const int w = map.Width, h = map.Height;
    int alike = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = values + y * w;
        for (int x = 0; x + 1 < w; ++x) alike += row[x] == row[x + 1];
        if (y + 1 < h)
            for (int x = 0; x < w; ++x) alike += row[x] == row[x + w];
    }
    return alike;
}

struct TPlaced {
    size_t Start = 0;
    double Score = 0.0;
    double BitsAlike = 0.0;  // at that place: the share of the neighbours' bits that are equal
};

// The neighbours' bits alike, of every bit of every pair compared.
double BitsAlikeIn(const TTileMap& map, const uint8_t* values, int bits) {
    const int w = map.Width, h = map.Height;
    int differ = 0, pairs = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = values + y * w;
        for (int x = 0; x + 1 < w; ++x, ++pairs) differ += std::popcount(unsigned(row[x] ^ row[x + 1]));
        if (y + 1 < h)
            for (int x = 0; x < w; ++x, ++pairs) differ += std::popcount(unsigned(row[x] ^ row[x + w]));
    }
    return 1.0 - double(differ) / double(pairs * bits);
}

// Tiles cut at their own places have more neighbours alike than the same bytes cut a
// few bytes off, where some of each tile's neighbours lie in the tile before or after;
// bytes without tiles of this layout show no such difference. So each place (0 ..
// TileBytes - 1 from the row in view) is compared with the others, tile by tile, and the
// best one's mean lead in units of its spread is the score.
TPlaced ScoreLayout(const TTileMap& map, const uint8_t* bytes, size_t size, size_t rowInView, size_t horizon) {
    const size_t t = map.TileBytes, pixels = map.Places.size();
    const size_t end = std::min(size, rowInView + horizon);
    if (end < rowInView + 2 * t + kFewestTiles * t) return {rowInView, 0.0};
    const size_t tiles = (end - rowInView - t) / t;  // at every place
    // alike[p * tiles + k]: tile k cut at place p.
    std::vector<int> alike(t * tiles);
    std::vector<uint8_t> values(pixels);
    for (size_t p = 0; p < t; ++p)
        for (size_t k = 0; k < tiles; ++k) {
            const uint8_t* tile = bytes + rowInView + p + k * t;
            map.Read(tile, values.data());
            alike[p * tiles + k] = AlikeInTile(map, values.data());
        }
    size_t best = 0;
    long bestTotal = -1;
    for (size_t p = 0; p < t; ++p) {
        long total = 0;
        for (size_t k = 0; k < tiles; ++k) total += alike[p * tiles + k];
        if (total > bestTotal) bestTotal = total, best = p;
    }
    double sum = 0.0, squares = 0.0;
    for (size_t k = 0; k < tiles; ++k) {
        double others = 0.0;
        for (size_t p = 0; p < t; ++p)
            if (p != best) others += alike[p * tiles + k];
        const double lead = alike[best * tiles + k] - others / double(t - 1);
        sum += lead;
        squares += lead * lead;
    }
    const double n = double(tiles);
    const double variance = (squares - sum * sum / n) / (n - 1.0) + 1.0;
    const int bits = map.Places[0].Planes * map.Places[0].Bits;
    double bitsAlike = 0.0;
    for (size_t k = 0; k < tiles; ++k) {
        const uint8_t* tile = bytes + rowInView + best + k * t;
        map.Read(tile, values.data());
        bitsAlike += BitsAlikeIn(map, values.data(), bits);
    }
    return {rowInView + best, std::min(sum / std::sqrt(n * variance), kMostScore), bitsAlike / n};
}

}  // namespace

std::vector<TPresetScore> ScorePresets(const uint8_t* bytes, size_t size, size_t rowInView) {
    std::vector<TPresetScore> scores;
    if (bytes == nullptr || rowInView >= size) return scores;
    std::vector<TTileMap> scored;
    const auto presets = FormatPresets();
    for (size_t p = 0; p < presets.size(); ++p) {
        const TFormatRead read = ReadFormatText(presets[p].Text);
        std::optional<TTileMap> map = read.Ok() ? TileMapOf(read.Format) : std::nullopt;
        if (!map || std::any_of(scored.begin(), scored.end(), [&](const TTileMap& m) { return m == *map; }))
            continue;
        const TPlaced placed = ScoreLayout(*map, bytes, size, rowInView, kHorizon);
        scores.push_back({p, placed.Start, placed.Score, placed.BitsAlike});
        scored.push_back(std::move(*map));
    }
    std::stable_sort(scores.begin(), scores.end(),
                     [](const TPresetScore& a, const TPresetScore& b) { return a.Score > b.Score; });
    // Of the layouts that stand out, the one whose neighbours are most alike bit for bit
    // reads the tiles best; nearly as alike, the one that stands out more.
    const auto standing = std::stable_partition(scores.begin(), scores.end(),
                                                [](const TPresetScore& s) { return s.Score >= kPresetStandsOut; });
    std::stable_sort(scores.begin(), standing, [](const TPresetScore& a, const TPresetScore& b) {
        if (std::abs(a.BitsAlike - b.BitsAlike) >= kAsAlike) return a.BitsAlike > b.BitsAlike;
        return a.Score > b.Score;
    });
    return scores;
}

bool TileFormatExplains(const TPresetScore& preset, int width) {
    const TFormatRead read = ReadFormatText(FormatPresets()[preset.Preset].Text);
    return read.Ok() && width > 0 && read.Format.TileBytes > 0 && read.Format.TileBytes % width == 0;
}

bool TileFormatFirst(const TPresetScore& preset, const TWidthGuess& widths) {
    return preset.Score >= kPresetStandsOut &&
           (widths.NothingStandsOut || widths.Best.empty() || TileFormatExplains(preset, widths.Best.front().Width) ||
            preset.Score > widths.Best.front().Score);
}

}  // namespace tessarin
