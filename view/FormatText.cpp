/*
 * Parses a pixel or tile layout from text in two passes and holds the table of ready-made layouts.
 * ReadFormatText cuts the text into lines and ReadLine splits each into key and value, which
 * ReadValue checks alone and stores; CheckTogether then tests the keys against one another, so
 * their order in the text does not matter. A TReading carries the description and the line of each
 * key through both passes. The reading steps report failure as a non-empty message, and the first
 * one ends the reading through Refused.
 */
#include "view/FormatText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "document/HexParse.h"

namespace tessarin {

namespace {

// Several messages below spell these limits out as text ("64 KiB", "1 to 8"), so a limit changed
// here must be changed there too.
constexpr size_t kMostTextBytes = 64 * 1024;
constexpr int kMostLines = 256;
constexpr int kMostBits = 8;
constexpr size_t kMostPlanes = 8;
constexpr int kMostPlaneOffset = 65535;
constexpr int kMostRowStride = 65536;
constexpr int kMostTileWidth = 256;
constexpr int kMostTileHeight = 64;
// Above what the largest tile's rows can need: 65535 + 65536 * 63 + 256.
constexpr int kMostTileBytes = 16 * 1024 * 1024;
constexpr size_t kMostNameBytes = 64;
constexpr size_t kMostPaletteNameBytes = 255;
// A key quoted in a message is cut to this, so that a line of junk gives a short message.
constexpr size_t kMostQuotedKeyBytes = 24;

// The values index kKeyTexts and TReading::GivenOn, so the enum and the texts keep the same order,
// and a new key needs kKeyCount raised as well.
enum class TKey { Name, Bits, Planes, Packed, LowBitsFirst, RowStride, Tile, TileBytes, Order, Vertical, Palette };
constexpr size_t kKeyCount = 11;
constexpr std::array<std::string_view, kKeyCount> kKeyTexts = {
    "name", "bits", "planes", "packed", "low-bits-first", "row-stride", "tile", "tile-bytes", "order", "vertical",
    "palette"};

std::optional<TKey> KeyNamed(std::string_view text) {
    for (size_t i = 0; i < kKeyCount; ++i)
        if (kKeyTexts[i] == text) return TKey(i);
    return std::nullopt;
}

std::string KeyText(TKey key) { return std::string(kKeyTexts[size_t(key)]); }

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
// The cast matters where char is signed: a byte such as 0xC3 would be negative there and count as
// a control character, which would refuse UTF-8 names.
bool IsControl(char ch) { return uint8_t(ch) < 0x20 || ch == 0x7F; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A number as the program's boxes take one (decimal, or hexadecimal after 0x) from
// `least` to `most`.
std::optional<int> NumberIn(std::string_view text, int least, int most) {
    const int64_t value = ParseCount(std::string(text));
    if (value < least || value > most) return std::nullopt;
    return int(value);
}

// Decimal digits only, for a tile's size, whose x a 0x would swallow; capped
// above any size allowed so that no run of digits overflows.
std::optional<int> Decimal(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    int value = 0;
    // With the cap at 1000000 the largest step is 1000000 * 10 + 9 = 10000009, well inside an int;
    // the caller then refuses the size by its range.
    for (const char ch : text) value = std::min(value * 10 + (ch - '0'), 1000000);
    return value;
}

std::optional<bool> Flag(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

bool IsText(std::string_view text, size_t most) {
    return !text.empty() && text.size() <= most && std::none_of(text.begin(), text.end(), IsControl);
}

// An unknown key as a message shows it: printable ASCII, the rest as '?', cut short.
std::string Quoted(std::string_view key) {
    std::string shown;
    // Cutting by bytes may split a UTF-8 character, but each byte above 0x7F is shown as '?' by
    // itself, so the message stays plain ASCII.
    for (const char ch : key.substr(0, kMostQuotedKeyBytes)) shown += IsControl(ch) || uint8_t(ch) > 0x7F ? '?' : ch;
    if (key.size() > kMostQuotedKeyBytes) shown += "...";
    return "\"" + shown + "\"";
}

std::string OnLine(int line, const std::string& what) { return "Line " + std::to_string(line) + ": " + what; }

// The description being read, and the line each key was given on (0 when not given).
struct TReading {
    TFormatDescription Format;
    // The braces start every entry at 0. Lines are counted from 1, so 0 is free to mean that the
    // key is absent.
    std::array<int, kKeyCount> GivenOn{};
    bool Given(TKey key) const { return GivenOn[size_t(key)] != 0; }
};

// Reads one key's value into the description; the message for a value it refuses.
std::string ReadValue(TKey key, std::string_view value, TFormatDescription& f) {
    // A value is stored only once its check has passed, and an empty message means success. Limits
    // that depend on another key are left to CheckTogether, as that key may still follow.
    switch (key) {
        case TKey::Name:
            if (!IsText(value, kMostNameBytes)) return "name wants 1 to 64 bytes of text.";
            f.Name = value;
            return {};
        case TKey::Bits:
            if (const auto bits = NumberIn(value, 1, kMostBits)) {
                f.Bits = *bits;
                return {};
            }
            return "bits wants a number from 1 to 8.";
        case TKey::Planes: {
            std::vector<int> offsets;
            // Takes one offset from the front each turn. The trim skips the blanks between
            // offsets, so an empty value means that the whole list was read.
            while (!(value = Trimmed(value)).empty()) {
                const size_t end = std::min(value.find_first_of(" \t"), value.size());
                const auto offset = NumberIn(value.substr(0, end), 0, kMostPlaneOffset);
                // Leaves the bad offset, or a ninth one, in value; the test after the loop sees
                // the remainder and refuses the list.
                if (!offset || offsets.size() == kMostPlanes) break;
                if (std::find(offsets.begin(), offsets.end(), *offset) != offsets.end())
                    return "planes lists offset " + std::to_string(*offset) + " twice.";
                offsets.push_back(*offset);
                value.remove_prefix(end);
            }
            if (offsets.empty() || !value.empty()) return "planes wants 1 to 8 byte offsets from 0 to 65535.";
            f.PlaneOffsets = std::move(offsets);
            return {};
        }
        case TKey::Packed:
        case TKey::LowBitsFirst:
        case TKey::Vertical: {
            const auto flag = Flag(value);
            if (!flag) return KeyText(key) + " wants yes or no.";
            (key == TKey::Packed ? f.Packed : key == TKey::LowBitsFirst ? f.LowBitsFirst : f.Vertical) = *flag;
            return {};
        }
        case TKey::RowStride:
            if (const auto stride = NumberIn(value, 1, kMostRowStride)) {
                f.RowStride = *stride;
                return {};
            }
            return "row-stride wants a number from 1 to 65536.";
        case TKey::Tile: {
            // Splits at the first x: "8x16" gives 8 and 16, while in "8x8x8" the height "8x8" is
            // no decimal number and is refused.
            const size_t x = value.find_first_of("xX");
            const auto width = x == value.npos ? std::nullopt : Decimal(Trimmed(value.substr(0, x)));
            const auto height = x == value.npos ? std::nullopt : Decimal(Trimmed(value.substr(x + 1)));
            if (!width || !height) return "tile wants WIDTHxHEIGHT, such as 8x8.";
            if (*width < 1 || *width > kMostTileWidth || *height < 1 || *height > kMostTileHeight)
                return "tile wants a width from 1 to 256 pixels and a height from 1 to 64.";
            f.TileWidth = *width;
            f.TileHeight = *height;
            return {};
        }
        case TKey::TileBytes:
            if (const auto bytes = NumberIn(value, 1, kMostTileBytes)) {
                f.TileBytes = *bytes;
                return {};
            }
            return "tile-bytes wants a number from 1 to " + std::to_string(kMostTileBytes) + ".";
        case TKey::Order:
            if (value == "rows") f.Order = TTileOrder::Rows;
            else if (value == "columns") f.Order = TTileOrder::Columns;
            else if (value == "pairs") f.Order = TTileOrder::Pairs;
            else return "order wants rows, columns or pairs.";
            return {};
        case TKey::Palette:
            // Both slashes are refused whatever the platform, and "." and ".." need their own
            // test, as they hold no slash yet name folders.
            if (!IsText(value, kMostPaletteNameBytes) || value.find_first_of("/\\") != value.npos || value == "." ||
                value == "..")
                return "palette wants the name of a file beside the format file, with no folder.";
            f.Palette = value;
            return {};
    }
    return {};
}

// One line without its end: the message for what is wrong with it, or nothing.
std::string ReadLine(std::string_view line, int number, TReading& reading) {
    // The comment is cut before anything else, so no value can contain '#'. Without one, find
    // gives npos and substr keeps the whole line.
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) return {};
    // The first equals sign divides the line; later ones belong to the value, so name = a=b gives
    // the name a=b.
    const size_t equals = line.find('=');
    const std::string_view keyText = equals == line.npos ? std::string_view() : Trimmed(line.substr(0, equals));
    if (keyText.empty()) return OnLine(number, "expected key = value.");
    const auto key = KeyNamed(keyText);
    if (!key) return OnLine(number, "unknown key " + Quoted(keyText) + ".");
    int& givenOn = reading.GivenOn[size_t(*key)];
    if (givenOn != 0)
        return OnLine(number, KeyText(*key) + " is given twice, first on line " + std::to_string(givenOn) + ".");
    givenOn = number;
    const std::string error = ReadValue(*key, Trimmed(line.substr(equals + 1)), reading.Format);
    return error.empty() ? error : OnLine(number, error);
}

std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The keys against one another, once every line is read; fills in the single plane of
// a 1-bit format given without planes.
std::string CheckTogether(TReading& reading) {
    TFormatDescription& f = reading.Format;
    const std::string bits = "bits is " + std::to_string(f.Bits);
    // Comes before the checks that use f.Bits, which is 1 by default and would pass for a real
    // answer.
    if (!reading.Given(TKey::Bits)) return "bits is missing: every format gives its bits a pixel, from 1 to 8.";
    if (f.Packed) {
        // Packed bits of 2, 4 or 8 divide a byte evenly, which the division 8 / f.Bits further
        // down relies on: 4, 2 or 1 pixels a byte.
        if (f.Bits != 2 && f.Bits != 4 && f.Bits != 8)
            return "a packed format has 2, 4 or 8 bits a pixel, but " + bits + ".";
        if (reading.Given(TKey::Planes)) return "planes is for planar formats: a packed pixel's bits lie together.";
    } else {
        // Asks whether the key was given, not what it says: low-bits-first = no is refused for a
        // planar format as well.
        if (reading.Given(TKey::LowBitsFirst)) return "low-bits-first is for packed formats only.";
        if (!reading.Given(TKey::Planes)) {
            if (f.Bits != 1) return bits + " but planes is missing: a planar format lists one plane offset a bit.";
            f.PlaneOffsets = {0};
        }
        if (f.PlaneOffsets.size() != size_t(f.Bits))
            return "planes lists " + Counted(f.PlaneOffsets.size(), "offset", "offsets") + " but " + bits +
                   ": a planar format has one plane a bit.";
    }
    // A packed format never gets past this with vertical set, as its bits are 2 or more; a
    // vertical tile is thus planar with one plane.
    if (f.Vertical && f.Bits != 1) return "vertical is for 1 bit a pixel only, but " + bits + ".";
    const bool tiled = reading.Given(TKey::Tile);
    if (!tiled && reading.Given(TKey::TileBytes)) return "tile-bytes needs a tile = WIDTHxHEIGHT.";
    if (!tiled && reading.Given(TKey::Order)) return "order needs a tile = WIDTHxHEIGHT.";
    if (!tiled) return {};

    const std::string tile = "tile " + std::to_string(f.TileWidth) + "x" + std::to_string(f.TileHeight);
    // A tile's row of a plane is whole bytes, 8 pixels a byte (8 / bits packed), so that
    // tiles never share a byte; a vertical tile's row is a band 8 pixels high, a byte to
    // each column.
    int rowBytes = 0, rows = 0;
    if (f.Vertical) {
        if (f.TileHeight % 8 != 0) return tile + " is not whole bytes down: its height wants a multiple of 8.";
        rowBytes = f.TileWidth;
        rows = f.TileHeight / 8;
    } else {
        // At 4 bits packed a byte holds 2 pixels, so a tile 8 wide has rows of 4 bytes; planar,
        // the same width takes 1 byte in each plane.
        const int pixelsAByte = f.Packed ? 8 / f.Bits : 8;
        if (f.TileWidth % pixelsAByte != 0)
            return tile + " is not whole bytes across: its width wants a multiple of " + std::to_string(pixelsAByte) +
                   ".";
        rowBytes = f.TileWidth / pixelsAByte;
        rows = f.TileHeight;
    }
    // A smaller stride would make the rows of a tile overlap; an equal one sets them end to end.
    if (reading.Given(TKey::RowStride) && f.RowStride < rowBytes)
        return "row-stride " + std::to_string(f.RowStride) + " is less than the " +
               Counted(size_t(rowBytes), "byte", "bytes") + " of a tile's row.";
    const int64_t stride = f.RowStride != 0 ? f.RowStride : rowBytes;
    const auto& planes = f.PlaneOffsets;
    // Packed formats list no planes, and max_element on an empty list gives nothing that may be
    // read, so they count from 0. The largest offset is sought because planes may be listed in any
    // order.
    const int64_t lastPlane = planes.empty() ? 0 : *std::max_element(planes.begin(), planes.end());
    // The bytes from the tile's start to the end of its last row: the last plane's start, the
    // strides down to that row, then the row itself. For planes 0 8, stride 1 and 8x8 this is 8 +
    // 1 * 7 + 1 = 16; for planes 0 1 and stride 2 it is 1 + 2 * 7 + 1 = 16.
    const int64_t needed = lastPlane + stride * (rows - 1) + rowBytes;
    if (reading.Given(TKey::TileBytes) && f.TileBytes < needed)
        return "tile-bytes is " + std::to_string(f.TileBytes) + " but one tile's rows need " + std::to_string(needed) +
               " bytes.";
    return {};
}

TFormatRead Refused(std::string error) {
    // Starts from a fresh result, so values read before the error do not reach the caller.
    TFormatRead read;
    read.Error = std::move(error);
    return read;
}

// ---- The ready-made formats

const TFormatPreset kPresets[] = {
    {"NES / Famicom 2 bpp", "nes",
     "# NES and Famicom tiles: 8x8 in 16 bytes, plane 0 in the first 8 bytes, plane 1 in the next 8.\n"
     "name = NES / Famicom 2 bpp\n"
     "bits = 2\n"
     "planes = 0 8\n"
     "row-stride = 1\n"
     "tile = 8x8\n"
     "tile-bytes = 16\n"},
    {"Game Boy 2 bpp", "gb",
     "# Game Boy tiles: 8x8 in 16 bytes, each row's two planes in consecutive bytes, plane 0 first.\n"
     "name = Game Boy 2 bpp\n"
     "bits = 2\n"
     "planes = 0 1\n"
     "row-stride = 2\n"
     "tile = 8x8\n"
     "tile-bytes = 16\n"},
    {"SNES 2 bpp", "snes2",
     "# SNES 2 bpp tiles, laid out as the Game Boy's: 16 bytes, each row's two planes together.\n"
     "name = SNES 2 bpp\n"
     "bits = 2\n"
     "planes = 0 1\n"
     "row-stride = 2\n"
     "tile = 8x8\n"
     "tile-bytes = 16\n"},
    {"SNES 4 bpp", "snes4",
     "# SNES 4 bpp tiles: 8x8 in 32 bytes, planes 0 and 1 row by row in the first 16, planes 2 and 3 in the next 16.\n"
     "name = SNES 4 bpp\n"
     "bits = 4\n"
     "planes = 0 1 16 17\n"
     "row-stride = 2\n"
     "tile = 8x8\n"
     "tile-bytes = 32\n"},
    {"SNES 8 bpp", "snes8",
     "# SNES 8 bpp tiles: 8x8 in 64 bytes, four blocks of 16, each two planes row by row.\n"
     "name = SNES 8 bpp\n"
     "bits = 8\n"
     "planes = 0 1 16 17 32 33 48 49\n"
     "row-stride = 2\n"
     "tile = 8x8\n"
     "tile-bytes = 64\n"},
    {"Master System / Game Gear 4 bpp", "sms",
     "# Master System and Game Gear tiles: 8x8 in 32 bytes, each row's four planes in four consecutive bytes.\n"
     "name = Master System / Game Gear 4 bpp\n"
     "bits = 4\n"
     "planes = 0 1 2 3\n"
     "row-stride = 4\n"
     "tile = 8x8\n"
     "tile-bytes = 32\n"},
    {"Mega Drive 4 bpp", "md",
     "# Mega Drive tiles: 8x8 in 32 bytes, two pixels a byte, the left one in the high nibble.\n"
     "name = Mega Drive 4 bpp\n"
     "bits = 4\n"
     "packed = yes\n"
     "low-bits-first = no\n"
     "row-stride = 4\n"
     "tile = 8x8\n"
     "tile-bytes = 32\n"},
    {"GBA / DS 4 bpp", "gba4",
     "# GBA and DS 4 bpp tiles: 8x8 in 32 bytes, two pixels a byte, the left one in the low nibble.\n"
     "name = GBA / DS 4 bpp\n"
     "bits = 4\n"
     "packed = yes\n"
     "low-bits-first = yes\n"
     "row-stride = 4\n"
     "tile = 8x8\n"
     "tile-bytes = 32\n"},
    {"GBA / DS 8 bpp", "gba8",
     "# GBA and DS 8 bpp tiles: 8x8 in 64 bytes, a byte a pixel.\n"
     "name = GBA / DS 8 bpp\n"
     "bits = 8\n"
     "packed = yes\n"
     "row-stride = 8\n"
     "tile = 8x8\n"
     "tile-bytes = 64\n"},
    {"OLED pages 128 wide", "oled",
     "# A 128-pixel-wide monochrome OLED's pages: 128 bytes a page, each a column of 8 pixels, bit 0 at the top.\n"
     "name = OLED pages 128 wide\n"
     "bits = 1\n"
     "vertical = yes\n"
     "tile = 128x8\n"
     "tile-bytes = 128\n"
     "order = rows\n"},
};

}  // namespace

TFormatRead ReadFormatText(std::string_view text) {
    if (text.size() > kMostTextBytes) return Refused("The format file is larger than 64 KiB.");
    // Removed before the first line is cut, or the mark would become part of the first key and
    // make it unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
    TReading reading;
    int number = 0;
    while (!text.empty()) {
        const size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = text.substr(0, end);
        // Takes the line and its end together. With CR LF after a line of 1 byte, end is 1 and 3
        // bytes go, so the pair counts as one line end; on a last line with no end the minimum
        // stops at the text's size.
        text.remove_prefix(std::min(text.size(), end + (text.substr(end, 2) == "\r\n" ? 2 : 1)));
        // Counted before the line is read, so blank and comment lines use up the limit too and the
        // numbers in messages count every line.
        if (++number > kMostLines) return Refused(OnLine(number, "a format file has at most 256 lines."));
        if (std::string error = ReadLine(line, number, reading); !error.empty()) return Refused(std::move(error));
    }
    if (std::string error = CheckTogether(reading); !error.empty()) return Refused(std::move(error));
    return {std::move(reading.Format), {}};
}

std::span<const TFormatPreset> FormatPresets() { return kPresets; }

const TFormatPreset* FormatPresetNamed(std::string_view name) {
    // Matches the short Name exactly, case included, and not the Caption. The pointer leads into
    // the static table, so the caller does not free it.
    for (const TFormatPreset& preset : kPresets)
        if (name == preset.Name) return &preset;
    return nullptr;
}

}  // namespace tessarin
