#include "storage/ParallelRead.h"
#include "storage/Retry.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "storage/FileRoutines.h"

namespace tessarin {

namespace {

constexpr size_t kPage = size_t(4) << 10;

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// One part's bytes and how reading them ended.
struct Part {
    size_t offset = 0;
    size_t size = 0;
    int err = 0;           // error number of a failed read
    bool ended = false;    // the file ended before the part did
};

void ReadPart(TSysCalls& sys, int fd, uint8_t* dst, Part& part) {
    size_t done = 0;
    while (done < part.size) {
        const size_t at = part.offset + done;
        const ssize_t n = RetryOnInterrupt([&] { return sys.PRead(fd, dst + at, part.size - done, off_t(at)); });
        if (n < 0) {
            part.err = errno;
            return;
        }
        if (n == 0) {
            part.ended = true;
            return;
        }
        done += size_t(n);
    }
}

// Threads joined when they go out of scope, whichever way: they write into the caller's
// buffer, and a std::thread destroyed while joinable ends the program.
struct JoinedThreads : std::vector<std::thread> {
    ~JoinedThreads() {
        for (std::thread& t : *this)
            if (t.joinable()) t.join();
    }
};

}  // namespace

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

int ReadPartsFor(size_t size) {
    if (size < kParallelReadThreshold) return 1;
    return std::max(UsableCores(), 1);
}

void ReadInParts(TSysCalls& sys, int fd, uint8_t* dst, size_t size, int parts, const std::string& path,
                 const TThreadStarter& start) {
    if (size == 0) return;
    // Whole pages per part, so that no two threads touch the same page of the buffer.
    const size_t pages = (size + kPage - 1) / kPage;
    const size_t count = std::clamp<size_t>(size_t(std::max(parts, 1)), 1, pages);
    const size_t step = pages / count * kPage;
    std::vector<Part> list(count);
    for (size_t i = 0; i < count; ++i) {
        list[i].offset = i * step;
        list[i].size = (i + 1 == count ? size : (i + 1) * step) - list[i].offset;
    }

    JoinedThreads threads;  // after `list`, which they write to
    size_t started = 1;
    try {
        threads.reserve(count - 1);  // a push that grew the vector could fail and drop a running thread
        for (; started < count; ++started)
            threads.push_back(start([&sys, fd, dst, &part = list[started]] { ReadPart(sys, fd, dst, part); }));
    } catch (const std::system_error&) {
        // No more threads to be had: the calling thread reads what is left.
    } catch (const std::bad_alloc&) {
        // The threads started are joined on the way out.
        throw EInOutError(IoErrorText(sys, ENOMEM, path));
    }
    ReadPart(sys, fd, dst, list[0]);
    for (size_t i = started; i < count; ++i) ReadPart(sys, fd, dst, list[i]);
    for (auto& t : threads) t.join();

    for (const Part& part : list) {
        if (part.err != 0) throw EInOutError(IoErrorText(sys, part.err, path));
        if (part.ended) throw EInOutError("Read beyond end of file");
    }
}

}  // namespace tessarin
