/*
 * Turns gestures and range changes into clamped positions. Gestures and drags work out a target
 * and hand it to SetPosition, while SetMax clamps the position itself. Both run OnStateChange
 * before OnChange, so a following widget is up to date when the program reacts.
 */
#include "platform/ScrollBarModel.h"

#include <algorithm>

namespace tessarin {

int64_t TScrollBarModel::Clamped(int64_t target) const {
    if (target >= 0 && target <= max_) return target;
    const int64_t stride = rowStride_;
    // % keeps the sign of its left side, so the stride is added back: -3 with stride 16 gives 13.
    const int64_t remainder = (target % stride + stride) % stride;
    if (target < 0) return remainder <= max_ ? remainder : 0;
    // Steps back from max_ to the target's remainder: max 100, stride 16, target 110 has remainder
    // 14 and lands on 94.
    const int64_t last = max_ - ((max_ - remainder) % stride + stride) % stride;
    return last >= 0 ? last : max_;
}

void TScrollBarModel::Notify() {
    if (OnStateChange) OnStateChange();
}

bool TScrollBarModel::SetMax(int64_t max) {
    if (max < 0) max = 0;
    // Keeps pageSize_ within max_, so ThumbTravelEnd stays non-negative and DragThumbTo's clamp
    // has valid bounds.
    if (max < pageSize_) pageSize_ = 0;
    max_ = max;
    const int64_t old = position_;
    position_ = Clamped(position_);
    const bool changed = position_ != old;
    if (changed) enabled_ = true;
    // Runs even when the position held, since the range may have moved.
    Notify();
    if (changed && OnChange) OnChange();
    return changed;
}

bool TScrollBarModel::SetPosition(int64_t position) {
    const int64_t target = Clamped(position);
    if (target == position_) return false;
    position_ = target;
    enabled_ = true;
    Notify();
    if (OnChange) OnChange();
    return true;
}

void TScrollBarModel::SetPageSize(int64_t page) {
    if (page < 0 || page == pageSize_ || page > max_) return;
    pageSize_ = page;
    Notify();
}

void TScrollBarModel::SetSmallChange(int64_t v) { smallChange_ = v; }
void TScrollBarModel::SetRowStride(int64_t stride) { rowStride_ = std::max<int64_t>(stride, 1); }
void TScrollBarModel::SetLargeChange(int64_t v) { largeChange_ = v; }

void TScrollBarModel::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Notify();
}

int64_t TScrollBarModel::ThumbTravelEnd() const {
    // Max 100 with page 10 gives 91; positions 92 to 100 show the thumb there, beyond a drag's
    // reach.
    return pageSize_ > 0 ? max_ - pageSize_ + 1 : max_;
}

int64_t TScrollBarModel::ThumbPosition() const { return std::min(position_, ThumbTravelEnd()); }

bool TScrollBarModel::Apply(Gesture g) {
    const int64_t p = position_;
    switch (g) {
        case Gesture::LineUp: return SetPosition(p - smallChange_);
        case Gesture::LineDown: return SetPosition(p + smallChange_);
        case Gesture::PageUp: return SetPosition(p - largeChange_);
        case Gesture::PageDown: return SetPosition(p + largeChange_);
        case Gesture::Top: return SetPosition(0);
        case Gesture::Bottom: return SetPosition(max_);
    }
    return false;
}

bool TScrollBarModel::DragThumbTo(int64_t thumbPosition) {
    return SetPosition(std::clamp<int64_t>(thumbPosition, 0, ThumbTravelEnd()));
}

}  // namespace tessarin
