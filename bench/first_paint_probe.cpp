/*
 * An event filter on the whole application waits for the first paint of a matching visible widget,
 * then queues a zero-delay timer that prints the process's age and exits. It needs qApp, so the
 * application object must exist first.
 */
#include "first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Milliseconds since this process started, from its start time in /proc.
double MillisecondsSinceStart() {
    std::ifstream stat("/proc/self/stat");
    std::string field;
    // Leaves field 22 in the string: the start time in clock ticks since boot.
    for (int i = 0; i < 22 && stat >> field; ++i) {}
    const double startTicks = std::stod(field);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double now = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    // At 100 ticks a second, 500 ticks become 5000 ms after boot.
    return now - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class Probe : public QObject {
public:
    explicit Probe(const char* name) : name_(name ? name : "") {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isVisible() && !done_ && (name_.isEmpty() || w->objectName() == name_)) {
                done_ = true;
                // After the paint that is being delivered now has run.
                QTimer::singleShot(0, [] {
                    std::printf("first_paint_ms %.1f\n", MillisecondsSinceStart());
                    // _Exit flushes no stdio buffers, so a piped line would be lost without this.
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
        }
        // True would swallow the paint before the widget draws.
        return false;
    }

private:
    QString name_;
    bool done_ = false;
};

}  // namespace

void InstallFirstPaintProbe(const char* objectName) { qApp->installEventFilter(new Probe(objectName)); }
