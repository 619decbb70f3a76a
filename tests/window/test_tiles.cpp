// Tile sheets in the real window: a console's preset chosen from the menu shows its
// tiles, lines mark their edges without moving a cell, the status bar names the tile,
// Go to record takes a tile number, Find shows the tile of a match, Copy gives a tile a
// line, and a plane moved by hand moves the picture.
#include <QMenu>
#include <fstream>

#include "document/HexText.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class Tiles : public WindowFixture {
protected:
    void Preset(const std::string& name) { Trigger(form->FindComponent("Preset_" + name)); }
};

// NES tiles: plane 0's eight bytes, then plane 1's. Tile t's pixel (x, y) is the
// pattern below; the sheet shows tiles 0, 1, 2, ... left to right.
int NesValue(int t, int x, int y) { return (t + x + 2 * y + x * y) % 4; }

std::vector<uint8_t> NesTiles(int count) {
    std::vector<uint8_t> bytes;
    for (int t = 0; t < count; ++t)
        for (int plane = 0; plane < 2; ++plane)
            for (int y = 0; y < 8; ++y) {
                int byte = 0;
                for (int x = 0; x < 8; ++x) byte |= ((NesValue(t, x, y) >> plane) & 1) << (7 - x);
                bytes.push_back(uint8_t(byte));
            }
    return bytes;
}

TEST_F(Tiles, APresetShowsTheSheetAndAPlaneMovedByHandMovesIt) {
    auto& f = StartWith(NesTiles(256));
    SetClientHeight(300);
    Preset("nes");
    ASSERT_TRUE(f.State.Tiles.On);
    EXPECT_EQ(f.State.PixelFormat, TPixelFormat::Planes2);
    EXPECT_EQ(f.State.ColumnOffsets[1] - f.State.ColumnOffsets[0], 8) << "plane 1 at +8";
    const TGridGeometry g = f.Geometry();
    EXPECT_EQ(g.RowsPerStep(), 8);
    EXPECT_EQ(g.BytesPerRow(), 16 * 16) << "a step: one row of 16 tiles";
    for (int t = 0; t < 3; ++t)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(ShownValue(8 * t + x, y), NesValue(t, x, y)) << t << " " << x << "," << y;
    // The second tile row is tiles 16 on.
    EXPECT_EQ(ShownValue(3, 8 + 2), NesValue(16, 3, 2));
    // Tile edges on the grid lines: in the shade left of tile 1 and above tile row 1,
    // the window colour on a line within a tile; cells where they were.
    const QRgb shade = f.Canvas().Rgb(TColor::clBtnShadow), face = f.Canvas().Rgb(TColor::clBtnFace);
    ASSERT_NE(shade, face);
    const TRect tile1 = g.CellRect(8, 2), inside = g.CellRect(3, 2);
    EXPECT_EQ(Pixel(tile1.Left - 1, tile1.Top + 2), shade);
    EXPECT_EQ(Pixel(inside.Left - 1, inside.Top + 2), face);
    EXPECT_EQ(Pixel(inside.Left + 2, g.CellRect(3, 8).Top - 1), shade);
    EXPECT_EQ(Pixel(inside.Left + 2, inside.Top - 1), face);
    EXPECT_EQ(tile1.Left, 30 + 8 * 13 + 1) << "the cells keep their places";

    // Plane 1 moved by hand to the next tile's plane 1: every value's bit 1 changes.
    PressKey(Qt::Key_Tab);
    dialogs.InputAnswers.push_back("18");
    PressKey(Qt::Key_G, Qt::ControlModifier);
    PressKey(Qt::Key_Tab);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(ShownValue(x, y), (NesValue(0, x, y) & 1) | (NesValue(1, x, y) & 2)) << x << "," << y;
}

TEST_F(Tiles, TileNumbersFindAndCopy) {
    // Tile 203's first bytes are found nowhere else.
    auto bytes = NesTiles(256);
    const uint8_t marker[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(std::begin(marker), std::end(marker), bytes.begin() + 203 * 16 + 2);
    auto& f = StartWith(bytes);
    SetClientHeight(200);
    FakeClipboard clipboard;
    f.SetClipboard(clipboard);
    Preset("nes");
    Trigger(f.StatusBar1);
    const QPoint p = PixelMiddle(8 * 5 + 2, 8 + 3);  // tile 21
    SendMouse(f.ClientWidget(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    EXPECT_NE(f.StatusBarText().find("tile 21"), std::string::npos) << f.StatusBarText();

    // Go to record takes a tile number: its row of tiles on top, the tile in view.
    dialogs.InputAnswers.push_back("100");
    Trigger(f.Gotorecord1);
    ASSERT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(f.State.ColumnOffsets[0], 96 * 16) << "the row of tiles 96 to 111";
    EXPECT_EQ(f.Geometry().Layout().TileAt(4 * 8, 0), 100);

    // Find shows the tile that holds the match.
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"DE AD BE EF"});
    Trigger(f.Findbytes1);
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0].Text;
    EXPECT_EQ(f.State.ColumnOffsets[0], 192 * 16);

    // Copy: the rows of tiles in view in file order, one tile (16 bytes) a line.
    Trigger(f.Copy1);
    ASSERT_TRUE(clipboard.Content);
    const std::string& text = *clipboard.Content;
    const std::string firstLine = text.substr(0, text.find('\n'));
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += std::string(i ? " " : "") + HexText(bytes[192 * 16 + i], 2);
    EXPECT_EQ(firstLine, expected);
    EXPECT_EQ(clipboard.Picture.width(), 16 * 8);
}

// Tiles from the dialog, in pairs: tiles 2k and 2k + 1 one above the other; the sheet
// gives the columns back as they were when tiles end.
TEST_F(Tiles, TheDialogSetsTilesAndTheirOrder) {
    std::vector<uint8_t> bytes;
    for (int t = 0; t < 512; ++t) bytes.insert(bytes.end(), 8, uint8_t(t));
    auto& f = StartWith(bytes);
    SetClientHeight(300);
    SetByteWidth(3);
    const auto offsets = f.State.ColumnOffsets;
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"8", "8", "4", ""});
    dialogs.ChoiceAnswers.push_back(2);  // pairs
    Trigger(f.Tiles1);
    ASSERT_TRUE(f.State.Tiles.On);
    const TGridGeometry g = f.Geometry();
    EXPECT_EQ(g.Layout().TileAt(8, 0), 2);
    EXPECT_EQ(g.Layout().TileAt(8, 8), 3);
    EXPECT_EQ(g.Layout().Shape().TileBytes, 8);
    // A bad answer says why and changes nothing.
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"12", "8", "4", ""});
    Trigger(f.Tiles1);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(f.Geometry().Layout().TileAt(8, 8), 3);
    // An empty width ends the tiles: the columns as they were.
    dialogs.FieldsAnswers.push_back(std::vector<std::string>{"", "8", "4", ""});
    Trigger(f.Tiles1);
    EXPECT_FALSE(f.State.Tiles.On);
    EXPECT_EQ(f.State.ByteWidth, 3);
    EXPECT_EQ(f.State.ColumnOffsets, offsets);
    EXPECT_TRUE(CanvasShowsGrid(f, bytes));
}

// A format file: read with its palette beside it; a bad one is named by its line and
// changes nothing.
TEST_F(Tiles, FormatFilesAreReadOrRefusedByLine) {
    auto& f = StartWith(NesTiles(64));
    SetClientHeight(200);
    const std::string good = (dir.Path() / "nes.fmt").string(), bad = (dir.Path() / "bad.fmt").string();
    std::ofstream((dir.Path() / "four.gpl").string()) << "GIMP Palette\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n";
    std::ofstream(good) << "# NES tiles, my palette\nbits = 2\nplanes = 0 8\ntile = 8x8\ntile-bytes = 16\npalette = four.gpl\n";
    std::ofstream(bad) << "bits = 2\nplanes = 0 8\ntile = 8x8\ntile-byte = 16\n";
    dialogs.OpenAnswers.push_back(good);
    Trigger(f.FormatFromFile1);
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0].Text;
    ASSERT_TRUE(f.State.Tiles.On);
    EXPECT_EQ(f.ShownPalette()[3], 0xFF0A0B0Cu);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(ShownValue(8 + x, 2), NesValue(1, x, 2)) << x;
    const QImage before = f.Canvas().Image().copy();
    dialogs.OpenAnswers.push_back(bad);
    Trigger(f.FormatFromFile1);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].Text.find("Line 4"), std::string::npos) << dialogs.Messages[0].Text;
    EXPECT_EQ(f.Canvas().Image(), before);
}

}  // namespace
}  // namespace tessarin::test
