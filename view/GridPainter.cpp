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
    const int width = g.ByteWidth();

    // Each shown column's bit order, and the column each display position shows.
    std::array<std::array<uint8_t, 8>, kMaxColumns> masks{};
    std::array<int, kMaxColumns> columns{};
    for (int p = 0; p < width; ++p) {
        columns[size_t(p)] = g.ColumnAt(p);
        for (int i = 0; i < 8; ++i) masks[size_t(p)][size_t(i)] = g.Mask(columns[size_t(p)], i);
    }

    // Zoomed out, without lines, the labels and the cells of the rows wholly on the
    // image are laid row after row.
    const QRgb labelRgb = canvas.Rgb(TColor::clInfoBk);
    const int laid = zoomedOutPainter_.Paint(canvas, g, bytes, s.CurrentColumn, s.OffsetFormat, WindowFont(),
                                         {setRgb, clearRgb, labelRgb});

    // The rest cell by cell (every row of a lined grid): each cell row's first pixel
    // row is filled and copied down.
    std::vector<TRowWalk> walks;
    walks.reserve(size_t(width));
    for (int p = 0; p < width; ++p) walks.emplace_back(g, columns[size_t(p)], laid);
    QRgb colours[8 * kMaxColumns];
    for (int r = laid; r < g.PaintedRows(); ++r) {
        for (int p = 0; p < width; ++p) {
            const uint8_t byte = bytes[walks[size_t(p)].Address()];
            walks[size_t(p)].Next();
            for (int i = 0; i < 8; ++i) colours[8 * p + i] = (byte & masks[size_t(p)][size_t(i)]) ? setRgb : clearRgb;
        }
        canvas.FillCells(g.CellRect(0, r), g.CellPitch(), colours, 8 * width);
    }
    if (laid == 0) {
        canvas.SetFont(WindowFont(), TColor::clWindowText);
        canvas.SetBrushRgb(labelRgb);
        ForEachLabel(
            g, s.CurrentColumn,
            [&](int r, int32_t address) {
                canvas.TextRect(g.LabelSpanRect(r), g.LabelTextX(), g.LabelTextY(r), FormatOffset(s.OffsetFormat, address));
            },
            [&](int r) { canvas.FillRect(g.LabelRect(r)); });
    }
    MarkRecordStarts();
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
