#include "platform/ScrollBar.h"

#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

namespace tessarin {

TScrollBarView::TScrollBarView(TScrollBarModel& model, Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), model_(model) {
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
    // Commands that set the value without an action ("Scroll here" in the context menu).
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (following_ || value == ToWidget(model_.ThumbPosition())) return;
        RunGuarded([this, value] { model_.DragThumbTo(FromWidget(value)); });
        Follow();
    });
    Follow();
}

namespace {
// A Qt scroll bar counts in int: a travel longer than this is shown scaled down to it.
constexpr int64_t kWidgetTravel = int64_t(1) << 30;
}  // namespace

int TScrollBarView::ToWidget(int64_t position) const {
    const int64_t end = model_.ThumbTravelEnd();
    if (end <= kWidgetTravel) return int(position);
    return int(double(position) / double(end) * double(kWidgetTravel));
}

int64_t TScrollBarView::FromWidget(int value) const {
    const int64_t end = model_.ThumbTravelEnd();
    if (end <= kWidgetTravel) return value;
    return int64_t(double(value) / double(kWidgetTravel) * double(end));
}

void TScrollBarView::Follow() {
    if (following_) return;
    following_ = true;
    const QSignalBlocker block(this);
    // The thumb travels from 0 to Max - PageSize + 1; beyond that it stays at the end.
    setRange(0, ToWidget(model_.ThumbTravelEnd()));
    setPageStep(std::max(ToWidget(model_.PageSize()), 1));
    setSingleStep(1);
    setSliderPosition(ToWidget(model_.ThumbPosition()));
    setValue(ToWidget(model_.ThumbPosition()));
    setEnabled(model_.Enabled());
    following_ = false;
}

void TScrollBarView::OnAction(int action) {
    using G = TScrollBarModel::Gesture;
    RunGuarded([this, action] {
        switch (action) {
        case SliderSingleStepAdd: model_.Apply(G::LineDown); break;
        case SliderSingleStepSub: model_.Apply(G::LineUp); break;
        case SliderPageStepAdd: model_.Apply(G::PageDown); break;
        case SliderPageStepSub: model_.Apply(G::PageUp); break;
        case SliderToMinimum: model_.Apply(G::Top); break;
        case SliderToMaximum: model_.Apply(G::Bottom); break;
        case SliderMove: model_.DragThumbTo(FromWidget(sliderPosition())); break;
        default: break;
        }
    });
    // Qt applies the slider position after this signal: make it the model's.
    const QSignalBlocker block(this);
    setSliderPosition(ToWidget(model_.ThumbPosition()));
}

void TScrollBarView::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace tessarin
