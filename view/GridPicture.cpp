#include "view/GridPicture.h"

#include <algorithm>

namespace tessarin {

namespace {

// Each cell's value on `rows` screen rows of the whole picture, panned or not: a row at
// a time, `cell(x, r, value)` for every cell x of row r.
template <class OnCell>
void ForEachCell(const TPictureLayout& layout, const uint8_t* image, int rows, OnCell cell) {
    const int across = layout.PixelsPerByte();
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < layout.ScreenBytes(); ++b)
            for (int i = 0; i < across; ++i) cell(across * b + i, r, layout.At(across * b + i, r).Value(image));
}

// The value of each cell of the rows at the size shown, `pixel(x, y, value)`, with the
// lines between the cells as `line`.
template <class OnPixel>
void ForEachShownPixel(const TGridGeometry& g, const uint8_t* image, int rows, int line, OnPixel pixel) {
    const QSize size = CellPictureSize(g, rows);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) pixel(x, y, line);
    const int left = g.LineWidth(), cellWidth = g.CellPitch() - g.LineWidth();
    ForEachCell(g.Layout(), image, rows, [&](int x, int r, int value) {
        const int cellLeft = left + x * g.CellPitch();
        for (int y = r * g.RowPitch() + g.LineWidth(); y < (r + 1) * g.RowPitch(); ++y)
            for (int i = 0; i < cellWidth; ++i) pixel(cellLeft + i, y, value);
    });
}

// The palette index nearest to a colour, for lines a full palette has no room for.
int NearestIndex(std::span<const QRgb> palette, QRgb colour) {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int64_t dr = qRed(palette[i]) - qRed(colour), dg = qGreen(palette[i]) - qGreen(colour),
                      db = qBlue(palette[i]) - qBlue(colour);
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

}  // namespace

QImage PixelPicture(const TPictureLayout& layout, const uint8_t* image, int rows, std::span<const QRgb> palette) {
    QImage picture(layout.Width(), rows, QImage::Format_RGB32);
    ForEachCell(layout, image, rows, [&](int x, int r, int value) {
        reinterpret_cast<QRgb*>(picture.scanLine(r))[x] = palette[size_t(value)];
    });
    return picture;
}

QSize CellPictureSize(const TGridGeometry& g, int rows) {
    return {g.ScreenBytes() * g.ColumnPitch() + 1, rows * g.RowPitch() + 1};
}

QImage CellPicture(const TGridGeometry& g, const uint8_t* image, int rows, std::span<const QRgb> palette, QRgb line) {
    // The grid from the line right of the labels to the line right of the last cell,
    // the whole width whatever the pan shows.
    QImage picture(CellPictureSize(g, rows), QImage::Format_RGB32);
    picture.fill(line);
    const int left = g.LineWidth(), cellWidth = g.CellPitch() - g.LineWidth();
    ForEachCell(g.Layout(), image, rows, [&](int x, int r, int value) {
        const int cellLeft = left + x * g.CellPitch();
        for (int y = r * g.RowPitch() + g.LineWidth(); y < (r + 1) * g.RowPitch(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)) + cellLeft, cellWidth, palette[size_t(value)]);
    });
    return picture;
}

QImage IndexedPicture(const TGridGeometry& g, const uint8_t* image, int rows, std::span<const QRgb> palette,
                      bool cells, QRgb line) {
    QList<QRgb> table(palette.begin(), palette.end());
    int lineIndex = 0;
    if (cells) {
        lineIndex = palette.size() < 256 ? int(palette.size()) : NearestIndex(palette, line);
        if (lineIndex == int(table.size())) table.push_back(line);
    }
    const QSize size = cells ? CellPictureSize(g, rows) : QSize(g.Layout().Width(), rows);
    QImage picture(size, QImage::Format_Indexed8);
    picture.setColorTable(table);
    const auto put = [&](int x, int y, int value) { picture.scanLine(y)[x] = uchar(value); };
    if (cells) ForEachShownPixel(g, image, rows, lineIndex, put);
    else ForEachCell(g.Layout(), image, rows, put);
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
