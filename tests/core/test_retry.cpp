// The EINTR rule of the read and write loops: a call is made again only after it
// failed with EINTR, and the first other outcome is returned with its errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "storage/Retry.h"

namespace tessarin {
namespace {

TEST(RetryOnInterrupt, CallsAgainOnlyAfterEINTR) {
    const struct {
        const char* name;
        std::vector<std::pair<ssize_t, int>> outcomes;  // result and errno of each call in turn
        ssize_t result;
        int err;
    } cases[] = {
        {"at once", {{7, 0}}, 7, 0},
        {"after two interruptions", {{-1, EINTR}, {-1, EINTR}, {5, 0}}, 5, 0},
        {"another error", {{-1, EIO}}, -1, EIO},
        {"another error after an interruption", {{-1, EINTR}, {-1, ENOSPC}}, -1, ENOSPC},
        {"the end, with EINTR left over from before", {{0, EINTR}}, 0, EINTR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t calls = 0;
        const ssize_t result = RetryOnInterrupt([&] {
            const auto [value, err] = c.outcomes.at(calls++);
            errno = err;
            return value;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(calls, c.outcomes.size());
    }
}

}  // namespace
}  // namespace tessarin
