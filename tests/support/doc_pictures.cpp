// Renders the small pictures of the view options shown in the README, from the real
// window offscreen: tessarin_doc_pictures EXAMPLES_DIR OUTPUT_DIR.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QPainter>
#include <QMenuBar>
#include <QTest>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "support/NoDialogs.h"
#include "support/QuietQt.h"

namespace {

using namespace tessarin;
using test::NoDialogs;

// Opens `file`, lines columns up at the given offsets, applies `options`, saves the picture.
bool Render(const std::string& file, int columns, int step, int rows, const std::function<void(TForm1&)>& options,
            const std::string& out) {
    NoDialogs dialogs;
    TApplication app(dialogs);
    app.Title = "Tessarin";
    TForm1 form(app, {file});
    form.show();
    form.resize(form.width(), rows * 12 + form.menuBar()->height());
    QCoreApplication::processEvents();
    if (auto* item = form.FindComponent("N" + std::to_string(columns))) item->Action()->trigger();
    for (int c = 0; c < columns; ++c) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", c * step);
        dialogs.InputText = hex;
        form.Goto1->Action()->trigger();
        if (c + 1 < columns) QTest::keyClick(form.ClientWidget(), Qt::Key_Tab);
    }
    QTest::keyClick(form.ClientWidget(), Qt::Key_Tab);  // back to the lead column: no frame
    options(form);
    QCoreApplication::processEvents();
    const QImage& image = form.Canvas().Image();
    const bool ok = image.copy(0, 0, form.ClientWidth() - 16, rows * 12 + 1).save(QString::fromStdString(out));
    form.Events.OnClose = nullptr;
    return ok;
}

// Writes `bytes` to `file`, shows them with this row stride and columns from `offset`
// lined up side by side, and saves the picture.
bool RenderRows(const std::string& file, const std::vector<uint8_t>& bytes, int stride, int columns, int offset,
                int rows, const std::string& out) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) return false;
    NoDialogs dialogs;
    TApplication app(dialogs);
    app.Title = "Tessarin";
    TForm1 form(app, {file});
    form.show();
    if (auto* item = form.FindComponent("N" + std::to_string(columns))) item->Action()->trigger();
    form.resize(form.width(), rows * 12 + form.menuBar()->height());
    QCoreApplication::processEvents();
    dialogs.InputText = std::to_string(stride);
    form.RowStride1->Action()->trigger();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", offset);
    dialogs.InputText = hex;
    form.Goto1->Action()->trigger();
    form.SideBySide1->Action()->trigger();
    QCoreApplication::processEvents();
    const QImage& image = form.Canvas().Image();
    const bool ok = image.copy(0, 0, form.ClientWidth() - 16, rows * 12 + 1).save(QString::fromStdString(out));
    form.Events.OnClose = nullptr;
    std::remove(file.c_str());
    return ok;
}

// Rows of '#' and '.' as a 1-bit picture, most significant bit leftmost, each row
// padded with zero bytes to `rowBytes`.
std::vector<uint8_t> Bits(const std::vector<std::string>& rows, int rowBytes) {
    std::vector<uint8_t> out;
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes(size_t(rowBytes), 0);
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x] == '#') bytes[x / 8] |= uint8_t(0x80u >> (x % 8));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// A 16-pixel glyph, two bytes a row, among the glyph before and after it.
std::vector<uint8_t> FontFile() {
    const std::vector<std::string> glyph = {
        "................", "......####......", ".....##..##.....", "....##....##....", "...##......##...",
        "..##........##..", "..##........##..", "..############..", "..##........##..", "..##........##..",
        "..##........##..", "..##........##..", "..##........##..", "................", "................",
        "................"};
    std::vector<uint8_t> out(32, 0xAA);
    const auto a = Bits(glyph, 2);
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), 32, 0x55);
    return out;
}

// A 1-bit BMP 20 pixels wide and 12 high: its rows padded to four bytes, stored bottom
// row first after a 62-byte header and palette.
std::vector<uint8_t> BmpFile() {
    std::vector<std::string> rows = {
        "....................", ".##..##..##..##..##.", ".#.#.#.#.#.#.#.#.#..", "....................",
        "####################", "#..................#", "#.######....######.#", "#.#....#....#....#.#",
        "#.######....######.#", "#..................#", "####################", "...................."};
    std::vector<std::string> bottomFirst(rows.rbegin(), rows.rend());
    const auto pixels = Bits(bottomFirst, 4);
    std::vector<uint8_t> out(62, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(62 + pixels.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, 20);
    put32(22, 12);
    out[26] = 1;   // planes
    out[28] = 1;   // bits per pixel
    put32(54, 0);  // palette: black, then white
    put32(58, 0x00FFFFFF);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// The first robot frame of sprites.bin in the window, and beside it the text Copy put on
// the clipboard in the assembler format.
bool RenderRomToSource(const std::string& file, const std::string& out) {
    NoDialogs dialogs;
    TApplication app(dialogs);
    app.Title = "Tessarin";
    TForm1 form(app, {file});
    form.show();
    const int rows = 16;
    form.resize(form.width(), rows * 12 + form.menuBar()->height());
    QCoreApplication::processEvents();
    form.Copyformat1Asm->Action()->trigger();
    form.Copy1->Action()->trigger();
    QCoreApplication::processEvents();
    const QImage grid = form.Canvas().Image().copy(0, 0, form.ClientWidth() - 16, rows * 12 + 1);
    const QString text = QGuiApplication::clipboard()->text();
    form.Events.OnClose = nullptr;

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    const int textWidth = 170;
    QImage picture(grid.width() + textWidth, grid.height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, grid);
    painter.setFont(mono);
    painter.setPen(Qt::black);
    const QStringList lines = text.split('\n');
    for (int i = 0; i < rows && i < lines.size(); ++i)
        painter.drawText(QRect(grid.width() + 8, i * 12, textWidth - 8, 12), Qt::AlignVCenter, lines[i]);
    painter.end();
    return picture.save(QString::fromStdString(out));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    tessarin::test::SilenceOffscreenSizeHintWarnings();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXAMPLES_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string examples = argv[1], out = std::string(argv[2]) + "/";
    const std::string sprites = examples + "/sprites.bin", playfield = examples + "/playfield.a26";
    auto click = [](TMenuItem* TForm1::*item) { return [item](TForm1& f) { (f.*item)->Action()->trigger(); }; };
    bool ok = true;
    ok &= Render(sprites, 4, 16, 17, [](TForm1&) {}, out + "option-normal.png");
    ok &= Render(sprites, 4, 16, 17, click(&TForm1::Stretch1), out + "option-stretch.png");
    ok &= Render(sprites, 4, 16, 17, click(&TForm1::Desend1), out + "option-descend.png");
    ok &= Render(sprites, 4, 16, 17, click(&TForm1::Invert1), out + "option-invert.png");
    ok &= Render(sprites, 4, 16, 17, click(&TForm1::Mirror1), out + "option-mirror.png");
    ok &= Render(playfield, 6, 48, 26, [](TForm1&) {}, out + "option-playfield-off.png");
    ok &= Render(playfield, 6, 48, 26, click(&TForm1::Playfield1), out + "option-playfield-on.png");
    ok &= RenderRows(out + "font16.bin", FontFile(), 2, 2, 32, 16, out + "stride-font16.png");
    ok &= RenderRows(out + "bitmap.bmp", BmpFile(), 4, 3, 62, 12, out + "stride-bmp.png");
    ok &= RenderRomToSource(sprites, out + "rom-to-source.png");
    return ok ? 0 : 1;
}
