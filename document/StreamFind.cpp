#include "document/StreamFind.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tessarin {

namespace {

constexpr size_t kNoPlace = ~size_t(0);

struct TRange {
    int64_t First, Last;  // places a match may start at, both included
};

// A chunk: the places First .. First + Places - 1, read with the pattern's size - 1
// bytes after them.
struct TChunk {
    int64_t First = 0;
    int64_t Places = 0;
};

// The chunks of a search, in the order they are searched: one or two ranges of places
// (the second after the wrap), each cut into chunks from its start up or from its end
// down.
class TPlan {
public:
    TPlan(std::initializer_list<TRange> ranges, bool backward, size_t chunkPlaces, size_t patternSize)
        : backward_(backward),
          chunkPlaces_(int64_t(std::clamp<size_t>(chunkPlaces, 1, size_t(1) << 40))),
          patternSize_(patternSize) {
        for (const TRange& range : ranges) {
            ranges_[rangeCount_] = range;
            counts_[rangeCount_] = size_t((range.Last - range.First) / chunkPlaces_ + 1);
            places_ += range.Last - range.First + 1;
            longest_ = std::max(longest_, range.Last - range.First + 1);
            ++rangeCount_;
        }
    }

    size_t Count() const { return rangeCount_ == 1 ? counts_[0] : counts_[0] + counts_[1]; }
    int64_t Places() const { return places_; }
    size_t BytesOf(const TChunk& chunk) const { return size_t(chunk.Places) + patternSize_ - 1; }
    size_t MostBytes() const { return size_t(std::min(chunkPlaces_, longest_)) + patternSize_ - 1; }

    TChunk At(size_t k) const {
        const int r = k < counts_[0] ? 0 : 1;
        const TRange& range = ranges_[r];
        const int64_t step = int64_t(r == 0 ? k : k - counts_[0]) * chunkPlaces_;
        TChunk chunk;
        if (!backward_) {
            chunk.First = range.First + step;
            chunk.Places = std::min(chunkPlaces_, range.Last - chunk.First + 1);
        } else {
            const int64_t last = range.Last - step;
            chunk.First = last - range.First >= chunkPlaces_ ? last - chunkPlaces_ + 1 : range.First;
            chunk.Places = last - chunk.First + 1;
        }
        return chunk;
    }

private:
    TRange ranges_[2] = {};
    size_t counts_[2] = {};
    int rangeCount_ = 0;
    bool backward_;
    int64_t chunkPlaces_;
    size_t patternSize_;
    int64_t places_ = 0;
    int64_t longest_ = 0;
};

// Runs `work(chunk, bytes, size)` on the plan's odd chunks (1, 3, 5 ...), each read
// into a buffer of its own, on a thread of its own while the caller does the even ones:
// each thread reads and searches its chunks itself, so that the bytes are searched
// where they were just read, in that core's cache. (A thread that only read ahead into
// a buffer the caller then searched was slower than reading in turn: the bytes crossed
// between cores.) Done with a chunk's answer, the thread waits until it is taken, so it
// is never more than one chunk ahead. A read error, or anything else thrown, is kept and raised
// when that chunk's answer is taken, so that errors come in the order of the chunks.
template <class TResult, class Work>
class TSecondThread {
public:
    TSecondThread(const TByteSource& source, const TPlan& plan, const Work& work)
        : source_(source), plan_(plan), work_(work), buffer_(new uint8_t[plan.MostBytes()]) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the caller does every chunk.
        }
    }

    ~TSecondThread() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    TSecondThread(const TSecondThread&) = delete;
    TSecondThread& operator=(const TSecondThread&) = delete;

    bool Running() const { return thread_.joinable(); }

    // The answer for the next odd chunk, asked for in turn.
    TResult Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return full_; });
        full_ = false;
        changed_.notify_all();
        if (error_) std::rethrow_exception(error_);
        return std::move(*result_);
    }

private:
    void Run() {
        for (size_t k = 1; k < plan_.Count(); k += 2) {
            std::optional<TResult> result;
            std::exception_ptr error;
            try {
                const TChunk chunk = plan_.At(k);
                source_.Read(chunk.First, buffer_.get(), plan_.BytesOf(chunk));
                result = work_(chunk, buffer_.get(), plan_.BytesOf(chunk));
            } catch (...) {
                error = std::current_exception();
            }
            std::unique_lock<std::mutex> lock(mutex_);
            result_ = std::move(result);
            error_ = error;
            full_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return quit_ || !full_; });
            if (quit_ || error) return;
        }
    }

    const TByteSource& source_;
    const TPlan& plan_;
    const Work& work_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool full_ = false;  // an answer waits to be taken
    bool quit_ = false;
    std::optional<TResult> result_;
    std::exception_ptr error_;
    std::thread thread_;
};

bool Raised(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Runs `work(chunk, bytes, size)`, the search of one chunk, on the plan's chunks, and
// `take(chunk, answer)` on its answers in the plan's order until take returns true (the
// search has its answer). False when Stop ended the scan first.
template <class TResult, class Work, class Take>
bool Scan(const TByteSource& source, const TPlan& plan, const TFindProgress& progress, const TFindChunks& chunks,
          const Work& work, const Take& take) {
    std::optional<TSecondThread<TResult, Work>> second;
    if (chunks.SecondThread && plan.Count() > 1) second.emplace(source, plan, work);
    const bool shared = second && second->Running();
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[plan.MostBytes()]);
    int64_t done = 0;
    for (size_t k = 0; k < plan.Count(); ++k) {
        if (Raised(progress.Stop)) return false;
        const TChunk chunk = plan.At(k);
        const auto answer = [&] {
            if (shared && k % 2 == 1) return second->Take();
            source.Read(chunk.First, buffer.get(), plan.BytesOf(chunk));
            return TResult(work(chunk, buffer.get(), plan.BytesOf(chunk)));
        }();
        if (take(chunk, answer)) return true;
        done += chunk.Places;
        if (progress.Report) progress.Report(done, plan.Places());
    }
    return true;
}

// The pattern can match somewhere in a source of `size` bytes.
bool CanMatch(const TFindPattern& pattern, int64_t size) {
    return pattern.Size() > 0 && pattern.Masks.size() == pattern.Size() && size >= 0 &&
           uint64_t(size) >= pattern.Size();
}

// The first match in the plan's chunks, in their order: the first in a chunk going
// forwards, the last going backwards.
TStreamMatch FindInChunks(const TByteSource& source, const TFindPattern& pattern, const TPlan& plan, bool backward,
                          const TFindProgress& progress, const TFindChunks& chunks) {
    using TFound = std::optional<size_t>;
    const auto work = [&](const TChunk&, const uint8_t* bytes, size_t n) {
        return backward ? FindPrevious(bytes, n, pattern, 0) : FindNext(bytes, n, pattern, kNoPlace);
    };
    TStreamMatch result;
    result.Stopped = !Scan<TFound>(source, plan, progress, chunks, work, [&](const TChunk& chunk, const TFound& found) {
        if (found) result.Match = chunk.First + int64_t(*found);
        return found.has_value();
    });
    return result;
}

}  // namespace

TStreamMatch FindNext(const TByteSource& source, const TFindPattern& pattern, int64_t startAfter,
                      const TFindProgress& progress, const TFindChunks& chunks) {
    const int64_t size = source.Size();
    if (!CanMatch(pattern, size)) return {};
    const int64_t lastStart = size - int64_t(pattern.Size());
    // A start before 0 reads as past the end, as the in-memory find's size_t does.
    const bool once = startAfter < 0 || startAfter >= lastStart;
    const size_t length = pattern.Size();
    const TPlan plan = once ? TPlan({{0, lastStart}}, false, chunks.Bytes, length)
                            : TPlan({{startAfter + 1, lastStart}, {0, startAfter}}, false, chunks.Bytes, length);
    return FindInChunks(source, pattern, plan, false, progress, chunks);
}

TStreamMatch FindPrevious(const TByteSource& source, const TFindPattern& pattern, int64_t startBefore,
                          const TFindProgress& progress, const TFindChunks& chunks) {
    const int64_t size = source.Size();
    if (!CanMatch(pattern, size)) return {};
    const int64_t lastStart = size - int64_t(pattern.Size());
    const bool once = startBefore <= 0 || startBefore > lastStart;
    const size_t length = pattern.Size();
    const TPlan plan = once ? TPlan({{0, lastStart}}, true, chunks.Bytes, length)
                            : TPlan({{0, startBefore - 1}, {startBefore, lastStart}}, true, chunks.Bytes, length);
    return FindInChunks(source, pattern, plan, true, progress, chunks);
}

TMatchCount CountMatches(const TByteSource& source, const TFindPattern& pattern, int64_t at, size_t limit,
                         const TFindProgress& progress, const TFindChunks& chunks) {
    TMatchCount count;
    const int64_t size = source.Size();
    if (!CanMatch(pattern, size)) return count;
    const TPlan plan({{0, size - int64_t(pattern.Size())}}, false, chunks.Bytes, pattern.Size());
    // Each chunk is counted up to the limit on its own, so that chunks can be counted on
    // two threads at once; the counts are added in order, and the limit applies to the sum.
    const auto work = [&](const TChunk& chunk, const uint8_t* bytes, size_t n) {
        const bool here = at >= chunk.First && at - chunk.First < chunk.Places;
        return CountMatches(bytes, n, pattern, here ? size_t(at - chunk.First) : kNoPlace, limit, progress.Stop);
    };
    const auto add = [&](const TChunk&, const TMatchCount& part) {
        if (part.Index != 0 && part.Index <= limit - count.Total) count.Index = count.Total + part.Index;
        count.More = part.More || part.Total > limit - count.Total;
        count.Total += std::min(part.Total, limit - count.Total);
        count.Stopped = part.Stopped;
        return count.More || count.Stopped;
    };
    if (!Scan<TMatchCount>(source, plan, progress, chunks, work, add)) count.Stopped = true;
    return count;
}

}  // namespace tessarin
