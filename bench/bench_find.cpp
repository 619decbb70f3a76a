// Find bytes over a 1 GiB image with the match at the very end, against the
// baseline of one memchr over the same bytes for a byte that is not there.
// Rows: a rare first byte (one memchr does it all), a pattern whose bytes all
// occur every 256 bytes or so in random data, with and without ??, and a file of
// zeros (typical padding) with a pattern that is mostly zeros; plain memmem on the
// same bytes (why the search does not use it); the worst case, for scale; counting the
// matches over the whole file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "document/ByteFind.h"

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

// Counting the matches for "match i of n": a few matches spread over the file, so the
// whole file is scanned, as Find next's count always does.
void BM_CountMatches(benchmark::State& state) {
    auto& image = RandomImage();
    const TFindPattern pattern = ParseFindPattern("3C 42 18 81 7E 99");
    const size_t places[] = {kSize / 7, kSize / 2, kSize - pattern.Size()};
    std::vector<std::vector<uint8_t>> saved;
    for (const size_t at : places) {
        saved.emplace_back(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(at + pattern.Size()));
        std::copy(pattern.Bytes.begin(), pattern.Bytes.end(), image.begin() + std::ptrdiff_t(at));
    }
    TMatchCount count;
    for (auto _ : state) {
        count = CountMatches(image.data(), image.size(), pattern, kSize / 2);
        benchmark::DoNotOptimize(count);
    }
    if (count.Total < 3 || count.Index == 0) state.SkipWithError("the placed matches were not counted");
    for (size_t i = 0; i < saved.size(); ++i)
        std::copy(saved[i].begin(), saved[i].end(), image.begin() + std::ptrdiff_t(places[i]));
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
BENCHMARK_MAIN();
