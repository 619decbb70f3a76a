// Guessing a picture's width: pictures drawn at random and hidden in random bytes,
// a known width, the row in view choosing between two pictures, and data with no rows
// (random bytes, zeros, a smooth signal) where nothing may stand out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/WidthGuess.h"
#include "support/HiddenPictures.h"

namespace tessarin {
namespace {

using test::RandomBytes;
using test::TSeededRandom;

// A picture `width` bytes across: a frame, a filled block and a diagonal stroke at one
// bit a pixel, on blank rows.
std::vector<uint8_t> FramedPicture(int width, int rows) {
    std::vector<uint8_t> bytes(size_t(width) * size_t(rows), 0);
    const auto set = [&](int x, int y) {
        bytes[size_t(y) * size_t(width) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    };
    const int across = width * 8;
    for (int y = 2; y < rows - 2; ++y)
        for (int x = 4; x < across - 4; ++x) {
            const bool frame = y == 2 || y == rows - 3 || x == 4 || x == across - 5;
            const bool block = y > rows / 3 && y < rows / 2 && x > across / 4 && x < across / 2;
            const bool stroke = x - across / 2 == y || x - across / 2 == y + 1;
            if (frame || block || stroke) set(x, y);
        }
    return bytes;
}

// `picture` written over random bytes, 32 KiB in.
std::vector<uint8_t> InRandomBytes(const std::vector<uint8_t>& picture, uint64_t seed) {
    std::vector<uint8_t> bytes = RandomBytes(size_t(64) << 10, seed);
    std::copy(picture.begin(), picture.end(), bytes.begin() + (32 << 10));
    return bytes;
}

TEST(WidthGuess, FindsAKnownWidthInRandomBytes) {
    for (const int width : {3, 20, 37, 160, 300}) {
        const std::vector<uint8_t> bytes =
            InRandomBytes(FramedPicture(width, std::max(40, 4096 / width)), uint64_t(width));
        const TWidthGuess guess = GuessWidth(bytes.data(), bytes.size());
        ASSERT_FALSE(guess.Best.empty()) << width;
        EXPECT_EQ(guess.Best.front().Width, width);
        EXPECT_FALSE(guess.NothingStandsOut) << width;
        EXPECT_EQ(guess.Best.size(), 5u);
        for (size_t i = 2; i < guess.Best.size(); ++i) EXPECT_GE(guess.Best[i - 1].Score, guess.Best[i].Score) << width;
    }
}

// A smaller sample of the README's accuracy figures (bench/width_guess_accuracy).
TEST(WidthGuess, FindsTheWidthOfMostPicturesHiddenInRandomBytes) {
    const std::vector<uint8_t> background = RandomBytes(size_t(1) << 20, 7);
    TSeededRandom random(2024);
    int first = 0, inFive = 0;
    for (int n = 0; n < 20; ++n) {
        const test::TPicture picture = test::DrawPicture(random);
        const test::THiddenPicture hidden = test::HidePicture(picture, background, random);
        const TWidthGuess guess = GuessWidth(hidden.Around.data(), hidden.Around.size(), 1, 512, hidden.FirstRow);
        ASSERT_FALSE(guess.Best.empty());
        first += guess.Best.front().Width == picture.Width;
        inFive += std::any_of(guess.Best.begin(), guess.Best.end(),
                              [&](const TWidthScore& s) { return s.Width == picture.Width; });
    }
    EXPECT_GE(first, 18);
    EXPECT_GE(inFive, 19);
}

TEST(WidthGuess, NothingStandsOutInRandomBytes) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const std::vector<uint8_t> bytes = RandomBytes(size_t(64) << 10, seed);
        const TWidthGuess guess = GuessWidth(bytes.data(), bytes.size());
        ASSERT_FALSE(guess.Best.empty());
        EXPECT_TRUE(guess.NothingStandsOut)
            << seed << ": " << guess.Best.front().Width << " scores " << guess.Best.front().Score;
        EXPECT_LT(guess.Best.front().Score, kWidthStandsOut) << seed;
    }
}

// Bytes beside each other alike, and no rows: a smooth curve (its slope drifting at
// random), whose neighbouring bytes are the more alike the nearer they lie, and zeros.
// Neither the tiny widths nor any other may stand out.
TEST(WidthGuess, NothingStandsOutInSmoothDataOrZeros) {
    std::vector<uint8_t> curve(size_t(64) << 10);
    TSeededRandom random(5);
    double level = 128.0, slope = 0.0;
    for (uint8_t& b : curve) {
        slope = 0.98 * (slope + random.Between(-1000, 1000) / 1000.0);
        level += slope;
        if (level < 0.0 || level > 255.0) {
            level = level < 0.0 ? -level : 510.0 - level;
            slope = -slope;
        }
        b = uint8_t(std::lround(level));
    }
    const std::vector<uint8_t> zeros(size_t(64) << 10, 0);
    const std::vector<uint8_t>* const inputs[] = {&curve, &zeros};
    for (const std::vector<uint8_t>* bytes : inputs) {
        const TWidthGuess guess = GuessWidth(bytes->data(), bytes->size());
        ASSERT_FALSE(guess.Best.empty());
        EXPECT_TRUE(guess.NothingStandsOut) << guess.Best.front().Width << " scores " << guess.Best.front().Score;
        for (const TWidthScore& s : guess.Best) {
            if (s.Width <= 2) {
                EXPECT_LT(s.Score, kWidthStandsOut) << s.Width;
            }
        }
    }
}

// Every other row the same, the rows between random but for five bytes that they share
// with it: the rows repeat every two rows in full and every row in those bytes only. The
// width itself comes first, not its double.
TEST(WidthGuess, AWidthComesBeforeItsMultiple) {
    constexpr int kWidth = 90, kRows = 200;
    const std::vector<uint8_t> same = RandomBytes(kWidth, 11), between = RandomBytes(size_t(kWidth) * kRows, 12);
    std::vector<uint8_t> picture;
    for (int row = 0; row < kRows; ++row) {
        if (row % 2 == 0) {
            picture.insert(picture.end(), same.begin(), same.end());
        } else {
            const auto own = between.begin() + std::ptrdiff_t(row) * kWidth;
            picture.insert(picture.end(), own, own + 40);
            picture.insert(picture.end(), same.begin() + 40, same.begin() + 45);
            picture.insert(picture.end(), own + 45, own + kWidth);
        }
    }
    const std::vector<uint8_t> bytes = InRandomBytes(picture, 13);
    const TWidthGuess guess = GuessWidth(bytes.data(), bytes.size());
    ASSERT_FALSE(guess.Best.empty());
    EXPECT_EQ(guess.Best.front().Width, kWidth);
    const auto doubled =
        std::find_if(guess.Best.begin(), guess.Best.end(), [](const TWidthScore& s) { return s.Width == 2 * kWidth; });
    ASSERT_NE(doubled, guess.Best.end());
    EXPECT_GT(doubled->Score, guess.Best.front().Score);
}

// Two pictures one after the other: the row in view says which is meant.
TEST(WidthGuess, TheRowInViewChoosesThePicture) {
    const std::vector<uint8_t> first = FramedPicture(45, 120), second = FramedPicture(128, 48);
    std::vector<uint8_t> bytes = RandomBytes(size_t(64) << 10, 21);
    const size_t firstAt = 8 << 10, secondAt = firstAt + first.size();
    std::copy(first.begin(), first.end(), bytes.begin() + std::ptrdiff_t(firstAt));
    std::copy(second.begin(), second.end(), bytes.begin() + std::ptrdiff_t(secondAt));
    EXPECT_EQ(GuessWidth(bytes.data(), bytes.size(), 1, 512, firstAt).Best.front().Width, 45);
    EXPECT_EQ(GuessWidth(bytes.data(), bytes.size(), 1, 512, secondAt).Best.front().Width, 128);
}

TEST(WidthGuess, KeepsToTheWidthsAsked) {
    const std::vector<uint8_t> bytes = InRandomBytes(FramedPicture(100, 60), 31);
    const TWidthGuess narrow = GuessWidth(bytes.data(), bytes.size(), 10, 60);
    ASSERT_EQ(narrow.Best.size(), 5u);
    for (const TWidthScore& s : narrow.Best) {
        EXPECT_GE(s.Width, 10);
        EXPECT_LE(s.Width, 60);
    }
    EXPECT_EQ(GuessWidth(bytes.data(), bytes.size(), 90, 110).Best.front().Width, 100);
    // Too few bytes after the row in view for three rows of any width asked.
    const TWidthGuess tooWide = GuessWidth(bytes.data(), 1000, 400, 512, 0);
    EXPECT_TRUE(tooWide.Best.empty());
    EXPECT_TRUE(tooWide.NothingStandsOut);
}

TEST(WidthGuess, NoBytesNoGuess) {
    const std::vector<uint8_t> bytes = RandomBytes(4096, 41);
    for (const TWidthGuess& guess :
         {GuessWidth(nullptr, 0), GuessWidth(bytes.data(), 0), GuessWidth(bytes.data(), bytes.size(), 1, 512, 4096),
          GuessWidth(bytes.data(), bytes.size(), 50, 40)}) {
        EXPECT_TRUE(guess.Best.empty());
        EXPECT_TRUE(guess.NothingStandsOut);
    }
}

}  // namespace
}  // namespace tessarin
