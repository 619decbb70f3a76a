#pragma once
// A pixel rectangle: what the canvas fills and frames, and what the grid's geometry
// answers in. Plain C++, so the geometry needs no Qt.

namespace tessarin {

// Right and bottom edges exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace tessarin
