#include "view/PlanarRows.h"

#include <algorithm>
#include <array>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tessarin {

namespace {

void CopyCellsDown(const TPlanarRows& p, uint32_t* cells) {
    for (int i = 1; i < p.Pitch; ++i) std::memcpy(cells + size_t(i) * p.Stride, cells, p.CellPixels * sizeof(uint32_t));
}

// Where row r of a run lies: evenly apart, or for tiles where the row table says.
inline ptrdiff_t RowAt(const TPlanarRows& p, const TColumnRun& run, ptrdiff_t r) {
    return p.RowOffsets ? p.RowOffsets[r] : r * run.Step;
}

// The values of place k of a strip's planes, each plane's row at rows[j], one a byte
// from the left.
inline uint64_t PlaceValues(const TPlanarRows& p, const TColumnRun* planes, const uint8_t* const* rows, int k) {
    uint64_t values = 0;
    for (int j = 0; j < p.Planes; ++j) values |= p.Spread[rows[j][k * planes[j].Across]] << j;
    return values;
}

// Place k's cells at `to`, all of them or, when `cut`, only the first p.Tail pixels.
void LayPlace(const TPlanarRows& p, const TColumnRun* planes, const uint8_t* const* rows, int k, uint32_t* to,
              bool cut) {
    std::array<uint32_t, 8 * 48> place;
    const uint64_t values = PlaceValues(p, planes, rows, k);
    uint32_t* out = cut ? place.data() : to;
    for (int i = 0; i < 8; ++i, out += p.CellWidth) std::fill_n(out, p.CellWidth, p.Palette[(values >> (8 * i)) & 0xF]);
    if (cut) std::memcpy(to, place.data(), p.Tail * sizeof(uint32_t));
}

void LayPlanarRowsPlain(const TPlanarRows& p) {
    const auto& runs = *p.Runs;
    const QRgb* const* labelRows = p.LabelRows;
    const size_t perByte = size_t(8 * p.CellWidth);
    std::array<const uint8_t*, 8> rows{};
    for (ptrdiff_t r = 0; r < p.Rows; ++r) {
        uint32_t* const top = p.Image + size_t(r) * size_t(p.Pitch) * p.Stride;
        CopyLabelRows(top, p.Stride, p.Pitch, labelRows, p.LabelWidth);
        uint32_t* const cells = top + p.LabelWidth;
        for (size_t g = 0; g + size_t(p.Planes) <= runs.size(); g += size_t(p.Planes)) {
            const TColumnRun* planes = runs.data() + g;
            const bool last = g + size_t(p.Planes) == runs.size();
            for (int j = 0; j < p.Planes; ++j) rows[size_t(j)] = planes[j].Bytes + RowAt(p, planes[j], r);
            uint32_t* to = cells + size_t(planes->Place) * perByte;
            for (int k = 0; k < planes->Count; ++k, to += perByte)
                LayPlace(p, planes, rows.data(), k, to, last && p.Tail && k == planes->Count - 1);
        }
        CopyCellsDown(p, cells);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Cells of one pixel, four places (32 pixels) a turn. Each plane's four bytes are
// copied to every byte of a vector that holds one pixel, which keeps that pixel's bit
// (a compare with its mask) as the plane's bit of the value; the values then pick
// their colours' blue, green, red and alpha in four 16-byte lookups, interleaved into
// pixels. The vector's bytes are ordered so that the interleave leaves each place's
// eight pixels together: in the low half pixels 0-3, in the high half 4-7, of places
// 0, 1, 2, 3 in turn.
struct TFourPlaces {
    __m256i Forward, Backward;  // which of four bytes each pixel's byte is, read forwards or backwards
    __m256i Masks;              // each pixel's bit
    __m256i Channels[4];        // blue, green, red and alpha of the 16 colours, in both halves
};

__attribute__((target("avx2"))) TFourPlaces FourPlacesOf(const TPlanarRows& p) {
    alignas(32) std::array<uint8_t, 32> forward{}, backward{}, masks{};
    alignas(16) std::array<std::array<uint8_t, 16>, 4> channels{};
    for (int b = 0; b < 32; ++b) {
        const int place = (b % 16) / 4, pixel = (b / 16) * 4 + b % 4;
        forward[size_t(b)] = uint8_t(place);
        backward[size_t(b)] = uint8_t(3 - place);  // read from the last place's byte on
        masks[size_t(b)] = p.Masks[pixel];
    }
    for (size_t v = 0; v < 16; ++v)
        for (size_t c = 0; c < 4; ++c) channels[c][v] = uint8_t(p.Palette[v] >> (8 * c));
    TFourPlaces f;
    f.Forward = _mm256_load_si256(reinterpret_cast<const __m256i*>(forward.data()));
    f.Backward = _mm256_load_si256(reinterpret_cast<const __m256i*>(backward.data()));
    f.Masks = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.data()));
    for (size_t c = 0; c < 4; ++c) {
        const __m128i colours = _mm_load_si128(reinterpret_cast<const __m128i*>(channels[c].data()));
        f.Channels[c] = _mm256_broadcastsi128_si256(colours);
    }
    return f;
}

// Four places' bytes of one plane in every 32-bit lane, the first in the low byte:
// consecutive bytes in one load, or (tiles one byte across) bytes `spacing` apart one
// by one.
template <bool Spaced>
__attribute__((target("avx2"), always_inline)) inline __m256i FourBytes(const uint8_t* from, ptrdiff_t spacing) {
    if constexpr (!Spaced) return _mm256_broadcastd_epi32(_mm_loadu_si32(from));
    const uint32_t four = uint32_t(from[0]) | uint32_t(from[spacing]) << 8 | uint32_t(from[2 * spacing]) << 16 |
                          uint32_t(from[3 * spacing]) << 24;
    return _mm256_set1_epi32(int(four));
}

// The 32 pixels of four places at `out`, from each plane's four bytes at `four[j]`, read
// in `orders[j]`.
template <int Planes, bool Spaced = false>
__attribute__((target("avx2"), always_inline)) inline void LayFourPlaces(const TFourPlaces& f,
                                                                         const uint8_t* const* four,
                                                                         const __m256i* orders, uint32_t* out,
                                                                         ptrdiff_t spacing = 1) {
    __m256i values = _mm256_setzero_si256();
    for (int j = 0; j < Planes; ++j) {
        const __m256i bytes = FourBytes<Spaced>(four[j], spacing);
        const __m256i spread = _mm256_shuffle_epi8(bytes, orders[j]);
        const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, f.Masks), f.Masks);
        values = _mm256_or_si256(values, _mm256_and_si256(set, _mm256_set1_epi8(char(1 << j))));
    }
    const __m256i blue = _mm256_shuffle_epi8(f.Channels[0], values);
    const __m256i green = _mm256_shuffle_epi8(f.Channels[1], values);
    const __m256i red = _mm256_shuffle_epi8(f.Channels[2], values);
    const __m256i alpha = _mm256_shuffle_epi8(f.Channels[3], values);
    const __m256i blueGreenLow = _mm256_unpacklo_epi8(blue, green), blueGreenHigh = _mm256_unpackhi_epi8(blue, green);
    const __m256i redAlphaLow = _mm256_unpacklo_epi8(red, alpha), redAlphaHigh = _mm256_unpackhi_epi8(red, alpha);
    auto* pixels = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(pixels, _mm256_unpacklo_epi16(blueGreenLow, redAlphaLow));
    _mm256_storeu_si256(pixels + 1, _mm256_unpackhi_epi16(blueGreenLow, redAlphaLow));
    _mm256_storeu_si256(pixels + 2, _mm256_unpacklo_epi16(blueGreenHigh, redAlphaHigh));
    _mm256_storeu_si256(pixels + 3, _mm256_unpackhi_epi16(blueGreenHigh, redAlphaHigh));
}

// Tiled: rows where p.RowOffsets says, and runs whose places may lie a tile apart.
template <int Planes, bool Tiled>
__attribute__((target("avx2"))) void LayPlanarRowsAvx2(const TPlanarRows& p) {
    const auto& runs = *p.Runs;
    const QRgb* const* labelRows = p.LabelRows;
    const TFourPlaces f = FourPlacesOf(p);
    __m256i forwards[Planes];
    for (int j = 0; j < Planes; ++j) forwards[j] = f.Forward;
    for (ptrdiff_t r = 0; r < p.Rows; ++r) {
        uint32_t* const top = p.Image + size_t(r) * size_t(p.Pitch) * p.Stride;
        CopyLabelRows(top, p.Stride, p.Pitch, labelRows, p.LabelWidth);
        uint32_t* const cells = top + p.LabelWidth;
        for (size_t g = 0; g + Planes <= runs.size(); g += Planes) {
            const TColumnRun* planes = runs.data() + g;
            const bool cutLast = g + Planes == runs.size() && p.Tail;
            const int whole = planes->Count - (cutLast ? 1 : 0);
            // Backwards (under Mirror) four places are read from the last one's byte.
            std::array<const uint8_t*, Planes> row, from;
            std::array<ptrdiff_t, Planes> across;
            __m256i orders[Planes];
            for (int j = 0; j < Planes; ++j) {
                const bool back = planes[j].Across < 0;
                row[size_t(j)] = planes[j].Bytes + (Tiled ? p.RowOffsets[r] : r * planes[j].Step);
                from[size_t(j)] = row[size_t(j)] - (back ? 3 : 0);
                across[size_t(j)] = planes[j].Across;
                orders[j] = back ? f.Backward : f.Forward;
            }
            uint32_t* to = cells + size_t(planes->Place) * 8;
            std::array<const uint8_t*, Planes> four;
            int k = 0;
            // Tiles one byte across: every plane's places a tile column apart (tiles are
            // never gathered, so the planes share it), read one by one, forwards.
            const ptrdiff_t spacing = planes->Across;
            if (Tiled && spacing != 1 && spacing != -1) {
                for (; k + 4 <= whole; k += 4, to += 32) {
                    for (int j = 0; j < Planes; ++j) four[size_t(j)] = row[size_t(j)] + k * spacing;
                    LayFourPlaces<Planes, true>(f, four.data(), forwards, to, spacing);
                }
            } else {
                for (; k + 4 <= whole; k += 4, to += 32) {
                    for (int j = 0; j < Planes; ++j) four[size_t(j)] = from[size_t(j)] + k * across[size_t(j)];
                    LayFourPlaces<Planes>(f, four.data(), orders, to);
                }
            }
            // The last few places, and the one the client's edge cuts, through a buffer:
            // their bytes one by one, their pixels up to the edge.
            if (k < planes->Count) {
                std::array<std::array<uint8_t, 4>, Planes> bytes{};
                for (int j = 0; j < Planes; ++j) {
                    for (int q = 0; k + q < planes->Count; ++q)
                        bytes[size_t(j)][size_t(q)] = row[size_t(j)][(k + q) * across[size_t(j)]];
                    four[size_t(j)] = bytes[size_t(j)].data();
                }
                alignas(32) std::array<uint32_t, 32> pixels;
                LayFourPlaces<Planes>(f, four.data(), forwards, pixels.data());
                std::memcpy(to, pixels.data(), (size_t(whole - k) * 8 + (cutLast ? p.Tail : 0)) * sizeof(uint32_t));
            }
        }
        CopyCellsDown(p, cells);
    }
}

// False, laying nothing, for planes the wide kernel has no form for.
template <bool Tiled>
bool LayPlanarRowsWide(const TPlanarRows& p) {
    switch (p.Planes) {
        case 2: LayPlanarRowsAvx2<2, Tiled>(p); return true;
        case 3: LayPlanarRowsAvx2<3, Tiled>(p); return true;
        case 4: LayPlanarRowsAvx2<4, Tiled>(p); return true;
        default: return false;
    }
}
#endif

}  // namespace

void LayPlanarRows(const TPlanarRows& p) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && p.CellWidth == 1 && (p.RowOffsets ? LayPlanarRowsWide<true>(p) : LayPlanarRowsWide<false>(p))) return;
#endif
    LayPlanarRowsPlain(p);
}

}  // namespace tessarin
