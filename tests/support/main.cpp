#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>

#include "support/QuietQt.h"

int main(int argc, char** argv) {
    // Test discovery runs this binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    tessarin::test::SilenceOffscreenSizeHintWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
