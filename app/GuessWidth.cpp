// Guess width: the picture widths and the consoles' tile formats the bytes around the
// current column's top row suggest, best first; the one chosen shows the bytes that way.
#include <cstdio>

#include "app/MainWindow.h"
#include "document/HexText.h"
#include "view/FormatText.h"
#include "view/PresetGuess.h"

namespace tessarin {

namespace {
// The bytes a guess looks at, from the top row on.
constexpr int64_t kGuessBytes = 64 << 10;
// Lines of the list: tile formats that stand out take the first places, at most three.
constexpr size_t kChoices = 5, kMostTileFormats = 3;

std::string ScoreText(double score) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

struct TChoice {
    std::string Text;
    int Width = 0;                              // a picture width, or
    const TFormatPreset* Preset = nullptr;      // a tile format
    int64_t Start = 0;                          // from its first tile here
};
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
    if (!MakeSureOf([&] { State.Bytes.Ensure(start, length); })) return;
    const uint8_t* bytes = s.Bytes.Data() + start;
    const TWidthGuess guess = GuessWidth(bytes, size_t(length), 1, 512, size_t(top - start));
    const std::vector<TPresetScore> presets = ScorePresets(bytes, size_t(length), size_t(top - start));

    std::vector<TChoice> tileFormats, widths;
    for (const TPresetScore& p : presets) {
        if (p.Score < kPresetStandsOut || tileFormats.size() == kMostTileFormats) break;
        const TFormatPreset& preset = FormatPresets()[p.Preset];
        const int64_t first = start + int64_t(p.Start);
        tileFormats.push_back({std::string(preset.Caption) + " tiles from " + FormatOffset(s.OffsetFormat, first) +
                                   ", score " + ScoreText(p.Score),
                               0, &preset, first});
    }
    if (!guess.NothingStandsOut)
        for (const TWidthScore& w : guess.Best)
            widths.push_back({std::to_string(w.Width) + " bytes (" + std::to_string(8 * w.Width) + " pixels), score " +
                                  ScoreText(w.Score),
                              w.Width, nullptr, 0});
    // The better answer first; the other keeps a place or two at the end.
    const bool tilesFirst = !tileFormats.empty() && TileFormatFirst(presets.front(), guess);
    std::vector<TChoice> choices = tilesFirst ? tileFormats : widths;
    const std::vector<TChoice>& after = tilesFirst ? widths : tileFormats;
    choices.resize(std::min(choices.size(), kChoices - std::min<size_t>(after.size(), 2)));
    for (const TChoice& c : after)
        if (choices.size() < kChoices) choices.push_back(c);
    if (choices.empty()) {
        ShowStop("No width or tile format stands out in the " + std::to_string(length) + " bytes from " +
                     FormatOffset(s.OffsetFormat, start) + ": they show no rows of a picture.",
                 "Guess width");
        return;
    }
    std::vector<std::string> lines;
    for (const TChoice& c : choices) lines.push_back(c.Text);
    const auto chosen = Application().Dialogs().ChooseOne(
        this, "Guess width", "Picture widths and tile formats the bytes from " + FormatOffset(s.OffsetFormat, start) +
                                 " suggest:",
        lines, 0);
    if (!chosen || *chosen < 0 || *chosen >= int(choices.size())) return;
    const TChoice& choice = choices[size_t(*chosen)];
    if (choice.Preset) {
        // The lead column on the first tile, then the format, which lines the planes up
        // from there.
        ScrollBar().SetPosition(Geometry().ScrollPositionOf(choice.Start));
        if (const std::string error = ApplyFormatText(choice.Preset->Text, {}); !error.empty()) ShowStop(error);
        return;
    }
    // The picture at that width, a row a stride: its rows stand one under the other.
    SetPictureWidth(0);
    State.RowStride = choice.Width;
    SetPictureWidth(choice.Width);
    ScrollBar().SetPosition(Geometry().ScrollPositionOf(top));
    RepaintNow();
    UpdateStatusBar();
}

}  // namespace tessarin
