// The status bar: what lies under the pointer, where the columns stand, and the
// file. It sits below the client area, which keeps its height: showing the bar makes
// the window taller by the bar, hiding it makes the window shorter again. Its text
// follows events (pointer moves, every repaint request, saves), never the painter.
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <bit>

#include "app/MainWindow.h"
#include "view/StatusText.h"

namespace tessarin {

void TForm1::StatusBar1Click(TMenuItem&) {
    const bool show = !StatusBar1->Checked();
    StatusBar1->SetChecked(show);
    if (!statusBar_) {
        statusBar_ = new QStatusBar(this);
        statusBar_->setObjectName("StatusBar");
        statusBar_->setSizeGripEnabled(false);
        statusLabel_ = new QLabel(statusBar_);
        statusLabel_->setObjectName("StatusText");
        statusLabel_->setWordWrap(true);
        statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        statusBar_->addWidget(statusLabel_, 1);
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
        statusLabel_->setFixedHeight(StatusLabelHeight());
        statusBar_->show();
        ActivateLayouts();
        resize(width(), height() + client - ClientHeight());
    } else {
        resize(width(), height() - statusBar_->height());
        statusBar_->hide();
    }
    ActivateLayouts();
    UpdateStatusBar();
}

// The bar's own layout first, then the window's, so that sizes are final at once.
void TForm1::ActivateLayouts() {
    if (statusBar_ && statusBar_->layout()) statusBar_->layout()->activate();
    if (layout()) layout()->activate();
}

void TForm1::FitStatusBar() {
    if (!statusLabel_ || !StatusBar1->Checked()) return;
    const int wanted = StatusLabelHeight();
    const int delta = wanted - statusLabel_->minimumHeight();
    if (delta == 0) return;
    // Shrinking the client area first and growing it back keeps the scroll position.
    const int client = ClientHeight();
    if (delta > 0) {
        statusLabel_->setFixedHeight(wanted);
        ActivateLayouts();
        resize(width(), height() + client - ClientHeight());
    } else {
        resize(width(), height() + delta);
        statusLabel_->setFixedHeight(wanted);
    }
    ActivateLayouts();
}

int TForm1::StatusLabelHeight() const {
    // Room for the longest text at this width, so that the bar keeps its height while
    // the pointer moves.
    TStatusValues longest;
    longest.FileSize = std::max<int64_t>(State.FileSize, 1);
    longest.Modified = true;
    longest.Pointer = TStatusCell{0, 0, 0, State.ByteWidth - 1};
    if (State.RecordSize > 0) longest.Record = TStatusRecord{false, kMaxFileSize, kMaxRowStride};
    longest.ColumnOffsets.assign(size_t(State.ByteWidth), 0);
    longest.RowStride = kMaxRowStride;
    longest.ZoomPercent = 100 * kZoomRowPitches.back() / kZoomRowPitches[kActualSize];
    // Room for a search's "match i of n" only while one is shown, so that the bar keeps
    // its height otherwise.
    if (ShownMatch())
        longest.Match = TStatusMatch{kMatchCountLimit, kMatchCountLimit, true,
                                     findRecord_ ? std::optional<int64_t>(kMaxFileSize) : std::nullopt};
    const int margins = statusBar_->layout() ? statusBar_->layout()->contentsMargins().left() +
                                                   statusBar_->layout()->contentsMargins().right()
                                             : 0;
    const int w = std::max(40, width() - margins - 8);
    const QRect r = QFontMetrics(statusLabel_->font())
                        .boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap,
                                      QString::fromStdString(StatusText(longest)));
    return r.height();
}

void TForm1::PointerMoved(int x, int y, bool inside) {
    pointerInside_ = inside;
    pointerX_ = x;
    pointerY_ = y;
    UpdateStatusBar();
}

std::string TForm1::StatusBarText() const {
    if (!statusBar_ || !StatusBar1->Checked()) return {};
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
    v.ZoomPercent = 100 * kZoomRowPitches[size_t(s.ZoomLevel)] / kZoomRowPitches[kActualSize];
    if (const auto match = v.FileSize > 0 ? ShownMatch() : std::nullopt)
        v.Match = TStatusMatch{match->Index, match->Total, match->More, findRecord_};
    // The labels select columns: they show no cell, even where the hit test's
    // rounding would give one.
    if (v.FileSize > 0 && pointerInside_ && pointerX_ >= s.OffsetWidth) {
        if (const auto hit = g.HitTest(pointerX_, pointerY_)) {
            const TPixelBits bit = g.BitAt(hit->K, hit->Row);
            v.Pointer = TStatusCell{bit.Address, std::countr_zero(unsigned(bit.Mask)), s.FileBuffer[size_t(bit.Address)],
                                    bit.Column};
            if (s.RecordSize > 0) {
                const int64_t into = int64_t(bit.Address) - s.RecordHeader;
                v.Record = into < 0 ? TStatusRecord{true, 0, 0}
                                    : TStatusRecord{false, into / s.RecordSize, into % s.RecordSize / s.RowStride};
            }
        }
    }
    return StatusText(v);
}

void TForm1::UpdateStatusBar() {
    if (!statusLabel_ || !StatusBar1->Checked()) return;
    if (const bool match = ShownMatch().has_value(); match != statusShowsMatch_) {
        // Room for "match i of n" comes and goes with it, once the event at hand is over.
        statusShowsMatch_ = match;
        QMetaObject::invokeMethod(this, [this] { Guard([this] { FitStatusBar(); }); }, Qt::QueuedConnection);
    }
    const QString text = QString::fromStdString(StatusBarText());
    if (statusLabel_->text() != text) statusLabel_->setText(text);
}

}  // namespace tessarin
