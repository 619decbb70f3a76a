/*
 * Builds the status line from plain values and shortens it to a given width. Parts lists the
 * pieces in reading order, each tagged with its importance and its group; Joined strings together
 * those above a cut-off. The width-limited StatusText tries the whole line, then lowers the
 * cut-off one rank at a time until the measured text fits.
 */
#include "view/StatusText.h"

#include "document/ByteFind.h"
#include "document/HexText.h"
#include "view/CellMapping.h"

namespace tessarin {

namespace {

constexpr const char* kDot = " \u00B7 ";
constexpr const char* kBar = " | ";

// A count with a comma every three digits: 10,000.
std::string Grouped(size_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right, so an insertion never shifts the places still to come: 1234567
    // gets one at 4, then at 1, giving 1,234,567.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
    return digits;
}

}  // namespace

namespace {

// The parts of the text, most important first; the number says where each drops.
enum class TPart {
    // The order is compared and counted through as numbers, so a new part belongs at its rank.
    // Address must stay first and Zoom last, since the loop in StatusText and kNone name them as
    // the ends.
    Address, Bit, Value, Pixel, Column, Modified, Record, Tile, Match, Width, Format, Current, Size, Offsets, Stride, Zoom
};

// A part as it reads, in the place the text gives it: parts of one group are joined
// by a dot, groups by a bar.
struct TPlacedPart {
    TPart Part;
    int Group;
    std::string Text;
};

// The order of the pushes is the order on screen, independent of rank. Parts of one group must be
// pushed together, because Joined compares a part only with the one before it.
std::vector<TPlacedPart> Parts(const TStatusValues& values) {
    std::vector<TPlacedPart> parts;
    // This also keeps the modulo by FileSize below from dividing by zero.
    if (values.FileSize <= 0) return parts;
    const int digits = OffsetDigits(values.FileSize);
    enum { Pointer, View, Size, Modified };
    if (values.Pointer) {
        const TStatusCell& cell = *values.Pointer;
        parts.push_back({TPart::Address, Pointer, "Address 0x" + HexText(cell.Address, digits)});
        parts.push_back({TPart::Bit, Pointer, "bit " + std::to_string(cell.Bit)});
        std::string value = "0x" + HexText(cell.Value, 2) + " %";
        // The highest bit is written first, so 0x3C reads 00111100.
        for (int bit = 7; bit >= 0; --bit) value += (cell.Value >> bit) & 1 ? '1' : '0';
        parts.push_back({TPart::Value, Pointer, value});
        if (const auto& pixel = values.Pixel)
            parts.push_back({TPart::Pixel, Pointer,
                             "pixel " + std::to_string(pixel->Value) + " #" + HexText(pixel->Colour & 0xFFFFFFu, 6)});
        parts.push_back({TPart::Column, Pointer, "column " + std::to_string(cell.Column + 1)});
        if (values.Tile) parts.push_back({TPart::Tile, Pointer, "tile " + std::to_string(*values.Tile)});
        if (values.Record) {
            const TStatusRecord& record = *values.Record;
            parts.push_back({TPart::Record, Pointer,
                             record.InHeader ? std::string("header")
                                             : "record " + std::to_string(record.Number) + ", row " +
                                                   std::to_string(record.Row)});
        }
    }
    parts.push_back({TPart::Current, View, "current column " + std::to_string(values.CurrentColumn + 1)});
    if (!values.ColumnOffsets.empty()) {
        std::string offsets = values.ColumnOffsets.size() == 1 ? "offset" : "offsets";
        for (const int64_t offset : values.ColumnOffsets) {
            offsets += ' ';
            // The remainder of a negative offset is negative in C++, hence the added size and
            // second modulo: -16 in 4096 bytes becomes 4080, shown as 0FF0.
            offsets += HexText((offset % values.FileSize + values.FileSize) % values.FileSize, digits);
        }
        parts.push_back({TPart::Offsets, View, offsets});
    }
    if (values.RowStride) parts.push_back({TPart::Stride, View, "stride " + std::to_string(*values.RowStride)});
    if (values.PictureWidth)
        parts.push_back({TPart::Width, View, "width " + std::to_string(*values.PictureWidth)});
    if (values.Format) parts.push_back({TPart::Format, View, *values.Format});
    if (values.ZoomPercent)
        parts.push_back({TPart::Zoom, View, "zoom " + std::to_string(*values.ZoomPercent) + "%"});
    if (values.Match) {
        const TStatusMatch& m = *values.Match;
        const std::string total = Grouped(m.Total) + (m.More ? "+" : "");
        // An index of 0 has no number to show, so the total stands in: "match 10,000+ of 10,000+".
        std::string match = "match " + (m.Index > 0 ? Grouped(m.Index) : total) + " of " + total;
        if (m.Record) match += " in record " + std::to_string(*m.Record);
        parts.push_back({TPart::Match, View, match});
    }
    parts.push_back(
        {TPart::Size, Size, std::to_string(values.FileSize) + (values.FileSize == 1 ? " byte" : " bytes")});
    if (values.Modified) parts.push_back({TPart::Modified, Modified, "Modified"});
    return parts;
}

// The parts more important than `drop`, in their places.
std::string Joined(const std::vector<TPlacedPart>& parts, TPart drop) {
    std::string text;
    int group = -1;
    for (const TPlacedPart& part : parts) {
        if (part.Part >= drop) continue;
        // The group compared is that of the last part kept, so when a whole group drops out its
        // neighbours are still parted by a single bar.
        if (!text.empty()) text += part.Group == group ? kDot : kBar;
        text += part.Text;
        group = part.Group;
    }
    return text;
}

constexpr TPart kNone = TPart(int(TPart::Zoom) + 1);  // drops nothing

}  // namespace

std::string StatusText(const TStatusValues& values) {
    if (values.FileSize <= 0) return "No file loaded";
    return Joined(Parts(values), kNone);
}

std::string StatusText(const TStatusValues& values, int width, const TTextMeasure& measure) {
    const std::string whole = StatusText(values);
    if (measure(whole) <= width) return whole;
    // The message for no file has no parts to drop: it shows whole or not at all.
    if (values.FileSize <= 0) return {};
    const auto parts = Parts(values);
    std::string longer = whole;
    // The first pass drops Zoom alone, and the last, at Bit, leaves just the address.
    for (int drop = int(TPart::Zoom); drop > int(TPart::Address); --drop) {
        std::string text = Joined(parts, TPart(drop));
        // An absent part leaves the text unchanged, and that text was already found too wide, so
        // it is not measured again.
        if (text == longer) continue;  // no such part in this text
        if (measure(text) <= width) return text;
        longer = std::move(text);
    }
    return {};
}

std::string MatchCountText(const TMatchCount& count) {
    if (count.Total == 0) return "No match in the file";
    const std::string n = Grouped(count.Total) + (count.More ? "+" : "");
    // The singular needs an exact count of one: a count stopped at 1 reads "1+ matches".
    return n + (count.Total == 1 && !count.More ? " match" : " matches") + " in the file";
}

}  // namespace tessarin
