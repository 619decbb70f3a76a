/*
 * Draws into a 32-bit image in memory, writing pixels directly and using QPainter only to render
 * single glyphs. Drawing calls first run a pending painter callback through Flush, so that their
 * output lands on top of it. Text passes through two caches: glyph images for each combination of
 * font, colour and background, and inside each such set finished labels that TextRect copies into
 * place. Brush, font and text colour are shared state, read when a drawing call is made.
 */
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace tessarin {

void TCanvas::Flush() {
    if (!pending_) return;
    // Cleared before the callback runs, because its own drawing calls come back to Flush and would
    // otherwise recurse.
    pending_ = false;
    if (!painter_) return;
    // The callback may change these, while the caller that triggered the flush has already set
    // them for its own drawing.
    const QRgb brush = brush_;
    const QFont font = font_;
    const QRgb fontColor = fontColor_;
    painter_();
    brush_ = brush;
    font_ = font;
    fontColor_ = fontColor;
}

void TCanvas::SetSize(int width, int height, TColor fill) {
    Flush();
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == image_.width() && height == image_.height()) return;
    QImage next(width, height, QImage::Format_RGB32);
    next.fill(Rgb(fill));
    // The overlap keeps its pixels at the top left and the rest keeps the fill: going from 100x50
    // to 80x60 copies 80x50 and leaves ten filled rows below. Strides here count pixels, not
    // bytes.
    if (!image_.isNull() && width > 0 && height > 0) {
        const int w = std::min(width, image_.width());
        const int h = std::min(height, image_.height());
        const auto* from = reinterpret_cast<const QRgb*>(image_.constBits());
        auto* to = reinterpret_cast<QRgb*>(next.bits());
        const int fromStride = Stride(), toStride = int(next.bytesPerLine() / sizeof(QRgb));
        for (int y = 0; y < h; ++y) std::copy_n(from + y * fromStride, w, to + y * toStride);
    }
    image_ = std::move(next);
}

void TCanvas::Erase(TColor color) {
    Flush();
    image_.fill(Rgb(color));
}

void TCanvas::SetFont(const QFont& font, TColor color) {
    font_ = font;
    fontColor_ = ResolveColor(color, palette_);
}

// A rectangle wholly off the image comes back with its edges crossed, so callers test for that
// before using it.
TRect TCanvas::Clip(const TRect& r) const {
    return {std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, image_.width()),
            std::min(r.Bottom, image_.height())};
}

void TCanvas::FillRect(const TRect& rect) {
    if (pending_) Flush();
    const TRect r = Clip(rect);
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    // Writing the scanlines directly is several times faster than a painter per cell.
    const int w = r.Right - r.Left, stride = Stride();
    QRgb* row = Pixels(r.Left, r.Top);
    for (int y = r.Top; y < r.Bottom; ++y, row += stride) std::fill_n(row, w, brush_);
}

void TCanvas::FillCells(const TRect& first, int pitch, const QRgb* colours, int count) {
    if (pending_) Flush();
    const int top = std::max(first.Top, 0), bottom = std::min(first.Bottom, image_.height());
    const int width = first.Right - first.Left;
    if (top >= bottom || width <= 0 || count <= 0) return;
    // Cells whose pixels lie on the image, and where the first and last of them start.
    const int from = std::max(0, (-first.Left + pitch - 1) / pitch);
    // Rounded up to count a cell that only starts on the image: with first.Left 5, pitch 10 and
    // image width 32, (32 - 5 + 9) / 10 = 3, for cells starting at 5, 15 and 25.
    const int to = std::min(count, (image_.width() - first.Left + pitch - 1) / pitch);
    if (from >= to) return;
    const int stride = Stride();
    QRgb* const firstRow = Pixels(0, top);
    for (int j = from; j < to; ++j) {
        const int left = std::max(first.Left + j * pitch, 0);
        const int right = std::min(first.Left + j * pitch + width, image_.width());
        std::fill_n(firstRow + left, right - left, colours[j]);
    }
    // Only the top row is built cell by cell; the rows below are copies of it. Where pitch exceeds
    // the cell width, the copied span includes the gaps, so the top row's gap pixels are repeated
    // downwards too.
    const int spanLeft = std::max(first.Left + from * pitch, 0);
    const int spanRight = std::min(first.Left + (to - 1) * pitch + width, image_.width());
    QRgb* row = firstRow + stride;
    for (int y = top + 1; y < bottom; ++y, row += stride)
        std::memcpy(row + spanLeft, firstRow + spanLeft, size_t(spanRight - spanLeft) * sizeof(QRgb));
}

// Gives direct access to count pixels of one row, or null rather than a shortened run if they do
// not all fit. SetSize may replace the image, so the pointer must not be kept across it.
QRgb* TCanvas::Run(int x, int y, int count) {
    if (pending_) Flush();
    if (x < 0 || y < 0 || count < 0 || x + count > image_.width() || y >= image_.height()) return nullptr;
    return Pixels(x, y);
}

// Row y is the source and bottom is excluded: y 4 with bottom 8 writes rows 5, 6 and 7.
void TCanvas::CopyRowDown(int x, int y, int count, int bottom) {
    if (pending_) Flush();
    if (y < 0 || y >= image_.height()) return;
    const int from = std::max(x, 0), to = std::min(x + count, image_.width());
    bottom = std::min(bottom, image_.height());
    if (from >= to) return;
    const int stride = Stride();
    QRgb* const source = Pixels(from, y);
    QRgb* row = source + stride;
    for (int below = y + 1; below < bottom; ++below, row += stride)
        std::memcpy(row, source, size_t(to - from) * sizeof(QRgb));
}

void TCanvas::FrameRect(const TRect& r) {
    Flush();
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    // The edges lie inside the rectangle, as Right and Bottom are excluded.
    FillRect({r.Left, r.Top, r.Right, r.Top + 1});
    FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
    FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
}

// Glyphs are stored opaque, already blended with their background, so the brush is part of what
// identifies a set. The returned reference holds only until a later call adds or clears sets.
TCanvas::TGlyphSet& TCanvas::Glyphs() {
    const auto matches = [this](const TGlyphSet& set) {
        return set.Color == fontColor_ && set.Brush == brush_ && set.Font == font_;
    };
    if (lastGlyphSet_ < glyphSets_.size() && matches(glyphSets_[lastGlyphSet_])) return glyphSets_[lastGlyphSet_];
    for (size_t i = 0; i < glyphSets_.size(); ++i)
        if (matches(glyphSets_[i])) return glyphSets_[lastGlyphSet_ = i];
    // A handful of fonts and colours at most; more means the colours keep changing.
    if (glyphSets_.size() >= 8) {
        glyphSets_.clear();
        // The counted blocks live inside the sets and went with them.
        blockPixels_ = 0;
    }
    glyphSets_.push_back({font_, fontColor_, brush_, QFontMetrics(font_).height(), {}, {}, {}});
    return glyphSets_[lastGlyphSet_ = glyphSets_.size() - 1];
}

const QImage& TCanvas::Glyph(TGlyphSet& set, QChar ch) {
    const bool ascii = ch.unicode() < set.Ascii.size();
    if (ascii && !set.Ascii[ch.unicode()].isNull()) return set.Ascii[ch.unicode()];
    if (!ascii) {
        auto it = set.Others.find(ch);
        if (it != set.Others.end()) return *it;
    }
    const QFontMetrics metrics(set.Font);
    // At least one pixel each way: an empty size would give a null image, which the ASCII table
    // takes for a glyph not drawn yet.
    QImage glyph(std::max(metrics.horizontalAdvance(ch), 1), std::max(set.Height, 1), QImage::Format_RGB32);
    glyph.fill(set.Brush);
    QPainter p(&glyph);
    p.setFont(set.Font);
    p.setPen(QColor::fromRgb(set.Color));
    p.drawText(0, metrics.ascent(), QString(ch));
    p.end();
    if (ascii) return set.Ascii[ch.unicode()] = glyph;
    return *set.Others.insert(ch, glyph);
}

size_t TCanvas::TTextBlockHash::operator()(const TTextBlockKey& k) const {
    // Word by word: a paint looks up a label per row.
    uint64_t words[2];
    std::memcpy(words, k.Text.data(), sizeof words);
    const auto mix = [](uint64_t h, uint64_t v) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    };
    uint64_t h = mix(words[0], words[1]);
    h = mix(h, uint64_t(uint32_t(k.Length)) << 32 | uint32_t(k.Width));
    // The casts through uint32_t keep a negative X in the low half; sign extension would overwrite
    // the height's bits.
    h = mix(h, uint64_t(uint32_t(k.Height)) << 32 | uint32_t(k.X));
    return size_t(mix(h, uint32_t(k.Y)));
}

// Coordinates are those of the target, and clip must lie inside it. Clipped source pixels are
// skipped: x -3 with clip.Left 0 starts at source column 3.
void TCanvas::PutImage(const QImage& from, int x, int y, QRgb* to, int toStride, const TRect& clip) {
    const int left = std::max(x, clip.Left), right = std::min(x + from.width(), clip.Right);
    const int top = std::max(y, clip.Top), bottom = std::min(y + from.height(), clip.Bottom);
    if (left >= right || top >= bottom) return;
    const int fromStride = int(from.bytesPerLine() / sizeof(QRgb));
    const auto* src = reinterpret_cast<const QRgb*>(from.constBits()) + (top - y) * fromStride + (left - x);
    QRgb* dst = to + top * toStride + left;
    for (int row = top; row < bottom; ++row, src += fromStride, dst += toStride)
        std::memcpy(dst, src, size_t(right - left) * sizeof(QRgb));
}

void TCanvas::PutText(TGlyphSet& set, const std::string& text, int x, int y, QRgb* to, int toStride,
                      const TRect& clip) {
    // Each ASCII byte is one character, so such text needs no conversion to QString.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return uint8_t(ch) < 0x80; });
    if (ascii) {
        for (const char ch : text) {
            const QImage& g = Glyph(set, QChar(ch));
            PutImage(g, x, y, to, toStride, clip);
            x += g.width();
        }
        return;
    }
    for (const QChar ch : QString::fromStdString(text)) {
        const QImage& g = Glyph(set, ch);
        PutImage(g, x, y, to, toStride, clip);
        x += g.width();
    }
}

void TCanvas::DrawTextBlock(QRgb* out, int stride, int width, int height, int x, int y, const std::string& text) {
    if (pending_) Flush();
    if (width <= 0 || height <= 0) return;
    // Glyphs cover only their own boxes, so the background around them is filled first.
    for (int row = 0; row < height; ++row) std::fill_n(out + size_t(row) * size_t(stride), width, brush_);
    PutText(Glyphs(), text, x, y, out, stride, {0, 0, width, height});
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    if (pending_) Flush();
    const TRect clip = Clip(rect);
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
    TGlyphSet& set = Glyphs();
    const int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    // Positions are relative to the rectangle, so a label is reused wherever it moves: top 20 with
    // y 22 and top 40 with y 42 both give Y 2. Text starts zeroed, which keeps unused bytes equal
    // between keys.
    TTextBlockKey key{{}, int(text.size()), width, height, x - rect.Left, y - rect.Top};
    // Text too long for the key, or an area above 65536 pixels such as 400x200, is drawn straight
    // to the image and not cached.
    if (text.size() > key.Text.size() || int64_t(width) * height > 64 * 1024) {
        FillRect(rect);
        PutText(set, text, x, y, Pixels(0, 0), Stride(), clip);
        return;
    }
    std::copy(text.begin(), text.end(), key.Text.begin());
    auto it = set.Blocks.find(key);
    if (it == set.Blocks.end()) {
        // Room for the labels of many screens at any zoom (4 MiB of pixels in all); when
        // full, the texts keep changing and the blocks start afresh.
        if (blockPixels_ + int64_t(width) * height > kMaxBlockPixels) {
            // The pixel count covers the blocks of every set, so all are emptied before it returns
            // to zero.
            for (TGlyphSet& each : glyphSets_) each.Blocks.clear();
            blockPixels_ = 0;
        }
        blockPixels_ += int64_t(width) * height;
        QImage block(width, height, QImage::Format_RGB32);
        // This looks the glyph set up again with font, colour and brush unchanged, so it finds the
        // same one and `set` stays valid for the insertion below.
        DrawTextBlock(reinterpret_cast<QRgb*>(block.bits()), int(block.bytesPerLine() / sizeof(QRgb)), width, height,
                      key.X, key.Y, text);
        it = set.Blocks.emplace(key, std::move(block)).first;
    }
    // The block is stored whole, even when partly off the image; only this copy is clipped.
    PutImage(it->second, rect.Left, rect.Top, Pixels(0, 0), Stride(), clip);
}

}  // namespace tessarin
