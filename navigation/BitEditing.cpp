// Painting bits with the mouse. A stroke runs from a press on the grid to the next
// release; each cell is edited once as the pointer enters it. The pointer reports
// samples, not a path: the cells on the line between two samples are edited as if
// the pointer had stopped on each of them.
#include "app/MainWindow.h"
#include "view/BytesInView.h"
#include "navigation/StrokeLine.h"

namespace tessarin {

namespace {
// Floor of a / b for b > 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The cell of a pointer sample in picture x, also off the grid: the hit test's cell
// where there is one, else the cell the point would lie in if the grid went on. In
// picture x, a stroke goes on without a gap when the view pans under it.
TScreenCell SampleCell(const TGridGeometry& g, const TViewerState& s, int x, int y) {
    if (const auto hit = g.HitTest(x, y)) return {hit->K, hit->Row};
    return {FloorDiv(x - s.OffsetWidth, g.CellPitch()) + g.CellsPerByte() * g.Pan(), FloorDiv(y, g.RowPitch())};
}

// Whether some point of the cell passes the hit test.
bool OnGrid(const TGridGeometry& g, TScreenCell c) {
    return c.K >= 0 && c.K < g.Layout().Width() && c.Row >= 0 && int64_t(c.Row) * g.RowPitch() < g.ClientHeight();
}
}  // namespace

void TForm1::FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // On the file map's left edge a drag sizes it; on the map a press, and the drag after
    // it, scroll the grid.
    if (MapGrip(x)) {
        Events.OnMouseMove = [this](TShiftState, int mx, int) { SizeFileMap(mx); };
        return;
    }
    if (MapPointer(x, y, true)) {
        Events.OnMouseMove = [this](TShiftState, int mx, int my) { MapPointer(mx, my, true); };
        return;
    }
    if (x < State.OffsetWidth) {
        if (shift.Shift) SelectColumnLeft();
        else SelectColumnRight();
        return;
    }
    // Ctrl+Shift+click takes the colour under the pointer.
    if (shift.Ctrl && shift.Shift && BitsPerPixel(State.PixelFormat) > 1) {
        const TGridGeometry g = Geometry();
        if (const auto hit = g.HitTest(x, y)) {
            const TPixelBits pixel = g.BitAt(hit->K, hit->Row);
            if (MakeSureOf([&] { EnsurePixel(State.Bytes, pixel); })) ChooseColour(pixel.Value(State.Bytes.Data()));
        }
        return;
    }
    State.LastCellX = -1;
    State.LastRow = -1;
    State.StrokeHasSample = false;
    State.StrokeSets = button == TMouseButton::mbLeft;
    // The map's thread reads the bytes the stroke writes: it waits until the stroke ends.
    StopFileMap();
    // One stroke is one step to undo.
    History.BeginByteStep("stroke");
    Events.OnMouseMove = [this](TShiftState s, int mx, int my) { FormMouseMove(s, mx, my); };
    Events.OnMouseMove(shift, x, y);
}

bool TForm1::EditCell(const TGridGeometry& g, int k, int row) {
    auto& s = State;
    if (k == s.LastCellX && row == s.LastRow) return false;
    const TPixelBits pixel = g.BitAt(k, row);
    // A byte that could not be read is not written: what it held is not known.
    if (!MakeSureOf([&] { EnsurePixel(s.Bytes, pixel); })) return false;
    const uint8_t* bytes = s.Bytes.Data();
    // One bit a pixel paints 1; more paint the chosen colour.
    const int paint = BitsPerPixel(s.PixelFormat) > 1 ? s.ChosenColour : 1;
    // In toggle mode a left stroke takes the opposite of its first cell: 0 where that
    // shows the colour it paints.
    if (s.LastCellX == -1 && s.LastRow == -1 && s.StrokeSets && Bitmode->Checked())
        s.StrokeSets = pixel.Value(bytes) != paint;
    const int value = s.StrokeSets ? paint : 0;
    s.LastCellX = k;
    s.LastRow = row;
    // A command run in the middle of the stroke (Undo, Sync offsets) closed its step:
    // the rest of the stroke is a step of its own.
    if (!History.StepOpen()) History.BeginByteStep("stroke");
    // Every plane's byte; only a byte that changed is saved again.
    for (int j = 0; j < pixel.Planes; ++j) {
        const int64_t address = pixel.PlaneAddress[size_t(j)];
        const uint8_t old = bytes[address], byte = pixel.With(bytes, j, value);
        s.Bytes.Write(address, &byte, 1);
        if (byte != old) s.ChangedBlocks.Mark(size_t(address));
        History.RecordByte(address, old, byte);
    }
    return true;
}

void TForm1::ChooseColour(int value) {
    if (value < 0 || value >= (1 << BitsPerPixel(State.PixelFormat))) return;
    State.ChosenColour = value;
    UpdateSwatches();
    UpdateStatusBar();
}

void TForm1::FormMouseMove(TShiftState, int x, int y) {
    auto& s = State;
    const TGridGeometry g = Geometry();
    const TScreenCell sample = SampleCell(g, s, x, y);
    bool edited = false;
    if (s.StrokeHasSample) {
        for (const TScreenCell& cell : CellsOnStrokeLine({s.SampleK, s.SampleRow}, sample)) {
            // The sample itself goes through the hit test below.
            if (cell != sample && OnGrid(g, cell)) edited |= EditCell(g, cell.K, cell.Row);
        }
    }
    s.StrokeHasSample = true;
    s.SampleK = sample.K;
    s.SampleRow = sample.Row;
    if (const auto hit = g.HitTest(x, y)) edited |= EditCell(g, hit->K, hit->Row);
    if (edited) RepaintNow();
}

void TForm1::FormMouseUp(TMouseButton, TShiftState, int, int) {
    Events.OnMouseMove = nullptr;
    if (History.StepOpen()) {
        History.EndStep();
        TellLostHistory();
        UpdateUndoItems();
    }
    if (State.MapWidth > 0 && !mapBusy_ && !mapWorker_.joinable()) StartFileMap();
}

void TForm1::BitmodeClick(TMenuItem&) { Bitmode->SetChecked(!Bitmode->Checked()); }

}  // namespace tessarin
