/*
 * Turns the rows in view, a pixel's plane bytes or a stretch of addresses into ranges of the file
 * and passes them to the image's Ensure. Rows and stretches may cross the file's ends, so they are
 * wrapped into it, then sorted and merged by block. An image that is AllHeld is asked for nothing.
 */
#include "view/BytesInView.h"

#include <algorithm>
#include <vector>

namespace tessarin {

namespace {

struct TRange {
    int64_t Start, End;  // [Start, End), inside the file
};

// start reduced into the file, `size` bytes on, as one or two ranges.
void AddAround(std::vector<TRange>& ranges, int64_t fileSize, int64_t start, int64_t size) {
    if (size >= fileSize) {
        ranges.push_back({0, fileSize});
        return;
    }
    // The remainder keeps the sign of start, hence the correction. In a file of 100, start -10 and
    // size 30 become 90 to 120, stored as [90, 100) and [0, 20). fileSize must be above 0.
    start %= fileSize;
    if (start < 0) start += fileSize;
    const int64_t end = start + size;
    ranges.push_back({start, std::min(end, fileSize)});
    if (end > fileSize) ranges.push_back({0, end - fileSize});
}

void EnsureMerged(TFileImage& image, std::vector<TRange>& ranges) {
    // The merge compares a range only with those next in line, so it relies on ascending starts.
    std::sort(ranges.begin(), ranges.end(), [](const TRange& a, const TRange& b) { return a.Start < b.Start; });
    const int64_t block = TFileImage::kBlockSize;
    for (size_t i = 0; i < ranges.size();) {
        TRange merged = ranges[i++];
        // Ranges that share a block are one read.
        while (i < ranges.size() && ranges[i].Start / block <= (merged.End - 1) / block)
            merged.End = std::max(merged.End, ranges[i++].End);
        image.Ensure(merged.Start, merged.End - merged.Start);
    }
}

}  // namespace

void EnsureInView(TFileImage& image, const TGridGeometry& g, int extraRows) {
    if (image.AllHeld() || g.FileSize() <= 0) return;
    const TPictureLayout& layout = g.Layout();
    const int rows = g.PaintedRows() + std::max(extraRows, 0);
    std::vector<TRange> ranges;
    for (int c = 0; c < layout.ShownColumns(); ++c)
        for (int r = 0; r < rows; ++r) {
            if (layout.Tiled()) {
                // The row's bytes in every tile across, a tile column stride apart.
                const int64_t span = int64_t(layout.Shape().TilesAcross - 1) * layout.TileColumnStride() +
                                     layout.TileRowBytes();
                // One range also covers the bytes between the tiles: 3 tiles 64 apart with 8 bytes
                // each make 2 x 64 + 8 = 136.
                AddAround(ranges, g.FileSize(), layout.TileRowBase(c, r), span);
            } else {
                AddAround(ranges, g.FileSize(), layout.RowStart(c, r), layout.BytesAcross());
            }
        }
    EnsureMerged(image, ranges);
}

void EnsurePixel(TFileImage& image, const TPixelBits& pixel) {
    if (image.AllHeld()) return;
    // Plane addresses are passed on as they are, without wrapping.
    for (int j = 0; j < pixel.Planes; ++j) image.Ensure(pixel.PlaneAddress[size_t(j)], 1);
}

void EnsureAround(TFileImage& image, int64_t start, int64_t size) {
    if (image.AllHeld() || image.Size() <= 0 || size <= 0) return;
    std::vector<TRange> ranges;
    AddAround(ranges, image.Size(), start, size);
    EnsureMerged(image, ranges);
}

}  // namespace tessarin
