// Records: a file cut into a header and records of one size (the glyphs of a font,
// the entries of a table). The status bar says which record and row the pointer is
// on, Go to record jumps to one, and a thin line marks each record's first row.
#include <QMenu>

#include "app/MainWindow.h"
#include "document/HexParse.h"
#include "document/HexText.h"
#include "view/ShownBytes.h"

namespace tessarin {

void TForm1::CreateRecordCommands(QMenu* view) {
    Records1 = &AddItem(view, "Records1", "Records...");
    Records1->OnClick = [this](TMenuItem& s) { Records1Click(s); };
    Gotorecord1 = &AddItem(EditMenu, "Gotorecord1", "Go to &record...", QKeySequence(Qt::CTRL | Qt::Key_J));
    Gotorecord1->OnClick = [this](TMenuItem& s) { Gotorecord1Click(s); };
}

void TForm1::Records1Click(TMenuItem&) {
    auto& s = State;
    const auto answer = Application().Dialogs().InputFields(
        this, "Records",
        {"Header size in bytes (decimal, or 0x for hexadecimal):",
         "Record size in bytes, empty for none (decimal, or 0x for hexadecimal):"},
        {std::to_string(s.RecordHeader), s.RecordSize > 0 ? std::to_string(s.RecordSize) : ""});
    if (!answer || answer->size() != 2) return;
    const auto header = ParseTypedCount((*answer)[0].empty() ? "0" : (*answer)[0]);
    const auto size = (*answer)[1].find_first_not_of(' ') == std::string::npos ? std::optional<int64_t>(0)
                                                                               : ParseTypedCount((*answer)[1]);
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
    if (s.Tiles.On) return GotoTile();
    if (s.RecordSize <= 0) {
        Records1Click(sender);
        if (s.RecordSize <= 0) return;
    }
    const int64_t top = Geometry().Address(s.CurrentColumn, 0);
    const int64_t current = top >= s.RecordHeader ? (top - s.RecordHeader) / s.RecordSize : 0;
    const std::string text = Application().Dialogs().InputBox(
        this, "Go to record", "Record number (decimal, or 0x for hexadecimal):", std::to_string(current));
    const auto number = ParseTypedCount(text);
    // A record that starts inside the file; the number checked before it is multiplied.
    const bool inFile = number && s.RecordHeader < s.FileSize && *number <= (s.FileSize - 1 - s.RecordHeader) / s.RecordSize;
    const int64_t address = inFile ? s.RecordHeader + *number * s.RecordSize : -1;
    if (!inFile) {
        ShowStop("Invalid record number.", "Error");
        return;
    }
    // Through the scroll position, as Goto does.
    ScrollBar().SetPosition(Geometry().ScrollPositionOf(address));
    PanToAddressOnTopRow(address);
}

std::string TForm1::ApplyStartOptions(const TStartOptions& options) {
    auto& s = State;
    if (options.RecordSize) {
        s.RecordHeader = options.RecordHeader.value_or(0);
        s.RecordSize = *options.RecordSize;
        RepaintNow();
    }
    if (options.Format) {
        State.LowBitsFirst = options.Format->LowBitsFirst;
        LowBitsFirst1->SetChecked(options.Format->LowBitsFirst);
        SetPixelFormat(options.Format->Format);
    }
    if (options.FormatPreset)
        if (const auto* preset = FormatPresetNamed(*options.FormatPreset))
            if (const std::string error = ApplyFormatText(preset->Text, {}); !error.empty()) return "tessarin: " + error;
    if (options.FormatFile)
        if (const std::string error = LoadFormatFile(*options.FormatFile); !error.empty()) return "tessarin: " + error;
    if (options.Tiles && s.Loaded()) {
        TViewerState::TTileSettings tiles = s.Tiles;
        tiles.On = true;
        tiles.Width = options.Tiles->Width;
        tiles.Height = options.Tiles->Height;
        if (options.Tiles->Across > 0) tiles.Across = options.Tiles->Across;
        SetTiles(tiles);
    }
    if (options.Palette)
        if (const std::string error = LoadPaletteFile(*options.Palette); !error.empty()) return "tessarin: " + error;
    // The picture first: the offset then names its top row.
    if (options.PictureWidth && s.Loaded()) SetPictureWidth(*options.PictureWidth);
    if (options.Offset && s.Loaded()) {
        if (*options.Offset >= s.FileSize)
            return "tessarin: --offset " + HexText(*options.Offset) + " lies past the end of the file (" +
                   HexText(s.FileSize) + " bytes, hexadecimal)";
        // The lead column is current at the start: the position moves every column.
        ScrollBar().SetPosition(Geometry().ScrollPositionOf(*options.Offset));
    }
    UpdateStatusBar();
    return {};
}

void TForm1::GotoTile() {
    const TGridGeometry g = Geometry();
    const TPictureLayout& layout = g.Layout();
    const int64_t current = layout.TileAt(0, 0);
    const std::string text = Application().Dialogs().InputBox(
        this, "Go to tile", "Tile number (decimal, or 0x for hexadecimal):", std::to_string(current));
    const auto number = ParseTypedCount(text);
    const int64_t tileBytes = layout.Shape().TileBytes;
    if (!number || *number > State.FileSize / std::max<int64_t>(tileBytes, 1) ||
        layout.TileStart(0) + *number * tileBytes >= State.FileSize) {
        ShowStop("Invalid tile number.", "Error");
        return;
    }
    ShowTileHolding(layout.TileStart(*number));
}

void TForm1::MarkRecordStarts() {
    const auto& s = State;
    // A sheet of tiles counts tiles instead of records.
    if (s.RecordSize <= 0 || s.Tiles.On) return;
    const TGridGeometry g = Geometry();
    auto& canvas = Canvas();
    const bool ascend = g.Ascend();
    // A repaint does not erase: every row draws its own line across each column,
    // in the window colour where no record starts, so that a line left by an earlier
    // picture never stays. Without lines the mark lies on cells, which every paint redraws.
    const bool lined = g.LineWidth() > 0;
    const bool picture = g.Layout().BytesAcross() > 1;
    const auto nextRecordStart = [&](int64_t a) {
        if (a <= s.RecordHeader) return s.RecordHeader;
        return s.RecordHeader + (a - s.RecordHeader + s.RecordSize - 1) / s.RecordSize * s.RecordSize;
    };
    const TShownBytes shown(g);
    for (const TPlaceRun& run : shown.Runs()) {
        // A strip's rows follow its first plane.
        if (run.Plane != 0) continue;
        const int c = run.Column, across = g.CellsPerByte();
        const int firstCell = across * (g.Pan() + run.Place), lastCell = firstCell + across * run.Count - 1;
        for (int r = 0; r < g.PaintedRows(); ++r) {
            const int64_t a = g.Address(c, r);
            // The row holds a record's first bytes: a line on its edge towards the
            // record before (above with Ascend, below with Descend). A byte column shows
            // one byte a row, the first at or after a record's start; a picture's row
            // holds the bytes of its stride from its first address on.
            const bool starts = picture ? nextRecordStart(a) - a < s.RowStride
                                        : a >= s.RecordHeader && (a - s.RecordHeader) % s.RecordSize < s.RowStride;
            if (!starts && !lined) continue;
            canvas.SetBrushColor(starts ? TColor::clHighlight : TColor::clBtnFace);
            const TRect first = g.CellRect(firstCell, r), last = g.CellRect(lastCell, r);
            const int y = ascend ? first.Top - 1 : first.Bottom;
            canvas.FillRect({first.Left, y, std::min(last.Right, g.ViewRight()), y + 1});
        }
    }
}

}  // namespace tessarin
