// The file map of a 1 GiB image in 1,000 slices, against one memchr over the same bytes
// for a byte that is not there, on two threads and on one; and a width guess over
// 64 KiB around a hidden picture, against one memcpy of those 64 KiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/FileMap.h"
#include "analysis/WidthGuess.h"
#include "support/ConsoleTiles.h"
#include "support/HiddenPictures.h"
#include "view/FormatText.h"
#include "view/PresetGuess.h"

namespace {

using namespace tessarin;

constexpr size_t kImageSize = size_t(1) << 30;
constexpr size_t kRegion = size_t(1) << 20;
constexpr uint8_t kAbsent = 0xA5;
constexpr int kSlices = 1000;

// Regions of 1 MiB in turn: random bytes, text, pictures, zeros, so that every kind of
// slice is judged; kAbsent nowhere.
std::vector<uint8_t>& Image() {
    static std::vector<uint8_t> image = [] {
        const std::vector<uint8_t> random = test::RandomBytes(kRegion, 1);
        std::vector<uint8_t> text(kRegion), pictures;
        const char* line = "Grüße: the quick brown fox jumps over the lazy dog, 42 times.\n";
        for (size_t i = 0; i < kRegion; ++i) text[i] = uint8_t(line[i % std::strlen(line)]);
        test::TSeededRandom random2(2);
        while (pictures.size() < kRegion) {
            const test::TPicture picture = test::DrawPicture(random2);
            pictures.insert(pictures.end(), picture.Bytes.begin(), picture.Bytes.end());
        }
        const std::vector<uint8_t>* kinds[] = {&random, &text, &pictures, nullptr};
        std::vector<uint8_t> bytes(kImageSize, 0);
        for (size_t at = 0, k = 0; at < kImageSize; at += kRegion, k = (k + 1) % 4)
            if (kinds[k] != nullptr)
                std::copy(kinds[k]->begin(), kinds[k]->begin() + kRegion, bytes.begin() + std::ptrdiff_t(at));
        for (uint8_t& b : bytes)
            if (b == kAbsent) b = kAbsent - 1;
        return bytes;
    }();
    return image;
}

void BM_MemchrBaseline(benchmark::State& state) {
    const auto& image = Image();
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(image.data(), kAbsent, image.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageSize));
}

void BM_MapFile(benchmark::State& state) {
    const auto& image = Image();
    TFileMap map;
    for (auto _ : state) {
        map = MapFile(image.data(), int64_t(image.size()), kSlices, nullptr, int(state.range(0)));
        benchmark::DoNotOptimize(map);
    }
    if (map.Slices.size() != kSlices) state.SkipWithError("the map has the wrong number of slices");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageSize));
}

// 64 KiB of random bytes with a picture from the middle on.
const test::THiddenPicture& Hidden() {
    static const test::THiddenPicture hidden = [] {
        test::TSeededRandom random(3);
        const test::TPicture picture = test::DrawPicture(random);
        return test::HidePicture(picture, test::RandomBytes(size_t(1) << 20, 4), random);
    }();
    return hidden;
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto& hidden = Hidden();
    std::vector<uint8_t> copy(hidden.Around.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), hidden.Around.data(), hidden.Around.size());
        benchmark::ClobberMemory();
    }
}

void BM_GuessWidth(benchmark::State& state) {
    const auto& hidden = Hidden();
    TWidthGuess guess;
    for (auto _ : state) {
        guess = GuessWidth(hidden.Around.data(), hidden.Around.size(), 1, 512, hidden.FirstRow);
        benchmark::DoNotOptimize(guess);
    }
    if (guess.Best.empty() || guess.Best.front().Width != hidden.Width)
        state.SkipWithError("the picture's width was not found");
}

// The ready-made tile formats scored over 64 KiB of random bytes with a sheet of NES
// tiles from the middle on.
void BM_ScorePresets(benchmark::State& state) {
    test::TSeededRandom random(1);
    std::vector<uint8_t> bytes = test::RandomBytes(size_t(64) << 10, 2);
    const auto sheet = test::DrawTileSheet("nes", 2, 2048, random);  // 32 KiB
    std::copy(sheet.begin(), sheet.begin() + std::ptrdiff_t(bytes.size() / 2), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
    std::vector<TPresetScore> scores;
    for (auto _ : state) {
        scores = ScorePresets(bytes.data(), bytes.size(), bytes.size() / 2);
        benchmark::DoNotOptimize(scores);
    }
    if (scores.empty() || std::string(FormatPresets()[scores.front().Preset].Name) != "nes")
        state.SkipWithError("the NES tiles were not found");
}

}  // namespace

BENCHMARK(BM_MemchrBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFile)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuessWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScorePresets)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
