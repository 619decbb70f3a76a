#pragma once
// Pictures of the grid for the clipboard and for export: the cells only, without
// labels, frame or the margin right of the grid.
#include <QImage>
#include <cstdint>
#include <span>

#include "view/GridGeometry.h"

namespace tessarin {

// Screen rows 0..rows-1 of every column, one pixel a bit: (k, r) is the bit that
// screen cell k shows on row r, in `set` or `clear`. Expects a loaded file and rows > 0.
QImage BitPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear);

// The same rows at the size they are shown: every cell its CellWidth x (RowHeight - 1)
// pixels, with the one-pixel lines around and between the cells in `line`.
QImage CellPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear, QRgb line);

// Bytes one under the other, one pixel a bit, cell i of each row showing masks[i].
QImage BytesPicture(std::span<const uint8_t> bytes, const uint8_t (&masks)[8], QRgb set, QRgb clear);

}  // namespace tessarin
