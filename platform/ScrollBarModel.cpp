/*
 * Keeps a scroll position within its range and reports changes. Gestures and thumb drags become
 * targets for SetPosition, which clamps them and, if the position moved, runs OnStateChange and
 * then OnChange.
 */
#include "platform/ScrollBarModel.h"

#include <algorithm>

namespace tessarin {

// With a maximum of 100 and a stride of 16, target 110 has remainder 14 and lands on 94; target -3
// has remainder 13 and lands on 13. With a maximum of 5 neither place exists, so they land on 5
// and 0.
int TScrollBarModel::Clamped(long long target) const {
    if (target >= 0 && target <= max_) return static_cast<int>(target);
    const long long stride = rowStride_;
    const long long remainder = (target % stride + stride) % stride;
    if (target < 0) return remainder <= max_ ? static_cast<int>(remainder) : 0;
    const long long last = max_ - ((max_ - remainder) % stride + stride) % stride;
    return last >= 0 ? static_cast<int>(last) : max_;
}

void TScrollBarModel::Notify() {
    if (OnStateChange) OnStateChange();
}

bool TScrollBarModel::SetMax(int max) {
    if (max < 0) max = 0;
    if (max < pageSize_) pageSize_ = 0;
    max_ = max;
    const int old = position_;
    position_ = Clamped(position_);
    const bool changed = position_ != old;
    if (changed) enabled_ = true;
    // Raised even when the position stays, because the range may have moved.
    Notify();
    if (changed && OnChange) OnChange();
    return changed;
}

bool TScrollBarModel::SetPosition(long long position) {
    const int target = Clamped(position);
    if (target == position_) return false;
    position_ = target;
    enabled_ = true;
    Notify();
    if (OnChange) OnChange();
    return true;
}

void TScrollBarModel::SetPageSize(int page) {
    // A page above the maximum is ignored, so raise the maximum first when both grow.
    if (page < 0 || page == pageSize_ || page > max_) return;
    pageSize_ = page;
    Notify();
}

void TScrollBarModel::SetSmallChange(int v) { smallChange_ = v; }
// Clamped divides by the stride, so it must not be 0.
void TScrollBarModel::SetRowStride(int stride) { rowStride_ = std::max(stride, 1); }
void TScrollBarModel::SetLargeChange(int v) { largeChange_ = v; }

void TScrollBarModel::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Notify();
}

int TScrollBarModel::ThumbTravelEnd() const {
    return pageSize_ > 0 ? max_ - pageSize_ + 1 : max_;
}

// With a maximum of 100 and a page of 20 the thumb stops at 81, though the position may be 95.
int TScrollBarModel::ThumbPosition() const { return std::min(position_, ThumbTravelEnd()); }

bool TScrollBarModel::Apply(Gesture g) {
    // Widened so that adding a change cannot overflow an int before the clamp.
    const long long p = position_;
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

// A drag ends where the thumb does, 81 in that example, while Bottom goes on to 100.
bool TScrollBarModel::DragThumbTo(int thumbPosition) {
    return SetPosition(std::clamp(thumbPosition, 0, ThumbTravelEnd()));
}

}  // namespace tessarin
