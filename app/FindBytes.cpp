// Find bytes: moves the current column to the next (or previous) place where a byte
// string, with ?? for any byte, stands in the file. The box counts the matches as the
// user types.
#include "app/MainWindow.h"
#include "document/StreamFind.h"
#include "view/StatusText.h"

namespace tessarin {

void TForm1::Findbytes1Click(TMenuItem&) {
    if (!State.Loaded()) return;
    // The count reads the image on a thread of its own while the box is up (copies, so a
    // large file is read through, never held whole); the box is modal, so nothing changes
    // the image meanwhile.
    const TFileImage& image = State.Bytes;
    const TRemarkWork countMatches = [&image](const std::string& text, const std::atomic<bool>& stop) {
        const TFindPattern pattern = ParseFindPattern(text);
        if (!pattern.Ok()) return std::string();
        try {
            const TMatchCount count = CountMatches(image, pattern, image.Size(), kMatchCountLimit, {{}, &stop});
            return count.Stopped ? std::string() : MatchCountText(count);
        } catch (const EInOutError&) {
            return std::string();  // the search itself will say what went wrong
        }
    };
    const auto answer = Application().Dialogs().InputFieldsWithRemark(
        this, "Find bytes", {"Bytes to find (Hex, ?? for any byte):"}, {findText_}, countMatches);
    if (!answer || answer->size() != 1) return;
    TFindPattern pattern = ParseFindPattern(answer->front());
    if (!pattern.Ok()) {
        ShowStop(pattern.Error);
        return;
    }
    findText_ = answer->front();
    findPattern_ = std::move(pattern);
    findColumn_ = -1;
    FindFromTopRow(true);
}

void TForm1::Findnext1Click(TMenuItem& sender) { FindAgain(sender, true); }

void TForm1::Findprevious1Click(TMenuItem& sender) { FindAgain(sender, false); }

void TForm1::FindAgain(TMenuItem& sender, bool forward) {
    if (!State.Loaded()) return;
    // Nothing searched for yet: ask for the bytes first.
    if (findPattern_.Size() == 0) {
        Findbytes1Click(sender);
        return;
    }
    FindFromTopRow(forward);
}

void TForm1::FindFromTopRow(bool forward) {
    const auto& s = State;
    const int c = s.CurrentColumn;
    const int64_t top = Geometry().Address(c, 0);
    // Near the end of the file the scroll range can keep the last match below the top
    // row, and with records the top row is the match's record's first: go on from that
    // match, or Find next would find it again and again.
    const bool stayed = c == findColumn_ && top == findTop_ && findMatch_ < s.FileSize;
    const int64_t from = stayed ? findMatch_ : top;
    // Through the whole file if need be, a chunk at a time, with a bar and Cancel when long.
    TStreamMatch match;
    const TFileImage& image = s.Bytes;
    const TFindPattern& pattern = findPattern_;
    if (!Application().Dialogs().RunWithProgress(
            this, "Find bytes", "Finding the bytes...", [&](const TProgressReport& report, const std::atomic<bool>& stop) {
                const TFindProgress progress{report, &stop};
                match = forward ? FindNext(image, pattern, from, progress) : FindPrevious(image, pattern, from, progress);
            }) ||
        match.Stopped)
        return;
    if (!match.Match) {
        ShowStop("Not found.");
        return;
    }
    const int64_t address = *match.Match;
    // With records the match's record shows whole from its first row, as Go to record shows it.
    findRecord_.reset();
    int64_t shown = address;
    if (s.RecordSize > 0 && address >= s.RecordHeader) {
        findRecord_ = (address - s.RecordHeader) / s.RecordSize;
        shown = s.RecordHeader + *findRecord_ * s.RecordSize;
    }
    // Through the scroll position, as Goto does, so the offsets follow the scroll rules.
    // A picture keeps its rows in their phase and pans to the match.
    if (s.PictureWidth > 0 && !findRecord_) {
        ShowInPicture(address, int64_t(findPattern_.Size()));
    } else {
        ScrollBar().SetPosition(Geometry().ScrollPositionOf(shown));
        PanToAddressOnTopRow(address, int64_t(findPattern_.Size()));
    }
    findColumn_ = c;
    findTop_ = Geometry().Address(c, 0);
    findMatch_ = int64_t(address);
    // "match i of n" in the status bar, counted over the whole file as it is now; a count
    // cancelled shows none.
    TMatchCount count;
    const bool counted = Application().Dialogs().RunWithProgress(
        this, "Find bytes", "Counting the matches...", [&](const TProgressReport& report, const std::atomic<bool>& stop) {
            count = CountMatches(image, pattern, address, kMatchCountLimit, {report, &stop});
        });
    if (counted && !count.Stopped) findCount_ = count;
    else findCount_.reset();
    UpdateStatusBar();
}

std::optional<TMatchCount> TForm1::ShownMatch() const {
    if (!findCount_ || findColumn_ != State.CurrentColumn || State.FileSize == 0) return std::nullopt;
    if (Geometry().Address(findColumn_, 0) != findTop_) return std::nullopt;
    return findCount_;
}

}  // namespace tessarin
