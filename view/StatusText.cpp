/*
 * Builds the status line and the match count sentence from the values passed in alone. The status
 * line is appended left to right: the pointer's cell, the column settings, then the file, with a
 * bar between these groups and a dot between the items inside one. Optional values that are empty
 * leave out their item together with its separator. Both texts write match counts through the same
 * helper, so they group digits alike.
 */
#include "view/StatusText.h"

#include "document/ByteFind.h"
#include "document/HexText.h"

namespace tessarin {

namespace {

constexpr const char* kDot = " \u00B7 ";
constexpr const char* kBar = " | ";

// A count with a comma every three digits: 10,000.
std::string Grouped(size_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
    // 1234,567 and then 1,234,567. Three digits or fewer start at 0 or below and get no comma.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
    return digits;
}

}  // namespace

std::string StatusText(const TStatusValues& values) {
    if (values.FileSize <= 0) return "No file loaded";
    const int digits = values.FileSize >= 0x10000 ? 8 : 4;
    std::string text;
    if (values.Pointer) {
        const TStatusCell& cell = *values.Pointer;
        text += "Address 0x" + HexText(cell.Address, digits) + kDot + "bit " + std::to_string(cell.Bit) + kDot + "0x" +
                HexText(cell.Value, 2) + " %";
        for (int bit = 7; bit >= 0; --bit) text += (cell.Value >> bit) & 1 ? '1' : '0';
        text += std::string(kDot) + "column " + std::to_string(cell.Column + 1);
        // A record is shown only along with a pointer cell; without one it is ignored.
        if (values.Record) {
            const TStatusRecord& record = *values.Record;
            text += std::string(kDot) + (record.InHeader ? std::string("header")
                                                         : "record " + std::to_string(record.Number) + ", row " +
                                                               std::to_string(record.Row));
        }
        text += kBar;
    }
    text += "current column " + std::to_string(values.CurrentColumn + 1);
    if (!values.ColumnOffsets.empty()) {
        text += std::string(kDot) + (values.ColumnOffsets.size() == 1 ? "offset" : "offsets");
        for (const int64_t offset : values.ColumnOffsets) {
            text += ' ';
            // The remainder of a negative offset is negative, hence the added size and second
            // remainder: -16 in 4096 bytes gives 4080, shown as 0FF0. The early return keeps the
            // divisor above 0.
            text += HexText((offset % values.FileSize + values.FileSize) % values.FileSize, digits);
        }
    }
    if (values.RowStride) text += std::string(kDot) + "stride " + std::to_string(*values.RowStride);
    if (values.ZoomPercent) text += std::string(kDot) + "zoom " + std::to_string(*values.ZoomPercent) + "%";
    if (values.Match) {
        const TStatusMatch& m = *values.Match;
        const std::string total = Grouped(m.Total) + (m.More ? "+" : "");
        // An index of 0 shows the total in its place, as in "match 10,000+ of 10,000+".
        text += std::string(kDot) + "match " + (m.Index > 0 ? Grouped(m.Index) : total) + " of " + total;
        if (m.Record) text += " in record " + std::to_string(*m.Record);
    }
    text += kBar + std::to_string(values.FileSize) + (values.FileSize == 1 ? " byte" : " bytes");
    if (values.Modified) text += std::string(kBar) + "Modified";
    return text;
}

std::string MatchCountText(const TMatchCount& count) {
    if (count.Total == 0) return "No match in the file";
    const std::string n = Grouped(count.Total) + (count.More ? "+" : "");
    // One counted match with more left reads "1+ matches".
    return n + (count.Total == 1 && !count.More ? " match" : " matches") + " in the file";
}

}  // namespace tessarin
