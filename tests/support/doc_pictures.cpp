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
    ok &= RenderRomToSource(sprites, out + "rom-to-source.png");
    return ok ? 0 : 1;
}
