#pragma once
// The byte places in view, as a painter walks them: each one's pixel masks, and a
// screen row's pixel values left to right. Places beyond the client's width, or panned
// out of view, are never read.
#include <array>
#include <cstdint>
#include <vector>

#include "view/GridGeometry.h"

namespace tessarin {

// A run of byte places in view that belong to one column's row: `Count` places from
// `Place` (counted from the first place in view), showing bytes First, First + Step,
// ... of the column's row (Step -1 under Mirror). Column is plane `Plane`'s column of
// its strip; a strip's planes follow one another in the runs, plane 0 first.
struct TPlaceRun {
    int Column = 0;
    int Place = 0;
    int Count = 0;
    int First = 0;
    int Step = 1;
    int Plane = 0;
};

class TShownBytes {
public:
    explicit TShownBytes(const TGridGeometry& g);

    // Places in view, partly or whole, from the first place in view.
    int Count() const { return count_; }
    const std::vector<TPlaceRun>& Runs() const { return runs_; }
    // The masks of place b's pixels from the left (b from the first place in view); the
    // first CellsPerByte() are used.
    const std::array<uint8_t, 8>& Masks(int b) const { return masks_[size_t(b)]; }
    // Screen row r's pixel values of every place in view, left to right, into `out`.
    void Values(int64_t r, const uint8_t* bytes, std::vector<uint8_t>& out) const;

private:
    const TPictureLayout& layout_;
    int count_ = 0;
    std::vector<TPlaceRun> runs_;
    std::vector<std::array<uint8_t, 8>> masks_;
};

}  // namespace tessarin
