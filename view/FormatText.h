#pragma once
// A pixel or tile layout written as text, one `key = value` a line, so that a format the
// menu lacks can be kept in a file beside the data; and the ready-made formats of the
// consoles, written the same way. The README's "Formats you can write" lists the keys.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/PixelFormat.h"

namespace tessarin {


struct TFormatDescription {
    std::string Name;                   // `name`
    int Bits = 1;                       // `bits`: bits per pixel, 1..8
    std::vector<int> PlaneOffsets;      // `planes`: planar, each plane's byte offset from the tile's start, plane 0 first (1..8 planes, each 0..65535); empty when packed
    bool Packed = false;                // `packed = yes`: the bits of a pixel lie together in a byte (bits 2, 4 or 8)
    bool LowBitsFirst = false;          // `low-bits-first = yes|no` (packed only)
    int RowStride = 0;                  // `row-stride`: bytes from one row of a plane to the next, 1..65536; 0 when not given
    int TileWidth = 0, TileHeight = 0;  // `tile = WxH` in pixels; 0 when not given (then no tiles)
    int TileBytes = 0;                  // `tile-bytes`; 0 when not given
    TTileOrder Order = TTileOrder::Rows;// `order = rows|columns|pairs`
    bool Vertical = false;              // `vertical = yes|no`: each byte is 8 pixels down (1 bit a pixel only)
    std::string Palette;                // `palette`: a file name beside the format file, optional (as written)
    friend bool operator==(const TFormatDescription&, const TFormatDescription&) = default;
};

struct TFormatRead {
    TFormatDescription Format;
    std::string Error;  // empty when the text was read: one sentence for a message box
    bool Ok() const { return Error.empty(); }
};

// Reads the text of a format file: one `key = value` a line, `#` starts a comment (to the line's end), blank lines
// ignored, keys case-sensitive as listed, spaces around `=` and at the ends ignored, values `yes`/`no` for flags.
// Lines end in LF, CR LF or CR. A text above 64 KiB or of more than 256 lines is refused; so is the first wrong
// line, by its number, and once all are read the first key that does not fit the others, by name. A 1-bit planar
// format without `planes` has its plane at offset 0. On an error, Format is the default description.
TFormatRead ReadFormatText(std::string_view text);

struct TFormatPreset {
    const char* Caption;  // the menu's, and the format's `name`
    const char* Name;     // the command line's
    const char* Text;     // a format file
};

// The ready-made formats, in menu order; each Text is a format file that ReadFormatText reads without error.
std::span<const TFormatPreset> FormatPresets();

// The preset named (command-line name), or nullptr.
const TFormatPreset* FormatPresetNamed(std::string_view name);

}  // namespace tessarin
