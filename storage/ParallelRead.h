#pragma once
// Reading a large file on every core. Filling a freshly allocated buffer is dominated
// by the first touch of each of its pages, which one thread pays page by page; with
// each thread reading its own part of the file into its own part of the buffer, the
// cores share that cost.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "storage/SysCalls.h"

namespace tessarin {

// Below this a file is read in one piece on the calling thread: starting and joining
// the threads costs more than they save (see README, Performance).
constexpr size_t kParallelReadThreshold = size_t(8) << 20;

// The number of parts to read `size` bytes in: 1 below the threshold, else one per
// core this process may run on.
int ReadPartsFor(size_t size);

// Starts a thread that runs `body`, as std::thread does: a std::system_error when the
// system has no thread to give, std::bad_alloc when memory runs out. Tests pass their
// own to make starting a thread fail.
using TThreadStarter = std::function<std::thread(std::function<void()> body)>;
std::thread StartThread(std::function<void()> body);

// Reads `size` bytes from the start of the file open as `fd` into `dst`, in at most
// `parts` parts of whole pages, each read with pread on a thread of its own (the
// first on the calling thread). Interrupted and short reads are retried. Returns only
// when every part has finished. When parts fail, the error raised is that of the
// failing part nearest the start of the file, whichever failed first in time, so a
// failure reads the same as with one read from the start: the text of the error
// number, or "Read beyond end of file" when the file ended early.
// When no more threads can be started, the calling thread reads the parts left. When
// memory runs out while starting them, "Out of memory" is raised; any other error
// while starting them is passed on as it is. Either way, only after every thread
// started has finished.
void ReadInParts(TSysCalls& sys, int fd, uint8_t* dst, size_t size, int parts, const std::string& path,
                 const TThreadStarter& start = StartThread);

}  // namespace tessarin
