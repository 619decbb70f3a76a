// Records: a file cut into a header and records of one size (the glyphs of a font,
// the entries of a table). The status bar says which record and row the pointer is
// on, Go to record jumps to one, and a thin line marks each record's first row.
#include <QMenu>

#include "app/MainWindow.h"
#include "document/HexParse.h"

namespace tessarin {

namespace {

// A size or number as typed: decimal, or hexadecimal after 0x. Nothing for anything else.
std::optional<int64_t> ReadCount(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const int64_t value = ParseHexOffset(text.substr(2));
        return value >= 0 ? std::optional<int64_t>(value) : std::nullopt;
    }
    int64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    return value;
}

}  // namespace

void TForm1::CreateRecordCommands(QMenu* view) {
    Records1 = &AddItem(view, "Records1", "Records...");
    Records1->OnClick = [this](TMenuItem& s) { Records1Click(s); };
    Gotorecord1 = &AddItem(EditMenu, "Gotorecord1", "Go to &record...", QKeySequence(Qt::CTRL | Qt::Key_J));
    Gotorecord1->OnClick = [this](TMenuItem& s) { Gotorecord1Click(s); };
}

void TForm1::Records1Click(TMenuItem&) {
    auto& s = State;
    const auto answer = Application().Dialogs().InputFields(
        this, "Records", {"Header size (bytes):", "Record size (bytes, empty for none):"},
        {std::to_string(s.RecordHeader), s.RecordSize > 0 ? std::to_string(s.RecordSize) : ""});
    if (!answer || answer->size() != 2) return;
    const auto header = ReadCount((*answer)[0].empty() ? "0" : (*answer)[0]);
    const auto size = (*answer)[1].find_first_not_of(' ') == std::string::npos ? std::optional<int64_t>(0)
                                                                               : ReadCount((*answer)[1]);
    if (!header || !size || *header > kMaxFileSize || *size > kMaxFileSize) {
        ShowStop("Invalid records: type sizes in bytes, decimal or hexadecimal after 0x; an empty record size "
                 "turns records off.",
                 "Error");
        return;
    }
    s.RecordHeader = *header;
    s.RecordSize = *size;
    Refresh();
    UpdateStatusBar();
}

void TForm1::Gotorecord1Click(TMenuItem& sender) {
    auto& s = State;
    if (!s.Loaded()) return;
    if (s.RecordSize <= 0) {
        Records1Click(sender);
        if (s.RecordSize <= 0) return;
    }
    const int32_t top = Geometry().Address(s.CurrentColumn, 0);
    const int64_t current = top >= s.RecordHeader ? (top - s.RecordHeader) / s.RecordSize : 0;
    const std::string text =
        Application().Dialogs().InputBox(this, "Go to record", "Record number:", std::to_string(current));
    const auto number = ReadCount(text);
    const int64_t address = number ? s.RecordHeader + *number * s.RecordSize : -1;
    if (!number || *number > kMaxFileSize || address >= s.FileSize) {
        ShowStop("Invalid record number.", "Error");
        return;
    }
    // Through the scroll position, as Goto does.
    ScrollBar().SetPosition(Geometry().ScrollPositionOf(address));
}

void TForm1::MarkRecordStarts() {
    const auto& s = State;
    if (s.RecordSize <= 0) return;
    const TGridGeometry g = Geometry();
    auto& canvas = Canvas();
    canvas.SetBrushColor(TColor::clHighlight);
    const bool ascend = g.Ascend();
    for (int p = 0; p < g.ByteWidth(); ++p) {
        const int c = g.ColumnAt(p);
        for (int r = 0; r < g.PaintedRows(); ++r) {
            const int64_t a = g.Address(c, r);
            // The row holds a record's first bytes: a line on its edge towards the
            // record before (above with Ascend, below with Descend).
            if (a < s.RecordHeader || (a - s.RecordHeader) % s.RecordSize >= s.RowStride) continue;
            const TRect first = g.CellRect(8 * p, r), last = g.CellRect(8 * p + 7, r);
            const int y = ascend ? first.Top - 1 : first.Bottom;
            canvas.FillRect({first.Left, y, last.Right, y + 1});
        }
    }
}

}  // namespace tessarin
