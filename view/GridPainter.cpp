// Painting of the grid: labels, cells and the frame of the current column.
#include "app/MainWindow.h"

namespace tessarin {

void TForm1::FormPaint() {
    auto& canvas = Canvas();
    const TViewOptions opt = Options();
    const auto& s = State;
    const QRgb setRgb = canvas.Rgb(opt.Invert ? TColor::clWindow : TColor::clWindowText);
    const QRgb clearRgb = canvas.Rgb(opt.Invert ? TColor::clWindowText : TColor::clWindow);
    const uint8_t* bytes = s.FileBuffer.Data();

    // Each column's address on the top row; they advance row by row below.
    int32_t address[kMaxColumns];
    for (int c = 0; c < kMaxColumns; ++c) address[c] = RowAddress(s.ColumnOffsets[c], 0, s.FileSize, opt.Ascend);

    uint8_t masks[kMaxColumns][8];
    for (int c = 0; c < kMaxColumns; ++c)
        for (int i = 0; i < 8; ++i) masks[c][i] = CellMask(c, i, opt.Mirror, opt.Playfield);

    canvas.SetFont(WindowFont(), TColor::clWindowText);
    const int rows = PageRows(ClientHeight(), s.RowHeight);
    for (int r = 0; r <= rows; ++r) {
        canvas.SetBrushColor(TColor::clInfoBk);
        canvas.TextRect(LabelRect(r, s.OffsetWidth, s.RowHeight), 1, r * s.RowHeight,
                        FormatOffset(s.OffsetFormat, address[s.CurrentColumn]));
        for (int p = 0; p < s.ByteWidth; ++p) {
            const int c = ColumnAtPosition(p, s.ByteWidth, opt.Mirror);
            const uint8_t byte = bytes[address[c]];
            for (int i = 0; i < 8; ++i) {
                canvas.SetBrushRgb((byte & masks[c][i]) ? setRgb : clearRgb);
                canvas.FillRect(CellRect(8 * p + i, r, s.OffsetWidth, s.CellWidth, s.RowHeight));
            }
            if (opt.Ascend) address[c] = address[c] == s.FileSize - 1 ? 0 : address[c] + 1;
            else address[c] = address[c] == 0 ? s.FileSize - 1 : address[c] - 1;
        }
    }
    FrameCurrentColumn(TColor::clRed);
}

void TForm1::FrameCurrentColumn(TColor color) {
    const auto& s = State;
    const int p = PositionOfColumn(s.CurrentColumn, s.ByteWidth, Mirror1->Checked());
    if (p == 0) return;
    const int left = s.OffsetWidth + p * ColumnPitch(s.CellWidth);
    Canvas().SetBrushColor(color);
    Canvas().FrameRect({left, 0, left + 8 * s.CellWidth + 9, ClientHeight()});
}

}  // namespace tessarin
