#include "support/TestSupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <fstream>
#include <random>

namespace tessarin::test {

TMsgResult FakeDialogs::MessageBox(QWidget*, const TMessageBoxRequest& request) {
    Messages.push_back(request);
    if (request.Buttons == TMsgButtons::Ok) return TMsgResult::Ok;
    if (MessageAnswers.empty()) {
        ADD_FAILURE() << "unexpected question: " << request.Text;
        return TMsgResult::Cancel;
    }
    const auto answer = MessageAnswers.front();
    MessageAnswers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::OpenFile(QWidget*, const TFileDialogRequest& request) {
    OpenRequests.push_back(request);
    if (OpenAnswers.empty()) {
        ADD_FAILURE() << "unexpected open dialog";
        return std::nullopt;
    }
    auto answer = OpenAnswers.front();
    OpenAnswers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::SaveFile(QWidget*, const TFileDialogRequest& request) {
    SaveRequests.push_back(request);
    if (SaveAnswers.empty()) {
        ADD_FAILURE() << "unexpected save dialog";
        return std::nullopt;
    }
    auto answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}

std::string FakeDialogs::InputBox(QWidget*, const std::string& caption, const std::string& prompt,
                                  const std::string& defaultText) {
    Inputs.push_back({caption, prompt, defaultText});
    if (InputAnswers.empty()) {
        ADD_FAILURE() << "unexpected input box";
        return defaultText;
    }
    auto answer = InputAnswers.front();
    InputAnswers.pop_front();
    return answer ? *answer : defaultText;
}

int FakeDialogs::ShowModal(QDialog&) {
    ++ModalShown;
    return 1;
}

bool FakeDialogs::AllAnswersUsed() const {
    return MessageAnswers.empty() && OpenAnswers.empty() && SaveAnswers.empty() && InputAnswers.empty();
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "tessarin-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
}

std::string TempDir::Write(const std::string& name, size_t size, uint8_t seed) const {
    return Write(name, Pattern(size, seed));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 rng(seed);
    for (auto& b : bytes) b = uint8_t(rng());
    return bytes;
}

void WindowFixture::TearDown() {
    if (form) {
        // Close without the question: tests check questions themselves.
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

TForm1& WindowFixture::Start(const std::vector<std::string>& args, TSysCalls& sys) {
    app.Title = "Tessarin";
    form = std::make_unique<TForm1>(app, args, sys);
    app.MainForm = form.get();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Settle();
    // Tests count on 25 rows in view. A load narrows the window to one byte column,
    // where the menu bar takes a second line of the window's height: give it back.
    if (form->State.FileSize > 0 && form->ClientHeight() != 300) SetClientHeight(300);
    return *form;
}

TForm1& WindowFixture::StartWith(const std::vector<uint8_t>& bytes, const std::string& name) {
    return Start({dir.Write(name, bytes)});
}

void WindowFixture::Settle() { QCoreApplication::processEvents(); }

void WindowFixture::SetClientHeight(int height) {
    const int menu = form->menuBar()->isVisible() ? form->menuBar()->height() : 0;
    form->resize(form->width(), height + menu);
    Settle();
    EXPECT_EQ(form->ClientHeight(), height);
}

QRgb WindowFixture::Pixel(int x, int y) const { return form->Canvas().Image().pixel(x, y); }

QRgb WindowFixture::Colour(TColor c) const { return form->Canvas().Rgb(c); }

QRgb WindowFixture::CellColour(int k, int row) const {
    const auto& s = form->State;
    const TRect r = CellRect(k, row, s.OffsetWidth, s.CellWidth, s.RowHeight);
    return Pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

bool WindowFixture::CellSet(int k, int row) const {
    const QRgb set = Colour(form->Invert1->Checked() ? TColor::clWindow : TColor::clWindowText);
    const QRgb clear = Colour(form->Invert1->Checked() ? TColor::clWindowText : TColor::clWindow);
    const QRgb c = CellColour(k, row);
    EXPECT_TRUE(c == set || c == clear) << "cell " << k << "," << row << " has colour " << std::hex << c;
    return c == set;
}

void WindowFixture::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(form->ClientWidget(), key, modifiers);
    Settle();
}

void WindowFixture::Click(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers) {
    QWidget* w = form->ClientWidget();
    const QPointF p(x, y);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), button, button, modifiers);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), button, Qt::NoButton, modifiers);
    QApplication::sendEvent(w, &release);
    Settle();
}

void WindowFixture::Trigger(TMenuItem* item) {
    item->Action()->trigger();
    Settle();
}

void WindowFixture::SetByteWidth(int columns) {
    TMenuItem* item = form->FindComponent("N" + std::to_string(columns));
    ASSERT_NE(item, nullptr);
    Trigger(item);
    ASSERT_EQ(form->State.ByteWidth, columns);
}


void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers) {
    const QPointF p(pos);
    QMouseEvent event(type, p, target->mapToGlobal(p), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}


namespace {

// The colour the state says a cell shows, worked out here rather than asked of the
// program's own mapping: display position p, cell i, screen row r.
class ExpectedCells {
public:
    ExpectedCells(TForm1& form, const std::vector<uint8_t>& bytes)
        : s_(form.State),
          bytes_(bytes),
          ascend_(form.Ascend1->Checked()),
          mirror_(form.Mirror1->Checked()),
          playfield_(form.Playfield1->Checked()),
          set_(form.Canvas().Rgb(form.Invert1->Checked() ? TColor::clWindow : TColor::clWindowText)),
          clear_(form.Canvas().Rgb(form.Invert1->Checked() ? TColor::clWindowText : TColor::clWindow)) {}

    int Column(int p) const { return mirror_ ? s_.ByteWidth - 1 - p : p; }
    int64_t Address(int p, int r) const {
        const int64_t n = s_.FileSize, offset = s_.ColumnOffsets[Column(p)];
        const int64_t a = ascend_ ? offset + r : n - 1 - offset - r;
        return ((a % n) + n) % n;
    }
    QRgb Colour(int p, int i, int r) const {
        const int c = Column(p);
        const bool reversed = mirror_ != (playfield_ && c != 1 && c != 4);
        const uint8_t mask = reversed ? uint8_t(1u << i) : uint8_t(0x80u >> i);
        return (bytes_[size_t(Address(p, r))] & mask) ? set_ : clear_;
    }

private:
    const TViewerState& s_;
    const std::vector<uint8_t>& bytes_;
    bool ascend_, mirror_, playfield_;
    QRgb set_, clear_;
};

::testing::AssertionResult SizesMatch(const TViewerState& s, const std::vector<uint8_t>& bytes) {
    if (s.FileSize <= 0 || size_t(s.FileSize) != bytes.size())
        return ::testing::AssertionFailure() << "file size " << s.FileSize << ", expected bytes " << bytes.size();
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult GridShowsBytes(TForm1& form, const std::vector<uint8_t>& bytes) {
    const auto& s = form.State;
    const QImage& image = form.Canvas().Image();
    if (auto sizes = SizesMatch(s, bytes); !sizes) return sizes;
    const ExpectedCells cells(form, bytes);
    const bool mirror = form.Mirror1->Checked();
    const int framed = mirror ? s.ByteWidth - 1 - s.CurrentColumn : s.CurrentColumn;  // 0: no frame
    const int rows = form.ClientHeight() / s.RowHeight;
    for (int r = 0; r <= rows; ++r) {
        for (int p = 0; p < s.ByteWidth; ++p) {
            const int c = cells.Column(p);
            const int64_t address = cells.Address(p, r);
            for (int i = 0; i < 8; ++i) {
                const int left = s.OffsetWidth + (8 * p + i) * (s.CellWidth + 1) + 1;
                const int top = r * s.RowHeight + 1;
                const int x = left + s.CellWidth / 2;
                const bool underFrame = framed != 0 && p == framed;
                int y = std::min(top + s.RowHeight / 2, image.height() - 1);
                if (underFrame && y == image.height() - 1) y = top;  // the frame's bottom line
                if (y < top || y >= image.height() || (underFrame && y == image.height() - 1)) continue;
                const QRgb expected = cells.Colour(p, i, r);
                const QRgb actual = image.pixel(x, y);
                if (actual != expected)
                    return ::testing::AssertionFailure()
                           << "row " << r << " column " << c << " cell " << i << " (address " << address << ", byte "
                           << QString::asprintf("0x%02x) shows #%08x instead of #%08x", bytes[size_t(address)], actual,
                                                expected)
                                  .toStdString();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

namespace {
int VisibleLabelHeight(TForm1& form, int row) {
    const auto& s = form.State;
    return std::clamp(form.ClientHeight() - (row * s.RowHeight + 1), 0, s.RowHeight - 1);
}
}  // namespace

QImage LabelImage(TForm1& form, int row) {
    const auto& s = form.State;
    return form.Canvas().Image().copy(0, row * s.RowHeight + 1, s.OffsetWidth, VisibleLabelHeight(form, row));
}

QImage ExpectedLabelImage(TForm1& form, const std::string& text, int row) {
    const auto& s = form.State;
    TCanvas canvas(form.palette());
    canvas.SetSize(s.OffsetWidth, s.RowHeight, TColor::clBtnFace);
    canvas.SetFont(form.WindowFont(), TColor::clWindowText);
    canvas.SetBrushColor(TColor::clInfoBk);
    canvas.TextRect(LabelRect(0, s.OffsetWidth, s.RowHeight), 1, 0, text);
    return canvas.Image().copy(0, 1, s.OffsetWidth, VisibleLabelHeight(form, row));
}

int CountPixels(TForm1& form, QRgb colour) {
    const QImage& image = form.Canvas().Image();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    return count;
}

bool SendWheel(TForm1& form, QPoint angleDelta, Qt::KeyboardModifiers modifiers, QWidget* target) {
    QWidget* w = target ? target : form.ClientWidget();
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(p, w->mapToGlobal(p), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QApplication::sendEvent(w, &event);
    QCoreApplication::processEvents();
    return event.isAccepted();
}


::testing::AssertionResult CanvasShowsGrid(TForm1& form, const std::vector<uint8_t>& bytes) {
    const auto& s = form.State;
    const QImage& image = form.Canvas().Image();
    if (auto sizes = SizesMatch(s, bytes); !sizes) return sizes;
    const ExpectedCells cells(form, bytes);
    const bool mirror = form.Mirror1->Checked();
    const QRgb face = form.Canvas().Rgb(TColor::clBtnFace), label = form.Canvas().Rgb(TColor::clInfoBk);
    const QRgb red = qRgb(255, 0, 0);
    const int width = image.width(), height = image.height();
    const int pitch = s.CellWidth + 1, rowHeight = s.RowHeight;
    const int gridRight = s.OffsetWidth + 8 * s.ByteWidth * pitch;  // the last vertical line
    const int framed = mirror ? s.ByteWidth - 1 - s.CurrentColumn : s.CurrentColumn;  // 0: no frame
    const int frameLeft = s.OffsetWidth + framed * 8 * pitch, frameRight = frameLeft + 8 * s.CellWidth + 9;
    if (width != form.ClientWidth() || height != form.ClientHeight())
        return ::testing::AssertionFailure() << "canvas " << width << "x" << height << ", client "
                                             << form.ClientWidth() << "x" << form.ClientHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb expected;
            const char* what;
            if (framed != 0 && x >= frameLeft && x < frameRight &&
                (y == 0 || y == height - 1 || x == frameLeft || x == frameRight - 1)) {
                expected = red;
                what = "frame";
            } else if (x < s.OffsetWidth) {
                if (y % rowHeight == 0) {
                    expected = face;
                    what = "line above a label";
                } else if (x == 0) {
                    expected = label;
                    what = "label";
                } else {
                    continue;
                }
            } else if (x > gridRight) {
                expected = face;
                what = "margin";
            } else if ((x - s.OffsetWidth) % pitch == 0 || y % rowHeight == 0) {
                expected = face;
                what = "grid line";
            } else {
                const int k = (x - s.OffsetWidth) / pitch;
                expected = cells.Colour(k / 8, k % 8, y / rowHeight);
                what = "cell";
            }
            const QRgb actual = image.pixel(x, y);
            if (actual != expected)
                return ::testing::AssertionFailure()
                       << what << " pixel at (" << x << ", " << y << ") is "
                       << QString::asprintf("#%08x instead of #%08x", actual, expected).toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tessarin::test
