#include "support/TestSupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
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

TForm1& WindowFixture::Start(const std::vector<std::string>& args) {
    app.Title = "Tessarin";
    form = std::make_unique<TForm1>(app, args);
    app.MainForm = form.get();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Settle();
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

}  // namespace tessarin::test
