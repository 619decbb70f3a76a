/*
 * Paints random shapes on a canvas with one int a pixel, packs the canvas into picture bytes, and
 * writes those bytes over a stretch of background. Because packing comes last, the shapes need not
 * know about bit order or inversion. One generator is passed by reference through all the drawing
 * and moves on with each number taken, so one draw more or fewer in a step changes what is drawn
 * after it.
 */
#include "support/HiddenPictures.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tessarin::test {

uint64_t TSeededRandom::Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The span is worked out in 64 bits, so high - low + 1 cannot overflow an int. high must not be
// below low: at low - 1 the divisor would be zero. Equal bounds give that one value but still use
// up a number.
int TSeededRandom::Between(int low, int high) { return low + int(Next() % uint64_t(int64_t(high) - low + 1)); }

namespace {

// Pixels before they are packed into bytes: 0 or 1 at one bit a pixel, else 0 .. 255.
class TCanvas {
public:
    TCanvas(int width, int height, int fill)
        : Width(width), Height(height), Pixels(size_t(width) * size_t(height), fill) {}

    void Set(int x, int y, int value) {
        // Pixels off the canvas are dropped, which lets shapes start outside it or run past its
        // edges. At has no such check, so its callers must stay inside.
        if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[size_t(y) * size_t(Width) + size_t(x)] = value;
    }
    int At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }

    void Rectangle(int x0, int y0, int w, int h, int value) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Set(x, y, value);
    }

    // An ellipse, filled, or only its outer `ring` pixels when ring > 0.
    void Ellipse(int cx, int cy, int rx, int ry, int value, int ring) {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d > 1.0) continue;
                // An outline pixel lies inside the outer ellipse but outside one smaller by
                // `ring`. With radii of 10 and a ring of 2, the middle row keeps distances 9 and
                // 10 and drops 8, since 8 / 8 is 1. A radius no larger than the ring leaves no
                // hole, so that ellipse comes out filled.
                const double innerX = double(x - cx) / std::max(1, rx - ring),
                             innerY = double(y - cy) / std::max(1, ry - ring);
                if (ring > 0 && rx > ring && ry > ring && innerX * innerX + innerY * innerY <= 1.0) continue;
                Set(x, y, value);
            }
    }

    // A straight stroke with a square pen of `pen` pixels.
    void Line(int x0, int y0, int x1, int y1, int value, int pen) {
        // One step for each pixel of the longer axis keeps neighbouring points at most a pixel
        // apart both ways, so the stroke has no gaps. Equal end points give zero steps and a
        // single dot.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int s = 0; s <= steps; ++s) {
            const int x = steps ? x0 + (x1 - x0) * s / steps : x0;
            const int y = steps ? y0 + (y1 - y0) * s / steps : y0;
            Rectangle(x, y, pen, pen, value);
        }
    }

    const int Width, Height;

private:
    std::vector<int> Pixels;
};

// A line of glyphs: each a few strokes between the points of a 3 x 3 grid in its cell.
void GlyphLine(TCanvas& canvas, TSeededRandom& random, int value, bool oneBit) {
    const int cellW = oneBit ? random.Between(6, 10) : random.Between(4, 8);
    const int cellH = oneBit ? random.Between(8, 12) : random.Between(6, 10);
    const int pen = cellH >= 11 && random.Chance(30) ? 2 : 1;
    const int top = random.Between(-cellH / 2, canvas.Height - cellH / 2);
    // The end lies at least one cell past the start, so there is room for a glyph, and at most one
    // cell past the right edge, where Set cuts it off.
    const int from = random.Between(0, canvas.Width / 2), to = random.Between(from + cellW, canvas.Width + cellW);
    for (int left = from; left + cellW <= to; left += cellW) {
        if (random.Chance(15)) continue;  // a space
        // Maps 0 .. 8 to the grid points, keeping a blank pixel on each side of the cell. A cell
        // 10 wide with a pen of 1 has its points at left + 1, left + 4 and left + 8, so left and
        // left + 9 stay empty between glyphs.
        const auto point = [&](int i, int& x, int& y) {
            x = left + 1 + (i % 3) * (cellW - 2 - pen) / 2;
            y = top + 1 + (i / 3) * (cellH - 2 - pen) / 2;
        };
        for (int strokes = random.Between(2, 4); strokes > 0; --strokes) {
            int x0, y0, x1, y1;
            point(random.Between(0, 8), x0, y0);
            point(random.Between(0, 8), x1, y1);
            canvas.Line(x0, y0, x1, y1, value, pen);
        }
    }
}

// 4 x 4 ordered dither thresholds, as 1-bit pictures show grey.
constexpr std::array<int, 16> kBayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// A rectangle shaded from one level to another across it, along or down or diagonally.
void Gradient(TCanvas& canvas, TSeededRandom& random, int x0, int y0, int w, int h, bool oneBit) {
    const int from = random.Between(0, 255), to = random.Between(0, 255), direction = random.Between(0, 2);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const double along = double(x - x0) / std::max(1, w - 1), down = double(y - y0) / std::max(1, h - 1);
            const double t = direction == 0 ? along : direction == 1 ? down : (along + down) / 2;
            // For one bit the level becomes 0 .. 15 and is held against a threshold chosen by
            // canvas position: level 128 gives 8, which lights the 8 pixels in 16 whose threshold
            // is 0 .. 7. Masking with 3 keeps the index in range for a negative x or y too.
            const int level = from + int((to - from) * t);
            if (oneBit)
                canvas.Set(x, y, level * 16 / 256 > kBayer[size_t((y & 3) * 4 + (x & 3))] ? 1 : 0);
            else
                canvas.Set(x, y, level);
        }
}

void DrawShapes(TCanvas& canvas, TSeededRandom& random, bool oneBit) {
    const int w = canvas.Width, h = canvas.Height;
    // The count grows with the area and stops at 60: 800 x 100 pixels get 3 + 32 = 35 shapes.
    const int shapes = std::min(60, 3 + w * h / 2500);
    const auto value = [&] { return oneBit ? random.Between(0, 9) < 7 : random.Between(0, 255); };
    for (int s = 0; s < shapes; ++s) {
        const int kind = random.Between(0, 99);
        const int sw = random.Between(2, std::max(2, w / 2)), sh = random.Between(2, std::max(2, h / 2));
        // Starting at most a quarter of its size off the left or top leaves part of a rectangle on
        // the canvas. Ellipses take the same point as their centre.
        const int x = random.Between(-sw / 4, w - 1), y = random.Between(-sh / 4, h - 1);
        if (kind < 30) {
            canvas.Rectangle(x, y, sw, sh, value());
        } else if (kind < 60) {
            const int rx = std::max(1, sw / 2), ry = std::max(1, sh / 2);
            canvas.Ellipse(x, y, rx, ry, value(), random.Chance(40) ? random.Between(1, 3) : 0);
        } else if (kind < 72) {
            canvas.Line(x, y, random.Between(0, w - 1), random.Between(0, h - 1), value(), random.Between(1, 3));
        } else if (kind < 82) {
            Gradient(canvas, random, x, y, sw, sh, oneBit);
        } else {
            GlyphLine(canvas, random, oneBit ? 1 : random.Between(0, 255), oneBit);
        }
    }
}

TPicture Pack(const TCanvas& canvas, bool oneBit, bool inverted) {
    TPicture picture;
    picture.OneBit = oneBit;
    picture.Rows = canvas.Height;
    picture.Width = oneBit ? canvas.Width / 8 : canvas.Width;
    // The new bytes are zero, so the one-bit case only has to set bits. Pixel 10 of a row goes to
    // byte 1 as 0x80 >> 2, which is 0x20. Inversion swaps which pixels set a bit and does not
    // touch 8-bit pictures.
    picture.Bytes.resize(size_t(picture.Width) * size_t(picture.Rows));
    for (int y = 0; y < canvas.Height; ++y)
        for (int x = 0; x < canvas.Width; ++x) {
            uint8_t& byte = picture.Bytes[size_t(y) * size_t(picture.Width) + size_t(oneBit ? x / 8 : x)];
            if (!oneBit)
                byte = uint8_t(canvas.At(x, y));
            else if ((canvas.At(x, y) != 0) != inverted)
                byte = uint8_t(byte | (0x80 >> (x % 8)));
        }
    return picture;
}

// The share of the picture's bytes that hold its most common value.
double CommonestShare(const std::vector<uint8_t>& bytes) {
    size_t counts[256] = {};
    for (const uint8_t b : bytes) ++counts[b];
    return double(*std::max_element(std::begin(counts), std::end(counts))) / double(bytes.size());
}

}  // namespace

TPicture DrawPicture(TSeededRandom& random) {
    const int width = random.Between(kNarrowestPicture, kWidestPicture);
    int rows = random.Between(kFewestRows, kMostRows);
    // Rounds the division up to reach the least size: width 3 needs 1366 rows, while width 300
    // needs only 14 and keeps the rows drawn.
    rows = std::max(rows, int((kLeastPictureBytes + size_t(width) - 1) / size_t(width)));
    const bool oneBit = random.Chance(50);
    const bool inverted = oneBit && random.Chance(25);
    const int pixelsAcross = oneBit ? width * 8 : width;
    TCanvas canvas(pixelsAcross, rows, 0);
    if (!oneBit) {
        if (random.Chance(60))
            Gradient(canvas, random, 0, 0, pixelsAcross, rows, false);
        else
            canvas.Rectangle(0, 0, pixelsAcross, rows, random.Between(0, 255));
    }
    // A picture nearly all one value says little about its width; add shapes until it is not.
    TPicture picture;
    // Each round paints over the last one's canvas and packs it all again, so the shapes pile up.
    do {
        DrawShapes(canvas, random, oneBit);
        picture = Pack(canvas, oneBit, inverted);
    } while (CommonestShare(picture.Bytes) > 0.95);
    return picture;
}

THiddenPicture HidePicture(const TPicture& picture, const std::vector<uint8_t>& background, TSeededRandom& random,
                           size_t around) {
    THiddenPicture hidden;
    hidden.Width = picture.Width;
    hidden.OneBit = picture.OneBit;
    const size_t size = picture.Bytes.size();
    // Picks among the places where the whole picture fits. A picture as large as the background or
    // larger starts at 0 without drawing a number.
    const size_t at = size >= background.size() ? 0 : size_t(random.Next() % (background.size() - size + 1));
    around = std::min(around, background.size());
    // Backs up half of `around` without going below zero, then holds the stretch inside the
    // background. With 1000 bytes of background and 400 around, a picture at 500 starts at 300 and
    // FirstRow is 200; at 900 the start is held to 600 and FirstRow is 300.
    const size_t start = std::min(at - std::min(at, around / 2), background.size() - around);
    hidden.Around.assign(background.begin() + std::ptrdiff_t(start),
                         background.begin() + std::ptrdiff_t(start + around));
    hidden.FirstRow = at - start;
    // A picture reaching past the end of the stretch loses its last bytes; Around does not grow.
    for (size_t i = 0; i < size && hidden.FirstRow + i < around; ++i)
        hidden.Around[hidden.FirstRow + i] = picture.Bytes[i];
    return hidden;
}

std::vector<uint8_t> RandomBytes(size_t size, uint64_t seed) {
    TSeededRandom random(seed);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i += 8) {
        // Each number gives eight bytes, lowest first by shifting, so the host's byte order does
        // not matter. A size of 10 uses two numbers and only two bytes of the second.
        const uint64_t r = random.Next();
        for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = uint8_t(r >> (8 * k));
    }
    return bytes;
}

}  // namespace tessarin::test
