#pragma once
// The colours that pixels of 1, 2, 4 or 8 bits are shown in. A colour is 0xFFRRGGBB,
// alpha always FF: the layout of Qt's QRgb, so that the painters use it as it is.
#include <cstdint>
#include <string>
#include <vector>

namespace tessarin {

enum class TBuiltInPalette { Greys, GameBoy, Cga, Ega, Vga };
inline constexpr TBuiltInPalette kBuiltInPalettes[] = {TBuiltInPalette::Greys, TBuiltInPalette::GameBoy,
                                                       TBuiltInPalette::Cga, TBuiltInPalette::Ega,
                                                       TBuiltInPalette::Vga};

// Menu text: "Greys", "Game Boy", "CGA", "EGA", "VGA".
const char* BuiltInPaletteName(TBuiltInPalette which);

// Exactly 2^bits colours for pixels of `bits` bits (taken into 1..8). Greys runs from
// `clear` at index 0 to `set` at the last index, each channel interpolated linearly
// and rounded between them, so at 1 bit it is {clear, set}; the other palettes ignore
// the two colours. A palette with fewer colours than 2^bits is padded with black, one
// with more gives its first 2^bits.
std::vector<uint32_t> BuiltInPalette(TBuiltInPalette which, int bits, uint32_t clear, uint32_t set);

// The colours in the opposite order, for Invert: index i shows the colour of index
// size - 1 - i.
std::vector<uint32_t> Reversed(std::vector<uint32_t> colours);

// "#RRGGBB", upper-case hexadecimal digits; alpha is left out.
std::string ColourText(uint32_t colour);

}  // namespace tessarin
