// The status bar: what lies under the pointer, where the columns stand, and the
// file. It sits below the client area, which keeps its height: showing the bar makes
// the window taller by the bar, hiding it makes the window shorter again. It is one
// line at any width, its least important parts left out where the text would not fit.
// Its text follows events (pointer moves, every repaint request, saves, the bar's
// width), never the painter.
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <bit>

#include "app/MainWindow.h"
#include "view/StatusText.h"

namespace tessarin {

namespace {
// The bar's text, told when its width changes.
class TStatusLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (OnResize) OnResize();
    }
};
// The palette's first colours as small squares, the chosen one framed; a click on one
// chooses it. Where the bar is too narrow, the squares on the right are left out.
class TSwatches : public QWidget {
public:
    static constexpr int kCount = 16;
    explicit TSwatches(QWidget* parent) : QWidget(parent) {
        setObjectName("Swatches");
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    std::function<void(int)> OnChoose;

    void Show(const std::vector<QRgb>& palette, int chosen) {
        colours_.assign(palette.begin(), palette.begin() + std::min<ptrdiff_t>(kCount, ptrdiff_t(palette.size())));
        chosen_ = chosen;
        update();
    }
    int Side() const { return height(); }
    // The swatch at x, or -1.
    int At(int x) const { return x >= 0 && x / Side() < int(colours_.size()) ? x / Side() : -1; }
    QSize sizeHint() const override { return {kCount * height(), height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int side = Side();
        for (int i = 0; i < int(colours_.size()); ++i) {
            const QRect box(i * side + 1, 1, side - 2, side - 2);
            painter.fillRect(box, QColor::fromRgb(colours_[size_t(i)]));
            if (i == chosen_) {
                painter.setPen(palette().color(QPalette::Highlight));
                painter.drawRect(box.adjusted(-1, -1, 0, 0));
                painter.setPen(palette().color(QPalette::HighlightedText));
                painter.drawRect(box.adjusted(0, 0, -1, -1));
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int i = At(int(event->position().x()));
        if (i >= 0 && OnChoose) OnChoose(i);
    }

private:
    std::vector<QRgb> colours_;
    int chosen_ = -1;
};

}  // namespace

void TForm1::UpdateSwatches() {
    auto* swatches = static_cast<TSwatches*>(swatches_);
    if (!swatches) return;
    const bool colour = BitsPerPixel(State.PixelFormat) > 1;
    swatches->setVisible(colour);
    if (colour) swatches->Show(ShownPalette(), State.ChosenColour);
}

void TForm1::StatusBar1Click(TMenuItem&) {
    const bool show = !StatusBar1->Checked();
    StatusBar1->SetChecked(show);
    if (!statusBar_) {
        statusBar_ = new QStatusBar(this);
        statusBar_->setObjectName("StatusBar");
        statusBar_->setSizeGripEnabled(false);
        auto* label = new TStatusLabel(statusBar_);
        label->OnResize = [this] { Guard([this] { UpdateStatusBar(); }); };
        statusLabel_ = label;
        statusLabel_->setObjectName("StatusText");
        statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // One line whatever the text: the window's width decides how much of it shows,
        // never the other way round.
        statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        statusLabel_->setFixedHeight(QFontMetrics(statusLabel_->font()).height());
        statusBar_->addWidget(statusLabel_, 1);
        auto* swatches = new TSwatches(statusBar_);
        swatches->setFixedHeight(statusLabel_->height());
        swatches->OnChoose = [this](int i) { Guard([this, i] { ChooseColour(i); }); };
        swatches->setVisible(false);
        swatches_ = swatches;
        statusBar_->addPermanentWidget(swatches);
        statusBar_->hide();
        setStatusBar(statusBar_);
    }
    if (show) {
        const QPoint at = ClientWidget()->mapFromGlobal(QCursor::pos());
        pointerInside_ = ClientWidget()->rect().contains(at);
        pointerX_ = at.x();
        pointerY_ = at.y();
    }
    SetPointerTracking(show);
    // The client area keeps its height; it only ever shrinks on the way, so the scroll
    // position never moves.
    const int client = ClientHeight();
    if (show) {
        statusBar_->show();
        ActivateLayouts();
        resize(width(), height() + client - ClientHeight());
    } else {
        resize(width(), height() - statusBar_->height());
        statusBar_->hide();
    }
    ActivateLayouts();
    UpdateSwatches();
    UpdateStatusBar();
}

// The bar's own layout first, then the window's, so that sizes are final at once.
void TForm1::ActivateLayouts() {
    if (statusBar_ && statusBar_->layout()) statusBar_->layout()->activate();
    if (layout()) layout()->activate();
}

void TForm1::PointerMoved(int x, int y, bool inside) {
    pointerInside_ = inside;
    pointerX_ = x;
    pointerY_ = y;
    UpdateStatusBar();
}

std::string TForm1::StatusBarText() const {
    if (!statusBar_ || !StatusBar1->Checked()) return {};
    return StatusText(StatusBarValues());
}

TStatusValues TForm1::StatusBarValues() const {
    const auto& s = State;
    TStatusValues v;
    // Only a loaded image has bytes to describe.
    v.FileSize = s.Loaded() ? s.FileSize : 0;
    v.Modified = Modified();
    v.CurrentColumn = s.CurrentColumn;
    // Under Descend an offset counts from the file's end: each column is shown by the
    // address of its top row instead, as its label and Goto read it.
    const bool descend = v.FileSize > 0 && !Ascend1->Checked();
    const TGridGeometry g = Geometry();
    for (int c = 0; c < s.ByteWidth; ++c)
        v.ColumnOffsets.push_back(descend ? g.Address(c, 0) : s.ColumnOffsets[size_t(c)]);
    v.RowStride = s.RowStride;
    if (s.PictureWidth > 0) v.PictureWidth = s.PictureWidth;
    const bool colour = BitsPerPixel(s.PixelFormat) > 1;
    if (s.PixelFormat != TPixelFormat::OneBit)
        v.Format = std::string(kPixelFormats[size_t(s.PixelFormat)].Caption) +
                   (s.LowBitsFirst && PlanesOf(s.PixelFormat) == 1 ? ", low bits first" : "");
    v.ZoomPercent = 100 * kZoomRowPitches[size_t(s.ZoomLevel)] / kZoomRowPitches[kActualSize];
    if (const auto match = v.FileSize > 0 ? ShownMatch() : std::nullopt)
        v.Match = TStatusMatch{match->Index, match->Total, match->More, findRecord_};
    // The labels select columns: they show no cell, even where the hit test's
    // rounding would give one.
    if (v.FileSize > 0 && pointerInside_ && pointerX_ >= s.OffsetWidth) {
        if (const auto hit = g.HitTest(pointerX_, pointerY_)) {
            const TPixelBits bit = g.BitAt(hit->K, hit->Row);
            // Copies: a large file's byte under the pointer need not be held.
            v.Pointer = TStatusCell{bit.Address, std::countr_zero(unsigned(bit.Mask)), s.Bytes.At(bit.Address),
                                    bit.Column};
            if (colour) {
                const int value = bit.Value(s.Bytes);
                v.Pixel = TStatusPixel{value, ShownPalette()[size_t(value)]};
            }
            if (s.Tiles.On && g.Layout().Tiled()) {
                v.Tile = g.Layout().TileAt(hit->K, hit->Row);
            } else if (s.RecordSize > 0) {
                const int64_t into = int64_t(bit.Address) - s.RecordHeader;
                v.Record = into < 0 ? TStatusRecord{true, 0, 0}
                                    : TStatusRecord{false, into / s.RecordSize, into % s.RecordSize / s.RowStride};
            }
        }
    }
    return v;
}

void TForm1::UpdateStatusBar() {
    if (!statusLabel_ || !StatusBar1->Checked()) return;
    const QFontMetrics metrics(statusLabel_->font());
    const QString text = QString::fromStdString(
        StatusText(StatusBarValues(), statusLabel_->contentsRect().width(),
                   [&metrics](const std::string& t) { return metrics.horizontalAdvance(QString::fromStdString(t)); }));
    if (statusLabel_->text() != text) statusLabel_->setText(text);
}

}  // namespace tessarin
