#include "view/GridPicture.h"

#include <algorithm>

namespace tessarin {

namespace {

// Each cell's colour on `rows` screen rows of the whole picture, panned or not: a row
// at a time, `cell(x, r, colour)` for every cell x of row r.
template <class OnCell>
void ForEachCell(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear, OnCell cell) {
    const TPictureLayout& layout = g.Layout();
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < layout.ScreenBytes(); ++b) {
            const TScreenByte at = layout.ByteAt(b);
            const uint8_t byte = image[layout.Address(at.Column, r, at.Byte)];
            for (int i = 0; i < 8; ++i) cell(8 * b + i, r, (byte & layout.Mask(at.Column, i)) ? set : clear);
        }
}

}  // namespace

QImage BitPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear) {
    QImage picture(g.Layout().Width(), rows, QImage::Format_RGB32);
    ForEachCell(g, image, rows, set, clear,
                [&](int x, int r, QRgb colour) { reinterpret_cast<QRgb*>(picture.scanLine(r))[x] = colour; });
    return picture;
}

QSize CellPictureSize(const TGridGeometry& g, int rows) {
    return {g.ScreenBytes() * g.ColumnPitch() + 1, rows * g.RowPitch() + 1};
}

QImage CellPicture(const TGridGeometry& g, const uint8_t* image, int rows, QRgb set, QRgb clear, QRgb line) {
    // The grid from the line right of the labels to the line right of the last cell,
    // the whole width whatever the pan shows.
    QImage picture(CellPictureSize(g, rows), QImage::Format_RGB32);
    picture.fill(line);
    const int left = g.LineWidth(), cellWidth = g.CellPitch() - g.LineWidth();
    ForEachCell(g, image, rows, set, clear, [&](int x, int r, QRgb colour) {
        const int cellLeft = left + x * g.CellPitch();
        for (int y = r * g.RowPitch() + g.LineWidth(); y < (r + 1) * g.RowPitch(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)) + cellLeft, cellWidth, colour);
    });
    return picture;
}

QImage BytesPicture(std::span<const uint8_t> bytes, std::span<const std::array<uint8_t, 8>> masks, QRgb set,
                    QRgb clear) {
    const size_t width = masks.size();
    const size_t rows = (bytes.size() + width - 1) / width;
    QImage picture(int(8 * width), int(rows), QImage::Format_RGB32);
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
