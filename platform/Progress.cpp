// Long work behind a progress bar: the work on a thread of its own, the window's
// events served meanwhile, and a box with Cancel once it has taken a second.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "platform/Dialogs.h"

namespace tessarin {

namespace {
constexpr int kShowAfterMs = 1000;
constexpr int kBarSteps = 1000;
}  // namespace

bool TDialogs::RunWithProgress(QWidget*, const std::string&, const std::string&, const TProgressWork& work) {
    const std::atomic<bool> stop{false};
    work([](int64_t, int64_t) {}, stop);
    return true;
}

bool TQtDialogs::RunWithProgress(QWidget* owner, const std::string& caption, const std::string& text,
                                 const TProgressWork& work) {
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<int64_t> done{0}, total{0};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(
                [&](int64_t d, int64_t t) {
                    done.store(d);
                    total.store(t);
                },
                stop);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
    });
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QProgressDialog> box;
    while (!finished.load()) {
        // Input waits while the work runs (the box's Cancel and Escape excepted), so no
        // command can change the bytes under it.
        QApplication::processEvents(box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
        if (!box && timer.elapsed() >= kShowAfterMs) {
            box = std::make_unique<QProgressDialog>(QString::fromStdString(text), QStringLiteral("Cancel"), 0,
                                                    kBarSteps, owner);
            box->setWindowTitle(QString::fromStdString(caption));
            box->setWindowModality(Qt::WindowModal);
            box->setMinimumDuration(0);
            box->setAutoReset(false);
            box->setAutoClose(false);
            box->show();
        }
        if (box) {
            const int64_t t = total.load();
            box->setValue(t > 0 ? int(double(done.load()) / double(t) * kBarSteps) : 0);
            if (box->wasCanceled()) stop.store(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return !stop.load();
}

}  // namespace tessarin
