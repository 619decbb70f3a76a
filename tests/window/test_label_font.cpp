// The row labels' font: every address shows whole and readable in its label rectangle.
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

constexpr int kPad = 12;  // room around the label for ink that strays outside it
constexpr char kHexDigits[] = "0123456789ABCDEF";

class LabelFont : public WindowFixture {
protected:
    // `text` drawn the way the program draws a label (the window font, the text's top
    // left at x 1 and one pixel above the rectangle) with nothing clipped to the label:
    // the label rectangle lies kPad pixels in from the image's top left corner.
    QImage Unclipped(const std::string& text, int labelWidth) {
        TCanvas canvas(form->palette());
        canvas.SetSize(labelWidth + 2 * kPad, form->State.RowHeight + 2 * kPad, TColor::clBtnFace);
        canvas.SetFont(form->WindowFont(), TColor::clWindowText);
        canvas.SetBrushColor(TColor::clInfoBk);
        canvas.TextRect({0, 0, canvas.Width(), canvas.Height()}, kPad + 1, kPad, text);
        return canvas.Image().copy();
    }
    QRgb Background() const { return form->Canvas().Rgb(TColor::clInfoBk); }
};

// Where the ink of `image` lies, right and bottom exclusive; empty when there is none.
QRect InkBounds(const QImage& image, QRgb background) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST_F(LabelFont, IsElevenPixelsHigh) {
    auto& f = Start();
    EXPECT_EQ(QFontInfo(f.WindowFont()).pixelSize(), 11);
}

// Each digit alone, as the label draws it, has all the ink the font gives it, and a
// picture of its own.
TEST_F(LabelFont, EveryDigitDrawsWholeAndDistinct) {
    auto& f = Start();
    const QFont font = f.WindowFont();
    const QFontMetrics metrics(font);
    std::vector<QImage> seen;
    for (const char* d = kHexDigits; *d; ++d) {
        SCOPED_TRACE(std::string("digit ") + *d);
        const QImage drawn = Unclipped(std::string(1, *d), 30);
        QImage expected(drawn.size(), QImage::Format_RGB32);
        expected.fill(Background());
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(QColor::fromRgb(f.Canvas().Rgb(TColor::clWindowText)));
        p.drawText(kPad + 1, kPad + metrics.ascent(), QString(QChar(*d)));
        p.end();
        EXPECT_EQ(drawn, expected);
        const QRect ink = InkBounds(drawn, Background());
        EXPECT_GE(ink.height(), 7) << "too small to read";
        EXPECT_GE(ink.width(), 3) << "too small to read";
        for (const auto& other : seen) EXPECT_NE(drawn, other) << "looks like another digit";
        seen.push_back(drawn);
    }
}

// Every digit in every place of a 4-digit label (30 pixels wide) and an 8-digit one
// (58 pixels), after the widest digits in the places before it, leaves no ink outside
// the label rectangle (11 pixels high).
TEST_F(LabelFont, EveryDigitInEveryPlaceFitsTheLabel) {
    auto& f = Start();
    const QFontMetrics metrics(f.WindowFont());
    char widest = '0';
    for (const char* d = kHexDigits; *d; ++d)
        if (metrics.horizontalAdvance(QChar(*d)) > metrics.horizontalAdvance(QChar(widest))) widest = *d;
    const int rowHeight = f.State.RowHeight;
    for (const auto& [digits, labelWidth] : {std::pair{4, 30}, std::pair{8, 58}}) {
        const QRect label(kPad, kPad + 1, labelWidth, rowHeight - 1);
        for (int place = 0; place < digits; ++place) {
            for (const char* d = kHexDigits; *d; ++d) {
                for (const char fill : {widest, *d}) {
                    std::string text(size_t(digits), fill);
                    text[size_t(place)] = *d;
                    SCOPED_TRACE(text);
                    const QImage image = Unclipped(text, labelWidth);
                    const QRect ink = InkBounds(image, Background());
                    ASSERT_FALSE(ink.isEmpty());
                    EXPECT_TRUE(label.contains(ink))
                        << "ink from (" << ink.left() - kPad << ", " << ink.top() - kPad - 1 << ") to ("
                        << ink.right() - kPad << ", " << ink.bottom() - kPad - 1 << ") in a label of " << labelWidth
                        << " x " << rowHeight - 1;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tessarin::test
