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
// width, panned out of view or not), one pixel a bit: (k, r) is the bit that cell k
// shows on row r, in `set` or `clear`. Expects a loaded file and rows > 0.
QImage BitPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear);

// The same rows at the size they are shown: every cell its CellWidth x (RowHeight - 1)
// pixels, with the one-pixel lines around and between the cells in `line`.
QSize CellPictureSize(const TGridGeometry& g, int rows);
QImage CellPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear, QRgb line);

// Rows of masks.size() bytes one under the other, one pixel a bit: byte j of a row
// shows masks[j][i] in its cell i. A last row left short is filled with `clear`.
QImage BytesPicture(std::span<const uint8_t> bytes, std::span<const std::array<uint8_t, 8>> masks, QRgb set,
                    QRgb clear);

}  // namespace tessarin
