#pragma once
// Zoomed-out rows of bit-plane pixels: a strip's planes are consecutive runs of the
// same byte places, and a pixel's value takes bit j from plane j's byte. Also the byte
// runs and label copies that every zoomed-out row kernel shares.
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessarin {

// Byte places of one strip in view, down the rows: place k of row r shows
// Bytes[r x Step + k x Across], in the pixels of Pixels (a per-byte table; unused by
// planes). Tiles: Bytes[RowOffsets[r] + k x Across] instead, one table for every run,
// since a tile sheet's rows are not evenly apart.
struct TColumnRun {
    const uint8_t* Bytes = nullptr;
    ptrdiff_t Step = 0;
    ptrdiff_t Across = 1;  // 1, or -1 under Mirror; tiles one byte across: +-the next tile's distance
    int Place = 0;         // the first place's, from the first place in view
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

// Each pixel row's label of a grid row `pitch` pixel rows high whose top row is `top`,
// `stride` pixels from one row to the next; labelRows moves on to the next grid row's.
inline void CopyLabelRows(uint32_t* top, size_t stride, int pitch, const QRgb* const*& labelRows, size_t labelWidth) {
    for (int i = 0; i < pitch; ++i, top += stride, ++labelRows)
        if (*labelRows) {
            if (labelWidth >= 16) CopyPixels(top, *labelRows, labelWidth);
            else std::memcpy(top, *labelRows, labelWidth * sizeof(QRgb));
        }
}

// Each plane's byte spreads its cells' bits one to a byte of a 64-bit word (`Spread`,
// by the cells' `Masks` from the left), so that a place's eight values come from one
// OR a plane; each value then picks its colour from `Palette` (16 colours at most).
struct TPlanarRows {
    const std::vector<TColumnRun>* Runs = nullptr;
    int Planes = 1;
    const uint64_t* Spread = nullptr;
    const uint8_t* Masks = nullptr;  // eight
    const uint32_t* Palette = nullptr;
    const ptrdiff_t* RowOffsets = nullptr;  // tiles: each row's place from row 0's; else nullptr
    int CellWidth = 1;
    size_t Tail = 0;  // pixels shown of the last place in view, 0 when it shows whole
    const QRgb* const* LabelRows = nullptr;
    size_t LabelWidth = 0;
    uint32_t* Image = nullptr;
    size_t Stride = 0;
    int Pitch = 1, Rows = 0;
    size_t CellPixels = 0;
};

// Grid rows of planar pixels, `Pitch` pixel rows each, into `Image`: each pixel row's
// label, then the cells, which the grid row's lower pixel rows copy.
void LayPlanarRows(const TPlanarRows& p);

}  // namespace tessarin
