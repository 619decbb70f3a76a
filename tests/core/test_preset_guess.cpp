// The tile formats guessed from the bytes: each console's tiles, cut from drawn pictures
// and hidden in random bytes, found in their format and lined up; pictures that are not
// tiles and random bytes stand out in none.
#include <gtest/gtest.h>

#include <string>

#include "support/ConsoleTiles.h"
#include "view/FormatText.h"
#include "view/PresetGuess.h"

namespace tessarin {
namespace {

// 64 KiB of random bytes with a sheet of 512 tiles from `at` on.
std::vector<uint8_t> HiddenSheet(const std::string& name, int bits, uint64_t seed, size_t at) {
    test::TSeededRandom random{seed};
    std::vector<uint8_t> bytes = test::RandomBytes(64 << 10, seed + 100);
    const auto sheet = test::DrawTileSheet(name, bits, 512, random);
    std::copy(sheet.begin(), sheet.begin() + std::ptrdiff_t(std::min(sheet.size(), bytes.size() - at)),
              bytes.begin() + std::ptrdiff_t(at));
    return bytes;
}

std::string NameOf(const TPresetScore& s) { return FormatPresets()[s.Preset].Name; }

TEST(PresetGuess, FindsEachConsolesTilesWhereTheyStart) {
    const struct {
        const char* Name;
        int Bits;
    } consoles[] = {{"nes", 2}, {"gb", 2}, {"sms", 4}, {"md", 4}, {"gba4", 4}, {"gba8", 8}};
    for (const auto& console : consoles)
        for (uint64_t seed : {1, 2}) {
            SCOPED_TRACE(std::string(console.Name) + " seed " + std::to_string(seed));
            const size_t at = 20000 + seed * 7, rowInView = at - 5;
            const auto bytes = HiddenSheet(console.Name, console.Bits, seed, at);
            const auto scores = ScorePresets(bytes.data(), bytes.size(), rowInView);
            ASSERT_FALSE(scores.empty());
            EXPECT_EQ(NameOf(scores.front()), console.Name);
            EXPECT_GE(scores.front().Score, kPresetStandsOut);
            EXPECT_EQ(scores.front().Start, at) << "the first tile, 5 bytes below the row in view";
        }
}

// SNES sheets begin with the Game Boy's layout (its planes 0 and 1), which reads them
// about as well; the SNES layout stands out among the first, lined up.
TEST(PresetGuess, SnesSheetsStandOutLinedUp) {
    for (const auto& [name, bits] : {std::pair{"snes4", 4}, std::pair{"snes8", 8}}) {
        SCOPED_TRACE(name);
        const size_t at = 20007;
        const auto bytes = HiddenSheet(name, bits, 1, at);
        const auto scores = ScorePresets(bytes.data(), bytes.size(), at);
        const auto found = std::find_if(scores.begin(), scores.begin() + 3,
                                        [&](const TPresetScore& s) { return NameOf(s) == name; });
        ASSERT_NE(found, scores.begin() + 3) << "among the first three";
        EXPECT_GE(found->Score, kPresetStandsOut);
        EXPECT_EQ(found->Start, at);
    }
}

TEST(PresetGuess, NothingStandsOutInPicturesOrRandomBytes) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        test::TSeededRandom random{seed};
        const auto background = test::RandomBytes(64 << 10, seed + 100);
        const auto hidden = test::HidePicture(test::DrawPicture(random), background, random);
        for (const auto* bytes : {&background, &hidden.Around}) {
            const auto scores = ScorePresets(bytes->data(), bytes->size(), hidden.FirstRow);
            ASSERT_FALSE(scores.empty());
            EXPECT_LT(scores.front().Score, kPresetStandsOut) << NameOf(scores.front());
        }
    }
}

}  // namespace
}  // namespace tessarin
