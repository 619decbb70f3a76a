#include "view/ShownBytes.h"

#include <algorithm>

namespace tessarin {

TShownBytes::TShownBytes(const TGridGeometry& g) : layout_(g.Layout()) {
    const int first = g.Pan(), end = g.EndShownByte(), across = layout_.BytesAcross();
    count_ = std::max(0, end - first);
    masks_.resize(size_t(count_));
    for (int b = first; b < end;) {
        // The places of one strip in view.
        const int stripEnd = std::min(end, (b / across + 1) * across);
        const TScreenByte at = layout_.ByteAt(b);
        runs_.push_back({at.Column, b - first, stripEnd - b, at.Byte, layout_.ByteStep()});
        std::array<uint8_t, 8> masks{};
        for (int i = 0; i < 8; ++i) masks[size_t(i)] = layout_.Mask(at.Column, i);
        std::fill(masks_.begin() + (b - first), masks_.begin() + (stripEnd - first), masks);
        b = stripEnd;
    }
}

void TShownBytes::Row(int64_t r, const uint8_t* bytes, std::vector<uint8_t>& out) const {
    out.resize(size_t(count_));
    const int64_t n = layout_.FileSize();
    for (const TPlaceRun& run : runs_) {
        const int64_t start = layout_.RowStart(run.Column, r);
        for (int k = 0; k < run.Count; ++k) {
            const int64_t a = start + run.First + int64_t(k) * run.Step;
            out[size_t(run.Place + k)] = bytes[a < n ? a : a % n];
        }
    }
}

}  // namespace tessarin
