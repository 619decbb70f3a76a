// Finding bytes in a source read in chunks: the same answers as the in-memory find
// (chunks small enough that their edges fall everywhere), Stop, progress, read errors
// passed on, and a 16 GiB source made on the fly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "document/StreamFind.h"
#include "storage/FileRoutines.h"

namespace tessarin {
namespace {

// The in-memory find gives a size_t and the streaming one an int64_t. Converting here lets the two
// optionals be compared directly, with "no match" staying empty instead of becoming a number.
std::optional<int64_t> Wide(std::optional<size_t> place) {
    if (!place) return std::nullopt;
    return int64_t(*place);
}

// The streaming find against the in-memory one on the same bytes, every way round: next,
// previous and the count, on one thread and on two.
void ExpectSameAnswers(const std::vector<uint8_t>& file, const TFindPattern& p, int64_t start, size_t chunk,
                       size_t limit = kMatchCountLimit) {
    const TMemorySource source(file.data(), int64_t(file.size()));
    const auto inMemoryStart = size_t(start);  // a start before 0 is past the end, as there
    const auto next = Wide(FindNext(file.data(), file.size(), p, inMemoryStart));
    const auto previous = Wide(FindPrevious(file.data(), file.size(), p, inMemoryStart));
    const TMatchCount count = CountMatches(file.data(), file.size(), p, inMemoryStart, limit);
    // The in-memory answers are worked out once and serve both rounds, so the second thread must
    // not change a result, only how it is reached.
    for (const bool secondThread : {false, true}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk << (secondThread ? ", two threads" : ""));
        const TFindChunks chunks{chunk, secondThread};
        const TStreamMatch streamNext = FindNext(source, p, start, {}, chunks);
        EXPECT_EQ(streamNext.Match, next);
        EXPECT_FALSE(streamNext.Stopped);
        const TStreamMatch streamPrevious = FindPrevious(source, p, start, {}, chunks);
        EXPECT_EQ(streamPrevious.Match, previous);
        EXPECT_FALSE(streamPrevious.Stopped);
        const TMatchCount streamCount = CountMatches(source, p, start, limit, {}, chunks);
        EXPECT_EQ(streamCount.Index, count.Index);
        EXPECT_EQ(streamCount.Total, count.Total);
        EXPECT_EQ(streamCount.More, count.More);
        // No Stop flag was passed, so an answer marked as stopped would be wrong even if its
        // numbers agreed.
        EXPECT_FALSE(streamCount.Stopped);
    }
}

TEST(StreamFind, AgreesWithTheInMemoryFindAtChunkEdgesAndTheWrap) {
    struct Case {
        const char* name;
        size_t fileSize, chunk;
        const char* pattern;
        std::vector<size_t> plantAt;  // where the pattern is written into the random bytes
        // A pattern of four bytes in a file of 100 has 96 as its last place. Starts of 96, 98 and
        // 1000 are therefore the last place, one between it and the end, and one past the end.
        int64_t start;
        size_t limit = kMatchCountLimit;
    };
    // Four bytes planted at 14 fill 14 to 17, so they cross offset 16. Such a match is found only
    // if neighbouring reads overlap by the pattern's length less one.
    const Case cases[] = {
        {"across a chunk's edge", 100, 16, "A5 3C 42 81", {14}, 0},
        {"starting at a chunk's last place", 100, 16, "A5 3C 42 81", {15}, 0},
        {"starting at a chunk's first place", 100, 16, "A5 3C 42 81", {16}, 0},
        {"ending at a chunk's edge", 100, 16, "A5 3C 42 81", {12}, 0},
        {"across an edge, going back", 100, 16, "A5 3C 42 81", {30}, 90},
        {"at the very start, after the wrap", 100, 16, "A5 3C 42 81", {0}, 50},
        {"at the very end", 100, 16, "A5 3C 42 81", {96}, 0},
        {"at the very end, from the start going back", 100, 16, "A5 3C 42 81", {96}, 0},
        {"before the start: found after the wrap", 100, 16, "A5 3C 42 81", {10}, 40},
        {"the match at the start place is found last", 100, 16, "A5 3C 42 81", {40}, 40},
        {"two matches round the start", 100, 16, "A5 3C 42 81", {20, 60}, 40},
        {"?? across an edge", 100, 16, "A5 ?? ?? 5A", {30}, 5},
        {"?? first and last", 100, 16, "?? A5 5A ??", {47}, 70},
        {"?? only", 100, 16, "?? ??", {}, 99},
        {"?? only, from the last place", 100, 16, "?? ??", {}, 98},
        {"a chunk of one place", 50, 1, "A5 3C 42", {23}, 30},
        {"a pattern longer than the chunk", 100, 2, "A5 3C 42 81 7E 99 18 00", {37}, 60},
        {"start past the end", 100, 16, "A5 3C 42 81", {50}, 1000},
        {"start before 0", 100, 16, "A5 3C 42 81", {50}, -5},
        {"start at the last place", 100, 16, "A5 3C 42 81", {50}, 96},
        {"start between the last place and the end", 100, 16, "A5 3C 42 81", {50}, 98},
        {"one chunk", 100, 1 << 20, "A5 3C 42 81", {14, 80}, 30},
        {"chunks as long as the file", 100, 97, "A5 3C 42 81", {14, 80}, 30},
        {"the pattern is the whole file", 6, 2, "A5 3C 42 81 7E 99", {0}, 3},
        {"longer than the file", 5, 2, "A5 3C 42 81 7E 99", {}, 0},
        {"an empty source", 0, 16, "A5", {}, 0},
        {"none", 100, 16, "A5 3C 42 81", {}, 10},
        {"counting stops at the limit across chunks", 200, 16, "A5 3C", {5, 31, 47, 63, 100, 150}, 63, 4},
        {"counting stops before the match", 200, 16, "A5 3C", {5, 31, 47, 63, 100, 150}, 150, 4},
        {"counting to exactly the limit at a chunk's end", 200, 16, "A5 3C", {5, 15, 47}, 15, 2},
    };
    for (const uint64_t seed : {1, 2, 3, 4, 5}) {
        // One generator runs through all the cases of a seed, so a case's bytes depend on the
        // cases before it; to repeat a failure, keep the order and run the seed from its first
        // case.
        std::mt19937_64 rng(seed);
        for (const Case& tc : cases) {
            SCOPED_TRACE(testing::Message() << tc.name << ", seed " << seed);
            const TFindPattern p = ParseFindPattern(tc.pattern);
            ASSERT_TRUE(p.Ok());
            std::vector<uint8_t> file(tc.fileSize);
            // Chance may put the pattern elsewhere too. That does no harm, because the expected
            // answer comes from the in-memory find over the same bytes and not from plantAt.
            for (uint8_t& b : file) b = uint8_t(rng());
            for (const size_t at : tc.plantAt)
                for (size_t i = 0; i < p.Size(); ++i)
                    if (p.Masks[i] != 0) file[at + i] = p.Bytes[i];
            ExpectSameAnswers(file, p, tc.start, tc.chunk, tc.limit);
        }
    }
}

TEST(StreamFind, AgreesWithTheInMemoryFindOnRandomFiles) {
    std::vector<uint64_t> seeds{11, 12, 13};
    // The variable replaces the whole list with one seed, so a failing run can be repeated by
    // itself. Base 0 takes decimal as well as hexadecimal with 0x; text that is not a number gives
    // seed 0.
    if (const char* env = std::getenv("TESSARIN_FUZZ_SEED")) seeds = {std::strtoull(env, nullptr, 0)};
    for (const uint64_t seed : seeds) {
        std::mt19937_64 rng(seed);
        for (int n = 0; n < 1000; ++n) {
            SCOPED_TRACE(testing::Message() << "iteration " << n << ", seed " << seed << " (TESSARIN_FUZZ_SEED)");
            // Few distinct byte values, so that matches and near misses are common.
            std::vector<uint8_t> file(rng() % (n % 4 == 0 ? 300 : 40));
            const uint8_t alphabet[] = {0x00, 0xFF, 0x3C, 0x42};
            for (uint8_t& b : file) b = alphabet[rng() % 4];
            TFindPattern p;
            const size_t length = 1 + rng() % 6;
            for (size_t i = 0; i < length; ++i) {
                const bool wild = rng() % 4 == 0;
                // Bytes and Masks must stay the same length. A wild place has mask 0x00, and a
                // pattern may come out wild from end to end.
                p.Bytes.push_back(wild ? 0 : alphabet[rng() % 4]);
                p.Masks.push_back(wild ? 0x00 : 0xFF);
            }
            // The remainder runs from 0 to size + 3, so the start runs from -2 to size + 1 and
            // covers places before the file and past its end.
            const int64_t start = int64_t(rng() % (file.size() + 4)) - 2;
            ExpectSameAnswers(file, p, start, 1 + rng() % 24, rng() % 8 == 0 ? rng() % 5 : kMatchCountLimit);
            // Stops at the first failing round, so the log shows one seed and iteration and not a
            // thousand repeats.
            if (HasFatalFailure() || HasNonfatalFailure()) return;
        }
    }
}

std::vector<uint8_t> RandomBytesWithout(uint8_t absent, size_t size) {
    std::mt19937_64 rng(7);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    // The byte below takes the place of the absent one; for 0 that wraps round to 0xFF, which
    // still differs. A pattern that begins with the absent byte then cannot match anywhere, so a
    // search for it has to run through the whole source.
    std::replace(bytes.begin(), bytes.end(), absent, uint8_t(absent - 1));
    return bytes;
}

TEST(StreamFind, StopRaisedHalfWayStopsAndSaysSo) {
    const std::vector<uint8_t> file = RandomBytesWithout(0xA5, size_t(1) << 20);
    const TMemorySource source(file.data(), int64_t(file.size()));
    const TFindPattern p = ParseFindPattern("A5 3C");
    for (const bool secondThread : {false, true}) {
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(testing::Message() << "way " << way << (secondThread ? ", two threads" : ""));
            std::atomic<bool> stop{false};
            int64_t lastDone = 0, lastTotal = 0;
            TFindProgress progress;
            progress.Stop = &stop;
            // The flag is raised from inside the report, at the first one that reaches half of the
            // total. A further report would find it set and fail the first check.
            progress.Report = [&](int64_t done, int64_t total) {
                EXPECT_FALSE(stop.load()) << "a report after Stop was raised";
                lastDone = done;
                lastTotal = total;
                if (done * 2 >= total) stop = true;
            };
            const TFindChunks chunks{size_t(1) << 16, secondThread};
            bool stopped = false;
            if (way == 0) {
                const TStreamMatch found = FindNext(source, p, 1000, progress, chunks);
                EXPECT_FALSE(found.Match.has_value());
                stopped = found.Stopped;
            } else if (way == 1) {
                const TStreamMatch found = FindPrevious(source, p, 1000, progress, chunks);
                EXPECT_FALSE(found.Match.has_value());
                stopped = found.Stopped;
            } else {
                const TMatchCount count = CountMatches(source, p, 1000, kMatchCountLimit, progress, chunks);
                EXPECT_EQ(count.Total, 0u);
                stopped = count.Stopped;
            }
            EXPECT_TRUE(stopped);
            // The total counts the places where a match could begin, not bytes: with two pattern
            // bytes that is the size less 1.
            EXPECT_EQ(lastTotal, int64_t(file.size()) - 1);
            EXPECT_GE(lastDone * 2, lastTotal);
            // Twice the progress may pass the total by less than two chunks, so the last report
            // came less than one chunk of 65536 places after the half.
            EXPECT_LT(lastDone * 2, lastTotal + 2 * (int64_t(1) << 16)) << "it went on after Stop";
        }
    }
    // Raised before the search begins: nothing is read.
    const std::atomic<bool> stop{true};
    // There is no Report here; the flag by itself must be enough to end all three searches.
    TFindProgress raised;
    raised.Stop = &stop;
    EXPECT_TRUE(FindNext(source, p, 0, raised).Stopped);
    EXPECT_TRUE(FindPrevious(source, p, 0, raised).Stopped);
    EXPECT_TRUE(CountMatches(source, p, 0, kMatchCountLimit, raised).Stopped);
}

TEST(StreamFind, ProgressGrowsToTheTotal) {
    const std::vector<uint8_t> file = RandomBytesWithout(0xA5, 100000);
    const TMemorySource source(file.data(), int64_t(file.size()));
    const TFindPattern p = ParseFindPattern("A5 3C 42");
    // Three pattern bytes leave 100000 - 2 = 99998 places where a match could begin, and every
    // report must give that total.
    const int64_t places = int64_t(file.size()) - 2;
    for (const bool secondThread : {false, true}) {
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(testing::Message() << "way " << way << (secondThread ? ", two threads" : ""));
            std::vector<int64_t> reports;
            TFindProgress progress;
            progress.Report = [&](int64_t done, int64_t total) {
                EXPECT_EQ(total, places);
                reports.push_back(done);
            };
            const TFindChunks chunks{4096, secondThread};
            if (way == 0) {
                EXPECT_FALSE(FindNext(source, p, 5000, progress, chunks).Match);
            } else if (way == 1) {
                EXPECT_FALSE(FindPrevious(source, p, 5000, progress, chunks).Match);
            } else {
                EXPECT_EQ(CountMatches(source, p, 5000, kMatchCountLimit, progress, chunks).Total, 0u);
            }
            // 99998 / 4096 is 24 in whole chunks, so at least 24 reports are due. A failure ends
            // the test here, before front and back are used on a list that might be empty.
            ASSERT_GE(reports.size(), size_t(places / 4096));
            // With less_equal as the order, two equal neighbours count as unsorted, so this asks
            // for strictly growing reports and not merely for ones that never fall.
            EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(), std::less_equal<>()));
            EXPECT_GT(reports.front(), 0);
            EXPECT_EQ(reports.back(), places);
        }
    }
}

// Fails every read that touches a byte in failFrom .. failTo - 1.
class TFailingSource : public TByteSource {
public:
    TFailingSource(const std::vector<uint8_t>& bytes, int64_t failFrom, int64_t failTo)
        : bytes_(bytes), failFrom_(failFrom), failTo_(failTo) {}
    int64_t Size() const override { return int64_t(bytes_.size()); }
    void Read(int64_t offset, uint8_t* dst, size_t size) const override {
        // Both ranges leave out their end, so they overlap when each begins before the other ends.
        // With 20500 to 20501 failing, a read of 1001 bytes from 20000 throws, while one that ends
        // at 20500 passes.
        if (offset < failTo_ && offset + int64_t(size) > failFrom_) throw EInOutError("Input/output error");
        // Nothing checks the range here, so the caller must keep offset and size within Size().
        std::memcpy(dst, bytes_.data() + offset, size);
    }

private:
    // A reference, not a copy: the vector must outlive the source and keep its size while a search
    // runs.
    const std::vector<uint8_t>& bytes_;
    int64_t failFrom_, failTo_;
};

TEST(StreamFind, ReadErrorsPassOn) {
    const std::vector<uint8_t> file = RandomBytesWithout(0xA5, 50000);
    const TFindPattern p = ParseFindPattern("A5 3C");
    // Every read; one byte in a chunk the caller's thread reads (chunk 20 of 1000
    // places from 1 up); one in a chunk the second thread reads (21).
    for (const int64_t failFrom : {int64_t(0), int64_t(20500), int64_t(21500)}) {
        // A failFrom of 0 makes the whole file fail; the other two make a single byte fail, so
        // only reads that touch it throw.
        const TFailingSource source(file, failFrom, failFrom == 0 ? int64_t(file.size()) : failFrom + 1);
        for (const bool secondThread : {false, true}) {
            SCOPED_TRACE(testing::Message() << "failing from " << failFrom << (secondThread ? ", two threads" : ""));
            const TFindChunks chunks{1000, secondThread};
            // A search that returns normally is a failure too. The message is compared as well, to
            // show that the error reaches the caller unchanged, whichever thread met it.
            const auto expectError = [](const auto& search) {
                try {
                    search();
                    ADD_FAILURE() << "no error";
                } catch (const EInOutError& e) {
                    EXPECT_STREQ(e.what(), "Input/output error");
                }
            };
            expectError([&] { FindNext(source, p, 0, {}, chunks); });
            expectError([&] { FindPrevious(source, p, 0, {}, chunks); });
            expectError([&] { CountMatches(source, p, 0, kMatchCountLimit, {}, chunks); });
        }
    }
    // A match before the part that fails to read is found, as reading in turn finds it,
    // though the second thread may have met the error already.
    std::vector<uint8_t> withMatch = file;
    withMatch[15000] = 0xA5;
    withMatch[15001] = 0x3C;
    // The bytes hold no other 0xA5, so 15000 is the one match, and everything from 20000 to the
    // end fails to read.
    const TFailingSource source(withMatch, 20000, int64_t(withMatch.size()));
    for (const bool secondThread : {false, true}) {
        // Counting places from 1 up, chunks of 5000 put 15000 last in the third chunk, and the
        // fourth, 15001 to 20000, already touches failing bytes. 4999 and 5001 shift those edges
        // to either side, so the match and the error fall in the same or in neighbouring chunks.
        for (const size_t chunk : {size_t(1000), size_t(4999), size_t(5000), size_t(5001)}) {
            EXPECT_EQ(FindNext(source, p, 0, {}, {chunk, secondThread}).Match, 15000) << chunk << " " << secondThread;
        }
    }
}

// 16 GiB of zeros but for the pattern's bytes at one place, made as they are read; it
// keeps the largest read asked for.
class TSparseSource : public TByteSource {
public:
    TSparseSource(int64_t size, int64_t at, std::vector<uint8_t> bytes)
        : size_(size), at_(at), bytes_(std::move(bytes)) {}
    int64_t Size() const override { return size_; }
    void Read(int64_t offset, uint8_t* dst, size_t size) const override {
        {
            // Two threads may read at once, and this maximum is the one thing a read changes, so
            // the lock covers it alone; the other members stay as the constructor set them.
            const std::lock_guard<std::mutex> lock(mutex_);
            largestRead_ = std::max(largestRead_, size);
        }
        std::memset(dst, 0, size);
        for (size_t i = 0; i < bytes_.size(); ++i) {
            const int64_t place = at_ + int64_t(i);
            // Each byte is placed by itself, so a read that covers only part of the pattern gets
            // just that part, and two neighbouring reads agree on the bytes they share.
            if (place >= offset && place < offset + int64_t(size)) dst[place - offset] = bytes_[i];
        }
    }
    size_t LargestRead() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return largestRead_;
    }

private:
    int64_t size_, at_;
    std::vector<uint8_t> bytes_;
    // Mutable because Read is const and still has to lock and to note the size.
    mutable std::mutex mutex_;
    mutable size_t largestRead_ = 0;
};

TEST(StreamFind, FindsNearTheEndOfA16GiBSource) {
    const int64_t size = int64_t(16) << 30;
    const int64_t at = size - 12345;
    const TFindPattern p = ParseFindPattern("12 34 ?? 56");
    const TSparseSource source(size, at, {0x12, 0x34, 0x00, 0x56});
    int64_t lastDone = 0;
    TFindProgress progress;
    progress.Report = [&](int64_t done, int64_t) { lastDone = done; };
    const TStreamMatch next = FindNext(source, p, 100, progress);
    EXPECT_EQ(next.Match, at);
    // The match lies 12345 bytes before the end, so the last report must have come within 8 MiB of
    // it, after nearly the whole source was searched.
    EXPECT_GT(lastDone, size - (int64_t(8) << 20));
    // Going back from 100, the search soon wraps round to the end of the source and meets the
    // match there.
    EXPECT_EQ(FindPrevious(source, p, 100).Match, at);
    EXPECT_EQ(FindNext(source, p, at).Match, at);  // round the whole file to where it began
    // A match at a chunk's last place needs the p.Size() - 1 bytes after it, here 3, so a read may
    // be that much longer than the chunk but no more. Memory use then does not grow with the
    // source.
    EXPECT_LE(source.LargestRead(), kFindChunkBytes + p.Size() - 1);
}

}  // namespace
}  // namespace tessarin
