// Painting of the grid: labels, cells and the frame of the current column. Every
// rectangle and address comes from the grid geometry.
#include <algorithm>
#include <cstring>

#include "app/MainWindow.h"

namespace tessarin {

namespace {

// One column's touching cells down `rows` rows, `step` pixels apart in the image: the
// walk stays in registers, which row after row across all columns it does not.
template <int PerByte>
void LayColumn(TRowWalk& walk, const TBytePixels& table, const uint8_t* bytes, uint32_t* out, size_t step, int rows) {
    const size_t n = PerByte ? size_t(PerByte) : size_t(table.PerByte());
    for (int r = 0; r < rows; ++r, out += step, walk.Next())
        std::memcpy(out, table.Of(bytes[walk.Address()]), n * sizeof(uint32_t));
}

}  // namespace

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
    std::vector<TRowWalk> walks;
    walks.reserve(size_t(width));
    for (int p = 0; p < width; ++p) {
        const int c = g.ColumnAt(p);
        for (int i = 0; i < 8; ++i) masks[size_t(p)][size_t(i)] = g.Mask(c, i);
        walks.emplace_back(g, c);
    }
    TRowWalk labels(g, s.CurrentColumn);

    // Without lines the cells of a row touch: each byte's cells come from a table. Rows
    // wholly on the image are laid column by column straight into it; the rest, if any,
    // are filled cell by cell below, like lined rows.
    const TRect firstCell = g.CellRect(0, 0);
    int laid = 0;
    if (g.LineWidth() == 0) {
        const int cellWidth = firstCell.Right - firstCell.Left;
        const int count = 8 * width * cellWidth;
        const int rows = std::min(g.PaintedRows(), canvas.Height() / g.RowPitch());
        QRgb* const first = rows > 0 ? canvas.Run(firstCell.Left, firstCell.Top, count) : nullptr;
        if (first && canvas.Run(firstCell.Left, g.CellRect(0, rows - 1).Top, count)) {
            const size_t step = size_t(g.RowPitch()) * size_t(canvas.PixelStride());
            for (size_t p = 0; p < size_t(width); ++p) {
                // Columns in the same bit order share a table, which then stays in the cache.
                size_t same = 0;
                while (masks[same] != masks[p]) ++same;
                TBytePixels& table = bytePixels_[same];
                if (same == p) table.Prepare(masks[p], cellWidth, setRgb, clearRgb);
                uint32_t* const out = first + p * size_t(table.PerByte());
                switch (table.PerByte()) {  // copies of a known size compile to a few stores
                case 8: LayColumn<8>(walks[p], table, bytes, out, step, rows); break;
                case 16: LayColumn<16>(walks[p], table, bytes, out, step, rows); break;
                case 24: LayColumn<24>(walks[p], table, bytes, out, step, rows); break;
                default: LayColumn<0>(walks[p], table, bytes, out, step, rows); break;
                }
            }
            if (firstCell.Bottom - firstCell.Top > 1)
                for (int r = 0; r < rows; ++r) {
                    const TRect cells = g.CellRect(0, r);
                    canvas.CopyRowDown(cells.Left, cells.Top, count, cells.Bottom);
                }
            laid = rows;
        }
    }

    QRgb colours[8 * kMaxColumns];
    const QRgb labelRgb = canvas.Rgb(TColor::clInfoBk);
    canvas.SetFont(WindowFont(), TColor::clWindowText);
    int labelledTo = 0;  // rows above this one lie under a label drawn already
    for (int r = 0; r < g.PaintedRows(); ++r, labels.Next()) {
        canvas.SetBrushRgb(labelRgb);
        if (labels.Labelled()) {
            canvas.TextRect(g.LabelSpanRect(r), g.LabelTextX(), g.LabelTextY(r),
                            FormatOffset(s.OffsetFormat, labels.Address()));
            labelledTo = r + g.LabelEvery();
        } else if (r >= labelledTo) {
            canvas.FillRect(g.LabelRect(r));
        }
        if (r < laid) continue;
        const TRect cells = g.CellRect(0, r);
        for (int p = 0; p < width; ++p) {
            const uint8_t byte = bytes[walks[size_t(p)].Address()];
            walks[size_t(p)].Next();
            for (int i = 0; i < 8; ++i) colours[8 * p + i] = (byte & masks[size_t(p)][size_t(i)]) ? setRgb : clearRgb;
        }
        canvas.FillCells(cells, g.CellPitch(), colours, 8 * width);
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
