#pragma once
// The pixels of one byte's eight touching cells for every byte value, as a zoomed-out
// paint lays them down: each cell `cellWidth` pixels of the set or clear colour, in
// one column's bit order. A row of six columns then costs six short copies instead of
// forty-eight fills. Made again only when the bit order, width or colours change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessarin {

class TBytePixels {
public:
    void Prepare(const std::array<uint8_t, 8>& masks, int cellWidth, uint32_t set, uint32_t clear);
    // 8 * cellWidth pixels, leftmost cell first.
    const uint32_t* Of(uint8_t byte) const { return pixels_.data() + size_t(byte) * PerByte(); }
    int PerByte() const { return 8 * cellWidth_; }

private:
    std::array<uint8_t, 8> masks_{};
    int cellWidth_ = 0;
    uint32_t set_ = 0, clear_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace tessarin
