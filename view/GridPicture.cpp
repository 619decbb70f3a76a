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
    QImage picture(g.GridRight() - left + 1, rows * g.RowPitch() + 1, QImage::Format_RGB32);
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

QImage BytesPicture(std::span<const uint8_t> bytes, const uint8_t (&masks)[8], QRgb set, QRgb clear) {
    QImage picture(8, int(bytes.size()), QImage::Format_RGB32);
    for (size_t r = 0; r < bytes.size(); ++r) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(int(r)));
        for (int i = 0; i < 8; ++i) line[i] = (bytes[r] & masks[i]) ? set : clear;
    }
    return picture;
}

}  // namespace tessarin
