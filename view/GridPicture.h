#pragma once
// Pictures of the grid for the clipboard and for export: the cells only, without
// labels, frame or the margin right of the grid.
#include <QImage>
#include <array>
#include <cstdint>
#include <span>

#include "view/GridGeometry.h"

namespace tessarin {

// Screen rows 0..rows-1 of the whole picture (every column, or the whole picture
// width, panned out of view or not), one pixel a cell: (k, r) shows the value of cell k
// on row r in palette[value] (one colour for each value). Expects a loaded file and
// rows > 0.
QImage PixelPicture(const TPictureLayout& layout, const uint8_t* image, int rows, std::span<const QRgb> palette);
inline QImage PixelPicture(const TGridGeometry& g, const uint8_t* image, int rows, std::span<const QRgb> palette) {
    return PixelPicture(g.Layout(), image, rows, palette);
}
// One bit a pixel: set bits in `set`, clear ones in `clear`.
inline QImage BitPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear) {
    const std::array<QRgb, 2> palette = {clear, set};
    return PixelPicture(g, image, rows, palette);
}

// The same rows at the size they are shown: every cell its CellWidth x (RowHeight - 1)
// pixels, with the one-pixel lines around and between the cells in `line`.
QSize CellPictureSize(const TGridGeometry& g, int rows);
QImage CellPicture(const TGridGeometry& g, const uint8_t* image, int rows, std::span<const QRgb> palette, QRgb line);

// The rows as an indexed picture, one pixel a cell or (cells) at the size shown: each
// pixel's index is its cell's value and the colour table is the palette. The lines
// take an index of their own after the palette's, or, where a palette of 256 colours
// leaves none, the index of the palette's colour nearest to `line`.
QImage IndexedPicture(const TGridGeometry& g, const uint8_t* image, int rows, std::span<const QRgb> palette,
                      bool cells, QRgb line);

// Rows of masks.size() bytes one under the other, one pixel a bit: byte j of a row
// shows masks[j][i] in its cell i. A last row left short is filled with `clear`.
QImage BytesPicture(std::span<const uint8_t> bytes, std::span<const std::array<uint8_t, 8>> masks, QRgb set,
                    QRgb clear);

}  // namespace tessarin
