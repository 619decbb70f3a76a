// Panning: a picture wider than the window shows the byte places that the pan leaves
// in view; the keys, the horizontal scroll bar and the wheel move it.
#include <algorithm>

#include "app/MainWindow.h"

namespace tessarin {

void TForm1::PanTo(int bytes) {
    const int pan = std::clamp(bytes, 0, Geometry().MaxPan());
    if (pan == State.PanBytes) return;
    // The frame lies on grid lines, which a paint leaves alone: it moves with its column.
    FrameCurrentColumn(TColor::clBtnFace);
    State.PanBytes = pan;
    HorzScrollBar().SetPosition(pan);
    RepaintNow();
}

void TForm1::UpdateHorzScrollBar() {
    const TGridGeometry g = Geometry();
    State.PanBytes = g.Pan();
    // Positions are byte places panned out on the left; the thumb's page is the places
    // in view, so its travel ends at the largest pan.
    auto& bar = HorzScrollBar();
    bar.SetMax(std::max(g.ScreenBytes() - 1, 0));
    bar.SetPageSize(g.WholeShownBytes());
    bar.SetSmallChange(1);
    bar.SetLargeChange(g.WholeShownBytes());
    bar.SetPosition(g.Pan());
}

void TForm1::FormMouseWheelHorizontal(int steps) { PanTo(Geometry().Pan() + 4 * steps); }

void TForm1::PanToShow(int place) {
    const TGridGeometry g = Geometry();
    if (place < g.Pan()) PanTo(place);
    else if (place >= g.Pan() + g.WholeShownBytes()) PanTo(place - g.WholeShownBytes() + 1);
}

void TForm1::PanToAddressOnTopRow(int64_t address, int64_t length) {
    const TGridGeometry g = Geometry();
    const TPictureLayout& layout = g.Layout();
    if (State.PictureWidth == 0 || State.Tiles.On) return;
    const int64_t byte = TPictureLayout::ByteInRow(layout.RowStart(0, 0), address, layout.RowStride());
    if (byte >= layout.BytesAcross()) return;
    // Its last byte in the row first, so that the first shows too where both fit.
    const int64_t last = std::min<int64_t>(byte + std::max<int64_t>(length, 1), layout.BytesAcross()) - 1;
    PanToShow(layout.PlaceOf(0, int(last)));
    PanToShow(layout.PlaceOf(0, int(byte)));
}

void TForm1::ShowInPicture(int64_t address, int64_t length) {
    if (State.Tiles.On) return ShowTileHolding(address);
    const TGridGeometry g = Geometry();
    const TPictureLayout& layout = g.Layout();
    const int64_t byte = TPictureLayout::ByteInRow(layout.RowStart(0, 0), address, layout.RowStride());
    // The row that holds it, in the rows' own phase; where the gap between rows holds
    // it, a row that starts with it.
    const int64_t rowStart = byte < layout.BytesAcross() ? address - byte : address;
    ScrollBar().SetPosition(g.ScrollPositionOf(rowStart));
    PanToAddressOnTopRow(address, length);
}

}  // namespace tessarin
