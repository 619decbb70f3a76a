// Painting, scrolling and editing on the largest grid: six stretched columns and 180
// rows of a large file, labels included. Each figure has its baseline in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "app/MainWindow.h"
#include "support/NoDialogs.h"

namespace {

using namespace tessarin;
using test::NoDialogs;

constexpr int kRows = 180;

struct LargestGrid {
    NoDialogs dialogs;
    TApplication app{dialogs};
    std::string path;
    std::unique_ptr<TForm1> form;

    LargestGrid() {
        path = (std::filesystem::temp_directory_path() / "tessarin-bench.bin").string();
        std::vector<char> bytes(size_t(1) << 20);
        std::mt19937 rng(1);
        for (auto& b : bytes) b = char(rng());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        app.Title = "Tessarin";
        form = std::make_unique<TForm1>(app, std::vector<std::string>{path});
        form->show();
        form->N6->Action()->trigger();
        form->Stretch1->Action()->trigger();
        form->resize(form->width(), kRows * 12 + form->menuBar()->height());
        QCoreApplication::processEvents();
        if (form->ClientHeight() != kRows * 12 || form->State.ByteWidth != 6 || form->State.CellWidth != 24)
            std::fprintf(stderr, "grid not as intended: height %d\n", form->ClientHeight());
    }
    ~LargestGrid() {
        form->Events.OnClose = nullptr;
        form.reset();
        std::filesystem::remove(path);
    }
};

// Made after and destroyed before the application object.
std::unique_ptr<LargestGrid> theGrid;

LargestGrid& Grid() {
    if (!theGrid) theGrid = std::make_unique<LargestGrid>();
    return *theGrid;
}

// Baseline: one fill of a copy of the whole image the grid is painted into.
void FillLoop(benchmark::State& state, const QImage& painted) {
    QImage image = painted.copy();
    uint32_t colour = 0xFF102030;
    for (auto _ : state) {
        image.fill(colour++);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_FillBaseline(benchmark::State& state) { FillLoop(state, Grid().form->Canvas().Image()); }
BENCHMARK(BM_FillBaseline);

void BM_FullPaint(benchmark::State& state) {
    auto& form = *Grid().form;
    for (auto _ : state) {
        form.FormPaint();
        benchmark::DoNotOptimize(form.Canvas().Image().constBits());
    }
}
BENCHMARK(BM_FullPaint);

// Position + 1 -> change event -> offsets -> repainted image.
void BM_ScrollStep(benchmark::State& state) {
    auto& form = *Grid().form;
    auto& bar = form.ScrollBar();
    for (auto _ : state) {
        if (!bar.SetPosition(int64_t(bar.Position()) + 1)) bar.SetPosition(0);
        // Reading the image brings the requested paint into it.
        benchmark::DoNotOptimize(form.Canvas().Image().constBits());
    }
}
BENCHMARK(BM_ScrollStep);

// The same step through to the picture in the window: the window's paint draws the
// image and copies it, as each frame of a held key does.
void BM_ScrollFrame(benchmark::State& state) {
    auto& form = *Grid().form;
    auto& bar = form.ScrollBar();
    QWidget* client = form.ClientWidget();
    for (auto _ : state) {
        if (!bar.SetPosition(int64_t(bar.Position()) + 1)) bar.SetPosition(0);
        client->repaint();
    }
}
BENCHMARK(BM_ScrollFrame);

// A drag entering a new cell: move event -> hit test -> bit changed -> repainted image.
void BM_EditCellDuringDrag(benchmark::State& state) {
    auto& form = *Grid().form;
    QWidget* client = form.ClientWidget();
    auto centre = [&](int k, int row) {
        const TRect r = form.Geometry().CellRect(k, row);
        return QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    QMouseEvent press(QEvent::MouseButtonPress, centre(0, 3), client->mapToGlobal(centre(0, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &press);
    int k = 0;
    for (auto _ : state) {
        k = (k + 1) % 48;
        const QPointF at = centre(k, 3 + (k & 1));
        QMouseEvent move(QEvent::MouseMove, at, client->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &move);
        benchmark::DoNotOptimize(form.Canvas().Image().constBits());
    }
    QMouseEvent release(QEvent::MouseButtonRelease, centre(k, 3), client->mapToGlobal(centre(k, 3)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &release);
}
BENCHMARK(BM_EditCellDuringDrag);

// The same window zoomed all the way out: one pixel row per byte row, so the most cells
// a window can show (2,160 rows of 48 cells). Restores the zoom when done.
struct SmallestZoom {
    TForm1& form = *Grid().form;
    SmallestZoom() {
        form.SetZoomLevel(0);
        QCoreApplication::processEvents();
        if (form.Geometry().RowPitch() != 1)
            std::fprintf(stderr, "zoom not as intended: %d rows\n", form.Geometry().PageRows());
    }
    ~SmallestZoom() {
        form.SetZoomLevel(kActualSize);
        QCoreApplication::processEvents();
    }
};

void BM_FillBaselineSmallestZoom(benchmark::State& state) {
    SmallestZoom zoom;
    FillLoop(state, zoom.form.Canvas().Image());
}
BENCHMARK(BM_FillBaselineSmallestZoom);

void BM_FullPaintSmallestZoom(benchmark::State& state) {
    SmallestZoom zoom;
    for (auto _ : state) {
        zoom.form.FormPaint();
        benchmark::DoNotOptimize(zoom.form.Canvas().Image().constBits());
    }
}
BENCHMARK(BM_FullPaintSmallestZoom);

void BM_ScrollStepSmallestZoom(benchmark::State& state) {
    SmallestZoom zoom;
    auto& bar = zoom.form.ScrollBar();
    for (auto _ : state) {
        if (!bar.SetPosition(int64_t(bar.Position()) + 1)) bar.SetPosition(0);
        benchmark::DoNotOptimize(zoom.form.Canvas().Image().constBits());
    }
}
BENCHMARK(BM_ScrollStepSmallestZoom);

// 1,000 Down keys queued at once, as auto-repeat or a fast wheel would: time until the
// last one's picture is in the image and the screen copy has been made.
void BM_ThousandQueuedDownKeys(benchmark::State& state) {
    auto& form = *Grid().form;
    QWidget* client = form.ClientWidget();
    for (auto _ : state) {
        form.ScrollBar().SetPosition(0);
        QCoreApplication::processEvents();
        for (int i = 0; i < 1000; ++i)
            QCoreApplication::postEvent(client, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.Canvas().Image().constBits());
        if (form.ScrollBar().Position() != 1000) state.SkipWithError("keys were not all handled");
    }
}
BENCHMARK(BM_ThousandQueuedDownKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Grid();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theGrid.reset();
    return 0;
}
