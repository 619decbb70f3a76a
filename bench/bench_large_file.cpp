// A 16 GiB disk image (sparse, its last 64 MiB random bytes) in the real window,
// offscreen: Goto a place not read yet and a scroll step there, against the same moves
// to places already read plus the read of the blocks a place shows; and the window's
// resident memory during a find through the whole file and after scrolling it from one
// end to the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "document/StreamFind.h"
#include "support/NoDialogs.h"

namespace {

using namespace tessarin;
using test::NoDialogs;

constexpr int64_t kSize = int64_t(16) << 30;
constexpr int64_t kRandomTail = int64_t(64) << 20;
constexpr int kClientHeight = 1050;

std::string MakeImage() {
    const std::string path = (std::filesystem::temp_directory_path() / "tessarin-bench-16gib.img").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, off_t(kSize)) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> chunk(size_t(1) << 20);
    std::mt19937 rng(7);
    for (int64_t at = kSize - kRandomTail; at < kSize; at += int64_t(chunk.size())) {
        for (auto& b : chunk) b = uint8_t(rng());
        if (::pwrite(fd, chunk.data(), chunk.size(), off_t(at)) != ssize_t(chunk.size())) std::exit(1);
    }
    ::close(fd);
    return path;
}

struct Window {
    NoDialogs dialogs;
    TApplication app{dialogs};
    std::unique_ptr<TForm1> form;
    explicit Window(const std::string& path) {
        app.Title = "Tessarin";
        form = std::make_unique<TForm1>(app, std::vector<std::string>{path});
        form->show();
        form->resize(form->width(), kClientHeight + form->menuBar()->height());
        QCoreApplication::processEvents();
    }
    ~Window() {
        form->Events.OnClose = nullptr;
        form.reset();
    }
};

std::string thePath;

// Places all over the file, a different block each time: each Goto reads blocks not held.
int64_t FarPlace(int64_t i) {
    const int64_t step = int64_t(7919) * TFileImage::kBlockSize + 4097;
    return (int64_t(1) << 20) + (i * step) % (kSize - (int64_t(2) << 20));
}
// Places inside the random tail, a few hundred bytes apart: new labels each time, as a
// Goto has, but all in blocks read already.
int64_t NearPlace(int64_t i) { return kSize - kRandomTail + (i * 1009) % (kRandomTail - (int64_t(1) << 20)); }

void BM_GotoUnreadPlaceThenStep(benchmark::State& state) {
    Window w(thePath);
    auto& bar = w.form->ScrollBar();
    int64_t i = 0;
    for (auto _ : state) {
        // Reading the image brings the requested paint into it.
        bar.SetPosition(FarPlace(i++));
        benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
        bar.SetPosition(bar.Position() + 1);
        benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
    }
}
BENCHMARK(BM_GotoUnreadPlaceThenStep)->Unit(benchmark::kMicrosecond);

// The baseline: the same two moves to places already read (their labels new all the
// same), and a read of as many blocks as a Goto to an unread place reads, from places
// of the file not read.
void BM_MovesInReadBlocksPlusTheBlocksShown(benchmark::State& state) {
    Window w(thePath);
    auto& bar = w.form->ScrollBar();
    w.form->State.Bytes.Ensure(kSize - kRandomTail, kRandomTail);
    bar.SetPosition(FarPlace(0));
    benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
    const size_t before = w.form->State.Bytes.BytesHeld();
    bar.SetPosition(FarPlace(1));
    benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
    const size_t blocks = std::max<size_t>(1, (w.form->State.Bytes.BytesHeld() - before) / size_t(TFileImage::kBlockSize));
    const int fd = ::open(thePath.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> buffer(blocks * size_t(TFileImage::kBlockSize));
    int64_t i = 0;
    for (auto _ : state) {
        bar.SetPosition(NearPlace(i));
        benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
        bar.SetPosition(bar.Position() + 1);
        benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
        const int64_t at = FarPlace(i++ + 100000) / TFileImage::kBlockSize * TFileImage::kBlockSize;
        if (::pread(fd, buffer.data(), buffer.size(), off_t(at)) < 0) std::exit(1);
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_MovesInReadBlocksPlusTheBlocksShown)->Unit(benchmark::kMicrosecond);

long ResidentKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// A find through the whole 16 GiB image, as Find next runs it (two threads, a chunk at a
// time), for a pattern that is not there: the window's resident memory meanwhile. Runs
// before the scroll, so that the peak is the find's.
void BM_FindThroughTheImage(benchmark::State& state) {
    for (auto _ : state) {
        // The peak from here on: the benchmarks before held images of their own.
        std::ofstream("/proc/self/clear_refs") << "5";
        Window w(thePath);
        const TFindPattern pattern = ParseFindPattern("DE AD BE EF 01 23 45 67");
        const TStreamMatch match = FindNext(w.form->State.Bytes, pattern, 0);
        if (match.Match) state.SkipWithError("a match where none was put");
        state.counters["held_mib"] = double(w.form->State.Bytes.BytesHeld()) / double(1 << 20);
        state.counters["rss_mib"] = double(ResidentKiB("VmRSS:")) / 1024.0;
        state.counters["peak_rss_mib"] = double(ResidentKiB("VmHWM:")) / 1024.0;
    }
}
BENCHMARK(BM_FindThroughTheImage)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the first byte to the last in 4,000 moves of the thumb, each painted, then back.
void BM_ScrollEndToEnd(benchmark::State& state) {
    for (auto _ : state) {
        Window w(thePath);
        auto& bar = w.form->ScrollBar();
        constexpr int kMoves = 4000;
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k <= kMoves; ++k) {
                bar.SetPosition(bar.Max() / kMoves * (pass == 0 ? k : kMoves - k));
                benchmark::DoNotOptimize(w.form->Canvas().Image().constBits());
            }
        state.counters["held_mib"] = double(w.form->State.Bytes.BytesHeld()) / double(1 << 20);
        state.counters["rss_mib"] = double(ResidentKiB("VmRSS:")) / 1024.0;
        state.counters["peak_rss_mib"] = double(ResidentKiB("VmHWM:")) / 1024.0;
    }
}
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    thePath = MakeImage();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(thePath);
    return 0;
}
