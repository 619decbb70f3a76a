#pragma once
// Palettes that paint programs save, recognised by their content whatever the file is
// called: a GIMP palette (.gpl), a JASC (Paint Shop Pro) or RIFF palette (.pal), an
// Adobe colour table (.act) and the palette of a PNG.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessarin {

// A palette holds at most this many colours; a file with more gives its first ones.
inline constexpr size_t kMostPaletteColours = 256;

struct TPaletteRead {
    std::vector<uint32_t> Colours;  // 1 to kMostPaletteColours, 0xFFRRGGBB; empty on an error
    std::string Error;              // empty when the file was read: a sentence for a message box
    bool Ok() const { return Error.empty(); }
};

// The colours of a palette file:
//   GIMP: a first line "GIMP Palette", optional Name: and Columns: lines, # comments,
//     then lines "R G B" each followed by an optional name.
//   JASC: lines "JASC-PAL", "0100", the count of colours, then that many "R G B".
//   RIFF: "RIFF", its size, "PAL ", then chunks; the "data" chunk holds version 0x0300,
//     the count, then that many {R, G, B, flags}. Little-endian.
//   Adobe colour table: 768 bytes of RGB triples, or 772 with a big-endian count of
//     colours and a transparent index after them.
//   PNG: the PLTE chunk, its CRC checked.
// Text may start with a UTF-8 byte order mark and end its lines in LF, CR LF or CR.
// Values outside 0..255, a file cut short or one with no colours is refused.
TPaletteRead ReadPaletteFile(std::span<const uint8_t> bytes);

}  // namespace tessarin
