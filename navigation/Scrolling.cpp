// Scrolling: every move of the scroll position becomes a move of the column offsets.
#include <algorithm>

#include "app/MainWindow.h"

namespace tessarin {

namespace {
// Offsets are plain 64-bit numbers that may drift outside the file (each is reduced
// into it when a byte is looked up); a drift of 2^63 bytes is out of reach.
int64_t Moved(int64_t a, int64_t delta) { return a + delta; }
}  // namespace

void TForm1::ScrollBar1Change() {
    ApplyScrollToOffsets();
    RepaintNow();
}

void TForm1::ApplyScrollToOffsets() {
    auto& s = State;
    const int64_t offset = s.ColumnOffsets[s.CurrentColumn];
    const int64_t position = ScrollBar().Position();
    // Compare the offset with the position at which the scroll bar would show it: by
    // the scroll bar's own clamp, so that an offset outside the range moves whole rows.
    const int64_t delta = position - ScrollBar().Clamped(offset);
    if (s.CurrentColumn == Geometry().LeadColumn()) {
        // Every byte column, shown or not, and the planes past them while shown.
        for (int c = 0; c < std::max(kMaxByteWidth, s.ByteWidth); ++c)
            s.ColumnOffsets[size_t(c)] = Moved(s.ColumnOffsets[size_t(c)], delta);
    } else {
        s.ColumnOffsets[s.CurrentColumn] = Moved(s.ColumnOffsets[s.CurrentColumn], delta);
    }
}

void TForm1::FormKeyDown(Qt::Key key, TShiftState shift) {
    const TGridGeometry g = Geometry();
    // Left and Right pan a picture, a byte or (with Ctrl) a screen; byte columns have
    // no use for them.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && State.PictureWidth > 0) {
        const int step = shift.Ctrl ? g.WholeShownBytes() : 1;
        PanTo(g.Pan() + (key == Qt::Key_Left ? -step : step));
        return;
    }
    // Above one bit a pixel, 0-9 and A-F choose the colour a left stroke paints.
    if (BitsPerPixel(State.PixelFormat) > 1 && !shift.Ctrl && !shift.Alt && !shift.Shift) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return ChooseColour(int(key - Qt::Key_0));
        if (key >= Qt::Key_A && key <= Qt::Key_F) return ChooseColour(10 + int(key - Qt::Key_A));
    }
    const int64_t page = g.PageBytes();
    const int64_t row = g.BytesPerRow();
    const int64_t position = ScrollBar().Position();
    switch (key) {
        case Qt::Key_PageUp: ScrollBar().SetPosition(position - page); break;
        case Qt::Key_PageDown: ScrollBar().SetPosition(position + page); break;
        case Qt::Key_End: ScrollBar().SetPosition(ScrollBar().Max()); break;
        case Qt::Key_Home: ScrollBar().SetPosition(0); break;
        case Qt::Key_Up: ScrollBar().SetPosition(position - row); break;
        case Qt::Key_Down: ScrollBar().SetPosition(position + row); break;
        default: break;
    }
}

// A notch moves four rows, one with Shift.
void TForm1::FormMouseWheelDown(TShiftState shift) {
    ScrollBar().SetPosition(int64_t(ScrollBar().Position()) + (shift.Shift ? 1 : 4) * int64_t(Geometry().BytesPerRow()));
}

void TForm1::FormMouseWheelUp(TShiftState shift) {
    ScrollBar().SetPosition(int64_t(ScrollBar().Position()) - (shift.Shift ? 1 : 4) * int64_t(Geometry().BytesPerRow()));
}

void TForm1::Ascend1Click(TMenuItem& sender) {
    if (sender.Checked()) return;
    const int old = ScrollBar().Position();
    // The position is read as an address under the old order and placed under the new
    // one: it stands for the same byte.
    const int64_t top = Geometry().AddressAtScrollPosition(old);
    sender.SetChecked(true);
    ScrollBar().SetPosition(Geometry().ScrollPositionOf(top));
    // An unchanged position raises no change event: show the new order anyway.
    if (ScrollBar().Position() == old) RepaintNow();
}

void TForm1::LineUpColumns(int64_t step) {
    auto& s = State;
    const TGridGeometry g = Geometry();
    const int lead = g.LeadColumn();
    const int64_t leadOffset = s.ColumnOffsets[size_t(lead)];
    // Under Descend an offset counts from the file's end, so the places step the other
    // way: each row still reads in file order from left to right, and the picture is
    // the one Ascend shows, upside down (as a bottom-up bitmap needs).
    const int64_t along = g.Ascend() ? step : -step;
    // The lead column keeps its offset and every column takes its own number's place
    // in the file: under Mirror column 0 stands rightmost, so the lined-up picture
    // shows mirrored as a whole, and lining up again under Mirror changes nothing.
    for (int c = 0; c < s.ByteWidth; ++c) s.ColumnOffsets[size_t(c)] = Moved(leadOffset, (c - lead) * along);
    // The current column stays current; the scroll bar follows its new offset.
    ScrollBar().SetPosition(s.ColumnOffsets[size_t(s.CurrentColumn)]);
    RepaintNow();
}

void TForm1::Syncoffsets1Click(TMenuItem&) {
    auto& s = State;
    const TOffsetsSnapshot before{s.ColumnOffsets, ScrollBar().Position()};
    for (int c = 0; c < s.ByteWidth; ++c) s.ColumnOffsets[c] = s.ColumnOffsets[s.CurrentColumn];
    RepaintNow();
    // A step of its own, so that a Ctrl+Z pressed for Undo can be taken back.
    History.PushOffsetsStep("Sync offsets", before, {s.ColumnOffsets, ScrollBar().Position()});
    TellLostHistory();
    UpdateUndoItems();
}

}  // namespace tessarin
