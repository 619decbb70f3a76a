// The file map: the whole file as a thin strip beside the grid, one pixel row a slice,
// coloured by what the slice holds; the part in view marked, a click or drag scrolls
// there. It is worked out on a thread of its own, which stops before any edit of the
// bytes and starts again after it.
#include <QCursor>
#include <QMetaObject>
#include <QWidget>

#include "app/MainWindow.h"

namespace tessarin {

namespace {

constexpr int kMapWidth = 48;
// A drag on the strip's left edge (the margin before it and its first pixels) sizes it.
constexpr int kGripLeft = 2, kGripRight = 2;
constexpr int kNarrowestMap = 16, kWidestMap = 240;

QRgb SliceColour(TSliceKind kind) {
    switch (kind) {
        case TSliceKind::Fill: return qRgb(0xD8, 0xD8, 0xD8);
        case TSliceKind::Text: return qRgb(0x5B, 0x8F, 0xD9);
        case TSliceKind::Dense: return qRgb(0x9A, 0x3A, 0x3A);
        case TSliceKind::Sparse: return qRgb(0x3F, 0xB0, 0x4F);
        case TSliceKind::Mixed: return qRgb(0x8C, 0x8C, 0x8C);
    }
    return 0;
}

}  // namespace

void TForm1::CreateFileMapCommands(QMenu* view) {
    FileMap1 = &AddItem(view, "FileMap1", "File map", QKeySequence(Qt::Key_F2));
    FileMap1->SetCheckable();
    FileMap1->OnClick = [this](TMenuItem& sender) {
        sender.SetChecked(!sender.Checked());
        State.MapWidth = sender.Checked() ? kMapWidth : 0;
        SetPointerTracking(sender.Checked() || StatusBar1->Checked());
        ResizeReaction();
        if (sender.Checked()) StartFileMap();
        else StopFileMap();
        RepaintNow();
    };
}

void TForm1::StopFileMap() {
    mapStop_ = true;
    if (mapWorker_.joinable()) mapWorker_.join();
    mapStop_ = false;
    mapBusy_ = false;
}

void TForm1::StartFileMap() {
    StopFileMap();
    if (State.MapWidth == 0 || !State.Loaded()) return;
    mapBusy_ = true;
    const int slices = std::max(1, Geometry().MapRect().Bottom);
    const uint8_t* bytes = State.Bytes.Data();
    const int64_t size = State.FileSize;
    const uint64_t generation = ++mapGeneration_;
    // The thread reads the image and nothing else; its answer comes back as an event.
    mapWorker_ = std::thread([this, bytes, size, slices, generation] {
        TFileMap map = MapFile(bytes, size, slices, &mapStop_);
        if (mapStop_) return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, map = std::move(map)]() mutable {
                if (generation != mapGeneration_) return;
                fileMap_ = std::move(map);
                mapBusy_ = false;
                RepaintNow();
            },
            Qt::QueuedConnection);
    });
}

void TForm1::DrawFileMap() {
    const TGridGeometry g = Geometry();
    const TRect strip = g.MapRect();
    if (State.MapWidth == 0 || strip.Right <= strip.Left) return;
    auto& canvas = Canvas();
    canvas.SetBrushColor(TColor::clBtnFace);
    canvas.FillRect({strip.Left - 2, 0, strip.Left, strip.Bottom});
    const int height = strip.Bottom - strip.Top;
    const auto& slices = fileMap_.Slices;
    for (int y = 0; y < height; ++y) {
        if (slices.empty() || mapBusy_) {
            canvas.SetBrushColor(TColor::clBtnFace);
        } else {
            const size_t slice = std::min(slices.size() - 1, size_t(int64_t(y) * int64_t(slices.size()) / height));
            canvas.SetBrushRgb(SliceColour(slices[slice]));
        }
        canvas.FillRect({strip.Left, y, strip.Right, y + 1});
    }
    // The part in view: a bar on the strip's left edge.
    const int64_t size = State.FileSize, top = g.Layout().StepStart(State.CurrentColumn, 0);
    const int64_t shown = std::max<int64_t>(g.PageBytes(), 1);
    const int y0 = int(top * height / size), y1 = int(std::min(size, top + shown) * height / size);
    canvas.SetBrushColor(TColor::clHighlight);
    canvas.FillRect({strip.Left, y0, strip.Left + 4, std::max(y1, y0 + 2)});
}

bool TForm1::MapGrip(int x) const {
    const TRect strip = Geometry().MapRect();
    return State.MapWidth > 0 && x >= strip.Left - kGripLeft && x < strip.Left + kGripRight;
}

void TForm1::SizeFileMap(int x) {
    // The strip's right edge stays by the scroll bar; its left edge follows the pointer.
    const int right = Geometry().MapRect().Right;
    const int width = std::clamp(right - x, kNarrowestMap, kWidestMap);
    if (width == State.MapWidth) return;
    State.MapWidth = width;
    ResizeReaction();
    RepaintNow();
}

bool TForm1::MapPointer(int x, int y, bool press) {
    const TGridGeometry g = Geometry();
    const TRect strip = g.MapRect();
    if (State.MapWidth == 0 || x < strip.Left || x >= strip.Right) return false;
    if (press && State.Loaded()) {
        const int64_t height = std::max(1, strip.Bottom - strip.Top);
        const int64_t at = std::clamp<int64_t>(y, 0, height - 1) * State.FileSize / height;
        ScrollBar().SetPosition(g.ScrollPositionOf(at));
    }
    return true;
}

void TForm1::MapHover(int x, int y, bool inside) {
    // Without a map, a pointer move has nothing to do here.
    if (State.MapWidth == 0 && !pointerOnMap_) return;
    const TRect strip = Geometry().MapRect();
    const bool over = inside && State.MapWidth > 0 && x >= strip.Left - kGripLeft && x < strip.Right && y >= 0;
    const bool grip = over && MapGrip(x);
    if (over == pointerOnMap_ && grip == pointerOnGrip_ && !(over && mapBusy_ != mapCursorBusy_)) return;
    pointerOnMap_ = over;
    pointerOnGrip_ = grip;
    mapCursorBusy_ = over && !grip && mapBusy_;
    // The busy cursor only over the map: the grid stays at work.
    if (grip) ClientWidget()->setCursor(Qt::SizeHorCursor);
    else if (mapCursorBusy_) ClientWidget()->setCursor(Qt::BusyCursor);
    else ClientWidget()->unsetCursor();
    ClientWidget()->setToolTip(over ? QString::fromStdString(FileMapLegend()) : QString());
}

std::string TForm1::FileMapLegend() {
    std::string legend = "File map: each pixel row a slice of the file";
    for (const TSliceKind kind : {TSliceKind::Fill, TSliceKind::Text, TSliceKind::Sparse, TSliceKind::Dense,
                                  TSliceKind::Mixed}) {
        legend += "\n" + std::string(kind == TSliceKind::Fill     ? "light grey"
                                     : kind == TSliceKind::Text   ? "blue"
                                     : kind == TSliceKind::Sparse ? "green"
                                     : kind == TSliceKind::Dense  ? "dark red"
                                                                  : "grey") +
                  ": " + SliceKindName(kind);
    }
    return legend + "\nThe bar on the left marks the part in view; click or drag to go there. Drag the strip's "
                    "left edge to make it wider or narrower.";
}

}  // namespace tessarin
