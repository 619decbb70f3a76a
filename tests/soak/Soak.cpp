/*
 * Plays a seeded stream of random input into a real main window and looks for broken rules after
 * each event. The constructor fills a temporary directory with files, records their contents and
 * stamps, and opens the window. Run then repeats three steps: Step performs one random action, the
 * event queue is drained, and CheckInvariants compares window state, sampled pixels and files on
 * disk with what they should be. Input, file contents, sample places and dialog answers draw on
 * one shared generator, so an added or removed draw changes the whole run after it.
 */
#include "soak/Soak.h"

#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "app/MainWindow.h"
#include "storage/FileRoutines.h"
#include "support/GridOracle.h"

namespace tessarin::soak {

namespace fs = std::filesystem;

namespace {

using Rng = std::mt19937_64;

// Both ends are included, and lo must not exceed hi: the standard leaves an inverted range
// undefined. Callers therefore rule out empty ranges before they draw.
int Uniform(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool Chance(Rng& rng, int percent) { return Uniform(rng, 0, 99) < percent; }

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Texts for the Goto box: valid offsets, values at and past the file's end, and junk.
std::string GotoText(Rng& rng, int32_t fileSize) {
    static const char* const junk[] = {"", " ", "xyz", "-5", "+5", "0x10", "$10", " FF0", "FF0 ", "1g",
                                       "100000000", "FFFFFFFF", "000000000ff0", "\xC3\xA9"};
    const int kind = Uniform(rng, 0, 3);
    char text[32];
    if (kind == 0) return junk[Uniform(rng, 0, int(std::size(junk)) - 1)];
    // An empty file counts as one byte here, which keeps the range 0 to limit - 1 from turning
    // inside out.
    const int64_t limit = std::max<int64_t>(fileSize, 1);
    // With a file of 100 bytes, kind 1 gives 0 to 99 and kinds 2 and 3 give 100 to 103; 100 is
    // then written as 64 or 00000064.
    const int64_t value = kind == 1 ? Uniform(rng, 0, int(limit - 1)) : limit + Uniform(rng, 0, 3);
    std::snprintf(text, sizeof text, Chance(rng, 50) ? "%llX" : "%08llx", static_cast<long long>(value));
    return text;
}

// Answers every dialog at random from the same generator.
class RandomDialogs : public TDialogs {
public:
    RandomDialogs(Rng& rng, const fs::path& dir) : rng_(rng), dir_(dir) {}
    std::function<void()> BeforeQuestionAnswer;  // lets the driver note the image a Yes may save
    std::function<int32_t()> FileSize;
    int ErrorBoxes = 0;

    TMsgResult MessageBox(QWidget*, const TMessageBoxRequest& r) override {
        // A box with just an OK button has one possible answer, so it takes no draw and doesn't
        // run the question hook.
        if (r.Buttons == TMsgButtons::Ok) {
            ++ErrorBoxes;
            return TMsgResult::Ok;
        }
        // Has to run before the answer goes back, because the caller may save and then replace the
        // image as soon as it gets a Yes.
        if (BeforeQuestionAnswer) BeforeQuestionAnswer();
        static const TMsgResult answers[] = {TMsgResult::Yes, TMsgResult::No, TMsgResult::Cancel};
        return answers[Uniform(rng_, 0, 2)];
    }
    std::optional<std::string> OpenFile(QWidget*, const TFileDialogRequest&) override { return PickName(); }
    std::optional<std::string> SaveFile(QWidget*, const TFileDialogRequest&) override { return PickName(); }
    std::string InputBox(QWidget*, const std::string&, const std::string&, const std::string& def) override {
        if (Chance(rng_, 10)) return def;
        return GotoText(rng_, FileSize ? FileSize() : 0);
    }
    int ShowModal(QDialog&) override { return 1; }
    std::optional<std::vector<std::string>> InputFields(QWidget*, const std::string&, const std::vector<std::string>&,
                                                        const std::vector<std::string>&) override {
        return std::nullopt;
    }
    std::optional<int> ChooseOne(QWidget*, const std::string&, const std::string&, const std::vector<std::string>&,
                                 int) override {
        return std::nullopt;
    }

private:
    // One time in ten the dialog is cancelled. Otherwise the pick is even over the entries of the
    // directory, subdir included, plus three more: a name absent until a save makes it, a path in
    // a directory the driver doesn't create, and one of new0.bin to new3.bin, which may exist from
    // an earlier save.
    std::optional<std::string> PickName() {
        if (Chance(rng_, 10)) return std::nullopt;
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path());
        names.push_back(dir_ / "missing.bin");
        names.push_back(dir_ / "no-such-dir" / "x.bin");
        names.push_back(dir_ / ("new" + std::to_string(Uniform(rng_, 0, 3)) + ".bin"));
        return names[size_t(Uniform(rng_, 0, int(names.size()) - 1))].string();
    }
    Rng& rng_;
    fs::path dir_;
};

// What identifies a file's state without reading it. A new inode reveals a file replaced by
// another, while size and time reveal a write in place. The defaults mean no regular file was
// found, and size -1 matches no real file.
struct FileStamp {
    ino_t Inode = 0;
    off_t Size = -1;
    int64_t ModifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

class Driver {
public:
    Driver(uint64_t seed, std::ostream& log, bool largeFile)
        : rng_(seed), log_(log), dialogs_(rng_, MakeDir(seed)), app_(dialogs_) {
        app_.Title = "Tessarin";
        // Several sizes sit one byte below, exactly at and one byte above 4096 and 65536, so that
        // mistakes at those edges can show.
        const int sizes[] = {1, 2, 7, 12, 100, 1000, 4095, 4096, 4097, 65535, 65536, 65537, 70000};
        for (const int size : sizes) WriteFile("s" + std::to_string(size) + ".bin", size_t(size));
        WriteFile("empty.bin", 0);
        if (largeFile) WriteLargeFile("large.bin");
        fs::create_directory(dir_ / "subdir");
        // Taken before the window exists, so these records hold the files as written and a later
        // change counts as the program's doing.
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_regular_file()) Remember(e.path());

        dialogs_.FileSize = [this] { return form_ ? form_->State.FileSize : 0; };
        dialogs_.BeforeQuestionAnswer = [this] {
            // Copies: a large file's bytes need not all be held.
            questionImage_.resize(size_t(form_->State.FileSize));
            form_->State.Bytes.Read(0, questionImage_.data(), questionImage_.size());
        };
        std::vector<std::string> args;
        // One run in five starts without a file. The upper bound 12 is the last index of the
        // thirteen sizes and must change with that list.
        if (!Chance(rng_, 20)) args.push_back((dir_ / ("s" + std::to_string(sizes[Uniform(rng_, 0, 12)]) + ".bin")).string());
        // The large file first, so that every run works it for a while.
        if (largeFile) args = {(dir_ / "large.bin").string()};
        form_ = std::make_unique<TForm1>(app_, args);
        app_.MainForm = form_.get();
        form_->show();
        QCoreApplication::processEvents();
    }

    ~Driver() {
        if (form_) {
            // With the close handler cleared, tearing the window down can't run it and bring up a
            // question.
            form_->Events.OnClose = nullptr;
            form_.reset();
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    TSoakResult Run(uint64_t events) {
        TSoakResult result;
        for (uint64_t i = 0; i < events; ++i) {
            const std::string what = Step();
            // Queued work such as paints must finish first, or the checks would compare new state
            // with an old picture.
            QCoreApplication::processEvents();
            ++result.Events;
            const std::string broken = CheckInvariants();
            if (!broken.empty()) {
                ++result.InvariantFailures;
                std::ostringstream text;
                text << "event " << i << " (" << what << "): " << broken;
                if (result.FirstFailure.empty()) result.FirstFailure = text.str();
                log_ << text.str() << "\n";
                if (result.InvariantFailures >= 10) break;
            }
        }
        return result;
    }

private:
    // Called from the member initializers, it sets dir_ and also returns it. Seed and process id
    // in the name keep simultaneous runs apart, and remains of an earlier run with the same name
    // are removed first.
    fs::path MakeDir(uint64_t seed) {
        dir_ = fs::temp_directory_path() / ("tessarin-soak-" + std::to_string(seed) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        return dir_;
    }

    void WriteFile(const std::string& name, size_t size) {
        std::vector<char> bytes(size);
        for (auto& b : bytes) b = char(rng_());
        std::ofstream(dir_ / name, std::ios::binary).write(bytes.data(), std::streamsize(size));
    }

    // Just above the size read whole: random bytes at both ends, a hole between.
    void WriteLargeFile(const std::string& name) {
        constexpr size_t kEnd = 70000;
        const size_t size = size_t(TFileImage::kWholeReadLimit) + 4096;
        std::vector<char> bytes(kEnd);
        std::fstream file(dir_ / name, std::ios::binary | std::ios::out | std::ios::trunc);
        for (auto& b : bytes) b = char(rng_());
        file.write(bytes.data(), std::streamsize(kEnd));
        // Seeking past the end and writing leaves the skipped range reading as zeros. The second
        // block of kEnd bytes then ends exactly at size.
        file.seekp(std::streamoff(size - kEnd));
        for (auto& b : bytes) b = char(rng_());
        file.write(bytes.data(), std::streamsize(kEnd));
    }

    void Remember(const fs::path& p) {
        expected_[p.string()] = ReadAll(p.string());
        stamps_[p.string()] = StampOf(p);
    }

    QWidget* Client() { return form_->ClientWidget(); }

    // A window closed by an earlier event uses this turn to come back. Otherwise, of ten equal
    // draws, keys take three, single mouse events and menu items two each, and wheel, resize and
    // stroke one each.
    std::string Step() {
        if (!form_->isVisible()) {
            form_->show();
            return "show again after close";
        }
        switch (Uniform(rng_, 0, 9)) {
            case 0:
            case 1:
            case 2: return Key();
            case 3:
            case 4: return Mouse();
            case 5: return Wheel();
            case 6: return Resize();
            case 7:
            case 8: return Menu();
            default: return Stroke();
        }
    }

    std::string Key() {
        static const int keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down,
                                   Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Left,
                                   Qt::Key_Right, Qt::Key_Escape, Qt::Key_Space, Qt::Key_A, Qt::Key_B, Qt::Key_D,
                                   Qt::Key_G, Qt::Key_I, Qt::Key_M, Qt::Key_O, Qt::Key_P, Qt::Key_S, Qt::Key_T,
                                   Qt::Key_W, Qt::Key_Z, Qt::Key_F4, Qt::Key_X};
        const int key = keys[Uniform(rng_, 0, int(std::size(keys)) - 1)];
        Qt::KeyboardModifiers mods;
        if (Chance(rng_, 40)) mods |= Qt::ControlModifier;
        if (Chance(rng_, 25)) mods |= Qt::ShiftModifier;
        if (Chance(rng_, 8)) mods |= Qt::AltModifier;
        // Auto-repeat: a key held down sends many presses.
        const int repeat = Chance(rng_, 10) ? Uniform(rng_, 2, 30) : 1;
        // keyClick delivers a press and a release directly, so a repeat of 5 gives five full pairs
        // before the invariants are checked again.
        for (int i = 0; i < repeat; ++i) QTest::keyClick(Client(), Qt::Key(key), mods);
        return "key " + std::to_string(key) + " mods " + std::to_string(int(mods)) + " x" + std::to_string(repeat);
    }

    QPointF RandomPoint() {
        const int w = Client()->width(), h = Client()->height();
        return QPointF(Uniform(rng_, -40, w + 40), Uniform(rng_, -40, h + 40));
    }

    Qt::MouseButton RandomButton() {
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton};
        return buttons[Uniform(rng_, 0, 3)];
    }

    // `held` is the button state after the event, as Qt defines it: a press includes its button
    // and a release leaves it out. sendEvent returns after the event is handled, so the event may
    // live on the stack.
    void SendMouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                   Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, at, Client()->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(Client(), &e);
    }

    // Sends one lone event, so a release without a press, or a move with a button held that was
    // never pressed, can reach the window too.
    std::string Mouse() {
        const QPointF at = RandomPoint();
        const auto button = RandomButton();
        const Qt::KeyboardModifiers mods = Chance(rng_, 30) ? Qt::ShiftModifier : Qt::NoModifier;
        const int kind = Uniform(rng_, 0, 3);
        if (kind == 0) SendMouse(QEvent::MouseButtonPress, at, button, button, mods);
        else if (kind == 1) SendMouse(QEvent::MouseMove, at, Qt::NoButton, Chance(rng_, 50) ? button : Qt::NoButton, mods);
        else if (kind == 2) SendMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, mods);
        else SendMouse(QEvent::MouseButtonDblClick, at, button, button, mods);
        return "mouse " + std::to_string(kind) + " at " + std::to_string(int(at.x())) + "," + std::to_string(int(at.y()));
    }

    std::string Stroke() {
        const auto button = RandomButton();
        QPointF at = RandomPoint();
        SendMouse(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
        const int moves = Uniform(rng_, 1, 20);
        for (int i = 0; i < moves; ++i) {
            at += QPointF(Uniform(rng_, -30, 30), Uniform(rng_, -20, 20));
            SendMouse(QEvent::MouseMove, at, Qt::NoButton, button, Qt::NoModifier);
        }
        SendMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, Qt::NoModifier);
        return "stroke of " + std::to_string(moves) + " moves";
    }

    std::string Wheel() {
        const bool horizontal = Chance(rng_, 15);
        const int delta = Uniform(rng_, -360, 360);
        const Qt::KeyboardModifiers mods = Chance(rng_, 30) ? Qt::ShiftModifier : Qt::NoModifier;
        const QPointF at = RandomPoint();
        QWheelEvent e(at, Client()->mapToGlobal(at), QPoint(), horizontal ? QPoint(delta, 0) : QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Client(), &e);
        return "wheel " + std::to_string(delta);
    }

    std::string Resize() {
        const int height = Chance(rng_, 20) ? Uniform(rng_, 0, 14) : Uniform(rng_, 15, 2200);
        form_->resize(form_->width(), height + form_->menuBar()->height());
        return "resize to " + std::to_string(height);
    }

    std::string Menu() {
        static const char* const names[] = {"Open2", "Save1", "Saveas1", "Exit1", "Stretch1", "Ascend1", "Desend1",
                                            "Invert1", "Mirror1", "Playfield1", "LowBitFirst1", "Nshortcut", "N1",
                                            "N2", "N3", "N4", "N5", "N6", "Goto1", "Bitmode", "Syncoffsets1", "About1",
                                            "Format_1bit", "Format_planes2", "Format_planes3", "Format_planes4",
                                            "Format_packed2", "Format_packed4", "Format_packed8", "LowBitsFirst1",
                                            "PaletteGreys1", "PaletteVga1", "Preset_nes", "Preset_snes8",
                                            "Preset_gba4", "Preset_oled", "VerticalBytes1", "TopBitFirst1",
                                            "FileMap1", "Tiles1"};
        const char* name = names[Uniform(rng_, 0, int(std::size(names)) - 1)];
        // trigger() does nothing on a disabled action, as a click would, and a name that isn't
        // found is passed over; the turn still counts as an event.
        if (auto* item = form_->FindComponent(name)) item->Action()->trigger();
        return std::string("menu ") + name;
    }

    std::string CheckInvariants() {
        auto& f = *form_;
        const auto& s = f.State;
        std::ostringstream why;
        if (s.CurrentColumn < 0 || s.CurrentColumn >= s.ByteWidth) why << "current column " << s.CurrentColumn << " ";
        const auto& bar = f.ScrollBar();
        if (bar.Position() < 0 || bar.Position() > bar.Max()) why << "position " << bar.Position() << " ";
        // A paint handler stands for a loaded file. File size and the Save item must agree with it
        // in both directions, which catches a load or close that stopped halfway.
        const bool loaded = bool(f.Events.OnPaint);
        if (loaded != (s.FileSize > 0)) why << "file size " << s.FileSize << " in the wrong state ";
        if (loaded != f.Save1->Enabled()) why << "Save enabled in the wrong state ";
        if (loaded && (bar.Max() < 0 || bar.Max() > s.FileSize - 1)) why << "maximum " << bar.Max() << " ";
        if (loaded) why << CheckCells();
        why << CheckFiles();
        return why.str();
    }

    // Sampled cells show exactly the bits at their addresses.
    std::string CheckCells() {
        auto& f = *form_;
        const auto& s = f.State;
        const QImage& image = f.Canvas().Image();
        const TViewOptions opt = f.Options();
        // Colours, tiles and vertical bytes: against the layout's own answer.
        if (s.PixelFormat != TPixelFormat::OneBit || s.Tiles.On || s.VerticalBytes) return CheckColourCells();
        test::GridOracle o(s, opt.Ascend, opt.Mirror, opt.Playfield, f.ClientHeight());
        o.lowBitFirst = opt.LowBitFirst;
        const int rows = o.PageRows();
        if (rows == 0) return {};
        // A grid wider than the screen shows the cells left of the scroll bar; the window
        // is no narrower than the grid otherwise.
        if (image.width() < std::min(o.GridRight() + 18 + s.MapWidth, f.AvailableClientWidth()))
            return "canvas narrower than the grid and the screen ";
        // Panned, the cells from byte place `pan` on stand at the left.
        const int pan = f.Geometry().Pan();
        // Counts the cells whose middle lies left of the strip of 18 + MapWidth pixels at the
        // right edge. With ByteWidth 4 and pan 1, the first condition caps it at 24 of the 32
        // cells.
        int inView = 0;
        while (8 * pan + inView < 8 * s.ByteWidth && o.CellLeft(inView) + o.cellWidth / 2 < image.width() - 18 - s.MapWidth)
            ++inView;
        if (inView == 0) return {};
        // The set colour: the window text colour (the window colour under Invert) in
        // the default greys, the palette's second colour in any other.
        const QRgb set = f.ShownPalette()[1];
        for (int n = 0; n < 8; ++n) {
            const int shown = Uniform(rng_, 0, inView - 1), row = Uniform(rng_, 0, rows - 1);
            // `shown` counts from the left of the screen and k from the left of the grid: pan 2
            // and shown 5 give k 21, which is bit place 5 of byte column 2.
            const int k = 8 * pan + shown;
            const TRect r = o.CellRect(shown, row);
            const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
            if (x >= image.width() || y >= image.height()) return "canvas smaller than the grid ";
            const int64_t address = o.Address(k / 8, row);
            const bool bit = s.Bytes[size_t(address)] & o.Mask(k / 8, k % 8);
            // Fails in both directions: a set bit without the set colour, and a clear bit with it.
            // A clear cell may have any other colour.
            if ((image.pixel(x, y) == set) != bit) {
                std::ostringstream why;
                why << "cell " << k << "," << row << " does not show byte " << address << " ";
                return why.str();
            }
        }
        return {};
    }

    // Above one bit a pixel, on tiles or vertical bytes, sampled cells show the palette's
    // colour of the value the layout reads for them.
    std::string CheckColourCells() {
        auto& f = *form_;
        const QImage& image = f.Canvas().Image();
        const TGridGeometry g = f.Geometry();
        const int rows = g.PageRows();
        if (rows == 0) return {};
        if (image.width() < std::min(g.ClientWidth(), f.AvailableClientWidth()))
            return "canvas narrower than the grid and the screen ";
        const auto palette = f.ShownPalette();
        const int first = g.CellsPerByte() * g.Pan();
        // With 4 cells a byte, pan 3 and 10 whole bytes shown, samples come from cells 12 to 51,
        // or up to the grid's width if that is less.
        const int end = std::min(g.Layout().Width(), first + g.CellsPerByte() * g.WholeShownBytes());
        for (int n = 0; n < 8 && first < end; ++n) {
            const int x = Uniform(rng_, first, end - 1), row = Uniform(rng_, 0, rows - 1);
            const TRect r = g.CellRect(x, row);
            const int px = (r.Left + r.Right - 1) / 2, py = (r.Top + r.Bottom - 1) / 2;
            if (px >= image.width() - 18 - f.State.MapWidth || py >= image.height()) continue;
            const int value = g.BitAt(x, row).Value(f.State.Bytes);
            // The red frame of a current column may lie over a cell of one pixel.
            if (image.pixel(px, py) != palette[size_t(value)] && image.pixel(px, py) != f.Canvas().Rgb(TColor::clRed)) {
                std::ostringstream why;
                why << "pixel " << x << "," << row << " does not show value " << value << " ";
                return why.str();
            }
        }
        return {};
    }

    // A file changes only by a successful save, and then holds the image.
    std::string CheckFiles() {
        std::ostringstream why;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // Tested before the check for regular files, so any entry with a leading dot and more
            // than seven characters counts, and it is reported after every event while it stays.
            if (name.size() > 7 && name[0] == '.') why << "temporary file left: " << name << " ";
            if (!e.is_regular_file()) continue;
            const std::string path = e.path().string();
            const FileStamp stamp = StampOf(e.path());
            auto known = stamps_.find(path);
            // An unchanged stamp spares reading the file, which would be costly after every event,
            // above all for the large one.
            if (known != stamps_.end() && known->second == stamp) continue;
            const auto bytes = ReadAll(path);
            const auto old = expected_.find(path);
            if (old != expected_.end() && old->second == bytes) {
                stamps_[path] = stamp;
                continue;
            }
            const auto& s = form_->State;
            std::vector<uint8_t> image(size_t(s.FileSize));
            s.Bytes.Read(0, image.data(), image.size());
            // Two images can explain a change. Either the file equals the current image, with
            // nothing left modified, or it equals the one noted at the last question, since a Yes
            // may save that image and then load another in its place.
            const bool saved = (bytes == image && !form_->Modified()) || bytes == questionImage_;
            if (!saved) why << "file " << name << " changed without a save ";
            // Recorded even after a failure, so one bad change is reported once and not at every
            // later event.
            expected_[path] = bytes;
            stamps_[path] = stamp;
        }
        return why.str();
    }

    Rng rng_;
    std::ostream& log_;
    // Must stay above dialogs_: MakeDir assigns it while dialogs_ is being initialized, and
    // members are built in declaration order.
    fs::path dir_;
    RandomDialogs dialogs_;
    TApplication app_;
    // Built with app_, which was built with dialogs_, so it has to go first; the destructor resets
    // it explicitly, before it deletes the files.
    std::unique_ptr<TForm1> form_;
    std::map<std::string, std::vector<uint8_t>> expected_;
    std::map<std::string, FileStamp> stamps_;
    // The image at the latest question box; it stays until the next one, whatever the answer was.
    std::vector<uint8_t> questionImage_;
};

}  // namespace

TSoakResult RunSoak(uint64_t seed, uint64_t events, std::ostream& log, bool largeFile) {
    Driver driver(seed, log, largeFile);
    return driver.Run(events);
}

}  // namespace tessarin::soak
