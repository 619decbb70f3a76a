// Pixels of more than one bit in the real window: planes lined up by hand, the colours
// every painter draws, painting a colour and undoing it, choosing and picking colours,
// palettes from a file and from the document's bytes, and the exported indexed PNG.
#include <QImageReader>
#include <fstream>

#include "document/HexText.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class PixelFormats : public WindowFixture {
protected:
    void Format(TPixelFormat format) { Trigger(form->PixelFormatItems[size_t(format)]); }

    // Every pixel of the whole rows in view shows palette[its value], read through
    // the layout, in every pixel of its cell.
    ::testing::AssertionResult EveryCellShowsItsColour() const {
        const TGridGeometry g = form->Geometry();
        const auto palette = form->ShownPalette();
        const uint8_t* bytes = form->State.Bytes.Data();
        const int first = g.CellsPerByte() * g.Pan();
        const int end = std::min(g.Layout().Width(), first + g.CellsPerByte() * g.WholeShownBytes());
        for (int r = 0; r < g.PageRows(); ++r)
            for (int x = first; x < end; ++x) {
                const QRgb want = palette[size_t(g.BitAt(x, r).Value(bytes))];
                const TRect cell = g.CellRect(x, r);
                for (int y = cell.Top; y < cell.Bottom; ++y)
                    for (int px = cell.Left; px < cell.Right; ++px)
                        if (Pixel(px, y) != want)
                            return ::testing::AssertionFailure()
                                   << "pixel " << x << " of row " << r << " at " << px << "," << y << ": "
                                   << std::hex << Pixel(px, y) << " for " << want;
            }
        return ::testing::AssertionSuccess();
    }
};

// Planes 2 as a NES tile stores them: plane 0's eight bytes, then plane 1's. The
// second column is moved to plane 1 by hand, and the tile shows its four values.
TEST_F(PixelFormats, PlanesLinedUpByHandShowTheTile) {
    std::vector<uint8_t> bytes = Pattern(4096, 3);
    const uint8_t plane0[8] = {0x3C, 0x42, 0x81, 0xFF, 0x81, 0x81, 0x00, 0x0F};
    const uint8_t plane1[8] = {0x00, 0x3C, 0x7E, 0x0F, 0xF0, 0x81, 0xFF, 0x33};
    std::copy(plane0, plane0 + 8, bytes.begin() + 0x100);
    std::copy(plane1, plane1 + 8, bytes.begin() + 0x108);
    auto& f = StartWith(bytes);
    SetClientHeight(240);
    Format(TPixelFormat::Planes2);
    EXPECT_EQ(f.State.ByteWidth, 2) << "two planes take two columns";
    EXPECT_FALSE(f.Playfield1->Enabled());
    dialogs.InputAnswers.push_back("100");
    PressKey(Qt::Key_G, Qt::ControlModifier);
    PressKey(Qt::Key_L, Qt::ControlModifier);  // plane 1 one byte after plane 0
    PressKey(Qt::Key_Tab);
    dialogs.InputAnswers.push_back("108");
    PressKey(Qt::Key_G, Qt::ControlModifier);  // plane 1 at +8, on its own
    EXPECT_EQ(f.State.ColumnOffsets[0], 0x100);
    EXPECT_EQ(f.State.ColumnOffsets[1], 0x108);
    PressKey(Qt::Key_Tab);  // back to the lead column, which has no frame
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) {
            const int want = ((plane0[r] >> (7 - x)) & 1) | (((plane1[r] >> (7 - x)) & 1) << 1);
            ASSERT_EQ(ShownValue(x, r), want) << "pixel " << x << " of row " << r;
        }
    EXPECT_TRUE(EveryCellShowsItsColour());
    // Back to one bit: the two columns show their bytes as ever.
    Format(TPixelFormat::OneBit);
    EXPECT_TRUE(f.Playfield1->Enabled());
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// Each format in each painter: lined at 100 %, zoomed all the way out (one pixel a
// cell), stretched, mirrored, a picture panned, in the palettes that have the most
// colours.
TEST_F(PixelFormats, EveryPainterDrawsEachPixelInItsColour) {
    auto& f = StartWith(Pattern(70000, 9));
    SetClientHeight(200);
    for (const auto format : {TPixelFormat::Planes2, TPixelFormat::Planes3, TPixelFormat::Planes4,
                              TPixelFormat::Packed2, TPixelFormat::Packed4, TPixelFormat::Packed8}) {
        SCOPED_TRACE(PixelFormatName(format));
        Format(format);
        Trigger(f.N6);  // as many whole pictures of the planes as six columns hold
        ASSERT_EQ(f.State.ByteWidth, 6 / PlanesOf(format) * PlanesOf(format));
        f.State.ColumnOffsets = {0, 5000, 123, 70001, -3, 9};
        for (const char* palette : {"PaletteGreys1", "PaletteVga1"}) {
            Trigger(f.FindComponent(palette));
            for (const int zoom : {kActualSize, 0, 2}) {
                SCOPED_TRACE(zoom);
                f.SetZoomLevel(zoom);
                f.RepaintNow();
                ASSERT_TRUE(EveryCellShowsItsColour()) << palette;
            }
        }
        Trigger(f.Mirror1);
        Trigger(f.Stretch1);
        f.SetZoomLevel(0);
        ASSERT_TRUE(EveryCellShowsItsColour()) << "mirrored and stretched";
        Trigger(f.Stretch1);
        Trigger(f.Mirror1);
        // A picture wider than the window, panned so that its last place in view is cut.
        f.SetPictureWidth(700);
        f.PanTo(333);
        for (const int zoom : {kActualSize, 0, 1}) {
            f.SetZoomLevel(zoom);
            f.PanTo(333);
            ASSERT_TRUE(EveryCellShowsItsColour()) << "picture at zoom " << zoom;
        }
        f.SetPictureWidth(0);
        f.SetZoomLevel(kActualSize);
    }
}

// Colour 3 in Planes 2 sets the pixel's bit in both planes, in one step that Undo
// takes back; the right button paints 0; toggle mode paints 0 over the chosen colour.
TEST_F(PixelFormats, PaintingAColourWritesEveryPlaneAndUndoes) {
    std::vector<uint8_t> bytes(256, 0);
    bytes[0x40] = 0xF0;  // plane 1 of row 0: pixels 0..3 hold 2
    auto& f = StartWith(bytes);
    SetClientHeight(200);
    Format(TPixelFormat::Planes2);
    f.State.ColumnOffsets = {0, 0x40, 0, 0, 0, 0};
    f.RepaintNow();
    PressKey(Qt::Key_3);
    EXPECT_EQ(f.State.ChosenColour, 3);
    PressKey(Qt::Key_9);  // no colour 9 in four
    EXPECT_EQ(f.State.ChosenColour, 3);
    const QPoint p2 = PixelMiddle(2, 0), p5 = PixelMiddle(5, 0);
    Click(Qt::LeftButton, p2.x(), p2.y());
    Click(Qt::LeftButton, p5.x(), p5.y());
    EXPECT_EQ(f.State.Bytes[0], 0x20 | 0x04);
    EXPECT_EQ(f.State.Bytes[0x40], 0xF0 | 0x04);
    EXPECT_EQ(ShownValue(2, 0), 3);
    EXPECT_EQ(ShownValue(5, 0), 3);
    for (size_t a = 1; a < bytes.size(); ++a) {
        if (a == 0x40) continue;
        ASSERT_EQ(f.State.Bytes[a], 0) << a;
    }
    Trigger(f.Undo1);
    EXPECT_EQ(f.State.Bytes[0], 0x20);
    EXPECT_EQ(f.State.Bytes[0x40], 0xF0);
    Trigger(f.Undo1);
    EXPECT_EQ(f.State.Bytes[0], 0);
    EXPECT_EQ(f.State.Bytes[0x40], 0xF0);
    EXPECT_EQ(ShownValue(2, 0), 2);
    // The right button paints 0 in both planes.
    Click(Qt::RightButton, p2.x(), p2.y());
    EXPECT_EQ(f.State.Bytes[0x40], 0xD0);
    // Toggle mode: over the chosen colour a stroke paints 0, elsewhere the colour.
    Trigger(f.Bitmode);
    Click(Qt::LeftButton, p5.x(), p5.y());
    EXPECT_EQ(ShownValue(5, 0), 3);
    Click(Qt::LeftButton, p5.x(), p5.y());
    EXPECT_EQ(ShownValue(5, 0), 0);
}

// Keys, a click on a swatch and Ctrl+Shift+click on the grid choose the colour; the
// status bar names the pixel's value and colour, and the format.
TEST_F(PixelFormats, ColoursAreChosenPickedAndNamed) {
    std::vector<uint8_t> bytes(512, 0);
    bytes[0] = 0xA5;  // packed 4: pixels 10 and 5
    auto& f = StartWith(bytes);
    SetClientHeight(200);
    Trigger(f.StatusBar1);
    auto* swatches = f.findChild<QWidget*>("Swatches");
    ASSERT_NE(swatches, nullptr);
    EXPECT_FALSE(swatches->isVisible()) << "one bit a pixel has no swatches";
    PressKey(Qt::Key_4);
    EXPECT_EQ(f.State.ChosenColour, 1) << "digits choose nothing at one bit";
    Format(TPixelFormat::Packed4);
    Trigger(f.FindComponent("PaletteEga1"));
    ASSERT_TRUE(swatches->isVisible());
    PressKey(Qt::Key_C);
    EXPECT_EQ(f.State.ChosenColour, 12);
    const int side = swatches->height();
    SendMouse(swatches, QEvent::MouseButtonPress, {7 * side + side / 2, side / 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.State.ChosenColour, 7);
    const QPoint p0 = PixelMiddle(0, 0), p1 = PixelMiddle(1, 0);
    Click(Qt::LeftButton, p1.x(), p1.y(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.State.ChosenColour, 5);
    EXPECT_EQ(f.State.Bytes[0], 0xA5) << "picking paints nothing";
    SendMouse(f.ClientWidget(), QEvent::MouseMove, p0, Qt::NoButton, Qt::NoButton);
    const std::string text = f.StatusBarText();
    EXPECT_NE(text.find("pixel 10 #55FF55"), std::string::npos) << text;
    EXPECT_NE(text.find("Packed 4"), std::string::npos) << text;
}

// A palette read from the document follows its bytes; a palette file is read, and a
// broken one is refused with a message and changes nothing.
TEST_F(PixelFormats, PalettesFromBytesAndFromFiles) {
    std::vector<uint8_t> bytes(256, 0);
    bytes[0] = 0x40;  // packed 2: pixels 1, 0, 0, 0
    // Four BGR555 colours at 0x80: black, red, green, blue.
    const uint8_t colours[] = {0x00, 0x00, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C};
    std::copy(std::begin(colours), std::end(colours), bytes.begin() + 0x80);
    auto& f = StartWith(bytes);
    SetClientHeight(200);
    Format(TPixelFormat::Packed2);
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"80", "0"});
    dialogs.ChoiceAnswers.push_back(2);  // BGR555 little-endian
    Trigger(f.PaletteFromBytes1);
    EXPECT_EQ(f.ShownPalette(), (std::vector<QRgb>{0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    const QPoint p0 = PixelMiddle(0, 0);
    EXPECT_EQ(Pixel(p0.x(), p0.y()), 0xFFFF0000u);
    // Colour 1 edited in the document: the pixel shows the new colour.
    EditByte(f, 0x82, 0xE0);
    EditByte(f, 0x83, 0x03);
    f.RepaintNow();
    EXPECT_EQ(Pixel(p0.x(), p0.y()), 0xFF00FF00u);

    const std::string good = (dir.Path() / "four.gpl").string(), bad = (dir.Path() / "bad.gpl").string();
    std::ofstream(good) << "GIMP Palette\n# four\n255 255 255 white\n0 0 0 black\n10 20 30\n40 50 60\n";
    std::ofstream(bad) << "GIMP Palette\n255 300 0\n";
    dialogs.OpenAnswers.push_back(good);
    Trigger(f.PaletteFromFile1);
    EXPECT_EQ(f.ShownPalette(), (std::vector<QRgb>{0xFFFFFFFF, 0xFF000000, 0xFF0A141E, 0xFF28323C}));
    dialogs.OpenAnswers.push_back(bad);
    Trigger(f.PaletteFromFile1);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].Text.find("bad.gpl"), std::string::npos) << dialogs.Messages[0].Text;
    EXPECT_EQ(f.ShownPalette()[2], 0xFF0A141Eu) << "the palette shown stays";
    EXPECT_TRUE(f.PaletteFromFile1->Checked());
    // Invert reverses the palette.
    Trigger(f.Invert1);
    EXPECT_EQ(f.ShownPalette().front(), 0xFF28323Cu);
}

// An exported picture above one bit is an indexed PNG: its colour table is the palette
// and each pixel's index is the value on the screen, at both sizes.
TEST_F(PixelFormats, ExportedPngHoldsThePaletteAndTheValues) {
    auto& f = StartWith(Pattern(3000, 4));
    SetClientHeight(120);
    Format(TPixelFormat::Planes2);
    SetByteWidth(4);
    Trigger(f.FindComponent("PaletteGameBoy1"));
    const TGridGeometry g = f.Geometry();
    const auto palette = f.ShownPalette();
    for (const int size : {0, 1}) {
        SCOPED_TRACE(size);
        const std::string out = (dir.Path() / ("tile" + std::to_string(size) + ".png")).string();
        dialogs.ChoiceAnswers.push_back(size);
        dialogs.SaveAnswers.push_back(out);
        Trigger(f.Exportpicture1);
        ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
        QImageReader reader(QString::fromStdString(out), "png");
        const QImage picture = reader.read();
        ASSERT_EQ(picture.format(), QImage::Format_Indexed8);
        const QList<QRgb> table = picture.colorTable();
        ASSERT_GE(table.size(), 4);
        for (size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(table[qsizetype(i)], palette[i]) << i;
        for (int r = 0; r < g.PageRows(); ++r)
            for (int x = 0; x < g.Layout().Width(); ++x) {
                const QPoint at = size == 0 ? QPoint(x, r)
                                            : QPoint(1 + x * g.CellPitch() + g.CellPitch() / 2, r * g.RowPitch() + 5);
                ASSERT_EQ(picture.pixelIndex(at), ShownValue(x, r)) << "pixel " << x << " of row " << r;
            }
        if (size == 1) {
            EXPECT_EQ(table[picture.pixelIndex(0, 0)], f.Canvas().Rgb(TColor::clBtnFace)) << "the lines";
        }
    }
    // Copy's picture shows the same colours; its text stays the bytes.
    FakeClipboard clipboard;
    f.SetClipboard(clipboard);
    Trigger(f.Copy1);
    ASSERT_EQ(clipboard.Picture.width(), g.Layout().Width());
    for (int r = 0; r < g.PageRows(); ++r)
        for (int x = 0; x < g.Layout().Width(); ++x)
            ASSERT_EQ(clipboard.Picture.pixel(x, r), palette[size_t(ShownValue(x, r))]) << x << "," << r;
    ASSERT_TRUE(clipboard.Content);
    EXPECT_EQ(clipboard.Content->substr(0, 2), HexText(f.State.Bytes[size_t(f.State.ColumnOffsets[0])], 2));
}

}  // namespace
}  // namespace tessarin::test
