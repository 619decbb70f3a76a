#include "navigation/StrokeLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tessarin {

namespace {

// Floor of a / b for b > 0, whatever the sign of a.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

std::vector<TScreenCell> CellsOnStrokeLine(TScreenCell from, TScreenCell to) {
    // Walk from the smaller end so that ties in the rounding fall the same way in
    // both directions; reverse afterwards when the stroke runs the other way.
    const bool backwards = to.K < from.K || (to.K == from.K && to.Row < from.Row);
    const TScreenCell a = backwards ? to : from;
    const TScreenCell b = backwards ? from : to;
    const int64_t dk = int64_t(b.K) - a.K;
    const int64_t drow = int64_t(b.Row) - a.Row;
    const int64_t steps = std::max(std::llabs(dk), std::llabs(drow));

    std::vector<TScreenCell> cells;
    if (steps == 0) return cells;
    cells.reserve(size_t(steps));
    // Cell i lies at a + i/steps of the way, each coordinate rounded half up.
    for (int64_t i = backwards ? 0 : 1; i <= (backwards ? steps - 1 : steps); ++i) {
        const int64_t k = a.K + FloorDiv(2 * i * dk + steps, 2 * steps);
        const int64_t row = a.Row + FloorDiv(2 * i * drow + steps, 2 * steps);
        cells.push_back({int(k), int(row)});
    }
    if (backwards) std::reverse(cells.begin(), cells.end());
    return cells;
}

}  // namespace tessarin
