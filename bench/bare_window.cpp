// A bare Qt window that shows nothing: the start-up baseline.
#include <QApplication>
#include <QWidget>

#include "first_paint_probe.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallFirstPaintProbe();
    QWidget window;
    window.resize(243, 320);
    window.show();
    return app.exec();
}
