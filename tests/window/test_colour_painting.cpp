// Colour pixels on the canvas: every pixel format, zoomed out (cells of 1 to 3 pixels
// that touch) and at actual size, as a picture panned across and as byte columns,
// mirrored and descending, with planes on offsets of their own, some wrapping round the
// file's end. Every pixel of every cell in view must be the colour of its value, worked
// out here from the bytes alone. Tile sheets of every format, in every order, zoomed out
// as the zoomed-out painter lays them by itself: each pixel the colour the layout gives
// its bits.
#include <functional>

#include "support/TestSupport.h"
#include "view/ZoomedOutPainter.h"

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
    std::array<int64_t, kMaxColumns> offsets{};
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
        bytes = Pattern(fileSize, 29);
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
    void Show(TPixelFormat format, int level, const std::array<int64_t, kMaxColumns>& offsets, int pan) {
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

    // The value pixel `cell` of screen row `row` shows: by the formats' rules worked out
    // here, or for a tile sheet its bits where the layout places them.
    int ExpectedValue(const TGridGeometry& g, const ColourModel& m, int cell, int64_t row) const {
        return form->State.Tiles.On ? g.Layout().At(cell, row).Value(bytes.data()) : m.Value(bytes, cell, row);
    }

    // Every pixel of every cell from the label column to the view's right edge, down
    // to the canvas's bottom (the last row cut by it included), or of `image` down to
    // `height`.
    ::testing::AssertionResult CellsShowValues() { return CellsShowValues(form->Canvas().Image(), -1); }
    ::testing::AssertionResult CellsShowValues(const QImage& image, int height) {
        const auto& s = form->State;
        const TGridGeometry g = form->Geometry();
        const ColourModel m = Model();
        const int line = g.LineWidth(), pitch = s.CellWidth + line;
        const int first = m.PixelsPerByte() * g.Pan();  // the first cell in view
        const int right = std::min(g.ViewRight(), image.width());
        if (right - s.OffsetWidth < std::min(form->ClientWidth() - 18 - s.OffsetWidth, m.Width() * pitch) - pitch)
            return ::testing::AssertionFailure() << "the view ends at " << right;
        int64_t checked = 0;
        // A row's values, worked out once for all its pixel rows and pixels.
        std::vector<int> values;
        int64_t valuesRow = -1;
        for (int y = 0; y < (height < 0 ? image.height() : height); ++y) {
            if (line && y % s.RowHeight < line) continue;
            const int64_t row = y / s.RowHeight;
            if (row != valuesRow) {
                values.assign(size_t(m.Width() - first), -1);
                valuesRow = row;
            }
            const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = s.OffsetWidth; x < right; ++x) {
                const int within = (x - s.OffsetWidth) % pitch, cell = first + (x - s.OffsetWidth) / pitch;
                if (within < line) continue;
                if (cell >= m.Width()) return ::testing::AssertionFailure() << "pixel " << x << " lies past the grid";
                int& value = values[size_t(cell - first)];
                if (value < 0) value = ExpectedValue(g, m, cell, row);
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
    void ExpectEveryFormatAndLevel(const std::array<int64_t, kMaxColumns>& offsets, int pan) {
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

    // What a zoomed-out painter of its own lays of the window's grid as it stands, on a
    // canvas of the window's size: its rows, and the picture in `image`.
    int LaidZoomedOut(QImage& image) {
        TCanvas canvas(form->palette());
        canvas.SetSize(form->Canvas().Width(), form->Canvas().Height(), TColor::clBtnFace);
        const std::vector<QRgb> palette = form->ShownPalette();
        TZoomedOutPainter painter;
        const int rows = painter.Paint(canvas, form->Geometry(), form->State.Bytes.Data(),
                                       form->State.CurrentColumn, form->State.OffsetFormat, form->WindowFont(),
                                       {palette, canvas.Rgb(TColor::clInfoBk)});
        image = canvas.Image();
        return rows;
    }

    size_t fileSize = 100000;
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

// A picture of one byte a pixel zoomed all the way out in a tall window: a paint large
// enough for the painter's helper thread to lay some of its rows, a few at a time,
// plainly and mirrored and descending, at two offsets.
TEST_F(ColourPainting, ALargePackedPictureLaidOnTwoThreadsShowsEveryPixelsValue) {
    SetClientHeight(560);
    form->SetPictureWidth(2000);
    Settle();
    for (const bool turned : {false, true}) {
        if (turned) {
            Trigger(form->Mirror1);
            Trigger(form->Desend1);
        }
        for (const int32_t offset : {1000, 37000}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + (turned ? ", mirrored, descending" : ""));
            Show(TPixelFormat::Packed8, 0, {offset}, 3);
            const TGridGeometry g = form->Geometry();
            ASSERT_GE(int64_t(g.ViewRight() - form->State.OffsetWidth) * g.PaintedRows(),
                      TZoomedOutPainter::kHelpedPixels + 2000)
                << "a paint too small for the helper thread";
            ASSERT_TRUE(CellsShowValues());
        }
    }
}

// Tile sheets: each row's bytes lie in its tiles, a tile column apart, the rows of a
// block of tiles in their order's places, every plane on its own offset.
class TilePainting : public ColourPainting {
protected:
    // Room for a block of 128 x 128 tiles of 64 bytes on either side of the view.
    TilePainting() { fileSize = 4 << 20; }

    struct TSheet {
        std::string Name;
        std::function<void()> Choose;  // the format and its tiles, 16 across
    };

    // The sheet chosen, then `across` tiles wide in `order`, its planes where the format
    // put them from `base` on, panned by `pan`, at zoom `level`, the lead column current.
    void Show(const TSheet& sheet, TTileOrder order, int across, int32_t base, int pan, int level) {
        auto& f = *form;
        sheet.Choose();
        const auto tiles = f.State.Tiles;
        ASSERT_TRUE(tiles.On) << sheet.Name;
        f.SetTiles({true, tiles.Width, tiles.Height, across, tiles.Bytes, order});
        f.SetZoomLevel(level);
        Settle();
        const int lead = f.Geometry().LeadColumn();
        const auto offsets = f.State.ColumnOffsets;
        for (int c = 0; c < f.State.ByteWidth; ++c)
            f.State.ColumnOffsets[size_t(c)] = base + offsets[size_t(c)] - offsets[size_t(lead)];
        f.State.CurrentColumn = lead;
        f.PanTo(pan);
        f.RepaintNow();
        Settle();
        ASSERT_EQ(f.State.Tiles.Across, across);
        ASSERT_EQ(f.State.Tiles.Order, order);
        ASSERT_EQ(f.Geometry().Pan(), pan);
    }

    // The window shows every pixel's value, and so does a zoomed-out painter of its own,
    // which lays rows by itself unless `wraps` (some byte in view lies round the file's
    // end, which only the cell-by-cell path reduces).
    void ExpectPixels(int level, bool wraps) {
        ASSERT_TRUE(CellsShowValues());
        if (level == kActualSize) return;
        QImage laid;
        const int rows = LaidZoomedOut(laid);
        if (wraps) {
            EXPECT_EQ(rows, 0) << "wrapping tiles laid by the zoomed-out painter";
            return;
        }
        const int pitch = kZoomRowPitches[size_t(level)];
        ASSERT_GT(rows, 0) << "tiles left to the cell-by-cell path";
        ASSERT_EQ(rows, std::min(form->Geometry().PaintedRows(), laid.height() / pitch)) << "every row wholly on it";
        ASSERT_TRUE(CellsShowValues(laid, rows * pitch));
    }

    std::vector<TSheet> Sheets() {
        const auto preset = [this](const char* name) {
            return TSheet{name, [this, name] { Trigger(form->FindComponent(std::string("Preset_") + name)); }};
        };
        return {{"1 bit, 16 x 16",
                 [this] {
                     form->SetPixelFormat(TPixelFormat::OneBit);
                     form->State.RowStride = 1;
                     form->SetTiles({true, 16, 16, 16, 0, TTileOrder::Rows});
                 }},
                preset("snes4"),
                preset("nes"),
                preset("gba4"),
                preset("gba8")};
    }

    // Every sheet in every order at every zoom level of 1 to 3 pixels and at actual size,
    // plainly, mirrored, descending, and both, `across` tiles wide, far enough from the
    // file's ends that no byte in view runs round them.
    void ExpectEverySheet(int across, int pan) {
        for (const bool mirror : {false, true})
            for (const bool descend : {false, true}) {
                if (mirror != form->Mirror1->Checked()) Trigger(form->Mirror1);
                Trigger(descend ? form->Desend1 : form->Ascend1);
                for (const TSheet& sheet : Sheets())
                    for (const TTileOrder order : {TTileOrder::Rows, TTileOrder::Columns, TTileOrder::Pairs})
                        for (const int level : {0, 1, 2, kActualSize}) {
                            SCOPED_TRACE(sheet.Name + ", order " + std::to_string(int(order)) + " at row pitch " +
                                         std::to_string(kZoomRowPitches[size_t(level)]) +
                                         (mirror ? ", mirrored" : "") + (descend ? ", descending" : ""));
                            Show(sheet, order, across, descend ? 3 << 20 : 20000, pan, level);
                            if (HasFatalFailure()) return;
                            ExpectPixels(level, false);
                            if (HasFatalFailure()) return;
                        }
            }
    }
};

// Sheets as wide as the window holds: every tile whole.
TEST_F(TilePainting, ASheetZoomedOutShowsEveryPixelsValue) {
    SetClientHeight(80);
    ExpectEverySheet(16, 0);
}

// Sheets wider than the window, panned into the middle of a tile (of those more than
// a byte across): the first and last tiles in view are cut, at the client's edge within
// a byte.
TEST_F(TilePainting, AWideSheetPannedShowsEveryPixelsValue) {
    SetClientHeight(80);
    ExpectEverySheet(128, 5);
}

// Near the file's end (ascending) or start (descending) a sheet's rows run round it: the
// cell-by-cell path shows them, reduced into the file.
TEST_F(TilePainting, ASheetRunningRoundTheFileShowsEveryPixelsValue) {
    SetClientHeight(80);
    for (const bool descend : {false, true}) {
        Trigger(descend ? form->Desend1 : form->Ascend1);
        for (const TSheet& sheet : Sheets())
            for (const int level : {0, 2}) {
                SCOPED_TRACE(sheet.Name + " at row pitch " + std::to_string(kZoomRowPitches[size_t(level)]) +
                             (descend ? ", descending" : ""));
                Show(sheet, TTileOrder::Rows, 16, descend ? 100 : int32_t(bytes.size()) - 500, 0, level);
                if (HasFatalFailure()) return;
                ExpectPixels(level, true);
                if (HasFatalFailure()) return;
            }
    }
}

}  // namespace
}  // namespace tessarin::test
