// The long soak: tessarin_soak [SEED] [EVENTS]. Prints the seed first, so any failure
// can be replayed with the same command.
#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>

#include "soak/Soak.h"
#include "support/QuietQt.h"

int main(int argc, char** argv) {
    // Must run before the QApplication is built, which picks its platform from this variable; a
    // value already set by the user stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Ignored, the signal no longer ends the process: a write past the file size limit fails with
    // an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    tessarin::test::SilenceOffscreenSizeHintWarnings();
    const uint64_t seed = argc > 1 ? std::stoull(argv[1]) : std::random_device{}();
    const uint64_t events = argc > 2 ? std::stoull(argv[2]) : 100000;
    std::cout << "seed " << seed << std::endl;
    const auto start = std::chrono::steady_clock::now();
    // Stands after the seed and the event count, and a replay needs it too, since it changes the
    // files and the draws.
    const bool large = argc > 3 && std::string(argv[3]) == "large";
    const auto result = tessarin::soak::RunSoak(seed, events, std::cout, large);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "events " << result.Events << ", invariant failures " << result.InvariantFailures << ", "
              << seconds << " s" << std::endl;
    if (!result.FirstFailure.empty()) std::cout << "first failure: " << result.FirstFailure << std::endl;
    return result.InvariantFailures == 0 ? 0 : 1;
}
