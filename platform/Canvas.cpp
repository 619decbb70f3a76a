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
    if (font != font_ || fontColor != fontColor_) {
        font_ = font;
        fontColor_ = fontColor;
        glyphs_.clear();
        glyphHeight_ = QFontMetrics(font_).height();
    }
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
        for (int y = 0; y < h; ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), w,
                        reinterpret_cast<QRgb*>(next.scanLine(y)));
    }
    image_ = std::move(next);
}

void TCanvas::Erase(TColor color) {
    Flush();
    image_.fill(Rgb(color));
}

void TCanvas::SetFont(const QFont& font, TColor color) {
    const QRgb rgb = ResolveColor(color, palette_);
    if (font == font_ && rgb == fontColor_) return;
    font_ = font;
    fontColor_ = rgb;
    glyphs_.clear();
    glyphHeight_ = QFontMetrics(font_).height();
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
    const int w = r.Right - r.Left;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image_.scanLine(y)) + r.Left, w, brush_);
}

void TCanvas::FrameRect(const TRect& r) {
    Flush();
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    FillRect({r.Left, r.Top, r.Right, r.Top + 1});
    FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
    FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
}

const QImage& TCanvas::Glyph(QChar ch) {
    if (glyphBrush_ != brush_) {
        glyphs_.clear();
        glyphBrush_ = brush_;
    }
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) return *it;
    const QFontMetrics metrics(font_);
    QImage glyph(std::max(metrics.horizontalAdvance(ch), 1), std::max(glyphHeight_, 1), QImage::Format_RGB32);
    glyph.fill(brush_);
    QPainter p(&glyph);
    p.setFont(font_);
    p.setPen(QColor::fromRgb(fontColor_));
    p.drawText(0, metrics.ascent(), QString(ch));
    p.end();
    return *glyphs_.insert(ch, glyph);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    FillRect(rect);
    const TRect clip = Clip(rect);
    if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
    // Each character is drawn once per font and colours and then copied, clipped to
    // the rectangle: labels are redrawn on every scroll step.
    int pen = x;
    for (const QChar ch : QString::fromStdString(text)) {
        const QImage& g = Glyph(ch);
        const int left = std::max(pen, clip.Left), right = std::min(pen + g.width(), clip.Right);
        const int top = std::max(y, clip.Top), bottom = std::min(y + g.height(), clip.Bottom);
        for (int row = top; row < bottom && left < right; ++row)
            std::copy_n(reinterpret_cast<const QRgb*>(g.constScanLine(row - y)) + (left - pen), right - left,
                        reinterpret_cast<QRgb*>(image_.scanLine(row)) + left);
        pen += g.width();
    }
}

}  // namespace tessarin
