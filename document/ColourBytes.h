#pragma once
// Colours kept in a file's own bytes, as consoles and games store their palettes, read
// into 0xFFRRGGBB (the layout of Qt's QRgb).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessarin {

enum class TColourFormat { Rgb888, Bgr888, Bgr555Le, Bgr555Be, Md9Be, Md9Le };
inline constexpr TColourFormat kColourFormats[] = {TColourFormat::Rgb888,   TColourFormat::Bgr888,
                                                   TColourFormat::Bgr555Le, TColourFormat::Bgr555Be,
                                                   TColourFormat::Md9Be,    TColourFormat::Md9Le};

// 3 for the 8-bit channels, 2 for the 16-bit words.
int BytesPerColour(TColourFormat format);
// Menu text: "RGB888", "BGR555 little-endian (SNES, GBA)", ...
const char* ColourFormatName(TColourFormat format);

// Up to `count` whole colours from the start of `bytes`, fewer when the bytes run out.
//   Rgb888, Bgr888: a byte a channel, in that order.
//   Bgr555: a 16-bit word, red in bits 0-4, green 5-9, blue 10-14, bit 15 ignored;
//     each channel scaled to 8 bits as (v << 3) | (v >> 2), so that 31 is 255.
//   Md9: the Mega Drive's 16-bit word 0000BBB0GGG0RRR0, big-endian as the console
//     keeps it (little-endian in some dumps); each 3-bit channel scaled as v * 255 / 7
//     rounded, so that 7 is 255.
std::vector<uint32_t> DecodeColours(std::span<const uint8_t> bytes, TColourFormat format, size_t count);

}  // namespace tessarin
