// Starting the threads of a read in parts fails: for lack of memory, for lack of
// threads, or otherwise. The read must report it as a load error (or read on without
// the missing threads) and return only after every thread it started has finished,
// since those threads write into the caller's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "storage/FileRoutines.h"
#include "storage/ParallelRead.h"
#include "support/Pattern.h"

namespace tessarin::test {
namespace {

constexpr size_t kPage = 4096;

// A file held in memory whose every read takes a while, so that the threads that did
// start are still reading when starting the next one fails.
class SlowMemoryFile : public TSysCalls {
public:
    explicit SlowMemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::atomic<int> InFlight{0};

    ssize_t PRead(int, void* buf, size_t count, off_t offset) override {
        ++InFlight;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const size_t at = std::min(size_t(offset), bytes_.size());
        const size_t n = std::min(count, bytes_.size() - at);
        std::memcpy(buf, bytes_.data() + at, n);
        --InFlight;
        return ssize_t(n);
    }

private:
    std::vector<uint8_t> bytes_;
};

enum class Failure { None, OutOfMemory, NoThreads, Other };

// Starts real threads, except that the one numbered failAt (from 0) fails to start.
struct FailingStarter {
    int failAt = -1;
    Failure failure = Failure::None;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};

    std::thread operator()(std::function<void()> body) {
        if (started == failAt) {
            switch (failure) {
                case Failure::None: break;
                case Failure::OutOfMemory: throw std::bad_alloc();
                case Failure::NoThreads:
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                case Failure::Other: throw std::runtime_error("the starter broke");
            }
        }
        ++started;
        return std::thread([this, body = std::move(body)] {
            body();
            ++finished;
        });
    }
};

// Threads of this process, the calling one included.
size_t ThreadsRunning() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST(ParallelReadStart, AFailedStartJoinsTheStartedThreadsAndIsReported) {
    // Four parts: the calling thread reads the first, three threads the others.
    const std::vector<uint8_t> bytes = Pattern(4 * kPage - 100, 9);
    struct Case {
        const char* name;
        int failAt;
        Failure failure;
        const char* outcome;
        int started;
    };
    const Case cases[] = {
        {"every thread starts", -1, Failure::None, "OK", 3},
        {"out of memory at the first thread", 0, Failure::OutOfMemory, "Out of memory", 0},
        {"out of memory at the last thread", 2, Failure::OutOfMemory, "Out of memory", 2},
        {"no thread to be had after the first: the calling thread reads the rest", 1, Failure::NoThreads, "OK", 1},
        {"another error at the second thread is passed on", 1, Failure::Other, "not a load error: the starter broke",
         1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        SlowMemoryFile sys(bytes);
        FailingStarter starter{tc.failAt, tc.failure};
        std::vector<uint8_t> buffer(bytes.size());
        const size_t threadsBefore = ThreadsRunning();
        std::string outcome = "OK";
        try {
            ReadInParts(sys, -1, buffer.data(), buffer.size(), 4, "/nowhere/big.bin",
                        [&](std::function<void()> body) { return starter(std::move(body)); });
        } catch (const EInOutError& e) {
            outcome = e.what();
        } catch (const std::exception& e) {
            outcome = std::string("not a load error: ") + e.what();
        }
        EXPECT_EQ(outcome, tc.outcome);
        EXPECT_EQ(starter.started.load(), tc.started);
        EXPECT_EQ(starter.finished.load(), starter.started.load()) << "a started thread was still reading";
        EXPECT_EQ(sys.InFlight.load(), 0);
        EXPECT_EQ(ThreadsRunning(), threadsBefore) << "a started thread was left running";
        if (outcome == "OK") {
            EXPECT_EQ(buffer, bytes);
        }
    }
}

}  // namespace
}  // namespace tessarin::test
