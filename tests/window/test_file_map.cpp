// Finding pictures: the file map beside the grid, worked out on its own thread, its
// classes in their colours, a click that scrolls; and the width guessed from the bytes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <random>

#include "document/HexText.h"
#include "support/ConsoleTiles.h"
#include "support/HiddenPictures.h"
#include "support/TestSupport.h"

namespace tessarin::test {
namespace {

class FindingPictures : public WindowFixture {
protected:
    // Lets the map's thread finish and its answer arrive.
    void WaitForMap() {
        QElapsedTimer timer;
        timer.start();
        while (form->FileMapBusy() && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(form->FileMapBusy());
        Settle();
    }
};

// A picture of `width` bytes a row, `rows` rows: a frame, a filled block and a diagonal.
std::vector<uint8_t> Picture(int width, int rows) {
    std::vector<uint8_t> p(size_t(width) * size_t(rows), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const bool on = y == 0 || y == rows - 1 || x == 0 || x == width - 1 || (x > width / 4 && x < width / 2 && y > rows / 3 && y < rows / 2) || x == y % width;
            p[size_t(y) * size_t(width) + size_t(x)] = on ? 0xFF : 0x00;
        }
    return p;
}


TEST_F(FindingPictures, TheMapShowsTheFileAndAClickScrollsThere) {
    // Four quarters: zeros, text, random bytes, a picture.
    constexpr size_t kQuarter = 64 << 10;
    std::vector<uint8_t> bytes(kQuarter, 0);
    const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789.\n";
    while (bytes.size() < 2 * kQuarter) bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.resize(2 * kQuarter);
    const auto noise = RandomBytes(kQuarter, 5);
    bytes.insert(bytes.end(), noise.begin(), noise.end());
    const auto picture = Picture(64, int(kQuarter / 64));
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    auto& f = StartWith(bytes);
    SetClientHeight(400);
    const int before = f.ClientWidth();
    Trigger(f.FileMap1);
    EXPECT_EQ(f.ClientWidth(), before + 48) << "the strip makes room for itself";
    WaitForMap();
    ASSERT_FALSE(f.FileMap().Slices.empty());
    const TRect strip = f.Geometry().MapRect();
    ASSERT_EQ(strip.Right - strip.Left, 48);
    const int height = strip.Bottom - strip.Top;
    // The middle of each quarter, right of the bar that marks the view.
    const auto quarter = [&](int q) { return Pixel(strip.Left + 30, (2 * q + 1) * height / 8); };
    EXPECT_EQ(f.FileMap().Slices.front(), TSliceKind::Fill);
    EXPECT_EQ(f.FileMap().Slices[f.FileMap().Slices.size() * 3 / 8], TSliceKind::Text);
    EXPECT_EQ(f.FileMap().Slices[f.FileMap().Slices.size() * 5 / 8], TSliceKind::Dense);
    EXPECT_EQ(f.FileMap().Slices[f.FileMap().Slices.size() * 7 / 8], TSliceKind::Sparse);
    EXPECT_NE(quarter(0), quarter(1));
    EXPECT_NE(quarter(1), quarter(2));
    EXPECT_NE(quarter(2), quarter(3));
    // The part in view is marked at the top; a click three quarters down scrolls there.
    const QRgb mark = f.Canvas().Rgb(TColor::clHighlight);
    EXPECT_EQ(Pixel(strip.Left + 1, 0), mark);
    Click(Qt::LeftButton, strip.Left + 20, height * 3 / 4);
    const int64_t top = f.Geometry().Address(0, 0);
    EXPECT_NEAR(double(top), 3.0 * kQuarter, double(bytes.size()) / height + 1);
    const int y = height * 3 / 4;
    EXPECT_TRUE(Pixel(strip.Left + 1, y - 1) == mark || Pixel(strip.Left + 1, y) == mark);
    EXPECT_NE(Pixel(strip.Left + 1, 0), mark);
    // An edit of the bytes works the map out again: the zeros become a picture.
    dialogs.InputAnswers.push_back("0");
    PressKey(Qt::Key_G, Qt::ControlModifier);
    const QPoint p = PixelMiddle(3, 2);
    Click(Qt::LeftButton, p.x(), p.y());
    WaitForMap();
    EXPECT_EQ(f.State.Bytes[2], 0x10);
    // A drag on the strip's left edge sizes it; the window follows, the grid stays.
    const int shown = f.ClientWidth();
    const TRect sized = f.Geometry().MapRect();
    SendMouse(f.ClientWidget(), QEvent::MouseButtonPress, {sized.Left, 50}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(f.ClientWidget(), QEvent::MouseMove, {sized.Left - 52, 60}, Qt::NoButton, Qt::LeftButton);
    SendMouse(f.ClientWidget(), QEvent::MouseButtonRelease, {sized.Left - 52, 60}, Qt::LeftButton, Qt::NoButton);
    Settle();
    EXPECT_EQ(f.State.MapWidth, 100);
    EXPECT_EQ(f.ClientWidth(), shown + 52);
    EXPECT_EQ(f.Geometry().MapRect().Right - f.Geometry().MapRect().Left, 100);
    EXPECT_EQ(f.State.Bytes[2], 0x10) << "the drag painted nothing";
    // Hidden again: the grid takes its width back.
    Trigger(f.FileMap1);
    EXPECT_EQ(f.ClientWidth(), before);
}

TEST_F(FindingPictures, GuessWidthFindsAHiddenPictureOrSaysNothingStandsOut) {
    auto bytes = RandomBytes(256 << 10, 9);
    // A one-bit picture of shapes and glyphs, 37 bytes across.
    TSeededRandom random(37);
    TPicture picture = DrawPicture(random);
    while (picture.Width != 37 || !picture.OneBit) picture = DrawPicture(random);
    std::copy(picture.Bytes.begin(), picture.Bytes.end(), bytes.begin() + 100000);
    auto& f = StartWith(bytes);
    SetClientHeight(300);
    dialogs.InputAnswers.push_back(HexText(100000));
    PressKey(Qt::Key_G, Qt::ControlModifier);
    dialogs.ChoiceAnswers.push_back(0);
    PressKey(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs.ChoicesAsked.size(), 1u) << (dialogs.Messages.empty() ? "" : dialogs.Messages[0].Text);
    EXPECT_NE(dialogs.ChoicesAsked[0].Choices[0].find("37 bytes"), std::string::npos)
        << dialogs.ChoicesAsked[0].Choices[0];
    EXPECT_EQ(f.State.PictureWidth, 37);
    EXPECT_EQ(f.State.RowStride, 37);

    // Random bytes: no list of noise.
    SetByteWidth(1);
    dialogs.InputAnswers.push_back("30000");
    PressKey(Qt::Key_G, Qt::ControlModifier);
    PressKey(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs.ChoicesAsked.size(), 1u);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].Text.find("No width or tile format stands out"), std::string::npos)
        << dialogs.Messages[0].Text;
}

TEST_F(FindingPictures, GuessWidthOffersTheTileFormatAndLinesItsTilesUp) {
    auto bytes = RandomBytes(256 << 10, 5);
    TSeededRandom random(1);
    const auto sheet = DrawTileSheet("nes", 2, 1024, random);
    const size_t at = 100003;
    std::copy(sheet.begin(), sheet.end(), bytes.begin() + std::ptrdiff_t(at));
    auto& f = StartWith(bytes);
    SetClientHeight(300);
    // The top row a few bytes before the sheet.
    dialogs.InputAnswers.push_back(HexText(int64_t(at) - 5));
    PressKey(Qt::Key_G, Qt::ControlModifier);
    dialogs.ChoiceAnswers.push_back(0);
    PressKey(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(dialogs.ChoicesAsked.size(), 1u) << (dialogs.Messages.empty() ? "" : dialogs.Messages[0].Text);
    const std::string first = dialogs.ChoicesAsked[0].Choices[0];
    EXPECT_NE(first.find("NES / Famicom 2 bpp tiles from " + HexText(int64_t(at), 8)), std::string::npos) << first;
    ASSERT_EQ(f.State.PixelFormat, TPixelFormat::Planes2);
    ASSERT_TRUE(f.State.Tiles.On);
    // The sheet's first tiles in the top row, each pixel as the NES stores it: plane 0's
    // eight rows, then plane 1's.
    const TGridGeometry g = f.Geometry();
    for (int tile = 0; tile < 4; ++tile)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t* t = sheet.data() + 16 * tile;
                const int expected = ((t[y] >> (7 - x)) & 1) | ((t[8 + y] >> (7 - x)) & 1) << 1;
                ASSERT_EQ(g.BitAt(8 * tile + x, y).Value(f.State.Bytes.Data()), expected)
                    << "tile " << tile << " pixel " << x << "," << y;
            }
}

}  // namespace
}  // namespace tessarin::test
