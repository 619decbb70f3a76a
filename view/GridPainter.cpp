// Painting of the grid: labels, cells and the frame of the current column. Every
// rectangle and address comes from the grid geometry.
#include "app/MainWindow.h"

namespace tessarin {

void TForm1::FormPaint() {
    auto& canvas = Canvas();
    const TViewOptions opt = Options();
    const TGridGeometry g = Geometry();
    const auto& s = State;
    const QRgb setRgb = canvas.Rgb(opt.Invert ? TColor::clWindow : TColor::clWindowText);
    const QRgb clearRgb = canvas.Rgb(opt.Invert ? TColor::clWindowText : TColor::clWindow);
    const uint8_t* bytes = s.FileBuffer.Data();

    uint8_t masks[kMaxColumns][8];
    for (int c = 0; c < kMaxColumns; ++c)
        for (int i = 0; i < 8; ++i) masks[c][i] = g.Mask(c, i);

    canvas.SetFont(WindowFont(), TColor::clWindowText);
    int labelledTo = 0;  // rows above this one lie under a label drawn already
    for (int r = 0; r < g.PaintedRows(); ++r) {
        canvas.SetBrushColor(TColor::clInfoBk);
        if (g.RowLabelled(s.CurrentColumn, r)) {
            canvas.TextRect(g.LabelSpanRect(r), g.LabelTextX(), g.LabelTextY(r),
                            FormatOffset(s.OffsetFormat, g.Address(s.CurrentColumn, r)));
            labelledTo = r + g.LabelEvery();
        } else if (r >= labelledTo) {
            canvas.FillRect(g.LabelRect(r));
        }
        for (int p = 0; p < g.ByteWidth(); ++p) {
            const int c = g.ColumnAt(p);
            const uint8_t byte = bytes[g.Address(c, r)];
            for (int i = 0; i < 8; ++i) {
                canvas.SetBrushRgb((byte & masks[c][i]) ? setRgb : clearRgb);
                canvas.FillRect(g.CellRect(8 * p + i, r));
            }
        }
    }
    FrameCurrentColumn(TColor::clRed);
}

void TForm1::FrameCurrentColumn(TColor color) {
    const TGridGeometry g = Geometry();
    const int p = g.PositionOf(State.CurrentColumn);
    if (p == 0) return;
    Canvas().SetBrushColor(color);
    Canvas().FrameRect(g.ColumnFrameRect(p));
}

}  // namespace tessarin
