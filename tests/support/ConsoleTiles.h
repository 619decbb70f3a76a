#pragma once
// Tiles as the consoles store them, written from their published layouts rather than
// from Tessarin's own, so that tests of the layout and of the format guess have
// something independent to compare with.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/HiddenPictures.h"

namespace tessarin::test {

using TTile = std::array<std::array<int, 8>, 8>;  // [y][x] colour values

// The tile's bytes as the console named (a preset's command-line name: nes, gb, snes2,
// snes4, snes8, sms, md, gba4, gba8) stores one; empty for another name.
std::vector<uint8_t> EncodeTile(const std::string& name, const TTile& t);

// `tiles` tiles cut row by row from pictures drawn at random (DrawPicture, quantised to
// `bits` bits a pixel), each encoded for `name`, one after the other.
std::vector<uint8_t> DrawTileSheet(const std::string& name, int bits, int tiles, TSeededRandom& random);

}  // namespace tessarin::test
