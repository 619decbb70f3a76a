#include "document/PaletteFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace tessarin {

namespace {

constexpr const char* kNotPalette =
    "Not a palette file: expected a GIMP, JASC or RIFF palette, an Adobe colour table or a PNG with a palette.";
constexpr const char* kNoColours = "The palette has no colours.";
constexpr const char* kRiffCut = "The RIFF palette is cut short.";
constexpr const char* kPngCut = "This PNG is cut short.";

TPaletteRead Refuse(std::string message) {
    TPaletteRead read;
    read.Error = std::move(message);
    return read;
}

TPaletteRead Accept(std::vector<uint32_t> colours) {
    if (colours.empty()) return Refuse(kNoColours);
    TPaletteRead read;
    read.Colours = std::move(colours);
    return read;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000 | r << 16 | g << 8 | b; }

bool HasAt(std::span<const uint8_t> bytes, size_t at, std::string_view text) {
    return at <= bytes.size() && bytes.size() - at >= text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

// ---- Text palettes

// The lines of a text, ended by LF, CR LF or CR, counted from 1.
class TLines {
public:
    explicit TLines(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line) {
        if (at_ >= text_.size()) return false;
        size_t end = at_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
        line = text_.substr(at_, end - at_);
        at_ = end + (text_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++number_;
        return true;
    }
    size_t Number() const { return number_; }

private:
    std::string_view text_;
    size_t at_ = 0;
    size_t number_ = 0;
};

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number at the start of `text` (after blanks) that ends at a blank or the
// end, taken off `text`; -1 when there is none or it is above `most`. Digits past
// `most` stop counting, so that no length of digits overflows.
int64_t TakeNumber(std::string_view& text, int64_t most) {
    text = Trimmed(text);
    size_t end = 0;
    int64_t value = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        value = std::min(value * 10 + (text[end] - '0'), most + 1);
        ++end;
    }
    if (end == 0 || (end < text.size() && !IsBlank(text[end])) || value > most) return -1;
    text.remove_prefix(end);
    return value;
}

// Three numbers 0..255 at the start of the line, taken off it.
bool TakeColour(std::string_view& line, uint32_t& colour) {
    int64_t rgb[3];
    for (int64_t& value : rgb) {
        value = TakeNumber(line, 255);
        if (value < 0) return false;
    }
    colour = Rgb(uint32_t(rgb[0]), uint32_t(rgb[1]), uint32_t(rgb[2]));
    return true;
}

std::string NotAColour(size_t line) {
    return "Line " + std::to_string(line) + " of the palette is not three numbers from 0 to 255.";
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The lines after "GIMP Palette". Colours are read until there are as many as a palette
// holds; the rest of the file is not looked at.
TPaletteRead ReadGimp(TLines& lines) {
    std::vector<uint32_t> colours;
    bool heading = true;  // Name: and Columns: come before the colours
    std::string_view line;
    while (colours.size() < kMostPaletteColours && lines.Next(line)) {
        line = Trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (heading && (StartsWith(line, "Name:") || StartsWith(line, "Columns:"))) continue;
        heading = false;
        uint32_t colour = 0;
        if (!TakeColour(line, colour)) return Refuse(NotAColour(lines.Number()));  // the rest is the name
        colours.push_back(colour);
    }
    return Accept(std::move(colours));
}

// The lines after "JASC-PAL".
TPaletteRead ReadJasc(TLines& lines) {
    std::string_view line;
    static const char* const kNoCount = "Line 3 of the palette is not a count of colours.";
    if (!lines.Next(line) || Trimmed(line) != "0100") {
        return Refuse("Line 2 of the palette is not the JASC version 0100.");
    }
    if (!lines.Next(line)) return Refuse(kNoCount);
    const int64_t count = TakeNumber(line, int64_t(1) << 30);
    if (count < 0 || !Trimmed(line).empty()) return Refuse(kNoCount);
    std::vector<uint32_t> colours;
    while (colours.size() < std::min(size_t(count), kMostPaletteColours)) {
        if (!lines.Next(line)) {
            return Refuse("The palette ends after " + std::to_string(colours.size()) + " of its " +
                          std::to_string(count) + " colours.");
        }
        uint32_t colour = 0;
        if (!TakeColour(line, colour) || !Trimmed(line).empty()) return Refuse(NotAColour(lines.Number()));
        colours.push_back(colour);
    }
    return Accept(std::move(colours));
}

// ---- Binary palettes

// The "data" chunk of a RIFF palette: a LOGPALETTE.
TPaletteRead ReadRiffData(std::span<const uint8_t> data) {
    if (data.size() < 4) return Refuse(kRiffCut);
    if (Le16(data.data()) != 0x0300) return Refuse("The RIFF palette's version is not 3.0.");
    const size_t count = Le16(data.data() + 2);
    if (count > (data.size() - 4) / 4) return Refuse(kRiffCut);
    std::vector<uint32_t> colours(std::min(count, kMostPaletteColours));
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint8_t* entry = data.data() + 4 + 4 * i;
        colours[i] = Rgb(entry[0], entry[1], entry[2]);
    }
    return Accept(std::move(colours));
}

TPaletteRead ReadRiff(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) return Refuse(kRiffCut);
    if (!HasAt(bytes, 8, "PAL ")) return Refuse("This RIFF file is not a palette.");
    // The chunks end where the RIFF size says, or sooner where the file does.
    const size_t declared = Le32(bytes.data() + 4);
    const bool cut = declared > bytes.size() - 8;
    const size_t end = cut ? bytes.size() : 8 + declared;
    size_t at = 12;
    while (at <= end && end - at >= 8) {
        const size_t size = Le32(bytes.data() + at + 4);
        const bool isData = HasAt(bytes, at, "data");
        at += 8;
        if (size > end - at) return Refuse(kRiffCut);
        if (isData) return ReadRiffData(bytes.subspan(at, size));
        at += size + size % 2;  // a chunk of odd size is padded to an even one
    }
    return Refuse(cut ? kRiffCut : "The RIFF palette has no data chunk.");
}

TPaletteRead ReadAdobe(std::span<const uint8_t> bytes) {
    size_t count = 256;
    if (bytes.size() == 772) count = std::min(size_t(Be16(bytes.data() + 768)), count);
    std::vector<uint32_t> colours(count);
    for (size_t i = 0; i < count; ++i) colours[i] = Rgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    return Accept(std::move(colours));
}

// The CRC-32 that PNG keeps after each chunk, over its type and data.
uint32_t Crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

TPaletteRead ReadPng(std::span<const uint8_t> bytes) {
    size_t at = 8;
    while (at < bytes.size()) {
        // Each chunk: a big-endian length, a type, the data and a CRC.
        if (bytes.size() - at < 12) return Refuse(kPngCut);
        const size_t length = Be32(bytes.data() + at);
        if (length > bytes.size() - at - 12) return Refuse(kPngCut);
        const auto typeAndData = bytes.subspan(at + 4, 4 + length);
        if (HasAt(bytes, at + 4, "IEND")) break;
        if (HasAt(bytes, at + 4, "PLTE")) {
            const uint32_t crc = Be32(bytes.data() + at + 8 + length);
            if (length == 0 || length % 3 != 0 || Crc32(typeAndData) != crc) {
                return Refuse("This PNG's palette is damaged.");
            }
            std::vector<uint32_t> colours(std::min(length / 3, kMostPaletteColours));
            const uint8_t* rgb = typeAndData.data() + 4;
            for (size_t i = 0; i < colours.size(); ++i) colours[i] = Rgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
            return Accept(std::move(colours));
        }
        at += 12 + length;
    }
    return Refuse(at < bytes.size() ? "This PNG has no palette." : kPngCut);
}

}  // namespace

TPaletteRead ReadPaletteFile(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return Refuse("The palette file is empty.");
    if (HasAt(bytes, 0, "\x89PNG\r\n\x1A\n")) return ReadPng(bytes);
    if (HasAt(bytes, 0, "RIFF")) return ReadRiff(bytes);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    TLines lines(text);
    std::string_view first;
    lines.Next(first);
    if (Trimmed(first) == "GIMP Palette") return ReadGimp(lines);
    if (Trimmed(first) == "JASC-PAL") return ReadJasc(lines);
    if (bytes.size() == 768 || bytes.size() == 772) return ReadAdobe(bytes);
    return Refuse(kNotPalette);
}

}  // namespace tessarin
