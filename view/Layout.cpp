// Layout of the window around the grid, and the view options that change the grid.
#include "app/MainWindow.h"
#include "document/HexParse.h"

namespace tessarin {

void TForm1::FormResize() {
    auto& s = State;
    SetClientWidth(Geometry().ClientWidth());
    // Scroll positions are byte addresses of the top row; a row is RowStride bytes. The
    // stride goes first, so that the range's clamp keeps the top row's place in its row.
    const TGridGeometry g = Geometry();
    const int page = g.PageBytes();
    ScrollBar().SetRowStride(s.RowStride);
    ScrollBar().SetMax(g.ScrollMax());
    ScrollBar().SetPageSize(page);
    ScrollBar().SetSmallChange(s.RowStride);
    ScrollBar().SetLargeChange(page);
    Refresh();
}

void TForm1::N1Click(TMenuItem& sender) {
    sender.SetChecked(true);
    State.ByteWidth = sender.Tag;
    if (State.CurrentColumn >= State.ByteWidth) State.CurrentColumn = State.ByteWidth - 1;
    ResizeReaction();
}

void TForm1::NshortcutClick(TMenuItem&) {
    if (State.ByteWidth >= kMaxColumns) {
        State.ByteWidth = 1;
        State.CurrentColumn = 0;
    } else {
        ++State.ByteWidth;
    }
    if (auto* item = FindComponent("N" + std::to_string(State.ByteWidth))) item->SetChecked(true);
    ResizeReaction();
}

void TForm1::Stretch1Click(TMenuItem&) {
    if (Stretch1->Checked()) {
        Stretch1->SetChecked(false);
        State.CellWidth /= 2;
    } else {
        Stretch1->SetChecked(true);
        State.CellWidth *= 2;
    }
    ResizeReaction();
}

void TForm1::SetZoomLevel(int level) {
    if (level < 0 || level >= int(kZoomRowPitches.size())) return;
    State.ZoomLevel = level;
    State.RowHeight = kZoomRowPitches[size_t(level)];
    State.CellWidth = State.RowHeight * (Stretch1->Checked() ? 2 : 1);
    ResizeReaction();
}

void TForm1::RowStride1Click(TMenuItem&) {
    const std::string text = Application().Dialogs().InputBox(
        this, "Row stride", "Bytes from one row to the next (1 to 65536, 0x for hex):", std::to_string(State.RowStride));
    const int stride = ParseRowStride(text);
    if (stride > 0) {
        State.RowStride = stride;
        ResizeReaction();
        return;
    }
    ShowStop("Invalid row stride: type a number from 1 to 65536 (decimal, or hexadecimal after 0x).", "Error");
}

void TForm1::Invert1Click(TMenuItem& sender) {
    sender.SetChecked(!sender.Checked());
    RepaintNow();
}

}  // namespace tessarin
