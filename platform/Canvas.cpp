#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace tessarin {

void TCanvas::Flush() {
    if (!pending_) return;
    pending_ = false;
    if (!painter_) return;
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

void TCanvas::FrameRect(const TRect& r) {
    Flush();
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    FillRect({r.Left, r.Top, r.Right, r.Top + 1});
    FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
    FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
}

TCanvas::TGlyphSet& TCanvas::Glyphs() {
    const auto matches = [this](const TGlyphSet& set) {
        return set.Color == fontColor_ && set.Brush == brush_ && set.Font == font_;
    };
    if (lastGlyphSet_ < glyphSets_.size() && matches(glyphSets_[lastGlyphSet_])) return glyphSets_[lastGlyphSet_];
    for (size_t i = 0; i < glyphSets_.size(); ++i)
        if (matches(glyphSets_[i])) return glyphSets_[lastGlyphSet_ = i];
    // A handful of fonts and colours at most; more means the colours keep changing.
    if (glyphSets_.size() >= 8) glyphSets_.clear();
    glyphSets_.push_back({font_, fontColor_, brush_, QFontMetrics(font_).height(), {}});
    return glyphSets_[lastGlyphSet_ = glyphSets_.size() - 1];
}

const QImage& TCanvas::Glyph(TGlyphSet& set, QChar ch) {
    auto it = set.Glyphs.find(ch);
    if (it != set.Glyphs.end()) return *it;
    const QFontMetrics metrics(set.Font);
    QImage glyph(std::max(metrics.horizontalAdvance(ch), 1), std::max(set.Height, 1), QImage::Format_RGB32);
    glyph.fill(set.Brush);
    QPainter p(&glyph);
    p.setFont(set.Font);
    p.setPen(QColor::fromRgb(set.Color));
    p.drawText(0, metrics.ascent(), QString(ch));
    p.end();
    return *set.Glyphs.insert(ch, glyph);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    FillRect(rect);
    const TRect clip = Clip(rect);
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
    TGlyphSet& set = Glyphs();
    const int stride = Stride();
    QRgb* const origin = Pixels(0, 0);
    int pen = x;
    for (const QChar ch : QString::fromStdString(text)) {
        const QImage& g = Glyph(set, ch);
        const int left = std::max(pen, clip.Left), right = std::min(pen + g.width(), clip.Right);
        const int top = std::max(y, clip.Top), bottom = std::min(y + g.height(), clip.Bottom);
        for (int row = top; row < bottom && left < right; ++row)
            std::copy_n(reinterpret_cast<const QRgb*>(g.constScanLine(row - y)) + (left - pen), right - left,
                        origin + row * stride + left);
        pen += g.width();
    }
}

}  // namespace tessarin
