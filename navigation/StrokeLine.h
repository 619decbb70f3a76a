#pragma once
// The cells a fast stroke passes between two pointer samples.
//
// The pointer reports positions, not paths: a quick drag can jump several cells
// between two move events. The stroke treats every cell on the straight line
// between the two samples as if the pointer had stopped there.
//
// The line is the 8-connected one (Bresenham's): one cell per step along the
// longer axis, so a drag across n cells in a row, a column or a diagonal gives
// exactly those n cells. A 4-connected "supercover" line would add the cells the
// line only grazes at their corners, thickening every diagonal stroke into a
// staircase, which is not what the user drew.
#include <vector>

namespace tessarin {

// A screen cell: k is the screen cell index across all columns (8 per column,
// from the left), row the screen row from the top.
struct TScreenCell {
    int K = 0;
    int Row = 0;
    friend bool operator==(const TScreenCell&, const TScreenCell&) = default;
};

// The cells of the line from `from` (left out: the stroke handled it already) to
// `to` (included), in order from `from` towards `to`. Empty when both are the same
// cell. Any coordinates are accepted, negative ones included; cells outside the
// grid are the caller's to skip. The list holds max(|dk|, |drow|) cells, so the
// points come from the screen, not from arbitrary numbers. The line between the same two cells is the same
// set of cells whichever end it starts from.
std::vector<TScreenCell> CellsOnStrokeLine(TScreenCell from, TScreenCell to);

}  // namespace tessarin
