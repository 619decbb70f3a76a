#pragma once
// The window's drawing surface: a persistent image the size of the client area.
// Handlers draw into it; the window copies it to the screen. Whatever a paint
// does not draw keeps what was there, which is what a repaint without erasing means.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Colors.h"
#include "platform/Rect.h"

namespace tessarin {

class TCanvas {
public:
    explicit TCanvas(const QPalette& palette) : palette_(palette) {}

    // The picture as it stands, with any requested paint drawn first.
    const QImage& Image() {
        Flush();
        return image_;
    }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

    // Paints are drawn when the picture is next needed: by the screen copy, by a
    // reader, or before any other drawing. Many changes between two frames (a key
    // held down, a fast wheel) then cost one paint, and what is drawn is exactly
    // what painting at once would have drawn, since each paint covers what the
    // previous one drew.
    void SetPainter(std::function<void()> painter) { painter_ = std::move(painter); }
    void RequestPaint() { pending_ = true; }
    void DropPendingPaint() { pending_ = false; }
    // Draws a requested paint now. The caller's brush and font stay as they were set.
    void Flush();

    // New size; what was drawn stays at the top left, new area gets `fill`.
    void SetSize(int width, int height, TColor fill);
    void Erase(TColor color);

    void SetBrushColor(TColor color) { brush_ = ResolveColor(color, palette_); }
    void SetBrushRgb(QRgb rgb) { brush_ = rgb; }
    QRgb Rgb(TColor color) const { return ResolveColor(color, palette_); }
    void SetFont(const QFont& font, TColor color);

    // Fills the rectangle with the brush colour.
    void FillRect(const TRect& r);
    // Fills `count` cells of one size side by side, cell j being `first` moved right by
    // j * pitch, in colours[j]. The gaps between cells are taken to be vertical lines that
    // run the whole height: they keep what they have on the first pixel row, and the rows
    // below copy the first row whole, gaps included. One copy per pixel row is several
    // times faster than filling each cell on every row.
    void FillCells(const TRect& first, int pitch, const QRgb* colours, int count);
    // Pixels x..x+count of row y to write into directly, when all of them lie on the
    // image; otherwise null. Valid until the next drawing call.
    QRgb* Run(int x, int y, int count);
    // Pixels from one image row to the next, for writing through Run() on rows below.
    int PixelStride() const { return Stride(); }
    // Copies pixels x..x+count of row y to the same place on the rows below it, down to
    // `bottom` (clipped).
    void CopyRowDown(int x, int y, int count, int bottom);
    // A one-pixel border just inside the rectangle, in the brush colour.
    void FrameRect(const TRect& r);
    // Fills the rectangle with the brush colour, then writes text with its top-left
    // at (x, y) in the font's colour, clipped to the rectangle.
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // What TextRect draws in a width x height rectangle with the text at (x, y) of it,
    // drawn into `out` (rows `stride` pixels apart) instead of the image: for a painter
    // that keeps labels of its own.
    void DrawTextBlock(QRgb* out, int stride, int width, int height, int x, int y, const std::string& text);

private:
    // Characters drawn in one font and font colour on one brush colour, each drawn
    // once and copied from then on: labels are redrawn on every scroll step.
    struct TTextBlockKey {
        std::array<char, 16> Text{};
        int Length = 0;
        int Width = 0, Height = 0, X = 0, Y = 0;  // the rectangle's size, the text's place in it
        friend bool operator==(const TTextBlockKey&, const TTextBlockKey&) = default;
    };
    struct TTextBlockHash {
        size_t operator()(const TTextBlockKey& k) const;
    };
    struct TGlyphSet {
        QFont Font;
        QRgb Color = 0;
        QRgb Brush = 0;
        int Height = 0;
        std::array<QImage, 128> Ascii;  // labels are ASCII: found without hashing
        QHash<QChar, QImage> Others;
        // Whole short texts as drawn in their rectangles: a label keeps its text while
        // it scrolls, so most labels of a frame are one block copy.
        std::unordered_map<TTextBlockKey, QImage, TTextBlockHash> Blocks;
    };

    TRect Clip(const TRect& r) const;
    // The start of row y at column x; the image detaches at most once here.
    QRgb* Pixels(int x, int y) { return reinterpret_cast<QRgb*>(image_.scanLine(y)) + x; }
    int Stride() const { return int(image_.bytesPerLine() / sizeof(QRgb)); }
    TGlyphSet& Glyphs();
    const QImage& Glyph(TGlyphSet& set, QChar ch);
    // Copies `from` to (x, y) of `to`, only the part inside `clip` (which lies inside `to`).
    static void PutImage(const QImage& from, int x, int y, QRgb* to, int toStride, const TRect& clip);
    // Draws the text's glyphs from (x, y) into `to`, clipped.
    void PutText(TGlyphSet& set, const std::string& text, int x, int y, QRgb* to, int toStride, const TRect& clip);

    const QPalette& palette_;
    std::function<void()> painter_;
    bool pending_ = false;
    QImage image_;
    QRgb brush_ = 0;
    QFont font_;
    QRgb fontColor_ = 0;
    // Kept across paints; a new font or colour gets a set of its own.
    std::vector<TGlyphSet> glyphSets_;
    size_t lastGlyphSet_ = 0;
    // Pixels held in the text blocks of all glyph sets, and the most they may hold.
    static constexpr int64_t kMaxBlockPixels = int64_t(1) << 20;
    int64_t blockPixels_ = 0;
};

}  // namespace tessarin
