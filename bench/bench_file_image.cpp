// Reading through the file image (storage/FileImage.h), against same-run baselines:
// the first screen (256 KiB, in the 4 KiB rows a painter reads) of a 16 GiB sparse file
// through a fresh image, against the same for a 1 MiB file, whose ratio should be near
// 1 since the image reads only what is shown; and 1 GiB read end to end through a fresh
// image in 64 KiB reads (with the default cache and a 4 MiB one), against one pread loop
// over the same bytes in the same reads.
// The files are made in $TMPDIR (or /tmp) and removed at the end; the page cache is warm.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/FileImage.h"

namespace {

using namespace tessarin;

constexpr int64_t kSparseSize = int64_t(16) << 30;
constexpr int64_t kSmallSize = int64_t(1) << 20;
constexpr int64_t kLargeSize = int64_t(1) << 30;
constexpr size_t kScreen = size_t(256) << 10;
constexpr size_t kRow = size_t(4) << 10;
constexpr size_t kChunk = size_t(64) << 10;

std::vector<uint8_t> RandomBytes(size_t size, uint64_t seed) {
    std::vector<uint8_t> bytes(size);
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (size_t i = 0; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&bytes[i], &x, 8);
    }
    return bytes;
}

// The benchmark's files, made once when first asked for and removed when the program ends.
struct Files {
    std::string Dir, Sparse, Small, Large;

    Files() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/bench-file-image-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) Die("mkdtemp");
        Dir = pattern;
        Sparse = Dir + "/sparse-16g.bin";
        Small = Dir + "/small-1m.bin";
        Large = Dir + "/large-1g.bin";
        // The same first MiB of random bytes in the sparse file and the small one.
        const std::vector<uint8_t> head = RandomBytes(size_t(kSmallSize), 1);
        Make(Small, {&head}, kSmallSize);
        Make(Sparse, {&head}, kSparseSize);
        std::vector<const std::vector<uint8_t>*> parts;
        const std::vector<uint8_t> block = RandomBytes(size_t(64) << 20, 2);
        for (int64_t i = 0; i < kLargeSize / int64_t(block.size()); ++i) parts.push_back(&block);
        Make(Large, parts, kLargeSize);
        Warm(Large);
    }
    ~Files() {
        for (const std::string* path : {&Sparse, &Small, &Large}) ::unlink(path->c_str());
        ::rmdir(Dir.c_str());
    }

    [[noreturn]] static void Die(const char* what) {
        std::perror(what);
        std::exit(1);
    }
    static void Make(const std::string& path, const std::vector<const std::vector<uint8_t>*>& parts, int64_t size) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) Die(path.c_str());
        for (const auto* part : parts)
            if (::write(fd, part->data(), part->size()) != ssize_t(part->size())) Die("write");
        if (::ftruncate(fd, off_t(size)) != 0) Die("ftruncate");
        ::close(fd);
    }
    static void Warm(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<uint8_t> buffer(size_t(1) << 20);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

std::unique_ptr<TFileImage> OpenImage(const std::string& path, size_t cacheBytes = TFileImage::kDefaultCacheBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) Files::Die(path.c_str());
    return std::make_unique<TFileImage>(TFileImage::OnDemand(DefaultSysCalls(), fd, path, st, cacheBytes));
}

// Opens the file, makes sure of its first screen as the window does and reads it row
// by row where it lies, closes it.
void FirstScreen(benchmark::State& state, const std::string& path) {
    uint64_t sum = 0;
    for (auto _ : state) {
        auto image = OpenImage(path);
        image->Ensure(0, int64_t(kScreen));
        for (size_t at = 0; at < kScreen; at += kRow) sum += image->Data()[at + kRow - 1];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreen));
}

void BM_FirstScreenSparse16GiB(benchmark::State& state) { FirstScreen(state, TheFiles().Sparse); }
void BM_FirstScreen1MiB(benchmark::State& state) { FirstScreen(state, TheFiles().Small); }

// The window's way through the file, 64 KiB made sure of at a time. The argument: the
// bound in MiB (256, the default: the first 256 MiB read fill fresh memory; 4: full
// almost at once, blocks dropped all the way).
void BM_SequentialImage1GiB(benchmark::State& state) {
    const std::string& path = TheFiles().Large;
    uint64_t sum = 0;
    for (auto _ : state) {
        auto image = OpenImage(path, size_t(state.range(0)) << 20);
        for (int64_t at = 0; at < kLargeSize; at += int64_t(kChunk)) {
            image->Ensure(at, int64_t(kChunk));
            sum += image->Data()[at];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeSize);
}

// A scan's way (find, the map, a save): copies, blocks not held read straight from the file.
void BM_ScanImage1GiB(benchmark::State& state) {
    const std::string& path = TheFiles().Large;
    std::vector<uint8_t> chunk(kChunk);
    for (auto _ : state) {
        auto image = OpenImage(path);
        for (int64_t at = 0; at < kLargeSize; at += int64_t(kChunk)) image->Read(at, chunk.data(), kChunk);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeSize);
}

// The baseline: the same 64 KiB reads with pread straight into the buffer.
void BM_SequentialPread1GiB(benchmark::State& state) {
    const std::string& path = TheFiles().Large;
    std::vector<uint8_t> chunk(kChunk);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        for (int64_t at = 0; at < kLargeSize;) {
            const ssize_t n = ::pread(fd, chunk.data(), kChunk, off_t(at));
            if (n <= 0) Files::Die("pread");
            at += n;
        }
        ::close(fd);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLargeSize);
}

}  // namespace

BENCHMARK(BM_FirstScreenSparse16GiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstScreen1MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequentialImage1GiB)->Arg(256)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanImage1GiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialPread1GiB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
