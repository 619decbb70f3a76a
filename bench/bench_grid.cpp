// Painting, scrolling and editing on the largest grid: six stretched columns and 180
// rows of a large file, labels included; a picture 4096 bytes across in a maximised
// window, painted and panned, and painted in colour; and a sheet of planar tiles in the
// same window, painted and scrolled. Each figure has its baseline in the same run.
//
// The window is never wider than its screen, so the benchmarks make their own offscreen
// screen, 1920 pixels wide: the largest grid (1248 pixels) shows whole, and the
// picture's window takes the screen's width.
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
// The offscreen screen, without window frames: a window as wide as the screen has a
// client area as wide.
constexpr int kScreenWidth = 1920, kScreenHeight = 2400;
// The maximised picture's client area, and its width in bytes.
constexpr int kPictureClientHeight = 1050;
constexpr int kPictureBytes = 4096;

std::string WriteRandomFile(const char* name, size_t size) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::vector<char> bytes(size);
    std::mt19937 rng(1);
    for (auto& b : bytes) b = char(rng());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

struct LargestGrid {
    NoDialogs dialogs;
    TApplication app{dialogs};
    std::string path;
    std::unique_ptr<TForm1> form;

    LargestGrid() {
        path = WriteRandomFile("tessarin-bench.bin", size_t(1) << 20);
        app.Title = "Tessarin";
        form = std::make_unique<TForm1>(app, std::vector<std::string>{path});
        form->show();
        form->N6->Action()->trigger();
        form->Stretch1->Action()->trigger();
        form->resize(form->width(), kRows * 12 + form->menuBar()->height());
        QCoreApplication::processEvents();
        if (form->ClientHeight() != kRows * 12 || form->State.ByteWidth != 6 || form->State.CellWidth != 24 ||
            form->ClientWidth() != form->Geometry().ClientWidth())
            std::fprintf(stderr, "grid not as intended: %d x %d\n", form->ClientWidth(), form->ClientHeight());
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

// A picture 4096 bytes across in a window as wide as the screen, 1050 pixels of grid
// high, unstretched, on a file long enough that every row in view lies inside it at any
// zoom. Only the byte places in view are read and drawn.
struct WidePicture {
    std::string path;
    std::unique_ptr<TForm1> form;

    explicit WidePicture(TApplication& app) {
        path = WriteRandomFile("tessarin-bench-picture.bin", size_t(8) << 20);
        form = std::make_unique<TForm1>(app, std::vector<std::string>{path});
        form->show();
        form->SetPictureWidth(kPictureBytes);
        QCoreApplication::processEvents();
        for (int i = 0; i < 3 && form->ClientHeight() != kPictureClientHeight; ++i) {
            form->resize(form->width(), form->height() + kPictureClientHeight - form->ClientHeight());
            QCoreApplication::processEvents();
        }
        if (form->ClientHeight() != kPictureClientHeight || form->ClientWidth() != kScreenWidth ||
            form->State.PictureWidth != kPictureBytes || form->State.CellWidth != 12)
            std::fprintf(stderr, "picture not as intended: %d x %d\n", form->ClientWidth(), form->ClientHeight());
    }
    ~WidePicture() {
        form->Events.OnClose = nullptr;
        form.reset();
        std::filesystem::remove(path);
    }
};

// Made after and destroyed before the application object, like the grid.
std::unique_ptr<WidePicture> thePicture;

WidePicture& Picture() {
    if (!thePicture) thePicture = std::make_unique<WidePicture>(Grid().app);
    return *thePicture;
}

// At a zoom level for the length of one benchmark, panned to the start; back at actual
// size when done.
struct PictureAt {
    TForm1& form;
    explicit PictureAt(int level) : form(*Picture().form) {
        form.SetZoomLevel(level);
        form.PanTo(0);
        QCoreApplication::processEvents();
        if (form.Geometry().RowPitch() != kZoomRowPitches[size_t(level)] || form.Geometry().MaxPan() <= 0)
            std::fprintf(stderr, "picture zoom not as intended: row pitch %d\n", form.Geometry().RowPitch());
    }
    ~PictureAt() {
        form.SetZoomLevel(kActualSize);
        QCoreApplication::processEvents();
    }
};

void PictureFill(benchmark::State& state, int level) {
    PictureAt picture(level);
    FillLoop(state, picture.form.Canvas().Image());
}

void PictureFullPaint(benchmark::State& state, int level) {
    PictureAt picture(level);
    for (auto _ : state) {
        picture.form.FormPaint();
        benchmark::DoNotOptimize(picture.form.Canvas().Image().constBits());
    }
    state.counters["bytes_in_view"] = picture.form.Geometry().EndShownByte() - picture.form.Geometry().Pan();
}

// One Right key: the pan moves a byte place and the image is repainted. At the largest
// pan the picture goes back to the start, which is not timed.
void PictureRightKey(benchmark::State& state, int level) {
    PictureAt picture(level);
    auto& form = picture.form;
    QWidget* client = form.ClientWidget();
    const int maxPan = form.Geometry().MaxPan();
    for (auto _ : state) {
        if (form.Geometry().Pan() >= maxPan) {
            state.PauseTiming();
            form.PanTo(0);
            benchmark::DoNotOptimize(form.Canvas().Image().constBits());
            state.ResumeTiming();
        }
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(client, &right);
        benchmark::DoNotOptimize(form.Canvas().Image().constBits());
    }
    if (form.Geometry().Pan() == 0) state.SkipWithError("the picture did not pan");
}

void BM_FillBaselinePicture(benchmark::State& state) { PictureFill(state, 0); }
BENCHMARK(BM_FillBaselinePicture);
void BM_FullPaintPicture(benchmark::State& state) { PictureFullPaint(state, 0); }
BENCHMARK(BM_FullPaintPicture);
void BM_PanStepPicture(benchmark::State& state) { PictureRightKey(state, 0); }
BENCHMARK(BM_PanStepPicture);

void BM_FillBaselinePictureActualSize(benchmark::State& state) { PictureFill(state, kActualSize); }
BENCHMARK(BM_FillBaselinePictureActualSize);
void BM_FullPaintPictureActualSize(benchmark::State& state) { PictureFullPaint(state, kActualSize); }
BENCHMARK(BM_FullPaintPictureActualSize);
void BM_PanStepPictureActualSize(benchmark::State& state) { PictureRightKey(state, kActualSize); }
BENCHMARK(BM_PanStepPictureActualSize);

// The same picture in colour, in the VGA palette: four bit planes (16 colours), each
// plane on its own offset 1 MiB after the one before, or one byte a pixel (256
// colours). Every row in view of every plane lies inside the file. Back to one bit,
// greys and offsets 0 when done.
constexpr int32_t kPlaneApart = 1 << 20;

struct ColourPicture {
    TForm1& form = *Picture().form;
    explicit ColourPicture(TPixelFormat format) {
        form.SetPixelFormat(format);
        form.FindComponent("PaletteVga1")->Action()->trigger();
        SetPlaneOffsets(kPlaneApart);
        QCoreApplication::processEvents();
        const int planes = PlanesOf(format);
        bool apart = form.State.ByteWidth == planes && form.State.CurrentColumn == 0;
        for (int j = 0; j < planes; ++j) apart = apart && form.State.ColumnOffsets[size_t(j)] == j * kPlaneApart;
        const size_t colours = size_t(1) << BitsPerPixel(format);
        if (!apart || form.State.PictureWidth != kPictureBytes || form.ShownPalette().size() != colours)
            std::fprintf(stderr, "colour picture not as intended\n");
    }
    ~ColourPicture() {
        SetPlaneOffsets(0);
        form.FindComponent("PaletteGreys1")->Action()->trigger();
        form.SetPixelFormat(TPixelFormat::OneBit);
        QCoreApplication::processEvents();
    }
    // Plane j at j x apart, as the user sets it: each plane column chosen in turn and
    // scrolled, then plane 0 (the lead, which would move them all) current again.
    void SetPlaneOffsets(int32_t apart) {
        for (int j = 1; j < form.State.ByteWidth; ++j) {
            form.SelectColumnRight();
            form.ScrollBar().SetPosition(int64_t(j) * apart);
        }
        if (form.State.ByteWidth > 1) form.SelectColumnRight();
    }
};

void ColourPictureFill(benchmark::State& state, TPixelFormat format, int level) {
    ColourPicture colour(format);
    PictureFill(state, level);
}
void ColourPictureFullPaint(benchmark::State& state, TPixelFormat format, int level) {
    ColourPicture colour(format);
    PictureFullPaint(state, level);
}

void BM_FillBaselinePlanarPicture(benchmark::State& state) { ColourPictureFill(state, TPixelFormat::Planes4, 0); }
BENCHMARK(BM_FillBaselinePlanarPicture);
void BM_FullPaintPlanarPicture(benchmark::State& state) { ColourPictureFullPaint(state, TPixelFormat::Planes4, 0); }
BENCHMARK(BM_FullPaintPlanarPicture);
void BM_FillBaselinePlanarPictureActualSize(benchmark::State& state) {
    ColourPictureFill(state, TPixelFormat::Planes4, kActualSize);
}
BENCHMARK(BM_FillBaselinePlanarPictureActualSize);
void BM_FullPaintPlanarPictureActualSize(benchmark::State& state) {
    ColourPictureFullPaint(state, TPixelFormat::Planes4, kActualSize);
}
BENCHMARK(BM_FullPaintPlanarPictureActualSize);

void BM_FillBaselinePackedPicture(benchmark::State& state) { ColourPictureFill(state, TPixelFormat::Packed8, 0); }
BENCHMARK(BM_FillBaselinePackedPicture);
void BM_FullPaintPackedPicture(benchmark::State& state) { ColourPictureFullPaint(state, TPixelFormat::Packed8, 0); }
BENCHMARK(BM_FullPaintPackedPicture);
void BM_FillBaselinePackedPictureActualSize(benchmark::State& state) {
    ColourPictureFill(state, TPixelFormat::Packed8, kActualSize);
}
BENCHMARK(BM_FillBaselinePackedPictureActualSize);
void BM_FullPaintPackedPictureActualSize(benchmark::State& state) {
    ColourPictureFullPaint(state, TPixelFormat::Packed8, kActualSize);
}
BENCHMARK(BM_FullPaintPackedPictureActualSize);

// A sheet of SNES 4 bpp tiles (four planes, 32 bytes a tile) in the picture's window,
// 240 tiles across, which fill its width at the smallest zoom, in the VGA palette, at a
// zoom level for the length of one benchmark. Made last: the window is given back as a
// one-bit picture, though not exactly as it was.
constexpr int kSheetTiles = 240;

struct TileSheetAt {
    TForm1& form = *Picture().form;
    explicit TileSheetAt(int level) {
        form.FindComponent("Preset_snes4")->Action()->trigger();
        auto tiles = form.State.Tiles;
        tiles.Across = kSheetTiles;
        form.SetTiles(tiles);
        form.FindComponent("PaletteVga1")->Action()->trigger();
        form.SetZoomLevel(level);
        form.ScrollBar().SetPosition(0);
        QCoreApplication::processEvents();
        const TGridGeometry g = form.Geometry();
        if (!form.State.Tiles.On || form.State.Tiles.Across != kSheetTiles || form.State.ByteWidth != 4 ||
            form.ShownPalette().size() != 16 || g.RowPitch() != kZoomRowPitches[size_t(level)] ||
            g.ViewRight() < kScreenWidth - 18 - 12)
            std::fprintf(stderr, "tile sheet not as intended: row pitch %d, view right %d\n", g.RowPitch(),
                         g.ViewRight());
    }
    ~TileSheetAt() {
        form.SetTiles({});
        form.FindComponent("PaletteGreys1")->Action()->trigger();
        form.SetPixelFormat(TPixelFormat::OneBit);
        form.SetPictureWidth(kPictureBytes);
        form.SetZoomLevel(kActualSize);
        form.ScrollBar().SetPosition(0);
        QCoreApplication::processEvents();
    }
};

void TileSheetFill(benchmark::State& state, int level) {
    TileSheetAt sheet(level);
    FillLoop(state, sheet.form.Canvas().Image());
}

void TileSheetFullPaint(benchmark::State& state, int level) {
    TileSheetAt sheet(level);
    for (auto _ : state) {
        sheet.form.FormPaint();
        benchmark::DoNotOptimize(sheet.form.Canvas().Image().constBits());
    }
    state.counters["tiles_in_view"] = sheet.form.Geometry().EndShownByte() - sheet.form.Geometry().Pan();
}

// One Down key: a row of tiles further down the file, and the image repainted. Past
// 4 MiB the sheet goes back to the start, which is not timed: every row in view stays
// inside the file.
void TileSheetDownKey(benchmark::State& state, int level) {
    TileSheetAt sheet(level);
    auto& form = sheet.form;
    QWidget* client = form.ClientWidget();
    for (auto _ : state) {
        if (form.ScrollBar().Position() > (4 << 20)) {
            state.PauseTiming();
            form.ScrollBar().SetPosition(0);
            benchmark::DoNotOptimize(form.Canvas().Image().constBits());
            state.ResumeTiming();
        }
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(client, &down);
        benchmark::DoNotOptimize(form.Canvas().Image().constBits());
    }
    if (form.ScrollBar().Position() == 0) state.SkipWithError("the sheet did not scroll");
}

void BM_FillBaselineTiles(benchmark::State& state) { TileSheetFill(state, 0); }
BENCHMARK(BM_FillBaselineTiles);
void BM_FullPaintTiles(benchmark::State& state) { TileSheetFullPaint(state, 0); }
BENCHMARK(BM_FullPaintTiles);
void BM_ScrollStepTiles(benchmark::State& state) { TileSheetDownKey(state, 0); }
BENCHMARK(BM_ScrollStepTiles);

void BM_FillBaselineTilesActualSize(benchmark::State& state) { TileSheetFill(state, kActualSize); }
BENCHMARK(BM_FillBaselineTilesActualSize);
void BM_FullPaintTilesActualSize(benchmark::State& state) { TileSheetFullPaint(state, kActualSize); }
BENCHMARK(BM_FullPaintTilesActualSize);
void BM_ScrollStepTilesActualSize(benchmark::State& state) { TileSheetDownKey(state, kActualSize); }
BENCHMARK(BM_ScrollStepTilesActualSize);

// The offscreen platform's screen, 1920 pixels wide instead of its usual 800, from a
// configuration file that the platform reads when the application starts.
std::string OffscreenScreenConfig() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tessarin-bench-screen-" + std::to_string(QCoreApplication::applicationPid()) + ".json"))
                                 .string();
    std::ofstream(path) << "{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, "
                        << "\"width\": " << kScreenWidth << ", \"height\": " << kScreenHeight
                        << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1.0}]}\n";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    std::string screenConfig;
    if (platform.isEmpty() || platform == "offscreen") {
        screenConfig = OffscreenScreenConfig();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(screenConfig));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Grid();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePicture.reset();
    theGrid.reset();
    if (!screenConfig.empty()) std::filesystem::remove(screenConfig);
    return 0;
}
