// Guess width: the picture widths the bytes around the current column's top row
// suggest, best first; the first one chosen shows the picture at that width.
#include <cstdio>

#include "app/MainWindow.h"
#include "document/HexText.h"

namespace tessarin {

namespace {
// The bytes a guess looks at, from the top row on.
constexpr int64_t kGuessBytes = 64 << 10;
}  // namespace

void TForm1::GuessWidth1Click() {
    const auto& s = State;
    if (!s.Loaded()) return;
    const TGridGeometry g = Geometry();
    const int64_t top = g.Layout().StepStart(s.CurrentColumn, 0);
    // Around the top row: a quarter before it, the rest after (near the file's ends, what
    // there is).
    const int64_t start =
        std::max<int64_t>(0, std::min(top - kGuessBytes / 4, int64_t(s.FileSize) - kGuessBytes));
    const int64_t length = std::min<int64_t>(kGuessBytes, s.FileSize - start);
    // The rows from the top row on count most.
    const TWidthGuess guess = GuessWidth(s.FileBuffer.Data() + start, size_t(length), 1, 512, size_t(top - start));
    if (guess.NothingStandsOut || guess.Best.empty()) {
        ShowStop("No width stands out in the " + std::to_string(length) + " bytes from " +
                     FormatOffset(s.OffsetFormat, start) + ": they show no rows of a picture.",
                 "Guess width");
        return;
    }
    std::vector<std::string> choices;
    for (const TWidthScore& w : guess.Best) {
        char score[32];
        std::snprintf(score, sizeof score, "%.2f", w.Score);
        choices.push_back(std::to_string(w.Width) + " bytes (" + std::to_string(8 * w.Width) + " pixels), score " + score);
    }
    const auto chosen = Application().Dialogs().ChooseOne(
        this, "Guess width", "Picture widths the bytes from " + FormatOffset(s.OffsetFormat, start) + " suggest:",
        choices, 0);
    if (!chosen || *chosen < 0 || *chosen >= int(guess.Best.size())) return;
    const int width = guess.Best[size_t(*chosen)].Width;
    // The picture at that width, a row a stride: its rows stand one under the other.
    SetPictureWidth(0);
    State.RowStride = width;
    SetPictureWidth(width);
    ScrollBar().SetPosition(Geometry().ScrollPositionOf(top));
    RepaintNow();
    UpdateStatusBar();
}

}  // namespace tessarin
