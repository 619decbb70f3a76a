#include "view/ZoomedOutPainter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "view/CellMapping.h"
#include "view/ShownBytes.h"

namespace tessarin {

namespace {

// Where the processor has wider copies, the rows are laid with them: chosen once, when
// the program loads. A row is a dozen copies of 32 to 64 bytes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TESSARIN_WIDE_COPIES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TESSARIN_WIDE_COPIES
#endif

// Byte places of one strip in view, down the rows: place k of row r shows
// Bytes[r x Step + k x Across], in the pixels of Pixels.
struct TColumnRun {
    const uint8_t* Bytes = nullptr;
    ptrdiff_t Step = 0;
    ptrdiff_t Across = 1;
    int Place = 0;  // the first place's, from the first place in view
    int Count = 0;
    const uint32_t* Pixels = nullptr;
};

// Copies `count` pixels, count >= 16, in blocks of 16 whose last one overlaps the one
// before: a label row is a few such copies where a library call would cost as much.
inline void CopyPixels(QRgb* to, const QRgb* from, size_t count) {
    size_t i = 0;
    for (; i + 16 < count; i += 16) std::memcpy(to + i, from + i, 16 * sizeof(QRgb));
    std::memcpy(to + count - 16, from + count - 16, 16 * sizeof(QRgb));
}

// Grid rows of touching cells, `pitch` pixel rows each, into `image` (`stride` pixels
// from one pixel row to the next): each pixel row's label, then the cells of its grid
// row, which the grid row's lower pixel rows copy. The last place in view shows only
// its first `tail` pixels when tail > 0 (the client's edge cuts it). OnePlaceRuns: every
// run is one whole place (byte columns), each laid with one copy and no loop.
template <int PerByte, bool OnePlaceRuns>
TESSARIN_WIDE_COPIES void LayRows(const std::vector<TColumnRun>& runs, size_t perByte, size_t tail,
                                  const QRgb* const* labelRows, size_t labelWidth, uint32_t* image, size_t stride,
                                  int pitch, int rows, size_t cellPixels) {
    const size_t n = PerByte ? size_t(PerByte) : perByte;
    const TColumnRun* const last = runs.data() + runs.size() - 1;
    // One-place runs copied where no store to the image can reach them, so that a row's
    // reads need not wait for the copies before them.
    struct TOnePlace {
        const uint8_t* Bytes = nullptr;
        ptrdiff_t Step = 0;
        const uint32_t* Pixels = nullptr;
        size_t At = 0;
    };
    std::array<TOnePlace, kMaxColumns> places{};
    const size_t placeCount = OnePlaceRuns ? std::min(runs.size(), places.size()) : 0;
    for (size_t k = 0; k < placeCount; ++k)
        places[k] = {runs[k].Bytes, runs[k].Step, runs[k].Pixels, size_t(runs[k].Place) * n};
    for (ptrdiff_t r = 0; r < rows; ++r) {
        uint32_t* const top = image + size_t(r) * size_t(pitch) * stride;
        uint32_t* out = top;
        for (int i = 0; i < pitch; ++i, out += stride, ++labelRows)
            if (*labelRows) {
                if (labelWidth >= 16)
                    CopyPixels(out, *labelRows, labelWidth);
                else
                    std::memcpy(out, *labelRows, labelWidth * sizeof(QRgb));
            }
        uint32_t* const cells = top + labelWidth;
        if constexpr (OnePlaceRuns) {
            for (size_t k = 0; k < placeCount; ++k)
                std::memcpy(cells + places[k].At, places[k].Pixels + size_t(places[k].Bytes[r * places[k].Step]) * n,
                            n * sizeof(uint32_t));
        } else {
            for (const TColumnRun* run = runs.data(); run <= last; ++run) {
                // In locals: the image's stores could otherwise be the run's fields, which
                // would be read again for every byte.
                const uint32_t* const pixels = run->Pixels;
                const ptrdiff_t across = run->Across;
                const uint8_t* from = run->Bytes + r * run->Step;
                uint32_t* to = cells + size_t(run->Place) * n;
                int count = run->Count;
                if (run == last && tail) --count;
#pragma GCC unroll 4
                for (int k = 0; k < count; ++k, from += across, to += n)
                    std::memcpy(to, pixels + size_t(*from) * n, n * sizeof(uint32_t));
                if (run == last && tail) std::memcpy(to, pixels + size_t(*from) * n, tail * sizeof(uint32_t));
            }
        }
        for (int i = 1; i < pitch; ++i) std::memcpy(cells + size_t(i) * stride, cells, cellPixels * sizeof(uint32_t));
    }
}


// Planar pixels: a strip's planes are consecutive runs of the same places. Each plane's
// byte spreads its cells' bits one to a byte of a 64-bit word (`spread`), shifted to
// the plane's bit, so that a place's eight values come from one OR a plane; each value
// then picks its colour from `palette` (16 colours at most).
struct TPlanarRows {
    const std::vector<TColumnRun>* Runs = nullptr;
    int Planes = 1;
    const uint64_t* Spread = nullptr;
    const uint32_t* Palette = nullptr;
    int CellWidth = 1;
    size_t Tail = 0;
    const QRgb* const* LabelRows = nullptr;
    size_t LabelWidth = 0;
    uint32_t* Image = nullptr;
    size_t Stride = 0;
    int Pitch = 1, Rows = 0;
    size_t CellPixels = 0;
};

inline void LayLabels(const TPlanarRows& p, uint32_t* top, const QRgb* const*& labelRows) {
    uint32_t* out = top;
    for (int i = 0; i < p.Pitch; ++i, out += p.Stride, ++labelRows)
        if (*labelRows) {
            if (p.LabelWidth >= 16) CopyPixels(out, *labelRows, p.LabelWidth);
            else std::memcpy(out, *labelRows, p.LabelWidth * sizeof(QRgb));
        }
}

// The values of place k of a strip's planes on row r.
inline uint64_t PlaceValues(const TPlanarRows& p, const TColumnRun* planes, ptrdiff_t r, int k) {
    uint64_t values = 0;
    for (int j = 0; j < p.Planes; ++j)
        values |= p.Spread[planes[j].Bytes[r * planes[j].Step + k * planes[j].Across]] << j;
    return values;
}

void LayPlanarRowsPlain(const TPlanarRows& p) {
    const auto& runs = *p.Runs;
    const QRgb* const* labelRows = p.LabelRows;
    const size_t perByte = size_t(8 * p.CellWidth);
    std::array<uint32_t, 8 * 48> place{};
    for (ptrdiff_t r = 0; r < p.Rows; ++r) {
        uint32_t* const top = p.Image + size_t(r) * size_t(p.Pitch) * p.Stride;
        LayLabels(p, top, labelRows);
        uint32_t* const cells = top + p.LabelWidth;
        for (size_t g = 0; g + size_t(p.Planes) <= runs.size(); g += size_t(p.Planes)) {
            const TColumnRun* planes = runs.data() + g;
            const bool last = g + size_t(p.Planes) == runs.size();
            uint32_t* to = cells + size_t(planes->Place) * perByte;
            for (int k = 0; k < planes->Count; ++k, to += perByte) {
                const uint64_t values = PlaceValues(p, planes, r, k);
                const bool cut = last && p.Tail && k == planes->Count - 1;
                uint32_t* out = cut ? place.data() : to;
                for (int i = 0; i < 8; ++i, out += p.CellWidth)
                    std::fill_n(out, p.CellWidth, p.Palette[(values >> (8 * i)) & 0xF]);
                if (cut) std::memcpy(to, place.data(), p.Tail * sizeof(uint32_t));
            }
        }
        for (int i = 1; i < p.Pitch; ++i) std::memcpy(cells + size_t(i) * p.Stride, cells, p.CellPixels * sizeof(uint32_t));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Cells of one pixel: eight values become eight colours in one permute of each half of
// the palette.
__attribute__((target("avx2"))) void LayPlanarRowsAvx2(const TPlanarRows& p) {
    const auto& runs = *p.Runs;
    const QRgb* const* labelRows = p.LabelRows;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.Palette));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.Palette + 8));
    alignas(32) std::array<uint32_t, 8> place{};
    for (ptrdiff_t r = 0; r < p.Rows; ++r) {
        uint32_t* const top = p.Image + size_t(r) * size_t(p.Pitch) * p.Stride;
        LayLabels(p, top, labelRows);
        uint32_t* const cells = top + p.LabelWidth;
        for (size_t g = 0; g + size_t(p.Planes) <= runs.size(); g += size_t(p.Planes)) {
            const TColumnRun* planes = runs.data() + g;
            const bool last = g + size_t(p.Planes) == runs.size();
            uint32_t* to = cells + size_t(planes->Place) * 8;
            for (int k = 0; k < planes->Count; ++k, to += 8) {
                const __m256i values =
                    _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(PlaceValues(p, planes, r, k))));
                // Bit 3 of a value, moved to its lane's sign, picks the palette's upper half.
                const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(values, 28));
                const __m256i colours = _mm256_castps_si256(
                    _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, values)),
                                     _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, values)), upper));
                if (last && p.Tail && k == planes->Count - 1) {
                    _mm256_store_si256(reinterpret_cast<__m256i*>(place.data()), colours);
                    std::memcpy(to, place.data(), p.Tail * sizeof(uint32_t));
                } else {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), colours);
                }
            }
        }
        for (int i = 1; i < p.Pitch; ++i) std::memcpy(cells + size_t(i) * p.Stride, cells, p.CellPixels * sizeof(uint32_t));
    }
}
#endif

void LayPlanarRows(const TPlanarRows& p) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && p.CellWidth == 1) return LayPlanarRowsAvx2(p);
#endif
    LayPlanarRowsPlain(p);
}

}  // namespace

void TLabelBlocks::Prepare(const TStyle& style, int labels) {
    overflow_.clear();
    const size_t wanted = 4 * size_t(std::max(labels, 1));  // room for a few frames' labels
    if (style == style_ && count_ + size_t(labels) <= capacity_) return;
    style_ = style;
    count_ = 0;
    capacity_ = std::max(capacity_, wanted);
    pixels_.resize(capacity_ * BlockPixels());
    size_t slotCount = 1;
    while (slotCount < 2 * capacity_) slotCount *= 2;
    slots_.assign(slotCount, {});
}

const QRgb* TLabelBlocks::Find(TCanvas& canvas, int32_t address) {
    const size_t mask = slots_.size() - 1;
    size_t i = size_t((uint64_t(uint32_t(address)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    for (; slots_[i].Address >= 0; i = (i + 1) & mask)
        if (slots_[i].Address == address) return pixels_.data() + slots_[i].Block * BlockPixels();
    QRgb* block;
    if (count_ < capacity_) {
        block = pixels_.data() + count_ * BlockPixels();
        slots_[i] = {address, uint32_t(count_++)};
    } else {  // more labels than this paint said: kept only for it
        block = overflow_.emplace_back(BlockPixels()).data();
    }
    canvas.DrawTextBlock(block, style_.Width, style_.Width, style_.Height, style_.X, style_.Y,
                         FormatOffset(style_.Format, address));
    return block;
}

int TZoomedOutPainter::Paint(TCanvas& canvas, const TGridGeometry& g, const uint8_t* bytes, int labelColumn,
                         const std::string& offsetFormat, const QFont& font, TTouchingColours colours) {
    // Tiles and vertical bytes are drawn cell by cell.
    if (g.LineWidth() != 0 || g.Layout().Tiled()) return 0;
    const int pitch = g.RowPitch();
    const TRect firstCell = g.CellRect(g.CellsPerByte() * g.Pan(), 0);
    const int cellWidth = firstCell.Right - firstCell.Left;
    // The label column runs from the left edge to the first cell; the cells in view
    // end at the client's edge.
    const int labelWidth = firstCell.Left;
    const int cellPixels = g.ViewRight() - labelWidth;
    const int rowWidth = labelWidth + cellPixels;
    const int rows = std::min(g.PaintedRows(), canvas.Height() / pitch);
    if (rows <= 0 || labelWidth <= 0 || cellPixels <= 0 || g.LabelRect(0).Left != 0 || g.LabelRect(0).Right != labelWidth) return 0;
    QRgb* const image = canvas.Run(0, 0, rowWidth);
    if (!image || !canvas.Run(0, (rows - 1) * pitch, rowWidth)) return 0;

    // Each pixel row's label: a row of the label above it or the blank label.
    const int height = canvas.Height(), every = g.LabelEvery(), painted = g.PaintedRows();
    const TRect firstSpan = g.LabelSpanRect(0);
    const int spanHeight = firstSpan.Bottom - firstSpan.Top;
    canvas.SetFont(font, TColor::clWindowText);
    canvas.SetBrushRgb(colours.Label);
    labels_.Prepare({font, canvas.Rgb(TColor::clWindowText), colours.Label, labelWidth, spanHeight,
                     g.LabelTextX() - firstSpan.Left, g.LabelTextY(0) - firstSpan.Top, offsetFormat},
                    painted / every + 2);
    labelRows_.assign(size_t(height), nullptr);
    blankLabel_.assign(size_t(labelWidth), colours.Label);
    ForEachLabel(
        g, labelColumn,
        [&](int r, int32_t address) {
            const QRgb* const block = labels_.Find(canvas, address);
            const TRect span = g.LabelSpanRect(r);
            for (int y = std::max(span.Top, 0); y < std::min(span.Bottom, height); ++y)
                labelRows_[size_t(y)] = block + size_t(y - span.Top) * size_t(labelWidth);
        },
        [&](int r) {
            const TRect rect = g.LabelRect(r);
            for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, height); ++y)
                labelRows_[size_t(y)] = blankLabel_.data();
        });

    // Each strip's places in view: read where they lie in the file when the strip's
    // rows stay inside it, gathered first when they wrap round the file's end.
    const TShownBytes shown(g);
    const TPictureLayout& layout = g.Layout();
    const int planes = layout.Planes(), cells = layout.PixelsPerByte();
    // The planar painter picks from 16 colours: more planes are drawn cell by cell.
    if (planes > 1 && (planes > 4 || colours.Palette.size() < (size_t(1) << planes) || cellWidth > 48))
        return 0;
    const int64_t rowBytes = layout.RowStride(), fileSize = layout.FileSize();
    std::vector<TColumnRun> runs;
    runs.reserve(shown.Runs().size());
    size_t gatheredSize = 0;
    for (const TPlaceRun& place : shown.Runs()) gatheredSize += size_t(place.Count);
    gathered_.resize(gatheredSize * size_t(rows));
    size_t gatheredAt = 0;
    std::array<std::array<uint8_t, 8>, kMaxColumns> orders{};
    int tables = 0;
    for (const TPlaceRun& place : shown.Runs()) {
        TColumnRun run;
        run.Place = place.Place;
        run.Count = place.Count;
        // Strips in the same bit order share a table, which then stays in the cache.
        const auto& masks = shown.Masks(place.Place);
        if (planes == 1) {
            int same = 0;
            while (same < tables && orders[size_t(same)] != masks) ++same;
            if (same == tables) {
                orders[size_t(same)] = masks;
                tables_[size_t(same)].Prepare(masks, cells, cellWidth, colours.Palette);
                ++tables;
            }
            run.Pixels = tables_[size_t(same)].Of(0);
        } else if (masks != spreadMasks_ || spread_[255] == 0) {
            spreadMasks_ = masks;
            for (int byte = 0; byte < 256; ++byte) {
                uint64_t word = 0;
                for (int i = 0; i < 8; ++i)
                    if (byte & masks[size_t(i)]) word |= uint64_t(1) << (8 * i);
                spread_[size_t(byte)] = word;
            }
        }
        const int64_t top = layout.RowStart(place.Column, 0);
        const int64_t lowest = std::min(place.First, place.First + (place.Count - 1) * place.Step);
        const int64_t highest = std::max(place.First, place.First + (place.Count - 1) * place.Step);
        const int64_t span = int64_t(rows - 1) * rowBytes;
        const bool stays = layout.Ascend() ? top + span + highest < fileSize
                                           : top - span >= 0 && top + highest < fileSize;
        if (stays && lowest >= 0) {
            run.Bytes = bytes + top + place.First;
            run.Step = layout.Ascend() ? rowBytes : -rowBytes;
            run.Across = place.Step;
        } else {
            uint8_t* const gathered = gathered_.data() + gatheredAt;
            gatheredAt += size_t(place.Count) * size_t(rows);
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < place.Count; ++k)
                    gathered[size_t(r) * size_t(place.Count) + size_t(k)] =
                        bytes[layout.Address(place.Column, r, place.First + k * place.Step)];
            run.Bytes = gathered;
            run.Step = place.Count;
            run.Across = 1;
        }
        runs.push_back(run);
    }
    if (runs.empty()) return 0;

    const size_t stride = size_t(canvas.PixelStride()), perByte = size_t(cells * cellWidth);
    // The last place in view shows its pixels up to the client's edge.
    const size_t tail = size_t(cellPixels) % perByte;
    if (planes > 1) {
        std::array<uint32_t, 16> palette{};
        std::copy_n(colours.Palette.begin(), size_t(1) << planes, palette.begin());
        LayPlanarRows({&runs, planes, spread_.data(), palette.data(), cellWidth, tail, labelRows_.data(),
                       size_t(labelWidth), image, stride, pitch, rows, size_t(cellPixels)});
    } else {
    const bool onePlaceRuns =
        tail == 0 && runs.size() <= size_t(kMaxColumns) &&
        std::all_of(runs.begin(), runs.end(), [](const TColumnRun& run) { return run.Count == 1; });
    const auto lay = [&](auto perByteConstant) {
        constexpr int n = decltype(perByteConstant)::value;
        (onePlaceRuns ? LayRows<n, true> : LayRows<n, false>)(runs, perByte, tail, labelRows_.data(),
                                                              size_t(labelWidth), image, stride, pitch, rows,
                                                              size_t(cellPixels));
    };
    switch (perByte) {  // copies of a known size compile to a few stores
        case 1: lay(std::integral_constant<int, 1>{}); break;
        case 2: lay(std::integral_constant<int, 2>{}); break;
        case 4: lay(std::integral_constant<int, 4>{}); break;
        case 8: lay(std::integral_constant<int, 8>{}); break;
        case 16: lay(std::integral_constant<int, 16>{}); break;
        case 24: lay(std::integral_constant<int, 24>{}); break;
        default: lay(std::integral_constant<int, 0>{}); break;
    }
    }
    // The labels of the rows below, partly on the image.
    for (int y = rows * pitch; y < height; ++y)
        if (const QRgb* label = labelRows_[size_t(y)])
            std::memcpy(image + size_t(y) * stride, label, size_t(labelWidth) * sizeof(QRgb));
    return rows;
}

}  // namespace tessarin
