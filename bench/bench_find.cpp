// Find bytes over a 1 GiB image with the match at the very end, against the
// baseline of one memchr over the same bytes for a byte that is not there.
// Rows: a rare first byte (one memchr does it all), a pattern whose bytes all
// occur every 256 bytes or so in random data, with and without ??, and a file of
// zeros (typical padding) with a pattern that is mostly zeros; plain memmem on the
// same bytes (why the search does not use it); the worst case, for scale; counting the
// matches over the whole file. Then the same finds streamed in chunks through a byte
// source (StreamFind.h): over the image in memory, and over a file of the same bytes
// read with pread (warm in the page cache), with and without reading and searching
// every other chunk on a second thread (the row's argument, 1 with; timed by the
// clock on the wall).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "document/ByteFind.h"
#include "document/StreamFind.h"
#include "storage/FileRoutines.h"

namespace {

using namespace tessarin;

constexpr size_t kSize = size_t(1) << 30;
constexpr uint8_t kAbsent = 0xA5;

// Random bytes except kAbsent, which occurs only where a pattern is placed.
std::vector<uint8_t>& RandomImage() {
    static std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(kSize);
        uint64_t x = 0x9E3779B97F4A7C15ULL;
        for (size_t i = 0; i < kSize; i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(&bytes[i], &x, 8);
        }
        for (uint8_t& b : bytes)
            if (b == kAbsent) b = kAbsent - 1;
        return bytes;
    }();
    return image;
}

void BM_MemchrBaseline(benchmark::State& state) {
    const auto& image = RandomImage();
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(image.data(), kAbsent, image.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void RunFind(benchmark::State& state, std::vector<uint8_t>& image, const char* text) {
    const TFindPattern pattern = ParseFindPattern(text);
    std::vector<uint8_t> saved(image.end() - std::ptrdiff_t(pattern.Size()), image.end());
    for (size_t i = 0; i < pattern.Size(); ++i) image[kSize - pattern.Size() + i] = pattern.Bytes[i];
    std::optional<size_t> found;
    for (auto _ : state) {
        found = FindNext(image.data(), image.size(), pattern, 0);
        benchmark::DoNotOptimize(found);
    }
    if (found != kSize - pattern.Size()) state.SkipWithError("the pattern at the end was not found");
    std::copy(saved.begin(), saved.end(), image.end() - std::ptrdiff_t(saved.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_FindRareByte(benchmark::State& state) {
    auto& image = RandomImage();
    RunFind(state, image, "A5 3C 42 81");
}

void BM_FindCommonBytes(benchmark::State& state) {
    auto& image = RandomImage();
    RunFind(state, image, "3C 42 18 81 7E 99");
}

void BM_FindCommonBytesWildcard(benchmark::State& state) {
    auto& image = RandomImage();
    RunFind(state, image, "3C ?? 18 81 7E 99");
}

void BM_MemmemCommonBytes(benchmark::State& state) {
    auto& image = RandomImage();
    const uint8_t needle[] = {0x3C, 0x42, 0x18, 0x81, 0x7E, 0x99};
    std::memcpy(&image[kSize - 6], needle, 6);
    for (auto _ : state) benchmark::DoNotOptimize(memmem(image.data(), image.size(), needle, 6));
}
BENCHMARK(BM_MemmemCommonBytes)->Unit(benchmark::kMillisecond);

void BM_FindInZeros(benchmark::State& state) {
    static std::vector<uint8_t> zeros(kSize, 0);
    RunFind(state, zeros, "00 00 00 00 00 00 00 FF");
}

// The worst case: both bytes of the pattern everywhere (00 FF 00 FF ...), so that
// almost every other place is checked in full.
void BM_FindWorstCase(benchmark::State& state) {
    static std::vector<uint8_t> stripes = [] {
        std::vector<uint8_t> bytes(kSize);
        for (size_t i = 0; i < kSize; ++i) bytes[i] = i % 2 ? 0xFF : 0x00;
        return bytes;
    }();
    RunFind(state, stripes, "00 FF 00 FF 00 FF FF");
}

// Three matches spread over the image (a seventh in, the middle, the very end) while
// it lives; the bytes they stood on are put back after.
class TPlantedMatches {
public:
    TPlantedMatches(std::vector<uint8_t>& image, const TFindPattern& pattern)
        : image_(image), places_{kSize / 7, kSize / 2, kSize - pattern.Size()} {
        for (const size_t at : places_) {
            saved_.emplace_back(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(at + pattern.Size()));
            std::copy(pattern.Bytes.begin(), pattern.Bytes.end(), image.begin() + std::ptrdiff_t(at));
        }
    }
    ~TPlantedMatches() {
        for (size_t i = 0; i < saved_.size(); ++i)
            std::copy(saved_[i].begin(), saved_[i].end(), image_.begin() + std::ptrdiff_t(places_[i]));
    }
    TPlantedMatches(const TPlantedMatches&) = delete;
    TPlantedMatches& operator=(const TPlantedMatches&) = delete;

private:
    std::vector<uint8_t>& image_;
    const size_t places_[3];
    std::vector<std::vector<uint8_t>> saved_;
};

// Counting the matches for "match i of n": a few matches spread over the file, so the
// whole file is scanned, as Find next's count always does.
void BM_CountMatches(benchmark::State& state) {
    auto& image = RandomImage();
    const TFindPattern pattern = ParseFindPattern("3C 42 18 81 7E 99");
    const TPlantedMatches planted(image, pattern);
    TMatchCount count;
    for (auto _ : state) {
        count = CountMatches(image.data(), image.size(), pattern, kSize / 2);
        benchmark::DoNotOptimize(count);
    }
    if (count.Total < 3 || count.Index == 0) state.SkipWithError("the placed matches were not counted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// A file read with pread, as a file image reads its blocks, without its cache.
class TFileSource : public TByteSource {
public:
    TFileSource(int fd, int64_t size) : fd_(fd), size_(size) {}
    int64_t Size() const override { return size_; }
    void Read(int64_t offset, uint8_t* dst, size_t size) const override {
        while (size > 0) {
            const ssize_t got = pread(fd_, dst, size, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw EInOutError(got < 0 ? std::strerror(errno) : "Read beyond end of file");
            dst += got;
            offset += got;
            size -= size_t(got);
        }
    }

private:
    int fd_;
    int64_t size_;
};

// The random image written to a file in the temporary folder, unlinked at once so that
// it goes when the benchmark ends; read once, so that it is in the page cache.
int ImageFile() {
    static const int fd = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string path = std::string(dir && *dir ? dir : "/tmp") + "/bench_find_XXXXXX";
        const int file = mkstemp(path.data());
        if (file < 0) return -1;
        unlink(path.c_str());
        const auto& image = RandomImage();
        for (size_t at = 0; at < image.size();) {
            const ssize_t put = pwrite(file, image.data() + at, image.size() - at, off_t(at));
            if (put <= 0) return -1;
            at += size_t(put);
        }
        std::vector<uint8_t> buffer(size_t(64) << 20);
        TFileSource source(file, int64_t(kSize));
        for (size_t at = 0; at < kSize; at += buffer.size()) source.Read(int64_t(at), buffer.data(), buffer.size());
        return file;
    }();
    return fd;
}

// The pattern written over the image's last bytes (and the file's, when there is one)
// for as long as it lives.
class TPlantedAtEnd {
public:
    TPlantedAtEnd(const TFindPattern& pattern, int fd) : image_(RandomImage()), fd_(fd) {
        saved_.assign(image_.end() - std::ptrdiff_t(pattern.Size()), image_.end());
        std::copy(pattern.Bytes.begin(), pattern.Bytes.end(), image_.end() - std::ptrdiff_t(pattern.Size()));
        Put(pattern.Bytes);
    }
    ~TPlantedAtEnd() {
        std::copy(saved_.begin(), saved_.end(), image_.end() - std::ptrdiff_t(saved_.size()));
        Put(saved_);
    }
    TPlantedAtEnd(const TPlantedAtEnd&) = delete;
    TPlantedAtEnd& operator=(const TPlantedAtEnd&) = delete;

private:
    void Put(const std::vector<uint8_t>& bytes) const {
        if (fd_ >= 0 && pwrite(fd_, bytes.data(), bytes.size(), off_t(kSize - bytes.size())) != ssize_t(bytes.size()))
            std::abort();
    }
    std::vector<uint8_t>& image_;
    int fd_;
    std::vector<uint8_t> saved_;
};

void RunStreamFind(benchmark::State& state, const char* text, bool fromFile) {
    const TFindPattern pattern = ParseFindPattern(text);
    const int fd = fromFile ? ImageFile() : -1;
    if (fromFile && fd < 0) {
        state.SkipWithError("no file could be written in the temporary folder");
        return;
    }
    const TPlantedAtEnd planted(pattern, fd);
    const TMemorySource memory(RandomImage().data(), int64_t(kSize));
    const TFileSource file(fd, int64_t(kSize));
    const TByteSource& source = fromFile ? static_cast<const TByteSource&>(file) : memory;
    const TFindChunks chunks{kFindChunkBytes, state.range(0) != 0};
    TStreamMatch found;
    for (auto _ : state) {
        found = FindNext(source, pattern, 0, {}, chunks);
        benchmark::DoNotOptimize(found);
    }
    if (found.Match != int64_t(kSize - pattern.Size())) state.SkipWithError("the pattern at the end was not found");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_StreamRareByte(benchmark::State& state) { RunStreamFind(state, "A5 3C 42 81", false); }
void BM_StreamCommonBytes(benchmark::State& state) { RunStreamFind(state, "3C 42 18 81 7E 99", false); }
void BM_StreamCommonBytesFile(benchmark::State& state) { RunStreamFind(state, "3C 42 18 81 7E 99", true); }

// The count over the image in memory, three matches as in BM_CountMatches.
void BM_StreamCount(benchmark::State& state) {
    auto& image = RandomImage();
    const TFindPattern pattern = ParseFindPattern("3C 42 18 81 7E 99");
    const TPlantedMatches planted(image, pattern);
    const TMemorySource source(image.data(), int64_t(kSize));
    const TFindChunks chunks{kFindChunkBytes, state.range(0) != 0};
    TMatchCount count;
    for (auto _ : state) {
        count = CountMatches(source, pattern, int64_t(kSize / 2), kMatchCountLimit, {}, chunks);
        benchmark::DoNotOptimize(count);
    }
    if (count.Total < 3 || count.Index == 0) state.SkipWithError("the placed matches were not counted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

}  // namespace

BENCHMARK(BM_CountMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRareByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonBytesWildcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWorstCase)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StreamRareByte)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_StreamCommonBytes)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_StreamCommonBytesFile)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_StreamCount)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_MAIN();
