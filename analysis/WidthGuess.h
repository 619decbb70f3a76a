#pragma once
// Guessing the width of a picture stored row by row, from the bytes around the row in view.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessarin {

struct TWidthScore {
    int Width = 0;       // bytes a row
    double Score = 0.0;  // how far the width stands out of the noise: see GuessWidth
};

struct TWidthGuess {
    std::vector<TWidthScore> Best;  // up to five widths, the likeliest first
    bool NothingStandsOut = true;   // the first scores below kWidthStandsOut (or there is none): Best is noise
};

// The least Score of a width that stands out. Random bytes score up to about 5 (5.1 at
// most in 1,000 windows of 64 KiB: bench/width_guess_accuracy); half of the pictures
// guessed right score over 13, nine in ten over 5.5.
constexpr double kWidthStandsOut = 6.5;

// The caller passes the bytes around the row in view (about 64 KiB) and says where that
// row starts in them; the middle when not said. Only the rows from there on are guessed:
// what the view shows.
constexpr size_t kRowInTheMiddle = SIZE_MAX;

// Ranks the widths minWidth .. maxWidth by how alike the rows are from `rowInView` on:
// the best first, then the next four by Score (fewer when fewer widths were tried).
//
// Alike: a pair of neighbouring bytes i, i + 1 and the pair W bytes on, one row below,
// rise or fall by the same amount, give or take 1. That holds for rows that repeat, for a
// gradient (whose rows differ by the same amount throughout) and along both sides of an
// upright edge, and fails where the rows are cut at the wrong width.
//
// Each block of 1 KiB from the row in view on is scored apart. For each width, its pairs
// alike are counted against the share alike at the widths around it (W - 8 .. W + 8; near
// 0 as many on either side as reach down to 1, and for width 1 the widths 0 and 2, where 0
// counts as every pair alike), pairs whose upper bytes are equal and the others each
// against their own share, and the difference is put in units of the spread that chance
// alone would give, at most 12 a block. Smooth data makes near bytes alike at every
// width, so no tiny width stands out by it, and 1 never does. Nearer blocks weigh more
// (by e every 2.5 KiB, none past 16 KiB), so that a table of another width after the
// picture cannot drown it, and Score is the weighted sum over the root of the summed
// squared weights: for chance alone, spread 1 about 0.
//
// Rows that repeat every W bytes also repeat every 2W, 3W: the best width gives way to
// the least width that divides it and scores at least half as well, if the median of its
// multiples up to the best does too.
//
// Widths that would leave fewer than three rows from the row in view are not tried. About
// 3.5 ms for widths 1 .. 512 on one core (bench_analysis).
TWidthGuess GuessWidth(const uint8_t* bytes, size_t size, int minWidth = 1, int maxWidth = 512,
                       size_t rowInView = kRowInTheMiddle);

}  // namespace tessarin
