// Layout of the window around the grid, and the view options that change the grid.
#include "app/MainWindow.h"
#include "document/HexParse.h"

#include <algorithm>

namespace tessarin {

void TForm1::FormResize() {
    SetClientWidth(Geometry().ClientWidth());
    // A grid wider than the window pans: the horizontal bar shows while it does (its
    // own resize lays the rows out again, above it).
    ShowHorzScrollBar(Geometry().MaxPan() > 0);
    UpdateHorzScrollBar();
    // Scroll positions are byte addresses of the top row; a row is RowStride bytes. The
    // stride goes first, so that the range's clamp keeps the top row's place in its row.
    const TGridGeometry g = Geometry();
    const int page = g.PageBytes();
    ScrollBar().SetRowStride(g.BytesPerRow());
    ScrollBar().SetMax(g.ScrollMax());
    ScrollBar().SetPageSize(page);
    ScrollBar().SetSmallChange(g.BytesPerRow());
    ScrollBar().SetLargeChange(page);
    Refresh();
}

void TForm1::N1Click(TMenuItem& sender) {
    // A byte width is the columns' own: the picture gives them back first.
    SetPictureWidth(0);
    sender.SetChecked(true);
    // Planar pictures take their planes' columns whole.
    State.ByteWidth = ColumnsForFormat(sender.Tag);
    if (auto* item = FindComponent("N" + std::to_string(State.ByteWidth))) item->SetChecked(true);
    if (State.CurrentColumn >= State.ByteWidth) State.CurrentColumn = State.ByteWidth - 1;
    ResizeReaction();
}

void TForm1::NshortcutClick(TMenuItem&) {
    // From a picture, the first press gives the columns back as they were.
    if (State.PictureWidth > 0) return SetPictureWidth(0);
    // A planar picture at a time.
    const int planes = PlanesOf(State.PixelFormat);
    if (State.ByteWidth + planes > kMaxByteWidth) {
        State.ByteWidth = planes;
        State.CurrentColumn = std::min(State.CurrentColumn, planes - 1);
        if (planes == 1) State.CurrentColumn = 0;
    } else {
        State.ByteWidth += planes;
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

void TForm1::PictureWidth1Click(TMenuItem&) {
    const auto& s = State;
    std::string text = Application().Dialogs().InputBox(
        this, "Picture width",
        "Bytes across (1 to 4096, decimal, or 0x for hexadecimal; empty or 0 for byte columns):",
        s.PictureWidth > 0 ? std::to_string(s.PictureWidth) : "");
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    const int64_t width = text.empty() ? 0 : ParseCount(text);
    if (width < 0 || width > kMaxPictureWidth) {
        ShowStop("Invalid picture width: type a number from 1 to 4096 (decimal, or hexadecimal after 0x), or 0 "
                 "for byte columns.",
                 "Error");
        return;
    }
    SetPictureWidth(int(width));
}

void TForm1::SetPictureWidth(int bytes, bool forTiles) {
    auto& s = State;
    auto& aside = s.ColumnsAside;
    // Any width but the sheet's own ends the tiles.
    const bool tilesEnd = s.Tiles.On && !forTiles;
    if (tilesEnd) s.Tiles.On = false;
    if (bytes == s.PictureWidth && !tilesEnd) return;
    if (bytes == s.PictureWidth && bytes > 0) {
        ResizeReaction();
        RepaintNow();
        UpdateStatusBar();
        return;
    }
    if (s.PictureWidth == 0) {
        // The columns stand aside; the picture starts at the lead column's offset, each
        // plane at its own column's of the lead strip.
        const int lead = Geometry().LeadColumn(), planes = PlanesOf(s.PixelFormat);
        aside = {s.ByteWidth, s.CurrentColumn, s.ColumnOffsets, s.ColumnOffsets[size_t(lead)], s.RowStride, 0};
        for (int j = 0; j < planes; ++j) s.ColumnOffsets[size_t(j)] = aside.Offsets[size_t(lead + j)];
        s.ByteWidth = planes;
        s.CurrentColumn = 0;
    }
    if (bytes == 0) {
        // Back as they were, moved as far as the picture scrolled, as scrolling the
        // lead column moves every column.
        const int64_t moved = int64_t(s.ColumnOffsets[0]) - aside.PictureOffset;
        s.PictureWidth = 0;
        s.ByteWidth = ColumnsForFormat(aside.ByteWidth);
        s.CurrentColumn = std::min(aside.CurrentColumn, s.ByteWidth - 1);
        for (size_t c = 0; c < s.ColumnOffsets.size(); ++c)
            s.ColumnOffsets[c] = int32_t(uint32_t(aside.Offsets[c]) + uint32_t(moved));
        if (aside.RaisedStride > 0 && s.RowStride == aside.RaisedStride) s.RowStride = aside.RowStride;
        if (auto* item = FindComponent("N" + std::to_string(s.ByteWidth))) item->SetChecked(true);
    } else if (bytes > s.RowStride && !forTiles) {
        // Rows of the picture never overlap unless the user asks for it.
        s.RowStride = bytes;
        aside.RaisedStride = bytes;
    }
    s.PictureWidth = bytes;
    s.PanBytes = 0;
    // Playfield's bit orders belong to one-bit byte columns.
    Playfield1->SetEnabled(bytes == 0 && s.PixelFormat == TPixelFormat::OneBit);
    ResizeReaction();
    ScrollBar().SetPosition(s.ColumnOffsets[size_t(s.CurrentColumn)]);
    Refresh();
    UpdateStatusBar();
}

void TForm1::Invert1Click(TMenuItem& sender) {
    sender.SetChecked(!sender.Checked());
    RepaintNow();
}

}  // namespace tessarin
