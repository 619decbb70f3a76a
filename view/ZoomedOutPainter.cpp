#include "view/ZoomedOutPainter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "view/CellMapping.h"
#include "view/PlanarRows.h"
#include "view/ShownBytes.h"

namespace tessarin {

namespace {

// Where the processor has wider copies, the rows are laid with them: chosen once, when
// the program loads. A row is a dozen copies of 32 to 64 bytes. Not under the thread
// sanitizer, whose checks in the choosing code would run before it has started.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TESSARIN_WIDE_COPIES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TESSARIN_WIDE_COPIES
#endif

// Grid rows of touching cells, `pitch` pixel rows each, into `image` (`stride` pixels
// from one pixel row to the next): each pixel row's label, then the cells of its grid
// row, which the grid row's lower pixel rows copy. The last place in view shows only
// its first `tail` pixels when tail > 0 (the client's edge cuts it). OnePlaceRuns: every
// run is one whole place (byte columns), each laid with one copy and no loop. Tiled:
// every run's row r at rowOffsets[r].
template <int PerByte, bool OnePlaceRuns, bool Tiled>
TESSARIN_WIDE_COPIES void LayRows(const std::vector<TColumnRun>& runs, const ptrdiff_t* rowOffsets, size_t perByte,
                                  size_t tail, const QRgb* const* labelRows, size_t labelWidth, uint32_t* image,
                                  size_t stride, int pitch, int rows, size_t cellPixels) {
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
        CopyLabelRows(top, stride, pitch, labelRows, labelWidth);
        uint32_t* const cells = top + labelWidth;
        if constexpr (OnePlaceRuns) {
            for (size_t k = 0; k < placeCount; ++k)
                std::memcpy(cells + places[k].At,
                            places[k].Pixels + size_t(places[k].Bytes[Tiled ? rowOffsets[r] : r * places[k].Step]) * n,
                            n * sizeof(uint32_t));
        } else {
            for (const TColumnRun* run = runs.data(); run <= last; ++run) {
                // In locals: the image's stores could otherwise be the run's fields, which
                // would be read again for every byte.
                const uint32_t* const pixels = run->Pixels;
                const ptrdiff_t across = run->Across;
                const uint8_t* from = run->Bytes + (Tiled ? rowOffsets[r] : r * run->Step);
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

#if defined(__x86_64__) && defined(__GNUC__)
// One byte a pixel in cells of one pixel: eight pixels a turn, each one's colour read
// from the table into every lane of a vector and blended into its own lane, so that the
// image takes one wide store for eight pixels instead of eight narrow ones.
__attribute__((target("avx2"))) inline __m256i ColourOf(const uint32_t* table, uint64_t bytes, int i) {
    return _mm256_castps_si256(_mm256_broadcast_ss(reinterpret_cast<const float*>(table + uint8_t(bytes >> (8 * i)))));
}

__attribute__((target("avx2"))) inline __m256i EightColours(const uint32_t* table, uint64_t bytes) {
    const __m256i c01 = _mm256_blend_epi32(ColourOf(table, bytes, 0), ColourOf(table, bytes, 1), 0x02);
    const __m256i c23 = _mm256_blend_epi32(ColourOf(table, bytes, 2), ColourOf(table, bytes, 3), 0x08);
    const __m256i c45 = _mm256_blend_epi32(ColourOf(table, bytes, 4), ColourOf(table, bytes, 5), 0x20);
    const __m256i c67 = _mm256_blend_epi32(ColourOf(table, bytes, 6), ColourOf(table, bytes, 7), 0x80);
    return _mm256_blend_epi32(_mm256_blend_epi32(c01, c23, 0x0C), _mm256_blend_epi32(c45, c67, 0xC0), 0xF0);
}

// Grid rows `begin` to `end` (exclusive) of a paint whose rows start at `image`.
template <bool Tiled>
__attribute__((target("avx2"))) void LayBytePixelRowsAvx2(const std::vector<TColumnRun>& runs,
                                                          const ptrdiff_t* rowOffsets, const QRgb* const* labelRows,
                                                          size_t labelWidth, uint32_t* image, size_t stride, int pitch,
                                                          int begin, int end, size_t cellPixels) {
    labelRows += ptrdiff_t(begin) * pitch;
    for (ptrdiff_t r = begin; r < end; ++r) {
        uint32_t* const top = image + size_t(r) * size_t(pitch) * stride;
        CopyLabelRows(top, stride, pitch, labelRows, labelWidth);
        uint32_t* const cells = top + labelWidth;
        for (const TColumnRun& run : runs) {
            const uint32_t* const table = run.Pixels;
            const ptrdiff_t across = run.Across;
            const uint8_t* const from = run.Bytes + (Tiled ? rowOffsets[r] : r * run.Step);
            uint32_t* const to = cells + run.Place;
            int k = 0;
            // Backwards (under Mirror) the eight bytes are read from the last one's place
            // and turned round.
            if (across == 1) {
                for (; k + 8 <= run.Count; k += 8) {
                    uint64_t bytes;
                    std::memcpy(&bytes, from + k, 8);
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), EightColours(table, bytes));
                }
            } else if (across == -1) {
                for (; k + 8 <= run.Count; k += 8) {
                    uint64_t bytes;
                    std::memcpy(&bytes, from - k - 7, 8);
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k),
                                        EightColours(table, __builtin_bswap64(bytes)));
                }
            }
            for (; k < run.Count; ++k) to[k] = table[from[k * across]];
        }
        for (int i = 1; i < pitch; ++i) std::memcpy(cells + size_t(i) * stride, cells, cellPixels * sizeof(uint32_t));
    }
}
#endif

// Whether LayBytePixelRows can lay rows: where the processor has AVX2.
bool CanLayBytePixelRows() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// One byte a pixel in cells of one pixel, grid rows `begin` to `end`; only where
// CanLayBytePixelRows().
void LayBytePixelRows(const std::vector<TColumnRun>& runs, const ptrdiff_t* rowOffsets, const QRgb* const* labelRows,
                      size_t labelWidth, uint32_t* image, size_t stride, int pitch, int begin, int end,
                      size_t cellPixels) {
#if defined(__x86_64__) && defined(__GNUC__)
    (rowOffsets ? LayBytePixelRowsAvx2<true> : LayBytePixelRowsAvx2<false>)(
        runs, rowOffsets, labelRows, labelWidth, image, stride, pitch, begin, end, cellPixels);
#endif
}

// Rows from per-byte pixel tables, `perByte` pixels a byte; tiles' rows at rowOffsets.
void LayTableRows(const std::vector<TColumnRun>& runs, const ptrdiff_t* rowOffsets, size_t perByte, size_t tail,
                  const QRgb* const* labelRows, size_t labelWidth, uint32_t* image, size_t stride, int pitch, int rows,
                  size_t cellPixels) {
    const bool onePlaceRuns =
        tail == 0 && runs.size() <= size_t(kMaxColumns) &&
        std::all_of(runs.begin(), runs.end(), [](const TColumnRun& run) { return run.Count == 1; });
    const auto lay = [&](auto perByteConstant) {
        constexpr int n = decltype(perByteConstant)::value;
        const auto kernel = rowOffsets ? (onePlaceRuns ? LayRows<n, true, true> : LayRows<n, false, true>)
                                       : (onePlaceRuns ? LayRows<n, true, false> : LayRows<n, false, false>);
        kernel(runs, rowOffsets, perByte, tail, labelRows, labelWidth, image, stride, pitch, rows, cellPixels);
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

// Tiles: `runs` (one a place run, with its pixels) cut where a tile column's row ends,
// each piece read from row 0's place and the rows `rowOffsets` from it. A tile row one
// byte across keeps its run whole, its places a tile column apart. A strip's planes are
// cut alike and stay together, plane 0 first. False when a byte of the view lies outside
// the file, where the slow path reduces every address.
bool CutAtTiles(const TPictureLayout& layout, const std::vector<TPlaceRun>& places, const uint8_t* bytes,
                const std::vector<ptrdiff_t>& rowOffsets, std::vector<TColumnRun>& runs) {
    const auto [lowest, highest] = std::minmax_element(rowOffsets.begin(), rowOffsets.end());
    const int rowBytes = layout.TileRowBytes(), planes = layout.Planes();
    const int64_t apart = layout.TileColumnStride(), fileSize = layout.FileSize();
    std::vector<TColumnRun> cut;
    for (size_t g = 0; g + size_t(planes) <= places.size(); g += size_t(planes)) {
        const TPlaceRun& lead = places[g];
        std::array<int64_t, kMaxPlanes> top{};  // each plane's row 0
        for (size_t j = 0; j < size_t(planes); ++j) top[j] = layout.TileRowBase(places[g + j].Column, 0);
        for (int k = 0; k < lead.Count;) {
            const int byte = lead.First + k * lead.Step, within = byte % rowBytes;
            const int count = rowBytes == 1 ? lead.Count
                                            : std::min(lead.Count - k, lead.Step > 0 ? rowBytes - within : within + 1);
            const int64_t across = rowBytes == 1 ? lead.Step * apart : lead.Step;
            for (size_t j = 0; j < size_t(planes); ++j) {
                const int64_t first = top[j] + byte / rowBytes * apart + within;
                const int64_t last = first + (count - 1) * across;
                if (std::min(first, last) + *lowest < 0 || std::max(first, last) + *highest >= fileSize) return false;
                TColumnRun run = runs[g + j];
                run.Bytes = bytes + first;
                run.Step = 0;
                run.Across = across;
                run.Place = places[g + j].Place + k;
                run.Count = count;
                cut.push_back(run);
            }
            k += count;
        }
    }
    runs = std::move(cut);
    return true;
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

const QRgb* TLabelBlocks::Find(TCanvas& canvas, int64_t address) {
    const size_t mask = slots_.size() - 1;
    size_t i = size_t((uint64_t(address) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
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
    // Vertical bytes are drawn cell by cell.
    if (g.LineWidth() != 0 || g.Layout().Shape().Vertical) return 0;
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
        [&](int r, int64_t address) {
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
    const bool tiled = layout.Tiled();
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
        if (tiled) {  // read where CutAtTiles says
            runs.push_back(run);
            continue;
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
    // A tile sheet's rows lie where each one's tile row and block put it, the same for
    // every column: worked out for one step's rows, the steps after lie a step apart.
    if (tiled) {
        const int perStep = layout.RowsPerStep(), lead = layout.LeadColumn();
        const int64_t step = layout.Ascend() ? layout.BytesPerStep() : -layout.BytesPerStep();
        const int64_t top = layout.TileRowBase(lead, 0);
        rowOffsets_.resize(size_t(rows));
        for (int r = 0; r < rows; ++r)
            rowOffsets_[size_t(r)] =
                r < perStep ? layout.TileRowBase(lead, r) - top : rowOffsets_[size_t(r - perStep)] + step;
        if (!CutAtTiles(layout, shown.Runs(), bytes, rowOffsets_, runs)) return 0;
    }
    const ptrdiff_t* const rowOffsets = tiled ? rowOffsets_.data() : nullptr;

    const size_t stride = size_t(canvas.PixelStride()), perByte = size_t(cells * cellWidth);
    // The last place in view shows its pixels up to the client's edge.
    const size_t tail = size_t(cellPixels) % perByte;
    if (planes > 1) {
        std::array<uint32_t, 16> palette{};
        std::copy_n(colours.Palette.begin(), size_t(1) << planes, palette.begin());
        LayPlanarRows({&runs, planes, spread_.data(), spreadMasks_.data(), palette.data(), rowOffsets, cellWidth, tail,
                       labelRows_.data(), size_t(labelWidth), image, stride, pitch, rows, size_t(cellPixels)});
    } else if (perByte == 1 && CanLayBytePixelRows()) {
        // One load a pixel from 256 colours: a large paint's rows are shared with the
        // helper thread, each taking the next few rows until none are left, so that a
        // helper slow to wake leaves more to this one. The rows share nothing they write.
        const auto lay = [&, rowOffsets](int begin, int end) {
            LayBytePixelRows(runs, rowOffsets, labelRows_.data(), size_t(labelWidth), image, stride, pitch, begin, end,
                             size_t(cellPixels));
        };
        constexpr int kRowsATurn = 32;
        std::atomic<int> next{0};
        const auto layTurns = [&lay, &next, rows] {
            for (int begin; (begin = next.fetch_add(kRowsATurn, std::memory_order_relaxed)) < rows;)
                lay(begin, std::min(rows, begin + kRowsATurn));
        };
        const bool helped = int64_t(rows) * pitch * cellPixels >= kHelpedPixels;
        if (helped) helper_.Start([&layTurns] { layTurns(); });
        layTurns();
        if (helped) helper_.Wait();
    } else {
        LayTableRows(runs, rowOffsets, perByte, tail, labelRows_.data(), size_t(labelWidth), image, stride, pitch,
                     rows, size_t(cellPixels));
    }
    // The labels of the rows below, partly on the image.
    for (int y = rows * pitch; y < height; ++y)
        if (const QRgb* label = labelRows_[size_t(y)])
            std::memcpy(image + size_t(y) * stride, label, size_t(labelWidth) * sizeof(QRgb));
    return rows;
}

}  // namespace tessarin
