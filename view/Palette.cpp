#include "view/Palette.h"

#include <algorithm>
#include <array>

#include "document/HexText.h"

namespace tessarin {

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return kOpaque | r << 16 | g << 8 | b; }

// The DMG's four shades of green, lightest first: colour 0 is the blank screen.
constexpr std::array<uint32_t, 4> kGameBoy = {Rgb(0x9B, 0xBC, 0x0F), Rgb(0x8B, 0xAC, 0x0F), Rgb(0x30, 0x62, 0x30),
                                              Rgb(0x0F, 0x38, 0x0F)};

// The sixteen RGBI colours, with colour 6 the brown that the CGA monitor made of dark
// yellow. The EGA's default palette registers show the same sixteen.
constexpr std::array<uint32_t, 16> kCga = {
    Rgb(0x00, 0x00, 0x00), Rgb(0x00, 0x00, 0xAA), Rgb(0x00, 0xAA, 0x00), Rgb(0x00, 0xAA, 0xAA),
    Rgb(0xAA, 0x00, 0x00), Rgb(0xAA, 0x00, 0xAA), Rgb(0xAA, 0x55, 0x00), Rgb(0xAA, 0xAA, 0xAA),
    Rgb(0x55, 0x55, 0x55), Rgb(0x55, 0x55, 0xFF), Rgb(0x55, 0xFF, 0x55), Rgb(0x55, 0xFF, 0xFF),
    Rgb(0xFF, 0x55, 0x55), Rgb(0xFF, 0x55, 0xFF), Rgb(0xFF, 0xFF, 0x55), Rgb(0xFF, 0xFF, 0xFF),
};

// A 6-bit VGA DAC value scaled to 8 bits as v * 255 / 63 rounded, so that 63 is 255
// and the CGA levels 21 and 42 come out as 0x55 and 0xAA exactly (the other common
// form, v * 4, tops out at 0xFC).
constexpr uint32_t FromDac(int v) { return uint32_t((v * 255 + 31) / 63); }
constexpr uint32_t Dac(int r, int g, int b) { return Rgb(FromDac(r), FromDac(g), FromDac(b)); }

// How far (0..4) one channel has climbed from its low to its high level at step p
// (0..23) of the hue circle blue, magenta, red, yellow, green, cyan: red's curve; green
// follows it 8 steps later and blue 16.
constexpr int RedStep(int p) { return p <= 4 ? p : p <= 12 ? 4 : p <= 16 ? 16 - p : 0; }

// The BIOS's default 256 colours of mode 13h: the sixteen RGBI colours, sixteen greys,
// nine circles of 24 hues (high, medium and low intensity, each at high, medium and low
// saturation), then eight black.
std::vector<uint32_t> VgaColours() {
    static constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // The five DAC levels of each circle's channels, low to high.
    static constexpr int kLevels[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    std::vector<uint32_t> colours(kCga.begin(), kCga.end());
    for (const int grey : kGreys) colours.push_back(Dac(grey, grey, grey));
    for (const auto& levels : kLevels) {
        for (int p = 0; p < 24; ++p) {
            colours.push_back(Dac(levels[RedStep(p)], levels[RedStep((p + 16) % 24)], levels[RedStep((p + 8) % 24)]));
        }
    }
    colours.resize(256, Rgb(0, 0, 0));
    return colours;
}

// One channel (shift 16, 8 or 0) of colour i of n from `from` to `to`, rounded.
uint32_t Between(uint32_t from, uint32_t to, int shift, uint32_t i, uint32_t n) {
    const uint32_t a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return ((a * (n - 1 - i) + b * i + (n - 1) / 2) / (n - 1)) << shift;
}

std::vector<uint32_t> Greys(uint32_t count, uint32_t clear, uint32_t set) {
    std::vector<uint32_t> colours(count);
    for (uint32_t i = 0; i < count; ++i) {
        colours[i] = kOpaque | Between(clear, set, 16, i, count) | Between(clear, set, 8, i, count) |
                     Between(clear, set, 0, i, count);
    }
    return colours;
}

}  // namespace

const char* BuiltInPaletteName(TBuiltInPalette which) {
    switch (which) {
        case TBuiltInPalette::Greys: return "Greys";
        case TBuiltInPalette::GameBoy: return "Game Boy";
        case TBuiltInPalette::Cga: return "CGA";
        case TBuiltInPalette::Ega: return "EGA";
        case TBuiltInPalette::Vga: return "VGA";
    }
    return "";
}

std::vector<uint32_t> BuiltInPalette(TBuiltInPalette which, int bits, uint32_t clear, uint32_t set) {
    const uint32_t count = uint32_t(1) << std::clamp(bits, 1, 8);
    std::vector<uint32_t> colours;
    switch (which) {
        case TBuiltInPalette::Greys: return Greys(count, clear, set);
        case TBuiltInPalette::GameBoy: colours.assign(kGameBoy.begin(), kGameBoy.end()); break;
        case TBuiltInPalette::Cga:
        case TBuiltInPalette::Ega: colours.assign(kCga.begin(), kCga.end()); break;
        case TBuiltInPalette::Vga: colours = VgaColours(); break;
    }
    colours.resize(count, Rgb(0, 0, 0));
    return colours;
}

std::vector<uint32_t> Reversed(std::vector<uint32_t> colours) {
    std::reverse(colours.begin(), colours.end());
    return colours;
}

std::string ColourText(uint32_t colour) { return "#" + HexText(colour & 0xFFFFFF, 6); }

}  // namespace tessarin
