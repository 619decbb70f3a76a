// Painting of the grid: labels, cells and the frame of the current column. Every
// rectangle and address comes from the grid geometry.
#include <algorithm>

#include "app/MainWindow.h"
#include "view/BytesInView.h"
#include "view/BytePixels.h"
#include "view/ShownBytes.h"

namespace tessarin {

namespace {

// The colours of a screen row's cells in view, left to right: each place's cell values
// from the per-byte table of its bit order (places of one order share one), its planes'
// values ORed together, each value's colour from the palette.
class TRowColours {
public:
    TRowColours(const TShownBytes& shown, const TPictureLayout& layout) : shown_(shown), layout_(layout) {
        std::vector<std::array<uint8_t, 8>> orders;
        tableOf_.resize(size_t(shown.Count()));
        for (int b = 0; b < shown.Count(); ++b) {
            const auto& masks = shown.Masks(b);
            const size_t same = size_t(std::find(orders.begin(), orders.end(), masks) - orders.begin());
            if (same == orders.size()) {
                orders.push_back(masks);
                tables_.emplace_back().Prepare(masks, layout.PixelsPerByte());
            }
            tableOf_[size_t(b)] = same;
        }
        words_.resize(size_t(shown.Count()));
    }

    void Of(int64_t r, const uint8_t* bytes, const std::vector<QRgb>& palette, std::vector<QRgb>& colours) {
        std::fill(words_.begin(), words_.end(), 0);
        const int64_t n = layout_.FileSize();
        const int bits = layout_.Shape().PixelBits;
        const bool tiled = layout_.Tiled();
        for (const TPlaceRun& run : shown_.Runs()) {
            const int64_t start = layout_.RowStart(run.Column, r) + run.First;
            for (int k = 0; k < run.Count; ++k) {
                // A tile's row ends where the next tile's begins.
                const int64_t a =
                    tiled ? layout_.Address(run.Column, r, run.First + k * run.Step) : start + int64_t(k) * run.Step;
                const size_t place = size_t(run.Place + k);
                words_[place] |= tables_[tableOf_[place]].Of(bytes[a < n ? a : a % n]) << (run.Plane * bits);
            }
        }
        const size_t cells = size_t(layout_.PixelsPerByte());
        for (size_t place = 0; place < words_.size(); ++place)
            for (size_t i = 0; i < cells; ++i) colours[place * cells + i] = palette[(words_[place] >> (8 * i)) & 0xFF];
    }

private:
    const TShownBytes& shown_;
    const TPictureLayout& layout_;
    std::vector<TByteValues> tables_;
    std::vector<size_t> tableOf_;  // each place's table
    std::vector<uint64_t> words_;  // each place's values, one a byte
};

}  // namespace

void TForm1::FormPaint() {
    auto& canvas = Canvas();
    const TGridGeometry g = Geometry();
    // A large file's rows in view are read now, if they are not held yet.
    MakeSureOf([&] { EnsureInView(State.Bytes, g); });
    const auto& s = State;
    const std::vector<QRgb> palette = ShownPalette();
    const uint8_t* bytes = s.Bytes.Data();
    // Tile edges move with the pan and the zoom: the last frame's go back to grid lines.
    canvas.SetBrushColor(TColor::clBtnFace);
    for (const TRect& edge : tileEdges_) canvas.FillRect(edge);
    tileEdges_.clear();

    // Zoomed out, without lines, the labels and the cells of the rows wholly on the
    // image are laid row after row.
    const QRgb labelRgb = canvas.Rgb(TColor::clInfoBk);
    const int laid =
        zoomedOutPainter_.Paint(canvas, g, bytes, s.CurrentColumn, s.OffsetFormat, WindowFont(), {palette, labelRgb});

    // The rest cell by cell (every row of a lined grid), only the byte places in view:
    // each cell row's first pixel row is filled and copied down.
    const TShownBytes shown(g);
    const int cells = g.CellsPerByte() * shown.Count();
    std::vector<QRgb> colours(static_cast<size_t>(cells));
    if (laid < g.PaintedRows() && g.Layout().Shape().Vertical) {
        // A vertical byte's bit is its row's: the values row by row.
        std::vector<uint8_t> values;
        for (int r = laid; r < g.PaintedRows(); ++r) {
            shown.Values(r, bytes, values);
            for (int i = 0; i < cells; ++i) colours[size_t(i)] = palette[values[size_t(i)]];
            canvas.FillCells(g.CellRect(g.CellsPerByte() * g.Pan(), r), g.CellPitch(), colours.data(), cells);
        }
    } else if (laid < g.PaintedRows()) {
        TRowColours rowColours(shown, g.Layout());
        for (int r = laid; r < g.PaintedRows(); ++r) {
            rowColours.Of(r, bytes, palette, colours);
            canvas.FillCells(g.CellRect(g.CellsPerByte() * g.Pan(), r), g.CellPitch(), colours.data(), cells);
        }
    }
    // A grid that pans: the last place in view may reach into the margin, and at the
    // largest pan the grid ends short of where an earlier frame's cells were.
    if (g.MaxPan() > 0) {
        canvas.SetBrushColor(TColor::clBtnFace);
        canvas.FillRect({g.ViewRight(), 0, canvas.Width(), canvas.Height()});
    }
    if (laid == 0) {
        canvas.SetFont(WindowFont(), TColor::clWindowText);
        canvas.SetBrushRgb(labelRgb);
        ForEachLabel(
            g, s.CurrentColumn,
            [&](int r, int64_t address) {
                canvas.TextRect(g.LabelSpanRect(r), g.LabelTextX(), g.LabelTextY(r), FormatOffset(s.OffsetFormat, address));
            },
            [&](int r) { canvas.FillRect(g.LabelRect(r)); });
    }
    MarkRecordStarts();
    MarkTileEdges();
    FrameCurrentColumn(TColor::clRed);
    DrawFileMap();
}

void TForm1::MarkTileEdges() {
    const TGridGeometry g = Geometry();
    const TPictureLayout& layout = g.Layout();
    // On the grid's own lines, so that no cell moves; zoomed out there are none.
    if (!State.Tiles.On || !layout.Tiled() || g.LineWidth() == 0) return;
    auto& canvas = Canvas();
    canvas.SetBrushColor(TColor::clBtnShadow);
    const int left = g.LabelRect(0).Right, right = g.ViewRight(), bottom = g.ClientHeight();
    const int across = layout.Shape().TileWidth, height = layout.Shape().TileHeight;
    // Each edge drawn is kept, so that the next paint puts the grid line back.
    const auto draw = [&](const TRect& edge) {
        canvas.FillRect(edge);
        tileEdges_.push_back(edge);
    };
    for (int r = 0; r < g.PaintedRows(); r += height) draw({left, r * g.RowPitch(), right, r * g.RowPitch() + 1});
    for (int x = (g.CellsPerByte() * g.Pan() + across - 1) / across * across; x <= layout.Width(); x += across) {
        const int at = g.CellRect(x, 0).Left - 1;
        if (at >= right) break;
        if (at >= left) draw({at, 0, at + 1, bottom});
    }
}

void TForm1::FrameCurrentColumn(TColor color) {
    const TGridGeometry g = Geometry();
    // The lead column moves every column: only the others are framed (a plane of the
    // lead strip too, which moves alone).
    if (State.CurrentColumn == g.LeadColumn()) return;
    const int p = g.PositionOf(State.CurrentColumn);
    Canvas().SetBrushColor(color);
    // Only the sides in view: a frame panned partly away draws no side over the labels
    // or past the grid.
    const TRect f = g.ColumnFrameRect(p);
    const int left = std::max(f.Left, g.LabelRect(0).Right), right = std::min(f.Right, g.ViewRight());
    if (left >= right) return;
    if (f.Left >= left) Canvas().FillRect({f.Left, f.Top, f.Left + 1, f.Bottom});
    if (f.Right <= right) Canvas().FillRect({f.Right - 1, f.Top, f.Right, f.Bottom});
    Canvas().FillRect({left, f.Top, right, f.Top + 1});
    Canvas().FillRect({left, f.Bottom - 1, right, f.Bottom});
}

}  // namespace tessarin
