#pragma once
// How many bits make a pixel and where they lie: one bit a cell, bit planes in
// consecutive columns (plane 0 the leftmost), or pixels packed into each byte, the
// most significant first.
#include <array>
#include <optional>
#include <string>

namespace tessarin {

enum class TPixelFormat { OneBit, Planes2, Planes3, Planes4, Packed2, Packed4, Packed8, Planes8 };

constexpr int kMaxPlanes = 8;

// The order of tiles on a sheet: row by row; down a column of TilesAcross tiles then the
// next column (square blocks of tiles); or pairs one above the other (tall sprites,
// tiles 2k and 2k + 1).
enum class TTileOrder { Rows, Columns, Pairs };

// Bytes (columns) that make one pixel's bits: 1 but for planar formats.
constexpr int PlanesOf(TPixelFormat f) {
    switch (f) {
        case TPixelFormat::Planes2: return 2;
        case TPixelFormat::Planes3: return 3;
        case TPixelFormat::Planes4: return 4;
        case TPixelFormat::Planes8: return 8;
        default: return 1;
    }
}
// Bits of a pixel within one byte: 1 but for packed formats.
constexpr int PixelBitsOf(TPixelFormat f) {
    switch (f) {
        case TPixelFormat::Packed2: return 2;
        case TPixelFormat::Packed4: return 4;
        case TPixelFormat::Packed8: return 8;
        default: return 1;
    }
}
// Bits of a whole pixel: the palette has 2^this colours.
constexpr int BitsPerPixel(TPixelFormat f) { return PlanesOf(f) * PixelBitsOf(f); }

struct TPixelFormatInfo {
    TPixelFormat Format;
    const char* Caption;  // the menu's
    const char* Name;     // the command line's and the status bar's
};
inline constexpr std::array<TPixelFormatInfo, 8> kPixelFormats = {{
    {TPixelFormat::OneBit, "1 bit", "1bit"},
    {TPixelFormat::Planes2, "Planes 2", "planes2"},
    {TPixelFormat::Planes3, "Planes 3", "planes3"},
    {TPixelFormat::Planes4, "Planes 4", "planes4"},
    {TPixelFormat::Packed2, "Packed 2", "packed2"},
    {TPixelFormat::Packed4, "Packed 4", "packed4"},
    {TPixelFormat::Packed8, "Packed 8", "packed8"},
    {TPixelFormat::Planes8, "Planes 8", "planes8"},
}};

inline const char* PixelFormatName(TPixelFormat f) { return kPixelFormats[size_t(f)].Name; }

// A command line's format name: a format, and whether its pixels run from the low bits.
struct TNamedFormat {
    TPixelFormat Format = TPixelFormat::OneBit;
    bool LowBitsFirst = false;
    friend bool operator==(const TNamedFormat&, const TNamedFormat&) = default;
};
inline std::optional<TNamedFormat> PixelFormatNamed(const std::string& name) {
    if (name == "packed4lo") return TNamedFormat{TPixelFormat::Packed4, true};
    for (const auto& f : kPixelFormats)
        if (name == f.Name) return TNamedFormat{f.Format, false};
    return std::nullopt;
}

}  // namespace tessarin
