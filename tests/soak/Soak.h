#pragma once
// A seeded random-event driver for the real main window: it works the window through
// the paths a user's input takes and checks the program's invariants after every event.
#include <cstdint>
#include <ostream>
#include <string>

namespace tessarin::soak {

struct TSoakResult {
    uint64_t Events = 0;
    uint64_t InvariantFailures = 0;
    std::string FirstFailure;  // what broke first, with the event number
};

// Runs `events` random events from `seed` in a fresh temporary directory of files.
// Progress and failures go to `log`. With `largeFile` the files include one just above the
// size read whole (random bytes at both ends, a hole between), read on demand.
TSoakResult RunSoak(uint64_t seed, uint64_t events, std::ostream& log, bool largeFile = false);

}  // namespace tessarin::soak
