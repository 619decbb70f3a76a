#pragma once
// The rules of the window's scroll bars, with no widget attached.
//
// Positions run from 0 to Max, 64-bit: a position is a byte of a file of any size. Every setter clamps the position into that range;
// when a setter leaves the position different from before, the bar enables itself
// and runs OnChange before the setter returns (OnChange sees the new range).
//
// Positions come in rows of RowStride() (the window's row stride, 1 by default). A
// target past either end lands on the position nearest that end that keeps the
// target's place in its row (its remainder modulo the stride), so a picture stored
// row by row stays lined up when a move is cut short; only when the range holds no
// such position does it land on the end itself. With a stride of 1 this is the plain
// clamp to 0..Max. Top and Bottom still go to 0 and Max exactly.
// A setter that leaves the position as it was raises nothing, even if the range moved.
//
// Unlike the classic control this one never refuses a range: a maximum below 0
// becomes 0, and a maximum below the page size in force drops the page size to 0.
// That keeps files shorter than a window of rows loadable and scrollable.
#include <cstdint>
#include <functional>

namespace tessarin {

class TScrollBarModel {
public:
    enum class Gesture { LineUp, LineDown, PageUp, PageDown, Top, Bottom };

    std::function<void()> OnChange;      // the program's change event
    std::function<void()> OnStateChange; // lets a widget follow any change of range, page or position

    int64_t Min() const { return 0; }
    int64_t Max() const { return max_; }
    int64_t Position() const { return position_; }
    int64_t PageSize() const { return pageSize_; }
    int64_t SmallChange() const { return smallChange_; }
    int64_t LargeChange() const { return largeChange_; }
    bool Enabled() const { return enabled_; }
    int64_t RowStride() const { return rowStride_; }
    // The position SetPosition(target) would take, by the clamp above.
    int64_t Clamped(int64_t target) const;

    // Each returns whether the position changed (and so whether OnChange ran).
    bool SetMax(int64_t max);
    bool SetPosition(int64_t position);
    // Ignored when equal to the page in force, above the maximum, or negative.
    void SetPageSize(int64_t page);
    void SetSmallChange(int64_t v);
    void SetLargeChange(int64_t v);  // takes any value, 0 included
    void SetEnabled(bool enabled);
    // Values below 1 count as 1. Leaves the position alone: it is in range already.
    void SetRowStride(int64_t stride);

    // Last position the thumb can reach: Max - PageSize + 1 with a page, Max without.
    int64_t ThumbTravelEnd() const;
    // The thumb position shown for the current position.
    int64_t ThumbPosition() const;

    // User gestures: each becomes a clamped target set through SetPosition.
    bool Apply(Gesture g);
    bool DragThumbTo(int64_t thumbPosition);

private:
    void Notify();
    int64_t max_ = 100;
    int64_t position_ = 0;
    int64_t pageSize_ = 0;
    int64_t smallChange_ = 1;
    int64_t largeChange_ = 1;
    int64_t rowStride_ = 1;
    bool enabled_ = true;
};

}  // namespace tessarin
