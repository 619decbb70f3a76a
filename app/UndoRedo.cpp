// Undo and redo: strokes and Sync offsets taken back and done again, with the
// Edit menu's captions naming the step.
#include <algorithm>

#include "app/MainWindow.h"
#include "view/ShownBytes.h"

namespace tessarin {

void TForm1::UpdateUndoItems() {
    const bool undo = History.CanUndo(), redo = History.CanRedo();
    Undo1->SetCaption(undo ? "Undo " + History.UndoName() : "Undo");
    Redo1->SetCaption(redo ? "Redo " + History.RedoName() : "Redo");
    Undo1->SetEnabled(undo);
    Redo1->SetEnabled(redo);
    UpdateStatusBar();
}

void TForm1::Undo1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    StopFileMap();
    ShowStep(History.Undo(State.Bytes.Data(), size_t(State.FileSize)));
    StartFileMap();
}

void TForm1::Redo1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    StopFileMap();
    ShowStep(History.Redo(State.Bytes.Data(), size_t(State.FileSize)));
    StartFileMap();
}

void TForm1::ShowStep(const TStepResult& step) {
    auto& s = State;
    switch (step.Kind) {
        case TStepResult::TKind::Nothing: break;
        case TStepResult::TKind::Offsets:
            // The position first: its change event moves offsets, which are then put
            // back exactly as they were.
            ScrollBar().SetPosition(step.Offsets.ScrollPosition);
            s.ColumnOffsets = step.Offsets.ColumnOffsets;
            RepaintNow();
            break;
        case TStepResult::TKind::Bytes:
            // The bytes changed again, so the next save writes their blocks.
            for (const TByteRange& r : step.Ranges) {
                const size_t end = size_t(r.Start) + r.Length;
                for (size_t a = r.Start; a < end; a = (a / TChangedBlocks::kBlockSize + 1) * TChangedBlocks::kBlockSize)
                    s.ChangedBlocks.Mark(a);
            }
            ScrollToChangedBytes(step.Ranges);
            RepaintNow();
            break;
    }
    UpdateUndoItems();
}

void TForm1::ScrollToChangedBytes(std::span<const TByteRange> ranges) {
    if (ranges.empty()) return;
    const TGridGeometry g = Geometry();
    const int rows = std::max(1, g.PageRows());
    // In view: shown on a whole row of any byte place in view.
    const TShownBytes shown(g);
    for (const TPlaceRun& run : shown.Runs())
        for (int row = 0; row < rows; ++row)
            for (int k = 0; k < run.Count; ++k) {
                const int64_t a = g.Layout().Address(run.Column, row, run.First + k * run.Step);
                const auto after = std::upper_bound(ranges.begin(), ranges.end(), a,
                                                    [](int64_t v, const TByteRange& r) { return v < r.Start; });
                if (after != ranges.begin() && a - std::prev(after)->Start < int64_t(std::prev(after)->Length)) return;
            }
    // As Goto does: the current column's top row shows the first changed byte; a
    // picture keeps its rows' phase and pans to it.
    const int64_t first = ranges.front().Start;
    if (State.PictureWidth > 0) ShowInPicture(first);
    else ScrollBar().SetPosition(g.ScrollPositionOf(first));
}

void TForm1::TellLostHistory() {
    if (!History.TakeLostHistory()) return;
    UpdateUndoItems();
    Application().Dialogs().MessageBox(
        this, MessageBoxRequest("Not enough memory to keep the undo history: it was emptied. "
                                "The image keeps every change.",
                                "Tessarin", TMsgButtons::Ok, TMsgIcon::Warning));
}

}  // namespace tessarin
