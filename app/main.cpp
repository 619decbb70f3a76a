#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <dlfcn.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include "app/MainWindow.h"

namespace {

// The last line of defence: an error escaping any event still reaches the error box,
// and the program goes on with the next event.
class TQtApplication : public QApplication {
public:
    using QApplication::QApplication;
    tessarin::TApplication* Handler = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (Handler) Handler->HandleException(std::current_exception());
            return false;
        }
    }
};

// Runs a function once, from the event loop, after the widget's first paint.
class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWidget* widget, std::function<void()> fn) : fn_(std::move(fn)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && fn_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                auto fn = std::move(fn_);
                fn_ = nullptr;
                fn();
            });
        }
        return false;
    }

private:
    std::function<void()> fn_;
};

}  // namespace

int main(int argc, char* argv[]) {
    // A write past a file size limit must fail like a full disk, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every argument is ours: a file may be named like one of Qt's own options
    // ("-reverse", "-style"), so Qt sees only the program's name.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const tessarin::TCommandLine line = tessarin::ParseCommandLine(args, tessarin::FileExists);
    if (!line.Error.empty()) {
        std::fprintf(stderr, "%s\n", line.Error.c_str());
        return 2;
    }
    if (line.Help) {
        std::fputs(tessarin::CommandLineHelp().c_str(), stdout);
        return 0;
    }
    int qtArgc = std::min(argc, 1);
    // Reading the font configuration is the slowest part of starting; it runs while the
    // application connects to the display, and is done before the first font is used.
    std::thread fontWarmUp([] {
        using Init = int (*)();
        if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) init();
    });
    TQtApplication qtApp(qtArgc, argv);
    fontWarmUp.join();
    QApplication::setApplicationName("Tessarin");

    tessarin::TQtDialogs dialogs;
    tessarin::TApplication app(dialogs);
    app.Title = "Tessarin";
    qtApp.Handler = &app;

    tessarin::TForm1 form(app, line.Options.Files);
    app.MainForm = &form;
    if (const std::string error = form.ApplyStartOptions(line.Options); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    // Decoding the icon's pictures costs about as much as building the window: it
    // waits until the first picture is on the screen.
    TAfterFirstPaint iconLater(form.ClientWidget(), [&form] {
        QIcon icon;
        for (const char* size : {"16x16", "48x48", "256x256"})
            icon.addFile(QString(":/icons/hicolor/%1/apps/tessarin.png").arg(size));
        icon.addFile(":/icons/tessarin-32.png");
        QApplication::setWindowIcon(icon);
        form.setWindowIcon(icon);
    });
    form.show();
    return qtApp.exec();
}
