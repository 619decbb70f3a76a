// Which column is current, and Mirror.
#include "app/MainWindow.h"

namespace tessarin {

void TForm1::SelectColumnRight() {
    auto& s = State;
    FrameCurrentColumn(TColor::clBtnFace);
    if (Mirror1->Checked()) s.CurrentColumn = s.CurrentColumn == 0 ? s.ByteWidth - 1 : s.CurrentColumn - 1;
    else s.CurrentColumn = s.CurrentColumn == s.ByteWidth - 1 ? 0 : s.CurrentColumn + 1;
    ShowCurrentColumn();
}

void TForm1::SelectColumnLeft() {
    auto& s = State;
    FrameCurrentColumn(TColor::clBtnFace);
    if (Mirror1->Checked()) s.CurrentColumn = s.CurrentColumn == s.ByteWidth - 1 ? 0 : s.CurrentColumn + 1;
    else s.CurrentColumn = s.CurrentColumn == 0 ? s.ByteWidth - 1 : s.CurrentColumn - 1;
    ShowCurrentColumn();
}

void TForm1::ShowCurrentColumn() {
    ScrollBar().SetPosition(State.ColumnOffsets[size_t(State.CurrentColumn)]);
    // Columns cut by the window's width: the selected one pans into view.
    if (State.PictureWidth == 0) PanToShow(Geometry().PositionOf(State.CurrentColumn));
    RepaintNow();
}

void TForm1::FormShortCut(Qt::Key key, TShiftState shift, bool& handled) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter: break;
        default: return;
    }
    if (shift.Shift) SelectColumnLeft();
    else SelectColumnRight();
    handled = true;
}

void TForm1::Mirror1Click(TMenuItem&) {
    auto& s = State;
    FrameCurrentColumn(TColor::clBtnFace);
    // The strip moves to the other side; a plane stays the plane it is.
    const int planes = PlanesOf(s.PixelFormat);
    s.CurrentColumn = (s.ByteWidth / planes - 1 - s.CurrentColumn / planes) * planes + s.CurrentColumn % planes;
    Mirror1->SetChecked(!Mirror1->Checked());
    ScrollBar().SetPosition(s.ColumnOffsets[s.CurrentColumn]);
    ScrollBar1Change();
}

}  // namespace tessarin
