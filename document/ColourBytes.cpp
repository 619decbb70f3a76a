/*
 * Decodes packed colour bytes into opaque 32-bit pixels. DecodeColours takes the stride from
 * BytesPerColour, steps through the input and has ColourAt pick the channels of each entry; 16-bit
 * words go through FromBgr555 or FromMd9, which widen the channels to 8 bits.
 */
#include "document/ColourBytes.h"

#include <algorithm>

namespace tessarin {

namespace {

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000 | r << 16 | g << 8 | b; }

uint32_t FromBgr555(uint32_t word) {
    // Copying the top bits into the low ones spreads 0..31 over the full range: 16 becomes 128 | 4
    // = 132, and 31 reaches 255 where a bare shift would stop at 248.
    const auto scale = [](uint32_t v) { return (v << 3) | (v >> 2); };
    return Rgb(scale(word & 31), scale((word >> 5) & 31), scale((word >> 10) & 31));
}

uint32_t FromMd9(uint32_t word) {
    // Adding 3 before the division rounds to nearest: 4 gives 1023 / 7 = 146, where plain
    // truncation gives 145.
    const auto scale = [](uint32_t v) { return (v * 255 + 3) / 7; };
    return Rgb(scale((word >> 1) & 7), scale((word >> 5) & 7), scale((word >> 9) & 7));
}

uint32_t ColourAt(const uint8_t* at, TColourFormat format) {
    // Both words are built before the format is examined; the shortest entry has two bytes, so
    // at[1] exists for every format.
    const uint32_t bigEndian = uint32_t(at[0]) << 8 | at[1], littleEndian = uint32_t(at[1]) << 8 | at[0];
    switch (format) {
        case TColourFormat::Rgb888: return Rgb(at[0], at[1], at[2]);
        case TColourFormat::Bgr888: return Rgb(at[2], at[1], at[0]);
        case TColourFormat::Bgr555Le: return FromBgr555(littleEndian);
        case TColourFormat::Bgr555Be: return FromBgr555(bigEndian);
        case TColourFormat::Md9Be: return FromMd9(bigEndian);
        case TColourFormat::Md9Le: return FromMd9(littleEndian);
    }
    return Rgb(0, 0, 0);
}

}  // namespace

int BytesPerColour(TColourFormat format) {
    return format == TColourFormat::Rgb888 || format == TColourFormat::Bgr888 ? 3 : 2;
}

const char* ColourFormatName(TColourFormat format) {
    switch (format) {
        case TColourFormat::Rgb888: return "RGB888";
        case TColourFormat::Bgr888: return "BGR888";
        case TColourFormat::Bgr555Le: return "BGR555 little-endian (SNES, GBA)";
        case TColourFormat::Bgr555Be: return "BGR555 big-endian";
        case TColourFormat::Md9Be: return "Mega Drive 9-bit big-endian";
        case TColourFormat::Md9Le: return "Mega Drive 9-bit little-endian";
    }
    return "";
}

std::vector<uint32_t> DecodeColours(std::span<const uint8_t> bytes, TColourFormat format, size_t count) {
    const auto size = size_t(BytesPerColour(format));
    // An incomplete last colour is dropped, which keeps ColourAt inside the span: 7 bytes of a
    // 3-byte format give 2 colours.
    const size_t whole = std::min(count, bytes.size() / size);
    std::vector<uint32_t> colours(whole);
    for (size_t i = 0; i < whole; ++i) colours[i] = ColourAt(bytes.data() + i * size, format);
    return colours;
}

}  // namespace tessarin
