#pragma once
// The status bar's text, from plain values: what is under the pointer, where the
// columns stand, and the file. A pure function, so every case is a table row.
//
//   Address 0x1234 · bit 7 · 0x3C %00111100 · column 2 | current column 1 · offsets 0000 0010 0020 | 4096 bytes | Modified
//
// Addresses and offsets have 4 hexadecimal digits while the file is under 64 KiB
// and 8 from there on, like the row labels. Column numbers count from 1 for the
// user (the values passed are the program's, counting from 0). The text is UTF-8
// (the separator is U+00B7).
//
// The bar is one line: where the text is wider than the bar, whole parts drop, least
// important first, until the rest fits. From the most important: the pointer's address,
// bit, byte value, pixel value and column; "Modified"; the pointer's record; the match;
// the picture's width; the pixel format; the current column; the file size; the
// offsets; the stride; the zoom.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessarin {

// The cell under the pointer.
struct TStatusCell {
    int64_t Address = 0;  // the byte shown in the cell
    int Bit = 7;          // 7 is the most significant bit, 0 the least
    uint8_t Value = 0;    // the byte's value
    int Column = 0;       // the column (not display position), from 0
};

// Above one bit a pixel, the value of the pixel under the pointer and its colour:
// "pixel 3 #306230".
struct TStatusPixel {
    int Value = 0;
    uint32_t Colour = 0;  // 0xRRGGBB (any alpha above is ignored)
};

// The record the pointer's byte belongs to, when the file is cut into records.
struct TStatusRecord {
    bool InHeader = false;  // before the first record
    int64_t Number = 0;     // from 0
    int64_t Row = 0;        // rows of the stride from the record's start
};

// Which match of Find bytes the current column's top row shows, of how many.
struct TStatusMatch {
    size_t Index = 0;   // from 1; 0 when it lies past the matches counted
    size_t Total = 0;   // matches counted
    bool More = false;  // counting stopped at Total with more left
    std::optional<int64_t> Record;  // the match's record, when records are set: "in record 65"
};

struct TStatusValues {
    int64_t FileSize = 0;  // 0: no file loaded, and the text says only that
    bool Modified = false;
    std::optional<TStatusCell> Pointer;  // empty when the pointer is not on a cell
    std::optional<TStatusPixel> Pixel;   // of the pointer's cell, when given
    std::optional<TStatusRecord> Record;  // of the pointer's byte, when records are set
    std::optional<int64_t> Tile;          // of the pointer's pixel, on a sheet of tiles: "tile 17"
    int CurrentColumn = 0;
    // The offsets of the shown columns, column 0 first. Offsets can lie outside
    // the file; each is shown as the address it stands for, reduced into the file.
    std::vector<int64_t> ColumnOffsets;
    std::optional<int> RowStride;    // shown when given
    std::optional<int> ZoomPercent;  // shown when given
    std::optional<TStatusMatch> Match;  // shown when given: "match 3 of 17"
    std::optional<int> PictureWidth;    // shown when given, after the stride: "width 20"
    std::optional<std::string> Format;  // the pixel format, shown when given: "Planes 2"
};

std::string StatusText(const TStatusValues& values);
// The text that fits `width`, as `measure` gives a text's width (in the same unit; it
// must not shrink when parts are added): the whole text when it fits, otherwise its
// most important parts, in the same order and with the same separators as the whole
// text. Empty when not even the most important part fits.
using TTextMeasure = std::function<int(const std::string& text)>;
std::string StatusText(const TStatusValues& values, int width, const TTextMeasure& measure);

// The matches of a whole file, as the Find box says them: "No match in the file",
// "1 match in the file", "1,234 matches in the file", "10,000+ matches in the file".
struct TMatchCount;
std::string MatchCountText(const TMatchCount& count);

}  // namespace tessarin
