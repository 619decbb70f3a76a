/*
 * Sorts byte ranges into five kinds by simple statistics, and maps a file by doing so slice after
 * slice. TByteStats gathers counts through Add and turns them into a kind in Kind, so Add must
 * come first; JudgeSlice feeds it from a source, ClassifySlice from memory. MapFile lets several
 * threads draw slice numbers from one atomic counter and write into vectors sized beforehand. It
 * joins its helpers before it reads the results, then keeps the unbroken run of judged slices from
 * the start.
 */
#include "analysis/FileMap.h"

#include <algorithm>
#include <exception>
#include <cmath>
#include <thread>

namespace tessarin {

namespace {

constexpr double kFillShare = 0.97;
constexpr double kTextShare = 0.95;
constexpr double kTextMostRepeats = 0.5;
constexpr double kDenseLeastBits = 7.2;
constexpr double kDenseMostRepeats = 0.03;
constexpr double kDenseLeastDistance = 60.0;
constexpr double kSparseLeastRepeats = 0.3;
constexpr double kSparseMostDistance = 10.0;
constexpr int kMostThreads = 8;

bool IsAsciiText(uint8_t b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r'; }

// The bytes of whole UTF-8 characters of two to four bytes in [p, p + size).
size_t Utf8Bytes(const uint8_t* p, size_t size) {
    size_t whole = 0;
    for (size_t i = 0; i < size;) {
        const uint8_t b = p[i];
        // C0, C1 and F5 to FF never lead a valid character, so they get length 1, as ASCII and
        // stray continuation bytes do, and add nothing. A failed character advances by one byte
        // only, to find the next lead: E2 82 AC adds 3, E2 82 41 adds 0.
        const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
        bool ok = length > 1 && i + length <= size;
        for (size_t k = 1; ok && k < length; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok) whole += length;
        i += ok ? length : 1;
    }
    return whole;
}

// What a slice is judged by, gathered over one or more stretches of it.
class TByteStats {
public:
    void Add(const uint8_t* p, size_t size) {
        if (size == 0) return;
        // Counted apart from the running totals, because the UTF-8 test below weighs this stretch
        // alone.
        uint64_t counts[256] = {};
        uint64_t repeats = 0, distance = 0;
        ++counts[p[0]];
        for (size_t i = 1; i < size; ++i) {
            ++counts[p[i]];
            repeats += p[i] == p[i - 1];
            distance += uint64_t(std::abs(int(p[i]) - int(p[i - 1])));
        }
        size_t ascii = 0;
        for (int b = 0; b < 256; ++b) {
            Counts[b] += counts[b];
            if (IsAsciiText(uint8_t(b))) ascii += counts[b];
        }
        // Only text-like bytes need the slower look for whole UTF-8 characters.
        size_t high = 0;
        for (int b = 0x80; b < 256; ++b) high += counts[b];
        TextBytes += ascii;
        if (high > 0 && double(ascii + high) >= kTextShare * double(size)) TextBytes += Utf8Bytes(p, size);
        Bytes += size;
        // Pairs exist only within a stretch: the last byte of one and the first of the next are
        // not neighbours in the file.
        Neighbours += size - 1;
        Repeats += repeats;
        Distance += distance;
    }

    TSliceKind Kind() const {
        if (Bytes == 0) return TSliceKind::Fill;
        const double n = double(Bytes);
        const double top = double(*std::max_element(std::begin(Counts), std::end(Counts)));
        if (top >= kFillShare * n) return TSliceKind::Fill;
        const double repeats = Neighbours ? double(Repeats) / double(Neighbours) : 0.0;
        const double distance = Neighbours ? double(Distance) / double(Neighbours) : 0.0;
        if (double(TextBytes) >= kTextShare * n && repeats < kTextMostRepeats) return TSliceKind::Text;
        // Entropy comes last, so that its 256 logarithms are spent only on slices that pass the
        // two cheap tests.
        if (repeats < kDenseMostRepeats && distance >= kDenseLeastDistance && Entropy() >= kDenseLeastBits)
            return TSliceKind::Dense;
        if (repeats >= kSparseLeastRepeats || distance <= kSparseMostDistance) return TSliceKind::Sparse;
        return TSliceKind::Mixed;
    }

private:
    // Bits a byte, with the Miller-Madow correction: a sample of a few KiB of random bytes
    // misses some values and would read low.
    double Entropy() const {
        // Bytes is above 0 here, since Kind returns early for an empty slice.
        const double n = double(Bytes);
        double bits = 0.0;
        int seen = 0;
        for (const uint64_t c : Counts) {
            if (c == 0) continue;
            const double p = double(c) / n;
            bits -= p * std::log2(p);
            ++seen;
        }
        // For 4096 bytes in which all 256 values occur this adds 255 / (8192 x 0.693), about 0.045
        // bits.
        return bits + double(seen - 1) / (2.0 * n * std::log(2.0));
    }

    uint64_t Counts[256] = {};
    uint64_t Bytes = 0, Neighbours = 0, Repeats = 0, Distance = 0, TextBytes = 0;
};

// A long slice by stretches spread over it, the first at its start and the last at its
// end, copied out of the source into `buffer` (kSampleChunks x kSampleChunkBytes).
TSliceKind JudgeSlice(const TByteSource& source, int64_t start, int64_t size, uint8_t* buffer) {
    TByteStats stats;
    if (size <= kSampleChunks * kSampleChunkBytes) {
        source.Read(start, buffer, size_t(size));
        stats.Add(buffer, size_t(size));
    } else {
        for (int k = 0; k < kSampleChunks; ++k) {
            // Multiplying before dividing makes the last stretch end exactly at the slice's end:
            // for 32768 bytes the offsets run 0, 4388, ... 30720. A slice that gets here is over
            // 16 KiB, so the stretches never overlap.
            source.Read(start + (size - kSampleChunkBytes) * k / (kSampleChunks - 1), buffer, size_t(kSampleChunkBytes));
            stats.Add(buffer, size_t(kSampleChunkBytes));
        }
    }
    return stats.Kind();
}

}  // namespace

const char* SliceKindName(TSliceKind kind) {
    switch (kind) {
        case TSliceKind::Fill: return "fill (one byte repeated)";
        case TSliceKind::Text: return "text";
        case TSliceKind::Dense: return "compressed or encrypted";
        case TSliceKind::Sparse: return "repeating bytes: pictures?";
        case TSliceKind::Mixed: return "mixed: code, tables";
    }
    return "";
}

TSliceKind ClassifySlice(const uint8_t* bytes, size_t size) {
    TByteStats stats;
    if (bytes != nullptr) stats.Add(bytes, size);
    return stats.Kind();
}

TFileMap MapFile(const uint8_t* bytes, int64_t size, int slices, const std::atomic<bool>* stop, int threads) {
    if (bytes == nullptr || size <= 0) return {};
    // The temporary source outlives the threads, as the call joins them before it returns.
    return MapFile(TMemorySource(bytes, size), slices, stop, threads);
}

TFileMap MapFile(const TByteSource& source, int slices, const std::atomic<bool>* stop, int threads) {
    TFileMap map;
    const int64_t size = source.Size();
    if (size <= 0) return map;
    const int64_t asked = std::max(slices, 1);
    // Rounded up, so there are never more slices than asked for: 10000 bytes in 3 give 3334 each,
    // the last 3332. Asked for 100, the least length applies and 20 come out, the last of 272
    // bytes.
    map.SliceBytes = std::max((size + asked - 1) / asked, kLeastSliceBytes);
    const int64_t count = (size + map.SliceBytes - 1) / map.SliceBytes;
    std::vector<TSliceKind> kinds(size_t(count), TSliceKind::Fill);
    // One whole byte a slice, so threads can mark different slices without a lock; packed bits
    // would share memory.
    std::vector<uint8_t> judged(size_t(count), 0);
    std::atomic<int64_t> next{0};
    // A read that fails ends the work where it is: the slices judged so far are the map.
    std::atomic<bool> failed{false};
    const auto work = [&] {
        std::vector<uint8_t> buffer(size_t(kSampleChunks * kSampleChunkBytes));
        while ((stop == nullptr || !stop->load(std::memory_order_relaxed)) && !failed.load(std::memory_order_relaxed)) {
            // Relaxed order is enough: the increment alone gives each slice to one thread, and
            // join makes the results visible.
            const int64_t s = next.fetch_add(1, std::memory_order_relaxed);
            if (s >= count) break;
            const int64_t start = s * map.SliceBytes;
            try {
                kinds[size_t(s)] = JudgeSlice(source, start, std::min(map.SliceBytes, size - start), buffer.data());
            } catch (const std::exception&) {
                failed.store(true);
                break;
            }
            judged[size_t(s)] = 1;
        }
    };
    if (threads <= 0)
        threads = int(std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1u), kMostThreads));
    // Each thread gets at least 128 KiB to read, far more than starting it costs.
    const int64_t sampled = count * std::min<int64_t>(map.SliceBytes, kSampleChunks * kSampleChunkBytes);
    // A shift by 17 divides by 128 KiB: 16 slices sampled at 16 KiB each allow two threads, and a
    // tiny map still gets one.
    const int64_t useful = std::max<int64_t>(1, std::min<int64_t>(count, sampled >> 17));
    threads = int(std::min<int64_t>(threads, useful));
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    // Threads finish out of order, so a stopped map may have gaps: judged 1, 1, 0, 1 keeps two
    // slices. A slice's index gives its place in the file, so none after a gap can stay.
    const auto firstNotJudged = std::find(judged.begin(), judged.end(), uint8_t(0));
    kinds.resize(size_t(firstNotJudged - judged.begin()));
    map.Slices = std::move(kinds);
    return map;
}

}  // namespace tessarin
