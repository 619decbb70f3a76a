/*
 * Renders bits into new 32-bit images. BitPicture and CellPicture ask the geometry for each cell's
 * address and mask, so rows past the file's end wrap; BytesPicture lays out plain bytes once,
 * without wrapping.
 */
#include "view/GridPicture.h"

namespace tessarin {

QImage BitPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear) {
    const int cells = 8 * g.ByteWidth();
    QImage picture(cells, rows, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(r));
        for (int k = 0; k < cells; ++k) {
            const TCellBit bit = g.BitAt(k, r);
            line[k] = (image[bit.Address] & bit.Mask) ? set : clear;
        }
    }
    return picture;
}

QImage CellPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear, QRgb line) {
    // The grid starts at the line right of the labels and ends at the line right of the last cell.
    const int left = g.LabelRect(0).Right;
    // The extra pixel each way holds the closing line: one column at cell pitch 12 is 97 pixels
    // wide.
    QImage picture(g.GridRight() - left + 1, rows * g.RowPitch() + 1, QImage::Format_RGB32);
    // Cells are painted over this fill, so the lines are what they leave uncovered.
    picture.fill(line);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < 8 * g.ByteWidth(); ++k) {
            const TCellBit bit = g.BitAt(k, r);
            const TRect cell = g.CellRect(k, r);
            const QRgb colour = (image[bit.Address] & bit.Mask) ? set : clear;
            for (int y = cell.Top; y < cell.Bottom; ++y) {
                auto* px = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = cell.Left; x < cell.Right; ++x) px[x - left] = colour;
            }
        }
    return picture;
}

QImage BytesPicture(std::span<const uint8_t> bytes, std::span<const std::array<uint8_t, 8>> masks, QRgb set,
                    QRgb clear) {
    const size_t width = masks.size();
    // Rounds up, so 7 bytes under 3 masks make 3 rows; masks must not be empty, as its size
    // divides.
    const size_t rows = (bytes.size() + width - 1) / width;
    QImage picture(int(8 * width), int(rows), QImage::Format_RGB32);
    // Only set bits are written below, so clear bits and the cells after the last byte keep this
    // colour.
    picture.fill(clear);
    for (size_t b = 0; b < bytes.size(); ++b) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(int(b / width)));
        const auto& mask = masks[b % width];
        for (size_t i = 0; i < 8; ++i)
            if (bytes[b] & mask[i]) line[8 * (b % width) + i] = set;
    }
    return picture;
}

}  // namespace tessarin
