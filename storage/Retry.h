#pragma once
// A system call that a signal interrupts before it moves any byte fails with EINTR:
// nothing went wrong, so the read and write loops make it again.
#include <cerrno>

namespace tessarin {

// Calls `call` until it ends otherwise than with a negative result and errno EINTR,
// and returns that result (errno as the last call left it).
template <class TCall>
auto RetryOnInterrupt(TCall&& call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

}  // namespace tessarin
