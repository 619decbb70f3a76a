#pragma once
// Pictures as firmware and games keep them, drawn at random and hidden in other bytes,
// for the tests and the accuracy figures of the width guess. The random numbers are the
// program's own (not the standard library's distributions), so a seed gives the same
// pictures with every compiler.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessarin::test {

// splitmix64: small, fast, and the same everywhere.
class TSeededRandom {
public:
    explicit TSeededRandom(uint64_t seed) : State(seed) {}
    uint64_t Next();
    int Between(int low, int high);  // low .. high, both included
    bool Chance(int percent) { return Between(1, 100) <= percent; }

private:
    uint64_t State;
};

struct TPicture {
    std::vector<uint8_t> Bytes;  // Rows rows of Width bytes, top row first
    int Width = 0;               // bytes a row
    int Rows = 0;
    bool OneBit = false;  // eight pixels a byte, leftmost in bit 7; else one byte a pixel
};

// Widths and heights of the pictures drawn; a narrow picture gets more rows, so that
// every picture holds at least kLeastPictureBytes.
constexpr int kNarrowestPicture = 3, kWidestPicture = 300;
constexpr int kFewestRows = 16, kMostRows = 128;
constexpr size_t kLeastPictureBytes = 4096;

// A 1-bit or an 8-bit picture of shapes: filled rectangles, filled and outlined
// circles, lines of glyphs drawn with strokes, gradients (dithered at one bit a pixel).
// Never one value throughout, never noise.
TPicture DrawPicture(TSeededRandom& random);

// The bytes a guess is made from: `around` bytes of `background` (64 KiB, or all of it
// when shorter) with the picture written over them at a random place, the picture's
// first row in their middle where the background allows.
struct THiddenPicture {
    std::vector<uint8_t> Around;
    size_t FirstRow = 0;  // where the picture starts in Around
    int Width = 0;
    bool OneBit = false;
};
THiddenPicture HidePicture(const TPicture& picture, const std::vector<uint8_t>& background, TSeededRandom& random,
                           size_t around = size_t(64) << 10);

// Seeded random bytes, for a background with no structure.
std::vector<uint8_t> RandomBytes(size_t size, uint64_t seed);

}  // namespace tessarin::test
