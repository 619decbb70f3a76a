#include "view/ZoomedOutPainter.h"

#include <algorithm>
#include <cstring>

#include "view/CellMapping.h"

namespace tessarin {

namespace {

// Where the processor has wider copies, the rows are laid with them: chosen once, when
// the program loads. A row is a dozen copies of 32 to 64 bytes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TESSARIN_WIDE_COPIES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TESSARIN_WIDE_COPIES
#endif

// One display position's bytes down the rows (row r's at Bytes[r x Step]), and the
// pixels of each byte value.
struct TColumnRun {
    const uint8_t* Bytes = nullptr;
    ptrdiff_t Step = 0;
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
// row, which the grid row's lower pixel rows copy.
template <int PerByte>
TESSARIN_WIDE_COPIES void LayRows(const std::array<TColumnRun, kMaxColumns>& runs, int width, size_t perByte,
                                  const QRgb* const* labelRows, size_t labelWidth, uint32_t* image, size_t stride,
                                  int pitch, int rows) {
    const size_t n = PerByte ? size_t(PerByte) : perByte;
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
        for (int p = 0; p < width; ++p) {
            const TColumnRun& run = runs[size_t(p)];
            std::memcpy(cells + size_t(p) * n, run.Pixels + size_t(run.Bytes[r * run.Step]) * n, n * sizeof(uint32_t));
        }
        for (int i = 1; i < pitch; ++i)
            std::memcpy(cells + size_t(i) * stride, cells, size_t(width) * n * sizeof(uint32_t));
    }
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
    if (g.LineWidth() != 0) return 0;
    const int width = g.ByteWidth(), pitch = g.RowPitch();
    const TRect firstCell = g.CellRect(0, 0);
    const int cellWidth = firstCell.Right - firstCell.Left;
    // The label column runs from the left edge to the first cell.
    const int labelWidth = firstCell.Left;
    const int rowWidth = labelWidth + 8 * width * cellWidth;
    const int rows = std::min(g.PaintedRows(), canvas.Height() / pitch);
    if (rows <= 0 || labelWidth <= 0 || g.LabelRect(0).Left != 0 || g.LabelRect(0).Right != labelWidth) return 0;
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

    // Each display position's bytes: read where they lie in the file when the column
    // stays inside it, gathered first when it wraps round the file's end.
    std::array<TColumnRun, kMaxColumns> runs{};
    gathered_.resize(size_t(rows) * size_t(width));
    const int32_t rowBytes = g.BytesPerRow();
    std::array<std::array<uint8_t, 8>, kMaxColumns> masks{};
    for (size_t p = 0; p < size_t(width); ++p) {
        const int c = g.ColumnAt(int(p));
        for (int i = 0; i < 8; ++i) masks[p][size_t(i)] = g.Mask(c, i);
        // Columns in the same bit order share a table, which then stays in the cache.
        size_t same = 0;
        while (masks[same] != masks[p]) ++same;
        if (same == p) tables_[p].Prepare(masks[p], cellWidth, colours.Set, colours.Clear);
        runs[p].Pixels = tables_[same].Of(0);
        const int32_t top = g.Address(c, 0);
        if (g.StaysInFile(top, rows)) {
            runs[p].Bytes = bytes + top;
            runs[p].Step = g.Ascend() ? rowBytes : -rowBytes;
        } else {
            uint8_t* const gathered = gathered_.data() + p * size_t(rows);
            TRowWalk walk(g, c, 0);
            for (int r = 0; r < rows; ++r, walk.Next()) gathered[r] = bytes[walk.Address()];
            runs[p].Bytes = gathered;
            runs[p].Step = 1;
        }
    }

    const size_t stride = size_t(canvas.PixelStride()), perByte = size_t(8 * cellWidth);
    switch (perByte) {  // copies of a known size compile to a few stores
        case 8:
            LayRows<8>(runs, width, perByte, labelRows_.data(), size_t(labelWidth), image, stride, pitch, rows);
            break;
        case 16:
            LayRows<16>(runs, width, perByte, labelRows_.data(), size_t(labelWidth), image, stride, pitch, rows);
            break;
        case 24:
            LayRows<24>(runs, width, perByte, labelRows_.data(), size_t(labelWidth), image, stride, pitch, rows);
            break;
        default:
            LayRows<0>(runs, width, perByte, labelRows_.data(), size_t(labelWidth), image, stride, pitch, rows);
            break;
    }
    // The labels of the rows below, partly on the image.
    for (int y = rows * pitch; y < height; ++y)
        if (const QRgb* label = labelRows_[size_t(y)])
            std::memcpy(image + size_t(y) * stride, label, size_t(labelWidth) * sizeof(QRgb));
    return rows;
}

}  // namespace tessarin
