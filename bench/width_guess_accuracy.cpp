// How often the width guess is right: pictures drawn at random (tests/support/
// HiddenPictures.h) hidden in random bytes and in real binaries, each guessed from the
// 64 KiB around its first row, and how often a tile format would stand out ahead of it;
// how high random bytes alone score; and how often each console's tile sheets are read
// in their own format. Prints the README's tables.
//
//   width_guess_accuracy [PICTURES [SEED [BINARY ...]]]    (100, 1, /bin/bash)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/WidthGuess.h"
#include "support/ConsoleTiles.h"
#include "support/HiddenPictures.h"
#include "view/FormatText.h"
#include "view/PresetGuess.h"

namespace {

using namespace tessarin;

struct TTally {
    int Pictures = 0, First = 0, InFive = 0, FirstStandingOut = 0;
    int OneBit = 0, OneBitFirst = 0;
    int TileFormatAhead = 0;  // a tile format stood out, so the window would list it first
};

TTally Guess(const std::vector<uint8_t>& background, int pictures, uint64_t seed) {
    TTally tally;
    test::TSeededRandom random(seed);
    for (int n = 0; n < pictures; ++n) {
        const test::TPicture picture = test::DrawPicture(random);
        const test::THiddenPicture hidden = test::HidePicture(picture, background, random);
        const TWidthGuess guess = GuessWidth(hidden.Around.data(), hidden.Around.size(), 1, 512, hidden.FirstRow);
        const bool first = !guess.Best.empty() && guess.Best.front().Width == picture.Width;
        ++tally.Pictures;
        tally.First += first;
        tally.InFive += std::any_of(guess.Best.begin(), guess.Best.end(),
                                    [&](const TWidthScore& s) { return s.Width == picture.Width; });
        tally.FirstStandingOut += first && !guess.NothingStandsOut;
        tally.OneBit += picture.OneBit;
        tally.OneBitFirst += first && picture.OneBit;
        const auto presets = ScorePresets(hidden.Around.data(), hidden.Around.size(), hidden.FirstRow);
        tally.TileFormatAhead += !presets.empty() && TileFormatFirst(presets.front(), guess);
    }
    return tally;
}

std::string Percent(int count, int of) {
    return std::to_string(count) + " (" + std::to_string(of ? 100 * count / of : 0) + " %)";
}

void PrintRow(const std::string& background, const TTally& t) {
    std::printf("| %s | %d (%d at 1 bit, %d at 8 bits) | %s | %s | %s | %s | %s | %d |\n", background.c_str(), t.Pictures,
                t.OneBit, t.Pictures - t.OneBit, Percent(t.First, t.Pictures).c_str(),
                Percent(t.InFive, t.Pictures).c_str(), Percent(t.FirstStandingOut, t.Pictures).c_str(),
                Percent(t.OneBitFirst, t.OneBit).c_str(),
                Percent(t.First - t.OneBitFirst, t.Pictures - t.OneBit).c_str(), t.TileFormatAhead);
}

// Sheets of `sheets` x 512 tiles of one console, each hidden in random bytes, the row in
// view a few bytes before its first tile: how often its format comes first, lined up on
// that tile, and how often it is among the first three.
void PrintTileRow(const char* name, int bits, int sheets, uint64_t seed) {
    int first = 0, inThree = 0, none = 0, aheadOfWidths = 0;
    for (int n = 0; n < sheets; ++n) {
        test::TSeededRandom random(seed + uint64_t(n));
        std::vector<uint8_t> bytes = test::RandomBytes(size_t(64) << 10, seed * 7 + uint64_t(n));
        const auto sheet = test::DrawTileSheet(name, bits, 512, random);
        const size_t at = size_t(random.Between(8192, 24576)), rowInView = at - size_t(random.Between(1, 8));
        std::copy(sheet.begin(), sheet.begin() + std::ptrdiff_t(std::min(sheet.size(), bytes.size() - at)),
                  bytes.begin() + std::ptrdiff_t(at));
        const auto scores = ScorePresets(bytes.data(), bytes.size(), rowInView);
        const auto right = [&](const TPresetScore& s) {
            return s.Score >= kPresetStandsOut && std::string(FormatPresets()[s.Preset].Name) == name && s.Start == at;
        };
        first += !scores.empty() && right(scores.front());
        const TWidthGuess widths = GuessWidth(bytes.data(), bytes.size(), 1, 512, rowInView);
        aheadOfWidths += !scores.empty() && right(scores.front()) && TileFormatFirst(scores.front(), widths);
        inThree += std::any_of(scores.begin(), scores.begin() + std::ptrdiff_t(std::min<size_t>(3, scores.size())), right);
        none += scores.empty() || scores.front().Score < kPresetStandsOut;
    }
    std::printf("| %s | %d | %d | %d | %d | %d |\n", name, sheets, first, aheadOfWidths, inThree, none);
}

}  // namespace

int main(int argc, char** argv) {
    const int pictures = argc > 1 ? std::atoi(argv[1]) : 100;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::vector<std::string> binaries;
    for (int a = 3; a < argc; ++a) binaries.push_back(argv[a]);
    if (binaries.empty()) binaries.push_back("/bin/bash");

    std::printf(
        "| Hidden in | Pictures | First guess right | Right within the five | First right, standing out | "
        "1-bit pictures first right | 8-bit pictures first right | A tile format ahead |\n"
        "|---|---|---|---|---|---|---|---|\n");
    PrintRow("random bytes", Guess(test::RandomBytes(size_t(16) << 20, seed), pictures, seed * 1000));
    for (size_t b = 0; b < binaries.size(); ++b) {
        std::ifstream file(binaries[b], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() < (size_t(64) << 10)) {
            std::fprintf(stderr, "%s: not readable or under 64 KiB\n", binaries[b].c_str());
            return 1;
        }
        PrintRow("`" + binaries[b] + "` (" + std::to_string(bytes.size() >> 10) + " KiB)",
                 Guess(bytes, pictures, seed * 1000 + b + 1));
    }

    // Random bytes alone, the row in view in the middle as the window passes them.
    constexpr int kWindows = 1000;
    int nothing = 0;
    double highest = 0.0;
    for (int w = 0; w < kWindows; ++w) {
        const std::vector<uint8_t> bytes = test::RandomBytes(size_t(64) << 10, seed * 100000 + uint64_t(w));
        const TWidthGuess guess = GuessWidth(bytes.data(), bytes.size());
        nothing += guess.NothingStandsOut;
        highest = std::max(highest, guess.Best.empty() ? 0.0 : guess.Best.front().Score);
    }
    std::printf(
        "\nRandom bytes alone, %d windows of 64 KiB: nothing stands out in %d; the highest score %.1f "
        "(a width stands out from %.1f). Seed %llu.\n",
        kWindows, nothing, highest, kWidthStandsOut, static_cast<unsigned long long>(seed));

    std::printf("\n| Tiles of | Sheets | First, lined up | and ahead of the widths | Among the first three | Nothing stands out |\n"
                "|---|---|---|---|---|---|\n");
    for (const auto& [name, bits] : {std::pair{"nes", 2}, std::pair{"gb", 2}, std::pair{"snes4", 4},
                                     std::pair{"snes8", 8}, std::pair{"sms", 4}, std::pair{"md", 4},
                                     std::pair{"gba4", 4}, std::pair{"gba8", 8}})
        PrintTileRow(name, bits, pictures / 5, seed * 1000);
    return 0;
}
