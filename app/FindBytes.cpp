// Find bytes: moves the current column to the next place where a byte string, with
// ?? for any byte, stands in the file.
#include "app/MainWindow.h"

namespace tessarin {

void TForm1::Findbytes1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    const auto answer = Application().Dialogs().InputFields(
        this, "Find bytes", {"Bytes to find (Hex, ?? for any byte):"}, {findText_});
    if (!answer || answer->size() != 1) return;
    TFindPattern pattern = ParseFindPattern(answer->front());
    if (!pattern.Ok()) {
        ShowStop(pattern.Error);
        return;
    }
    findText_ = answer->front();
    findPattern_ = std::move(pattern);
    findColumn_ = -1;
    FindFromTopRow();
}

void TForm1::Findnext1Click(TMenuItem& sender) {
    if (!State.Loaded()) return;
    if (findPattern_.Size() == 0) {
        Findbytes1Click(sender);
        return;
    }
    FindFromTopRow();
}

void TForm1::FindFromTopRow() {
    const int c = State.CurrentColumn;
    const int32_t top = Geometry().Address(c, 0);
    // Near the end of the file the scroll range can keep the last match below the top
    // row: go on from that match, or Find next would find it again and again.
    const bool stayed = c == findColumn_ && top == findTop_ && findMatch_ < State.FileSize;
    const size_t after = size_t(stayed ? findMatch_ : top);
    const auto match = FindNext(State.FileBuffer.Data(), size_t(State.FileSize), findPattern_, after);
    if (!match) {
        ShowStop("Not found.");
        return;
    }
    // Through the scroll position, as Goto does, so the offsets follow the scroll rules.
    const int64_t address = int64_t(*match);
    ScrollBar().SetPosition(Geometry().ScrollPositionOf(address));
    findColumn_ = c;
    findTop_ = Geometry().Address(c, 0);
    findMatch_ = int32_t(address);
    // "match i of n" in the status bar, counted over the whole file as it is now.
    findCount_ = CountMatches(State.FileBuffer.Data(), size_t(State.FileSize), findPattern_, size_t(address));
    UpdateStatusBar();
}

std::optional<TMatchCount> TForm1::ShownMatch() const {
    if (!findCount_ || findColumn_ != State.CurrentColumn || State.FileSize == 0) return std::nullopt;
    if (Geometry().Address(findColumn_, 0) != findTop_) return std::nullopt;
    return findCount_;
}

}  // namespace tessarin
