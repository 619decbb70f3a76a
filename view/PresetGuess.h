#pragma once
// Which of the consoles' ready-made tile formats the bytes around the row in view are
// likeliest to be, scored in the units the width guess uses, so that the two can be
// ranked in one list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/WidthGuess.h"

namespace tessarin {

struct TPresetScore {
    size_t Preset = 0;  // index into FormatPresets()
    size_t Start = 0;   // where in the bytes passed the tiles line up: a tile starts here
    double Score = 0.0;
    double BitsAlike = 0.0;  // of the neighbours' bits in those tiles, the share equal
};

// The least Score of a layout that stands out: random bytes and pictures that are not
// tiles score below 3 (tests/core/test_preset_guess.cpp).
constexpr double kPresetStandsOut = 6.5;

// Every tiled preset scored over 16 KiB from `rowInView` on, its first tile at whichever
// of the first TileBytes places lines the tiles up best. Presets whose tiles lie in the
// same bytes (Game Boy and SNES 2 bpp) are scored once, by the first. Those that stand
// out come first, the one whose neighbours' bits are most alike first (within half a
// percent, the one that stands out more); then the others by Score.
//
// Score: tiles cut at their own places have more neighbours (right and below) of the
// same value than the same bytes cut a few bytes off, where some neighbours lie in the
// next tile; bytes without such tiles show no difference. It is the mean lead of the
// best place over the others, tile by tile, in units of its spread (at most 36). That
// finds where tiles start; which layout reads them is told by the bits alike, since a
// layout that takes a pixel's bits from the wrong bytes breaks up its shapes. Layouts
// that share their first planes (Game Boy 2 bpp and SNES 4 and 8 bpp) read such tiles
// about equally well, so a SNES sheet may list Game Boy first. About 60 ms on one core.
std::vector<TPresetScore> ScorePresets(const uint8_t* bytes, size_t size, size_t rowInView);

// Whether rows `width` bytes long would repeat in the preset's tiles: the width divides
// a tile's bytes (a row of planes, a tile, two tiles...). The width guess finds such
// widths in tile sheets, where the tile format is the better answer.
bool TileFormatExplains(const TPresetScore& preset, int width);

// Whether a tile format is the better answer than the widths: it stands out, and it
// scores more than the best width or explains it (nothing else in random bytes, in 1 of
// 100 pictures hidden in the program's own binary: bench/width_guess_accuracy).
bool TileFormatFirst(const TPresetScore& preset, const TWidthGuess& widths);

}  // namespace tessarin
