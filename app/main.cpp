#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <csignal>

#include "app/MainWindow.h"

#ifdef TESSARIN_FIRST_PAINT_PROBE
#include "bench/first_paint_probe.h"
#endif

int main(int argc, char* argv[]) {
    // A write past a file size limit must fail like a full disk, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Tessarin");
#ifdef TESSARIN_FIRST_PAINT_PROBE
    InstallFirstPaintProbe("ClientArea");
#endif
    QIcon icon;
    for (const char* size : {"16x16", "48x48", "256x256"})
        icon.addFile(QString(":/icons/hicolor/%1/apps/tessarin.png").arg(size));
    icon.addFile(":/icons/tessarin-32.png");
    QApplication::setWindowIcon(icon);

    tessarin::TQtDialogs dialogs;
    tessarin::TApplication app(dialogs);
    app.Title = "Tessarin";

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    tessarin::TForm1 form(app, args);
    app.MainForm = &form;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return qtApp.exec();
}
