#pragma once
// Making sure the file image holds the bytes a command is about to read where they lie:
// the grid's rows in view, one pixel's planes, a range that may run round the file's end.
// For an image read whole there is nothing to do.
#include <cstdint>

#include "storage/FileImage.h"
#include "view/GridGeometry.h"

namespace tessarin {

// Every byte of every row the grid paints (rows 0 .. PaintedRows() - 1 and `extraRows`
// below them), all columns and planes, a picture's whole width: as few reads as the rows
// merge into.
void EnsureInView(TFileImage& image, const TGridGeometry& g, int extraRows = 0);

// The bytes of every plane of one pixel.
void EnsurePixel(TFileImage& image, const TPixelBits& pixel);

// `size` bytes from `start` (reduced into the file), running round its end.
void EnsureAround(TFileImage& image, int64_t start, int64_t size);

}  // namespace tessarin
