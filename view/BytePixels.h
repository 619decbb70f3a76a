#pragma once
// The pixels of one byte's touching cells for every byte value, as a zoomed-out paint
// lays them down: each cell `cellWidth` pixels of its value's colour, in one column's
// pixel order. A row of six columns then costs six short copies instead of forty-eight
// fills. Made again only when the pixel order, width or colours change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessarin {

class TBytePixels {
public:
    // masks[i]: the bits of cell i (the first `cells`, from the left); a cell shows
    // palette[its bits' value].
    void Prepare(const std::array<uint8_t, 8>& masks, int cells, int cellWidth, std::span<const uint32_t> palette);
    // PerByte() pixels, leftmost cell first.
    const uint32_t* Of(uint8_t byte) const { return pixels_.data() + size_t(byte) * PerByte(); }
    int PerByte() const { return cells_ * cellWidth_; }

private:
    std::array<uint8_t, 8> masks_{};
    int cells_ = 0, cellWidth_ = 0;
    std::vector<uint32_t> palette_;
    std::vector<uint32_t> pixels_;
};

// Every byte value's cell values, one a byte of a 64-bit word from the leftmost cell:
// cell i holds the byte's bits under masks[i], shifted down to bit 0. A pixel of planes
// is their words ORed, plane j's shifted up j x (bits a cell). Lined rows read their
// values through it instead of working every cell's bits out.
class TByteValues {
public:
    void Prepare(const std::array<uint8_t, 8>& masks, int cells);
    uint64_t Of(uint8_t byte) const { return values_[byte]; }

private:
    std::array<uint64_t, 256> values_{};
};

}  // namespace tessarin
