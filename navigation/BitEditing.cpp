// Painting bits with the mouse. A stroke runs from a press on the grid to the next
// release; each cell is edited once as the pointer enters it.
#include "app/MainWindow.h"

namespace tessarin {

void TForm1::FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (x < State.OffsetWidth) {
        if (shift.Shift) SelectColumnLeft();
        else SelectColumnRight();
        return;
    }
    State.LastCellX = -1;
    State.LastRow = -1;
    State.StrokeSets = button == TMouseButton::mbLeft;
    Events.OnMouseMove = [this](TShiftState s, int mx, int my) { FormMouseMove(s, mx, my); };
    Events.OnMouseMove(shift, x, y);
}

void TForm1::FormMouseMove(TShiftState, int x, int y) {
    auto& s = State;
    const TGridGeometry g = Geometry();
    const auto hit = g.HitTest(x, y);
    if (!hit) return;
    if (hit->K == s.LastCellX && hit->Row == s.LastRow) return;
    const auto [address, mask] = g.BitAt(hit->K, hit->Row);
    uint8_t& byte = s.FileBuffer[size_t(address)];
    // In toggle mode a left stroke takes the opposite of its first cell.
    if (s.LastCellX == -1 && s.LastRow == -1 && s.StrokeSets && Bitmode->Checked()) s.StrokeSets = !(byte & mask);
    if (s.StrokeSets) byte |= mask;
    else byte &= uint8_t(~mask);
    s.LastCellX = hit->K;
    s.LastRow = hit->Row;
    s.ChangedBlocks.Mark(size_t(address));
    s.Modified = true;
    RepaintNow();
}

void TForm1::FormMouseUp(TMouseButton, TShiftState, int, int) { Events.OnMouseMove = nullptr; }

void TForm1::BitmodeClick(TMenuItem&) { Bitmode->SetChecked(!Bitmode->Checked()); }

}  // namespace tessarin
