#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>
#include <csignal>

#include "support/QuietQt.h"

namespace {

// A test suite's tests share one process and so one QApplication: after each test, put
// back the process-wide state that a fresh process starts with, so that no test sees
// what the one before it left.
class FreshQtState : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Objects a test handed to deleteLater, timers among them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What a test copied to the system clipboard.
        QGuiApplication::clipboard()->clear();
        // Qt takes the modifiers of the last key event as held, and after QTest's Ctrl+key
        // that is still Ctrl: a release with none held clears them.
        QWidget sink;
        QTest::keyRelease(&sink, Qt::Key_Shift);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Test discovery runs this binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    tessarin::test::SilenceOffscreenSizeHintWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshQtState);
    return RUN_ALL_TESTS();
}
