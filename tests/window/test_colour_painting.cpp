// Colour pixels on the canvas: every pixel format, zoomed out (cells of 1 to 3 pixels
// that touch) and at actual size, as a picture panned across and as byte columns,
// mirrored and descending, with planes on offsets of their own, some wrapping round the
// file's end. Every pixel of every cell in view must be the colour of its value, worked
// out here from the bytes alone.
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

// Colour v of the palette file the tests load: red is v, so no two colours are alike,
// and the three channels differ, so none can stand in for another.
QRgb TestColour(int v) { return qRgb(v, (v * 5 + 40) & 255, (v * 11 + 90) & 255); }

// The value of a pixel from the rules of the formats: a pixel row is `strips` pictures
// `across` bytes wide side by side; plane j of strip s is column s x planes + j, whose
// row r starts at its offset + r x stride (or as far before the file's end, descending);
// a byte's pixels are its bits from the most significant, `bits` at a time; plane j
// gives bit j of a planar value. Mirror reverses the whole row.
struct ColourModel {
    int planes = 1, bits = 1, strips = 1, across = 1;
    int64_t stride = 1, size = 1;
    std::array<int32_t, kMaxColumns> offsets{};
    bool ascend = true, mirror = false;

    int PixelsPerByte() const { return 8 / bits; }
    int Width() const { return strips * across * PixelsPerByte(); }
    int Value(const std::vector<uint8_t>& bytes, int x, int64_t row) const {
        if (mirror) x = Width() - 1 - x;
        const int place = x / PixelsPerByte(), i = x % PixelsPerByte();
        const int strip = place / across, byte = place % across;
        int value = 0;
        for (int j = 0; j < planes; ++j) {
            const int64_t offset = offsets[size_t(strip * planes + j)];
            const int64_t start = ascend ? offset + row * stride : size - 1 - offset - row * stride;
            const int64_t address = ((start + byte) % size + size) % size;
            const int pixel = (bytes[size_t(address)] >> (8 - bits * (i + 1))) & ((1 << bits) - 1);
            value |= pixel << (j * bits);
        }
        return value;
    }
};

class ColourPainting : public WindowFixture {
protected:
    void SetUp() override {
        bytes = Pattern(100000, 29);
        StartWith(bytes);
        SetClientHeight(150);
        std::vector<uint8_t> act;
        for (int v = 0; v < 256; ++v)
            for (const int channel : {qRed(TestColour(v)), qGreen(TestColour(v)), qBlue(TestColour(v))})
                act.push_back(uint8_t(channel));
        ASSERT_EQ(form->LoadPaletteFile(dir.Write("colours.act", act)), "");
    }

    // Shows the bytes in `format` at zoom `level`, the columns on `offsets` and the
    // picture (when there is one) panned by `pan`, with the lead column current so that
    // no frame covers a cell.
    void Show(TPixelFormat format, int level, const std::array<int32_t, kMaxColumns>& offsets, int pan) {
        auto& f = *form;
        f.SetPixelFormat(format);
        f.SetZoomLevel(level);
        Settle();
        f.State.ColumnOffsets = offsets;
        f.State.CurrentColumn = f.Geometry().LeadColumn();
        if (f.State.PictureWidth > 0) f.PanTo(pan);
        f.RepaintNow();
        Settle();
    }

    ColourModel Model() const {
        const auto& s = form->State;
        ColourModel m;
        m.planes = PlanesOf(s.PixelFormat);
        m.bits = PixelBitsOf(s.PixelFormat);
        m.strips = s.PictureWidth > 0 ? 1 : s.ByteWidth / m.planes;
        m.across = std::max(s.PictureWidth, 1);
        m.stride = s.RowStride;
        m.size = s.FileSize;
        m.offsets = s.ColumnOffsets;
        m.ascend = form->Ascend1->Checked();
        m.mirror = form->Mirror1->Checked();
        return m;
    }

    // Every pixel of every cell from the label column to the view's right edge, down
    // to the canvas's bottom (the last row cut by it included).
    ::testing::AssertionResult CellsShowValues() {
        const auto& s = form->State;
        const TGridGeometry g = form->Geometry();
        const ColourModel m = Model();
        const QImage& image = form->Canvas().Image();
        const int line = g.LineWidth(), pitch = s.CellWidth + line;
        const int first = m.PixelsPerByte() * g.Pan();  // the first cell in view
        const int right = std::min(g.ViewRight(), image.width());
        if (right - s.OffsetWidth < std::min(form->ClientWidth() - 18 - s.OffsetWidth, m.Width() * pitch) - pitch)
            return ::testing::AssertionFailure() << "the view ends at " << right;
        int64_t checked = 0;
        for (int y = 0; y < image.height(); ++y) {
            if (line && y % s.RowHeight < line) continue;
            const int64_t row = y / s.RowHeight;
            const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = s.OffsetWidth; x < right; ++x) {
                const int within = (x - s.OffsetWidth) % pitch, cell = first + (x - s.OffsetWidth) / pitch;
                if (within < line) continue;
                if (cell >= m.Width()) return ::testing::AssertionFailure() << "pixel " << x << " lies past the grid";
                const int value = m.Value(bytes, cell, row);
                if (pixels[x] != TestColour(value))
                    return ::testing::AssertionFailure()
                           << "cell " << cell << " of row " << row << " at (" << x << ", " << y << ") shows "
                           << QString::asprintf("#%08x instead of #%08x", pixels[x], TestColour(value)).toStdString()
                           << " (value " << value << ")";
                ++checked;
            }
        }
        if (checked < 256) return ::testing::AssertionFailure() << "only " << checked << " pixels checked";
        return ::testing::AssertionSuccess();
    }

    // Every format at every zoom level that shows cells of 1 to 3 pixels, and at actual
    // size, plain and then mirrored and descending.
    void ExpectEveryFormatAndLevel(const std::array<int32_t, kMaxColumns>& offsets, int pan) {
        for (const bool turned : {false, true}) {
            if (turned) {
                Trigger(form->Mirror1);
                Trigger(form->Desend1);
            }
            for (const auto& info : kPixelFormats)
                for (const int level : {0, 1, 2, kActualSize}) {
                    const int pitch = kZoomRowPitches[size_t(level)];
                    SCOPED_TRACE(std::string(info.Name) + " at row pitch " + std::to_string(pitch) +
                                 (turned ? ", mirrored, descending" : ""));
                    Show(info.Format, level, offsets, pan);
                    ASSERT_EQ(form->State.PixelFormat, info.Format);
                    ASSERT_TRUE(CellsShowValues());
                }
        }
    }

    std::vector<uint8_t> bytes;
};

// The planes far apart: two read in place down the whole view, one wrapping round the
// file's end and one starting before its start, which are gathered first. 300 bytes
// across is wider than the window at every level, so the last place in view is cut.
TEST_F(ColourPainting, APicturePannedShowsEveryPixelsValue) {
    form->SetPictureWidth(300);
    Settle();
    ASSERT_EQ(form->State.PictureWidth, 300);
    ExpectEveryFormatAndLevel({1000, 52345, 99990, -700, 0, 0}, 7);
}

TEST_F(ColourPainting, ByteColumnsShowEveryPixelsValue) {
    SetByteWidth(6);
    ExpectEveryFormatAndLevel({5, 40000, 99999, 123, 77777, -3}, 0);
}

}  // namespace
}  // namespace tessarin::test
