#pragma once
// Find over a byte source read on demand, for files far larger than memory: the
// in-memory find of ByteFind.h run on one chunk of the source after another. Each
// chunk holds the places a match may start at in it plus the pattern's size - 1 bytes
// after them, so a match across a chunk's edge is found whole, in the chunk it starts
// in. At most two chunks are held (one on each of two threads), whatever the source's
// size; offsets are 64-bit.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "document/ByteFind.h"
#include "storage/ByteSource.h"

namespace tessarin {

// The progress of a search, and the way to end it early.
struct TFindProgress {
    // Called after each chunk searched that did not end the search (may be empty):
    // `done` of `total` bytes scanned, counting the bytes a match may start at, so that
    // a scan of the whole file has total = its size - the pattern's size + 1. `done`
    // grows and, when the search runs to the end without finding, ends at `total`.
    std::function<void(int64_t done, int64_t total)> Report;
    // Raised (from any thread, the Report callback too), the search ends before its
    // next chunk and says Stopped. May be null.
    const std::atomic<bool>* Stop = nullptr;
};

// A search's answer: the place found, or none; Stopped tells a search ended by Stop
// (Match empty) from one that ran to its end and found nothing.
struct TStreamMatch {
    std::optional<int64_t> Match;
    bool Stopped = false;
};

// How the source is read: the bytes a match may start at in one chunk (a chunk reads
// the pattern's size - 1 bytes more), and whether every other chunk is read and
// searched on a second thread while the caller's thread does the ones between (only
// when there is more than one chunk; Read is then called from both threads at once, as
// a file image allows). The answers are taken in the chunks' order either way, so they
// are the same, read errors included. Tests make chunks small, so that their edges fall
// everywhere.
constexpr size_t kFindChunkBytes = size_t(4) << 20;
struct TFindChunks {
    size_t Bytes = kFindChunkBytes;
    bool SecondThread = true;
};

// The same answers as FindNext, FindPrevious and CountMatches of ByteFind.h (the same
// wrap round the end, no match over the end of the file into its start, the same
// meaning of a start before 0 or past the end), for the source's bytes. A read error
// (EInOutError) passes through to the caller, on the caller's thread. Speed, with the
// second thread, over 1 GiB in memory or in a file in the page cache: 0.9 to 1.3 times
// one memchr over the same bytes (bench_find); on one thread the copy into each chunk
// makes it 1.6 to 2.3 times.
TStreamMatch FindNext(const TByteSource& source, const TFindPattern& pattern, int64_t startAfter,
                      const TFindProgress& progress = {}, const TFindChunks& chunks = {});
TStreamMatch FindPrevious(const TByteSource& source, const TFindPattern& pattern, int64_t startBefore,
                          const TFindProgress& progress = {}, const TFindChunks& chunks = {});
// Counting stops at `limit` matches (More); Stop ends it within a chunk (Stopped), with
// Index and Total as far as it got.
TMatchCount CountMatches(const TByteSource& source, const TFindPattern& pattern, int64_t at,
                         size_t limit = kMatchCountLimit, const TFindProgress& progress = {},
                         const TFindChunks& chunks = {});

}  // namespace tessarin
