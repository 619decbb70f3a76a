/*
 * Drives the real window from tests and checks what it painted. Dialogs are answered from queues
 * that a test fills beforehand; a question with no queued answer fails the test, and so does an
 * answer left over at teardown. Input goes to the widgets as Qt events, most helpers then letting
 * pending events run so that the canvas can be read at once. The painted checks take positions and
 * bits from a GridOracle built from the form's present state, and compare its colours with the
 * canvas image rather than with the screen.
 */
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <fstream>

namespace tessarin::test {

TMsgResult FakeDialogs::MessageBox(QWidget*, const TMessageBoxRequest& request) {
    Messages.push_back(request);
    // A box with only an OK button asks nothing, so it is recorded but takes no answer from the
    // queue.
    if (request.Buttons == TMsgButtons::Ok) return TMsgResult::Ok;
    if (MessageAnswers.empty()) {
        // ADD_FAILURE marks the test failed without stopping it, so the program still needs a
        // reply and gets Cancel.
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
    // A queued nullopt stands for the user cancelling the dialog. It is used up like a file name,
    // unlike the empty queue above, which also fails the test.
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
    // A queued nullopt accepts the default text, so a test can leave the box as offered without
    // repeating its contents.
    return answer ? *answer : defaultText;
}

int FakeDialogs::ShowModal(QDialog& dialog) {
    ++ModalShown;
    // The dialog is never run, only described and reported as accepted. typeid gives its actual
    // class, and that type information lasts for the whole program, so the pointer stays good
    // after the dialog is gone.
    Modals.push_back({&typeid(dialog), dialog.windowTitle().toStdString(), dialog.parentWidget(), dialog.geometry()});
    return 1;
}

std::optional<std::vector<std::string>> FakeDialogs::InputFields(QWidget*, const std::string& caption,
                                                                 const std::vector<std::string>& prompts,
                                                                 const std::vector<std::string>& defaults) {
    FieldsAsked.push_back({caption, prompts, defaults});
    if (FieldsAnswers.empty()) {
        ADD_FAILURE() << "unexpected box of fields: " << caption;
        return std::nullopt;
    }
    auto answer = FieldsAnswers.front();
    FieldsAnswers.pop_front();
    return answer;
}

std::optional<std::vector<std::string>> FakeDialogs::InputFieldsWithRemark(QWidget* owner, const std::string& caption,
                                                                          const std::vector<std::string>& prompts,
                                                                          const std::vector<std::string>& defaults,
                                                                          const TRemarkWork& remark) {
    // The remark is worked out once, after the answer is known, on the calling thread and from the
    // first field alone. Its stop flag stays false, so the work is never asked to give up. A
    // cancelled box or an answer without fields adds no remark.
    auto answer = InputFields(owner, caption, prompts, defaults);
    if (answer && !answer->empty()) {
        const std::atomic<bool> stop{false};
        Remarks.push_back(remark(answer->front(), stop));
    }
    return answer;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t n) {
    // from + n must not pass the end of b, as the iterators are not checked.
    return {b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + n)};
}

std::optional<int> FakeDialogs::ChooseOne(QWidget*, const std::string& caption, const std::string& prompt,
                                          const std::vector<std::string>& choices, int defaultIndex) {
    ChoicesAsked.push_back({caption, prompt, choices, defaultIndex});
    if (ChoiceAnswers.empty()) {
        ADD_FAILURE() << "unexpected box of choices: " << caption;
        return std::nullopt;
    }
    // The default index is only recorded; choosing it takes a queued answer like the others.
    auto answer = ChoiceAnswers.front();
    ChoiceAnswers.pop_front();
    return answer;
}

bool FakeDialogs::RunWithProgress(QWidget*, const std::string& caption, const std::string&,
                                  const TProgressWork& work) {
    ProgressShown.push_back(caption);
    // The work runs to its end on the calling thread, so no event loop turns meanwhile. Cancelling
    // only raises this flag, and the work has to look at it to end early.
    std::atomic<bool> stop{false};
    work(
        [&](int64_t done, int64_t total) {
            // CancelAt is a share of the total: 0.5 with a total of 200 cancels at the first
            // report of 100 or more. Reports with a total of zero or less cancel nothing.
            if (CancelAt && total > 0 && double(done) >= *CancelAt * double(total)) stop.store(true);
        },
        stop);
    // Once raised the flag stays up, so the result is false even if the work went on to finish.
    return !stop.load();
}

bool FakeDialogs::AllAnswersUsed() const {
    return MessageAnswers.empty() && OpenAnswers.empty() && SaveAnswers.empty() && InputAnswers.empty() &&
           FieldsAnswers.empty() && ChoiceAnswers.empty();
}

std::string FakeDialogs::UnusedAnswers() const {
    return std::to_string(MessageAnswers.size()) + " message, " + std::to_string(OpenAnswers.size()) + " open, " +
           std::to_string(SaveAnswers.size()) + " save, " + std::to_string(InputAnswers.size()) + " input, " +
           std::to_string(FieldsAnswers.size()) + " fields and " + std::to_string(ChoiceAnswers.size()) +
           " choice answers";
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "tessarin-test-XXXXXX").string();
    // mkdtemp replaces the X's in place with a name not yet in use and creates the directory, so
    // it needs a writable buffer and the path is read only afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload taking an error code is used because a destructor must not throw; a directory
    // that cannot be removed does not fail the test.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const auto file = path_ / name;
    // An existing file of that name is replaced. The stream closes as the function returns, so the
    // bytes are written out before the caller uses the path.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
}

std::string TempDir::Write(const std::string& name, size_t size, uint8_t seed) const {
    return Write(name, Pattern(size, seed));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, whereas formatted reading would skip
    // white space. A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a one-byte edit as an undoable step of its own. The history is told the old and the new
// value before the byte changes, since afterwards the old one is lost, and the undo items are
// updated once the step has ended. address must lie inside the file.
void EditByte(TForm1& form, size_t address, uint8_t value) {
    uint8_t& byte = form.State.Bytes[address];
    form.History.BeginByteStep("stroke");
    form.History.RecordByte(uint32_t(address), byte, value);
    byte = value;
    form.History.EndStep();
    form.UpdateUndoItems();
}

void WindowFixture::TearDown() {
    EXPECT_TRUE(dialogs.AllAnswersUsed()) << "queued but never asked for: " << dialogs.UnusedAnswers();
    // A test may never have started a window. One that exists is destroyed here, while the
    // fixture's other members are still alive.
    if (form) {
        // Close without the question: tests check questions themselves.
        form->Events.OnClose = nullptr;
        form.reset();
    }
}

// Builds the form from command-line arguments, makes it the application's main form, then shows it
// and waits until it is exposed, so that a test starts with a window on screen. The final height
// is set only when a file was loaded.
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
    // The file goes to the fixture's own directory and is opened through the command line, as if
    // the program had been started with it.
    return Start({dir.Write(name, bytes)});
}

// Runs the events already pending; it does not wait for timers or later work.
void WindowFixture::Settle() { QCoreApplication::processEvents(); }

void WindowFixture::SetClientHeight(int height) {
    // The window must be taller than the client area by the menu bar and the scroll bar: a client
    // of 300 with bars of 24 and 18 needs 342. The menu bar is measured once, the scroll bar anew
    // in each pass, because the first resize may show or hide it and the second then makes up the
    // difference.
    const int menu = form->menuBar()->isVisible() ? form->menuBar()->height() : 0;
    // The horizontal bar, shown or hidden by this very resize, lies below the client area.
    for (int pass = 0; pass < 2 && form->ClientHeight() != height; ++pass) {
        const int bar = form->HorzScrollBarShown() ? form->HorzScrollBarWidget()->height() : 0;
        form->resize(form->width(), height + menu + bar);
        Settle();
    }
    EXPECT_EQ(form->ClientHeight(), height);
}

QRgb WindowFixture::Pixel(int x, int y) const { return form->Canvas().Image().pixel(x, y); }

QRgb WindowFixture::Colour(TColor c) const { return form->Canvas().Rgb(c); }

// k counts cells across the whole row, so cell 13 is the sixth cell of the second byte column
// shown. Sampling the middle stays clear of the grid lines and the frame.
QRgb WindowFixture::CellColour(int k, int row) const {
    const GridOracle o = OracleOf(*form);
    return Pixel(o.CellLeft(k) + o.cellWidth / 2, o.RowTop(row) + (o.rowHeight - 1) / 2);
}

// Takes the cell from the program's own geometry, not from the oracle. Right and Bottom count as
// one past the cell, so a cell from 10 to 18 has its middle at 13.
QPoint WindowFixture::PixelMiddle(int x, int r) const {
    const TRect cell = form->Geometry().CellRect(x, r);
    return {(cell.Left + cell.Right - 1) / 2, (cell.Top + cell.Bottom - 1) / 2};
}

int WindowFixture::ShownValue(int x, int r) const {
    const QPoint at = PixelMiddle(x, r);
    const auto palette = form->ShownPalette();
    // The value is the index of the first palette entry with that colour, or -1 if there is none.
    // Where two entries share a colour the lower index comes back, so values to be told apart need
    // different colours.
    const auto it = std::find(palette.begin(), palette.end(), Pixel(at.x(), at.y()));
    return it == palette.end() ? -1 : int(it - palette.begin());
}

bool WindowFixture::CellSet(int k, int row) const {
    const QRgb set = Colour(form->Invert1->Checked() ? TColor::clWindow : TColor::clWindowText);
    const QRgb clear = Colour(form->Invert1->Checked() ? TColor::clWindowText : TColor::clWindow);
    const QRgb c = CellColour(k, row);
    // A pixel of neither colour, such as one on the frame, fails the test instead of passing
    // quietly as a clear bit.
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
    // Qt gives the buttons held after the event: the press includes the button itself, the release
    // does not.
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
    // The menu item is found by name, so three columns look for "N3". The ASSERT macros leave only
    // this function; the calling test runs on after a failure.
    TMenuItem* item = form->FindComponent("N" + std::to_string(columns));
    ASSERT_NE(item, nullptr);
    Trigger(item);
    ASSERT_EQ(form->State.ByteWidth, columns);
}


// Sends a single event, so a test can build a drag: a move passes no button of its own but the one
// in `held`. Pending events are not run here, unlike in Click.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers) {
    const QPointF p(pos);
    QMouseEvent event(type, p, target->mapToGlobal(p), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}


GridOracle OracleOf(TForm1& form) {
    // The oracle copies the state and the options, so a new one is needed after either changes.
    GridOracle o(form.State, form.Ascend1->Checked(), form.Mirror1->Checked(), form.Playfield1->Checked(),
                 form.ClientHeight());
    o.lowBitFirst = form.LowBitFirst1->Checked();
    return o;
}

namespace {

// The set and clear colours of a cell's bit under the Invert option.
class CellColours {
public:
    // The bytes are held by reference and must outlive this object, while the oracle and both
    // colours are fixed here. Invert swaps the colours, not the bits.
    CellColours(TForm1& form, const std::vector<uint8_t>& bytes)
        : oracle_(OracleOf(form)),
          bytes_(bytes),
          set_(form.Canvas().Rgb(form.Invert1->Checked() ? TColor::clWindow : TColor::clWindowText)),
          clear_(form.Canvas().Rgb(form.Invert1->Checked() ? TColor::clWindowText : TColor::clWindow)) {}
    QRgb Colour(int p, int i, int r) const { return oracle_.BitSet(bytes_, p, i, r) ? set_ : clear_; }

private:
    GridOracle oracle_;
    const std::vector<uint8_t>& bytes_;
    QRgb set_, clear_;
};

::testing::AssertionResult SizesMatch(const TViewerState& s, const std::vector<uint8_t>& bytes) {
    // The oracle takes addresses modulo the file size and uses them to index the bytes, so the
    // size must be above zero and equal to their number before a cell is looked at.
    if (s.FileSize <= 0 || size_t(s.FileSize) != bytes.size())
        return ::testing::AssertionFailure() << "file size " << s.FileSize << ", expected bytes " << bytes.size();
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult GridShowsBytes(TForm1& form, const std::vector<uint8_t>& bytes) {
    // A quick check that reads one pixel near the middle of each cell; CanvasShowsGrid goes over
    // the lines, the frame and the margin as well.
    const auto& s = form.State;
    const QImage& image = form.Canvas().Image();
    if (auto sizes = SizesMatch(s, bytes); !sizes) return sizes;
    const GridOracle o = OracleOf(form);
    const CellColours cells(form, bytes);
    const int framed = o.FramedPosition(s.CurrentColumn);  // 0: no frame
    // Goes one row past the full ones to take in a row cut off by the bottom edge.
    for (int r = 0; r <= o.PageRows(); ++r) {
        for (int p = 0; p < s.ByteWidth; ++p) {
            const int c = o.Column(p);
            const int64_t address = o.Address(p, r);
            for (int i = 0; i < 8; ++i) {
                const int left = o.CellLeft(8 * p + i);
                const int top = o.RowTop(r);
                const int x = left + s.CellWidth / 2;
                const bool underFrame = framed != 0 && p == framed;
                // A cut row is read on the image's last line: with 300 lines and rows of 8, row 37
                // starts at 297 and its middle, 301, comes up to 299. Under the frame that line is
                // red, so the row's top is read instead. A row starting below the image is
                // skipped.
                int y = std::min(top + s.RowHeight / 2, image.height() - 1);
                if (underFrame && y == image.height() - 1) y = top;  // the frame's bottom line
                if (y < top || y >= image.height() || (underFrame && y == image.height() - 1)) continue;
                // A grid wider than the screen's window shows only its left part.
                if (x >= image.width() - 18) continue;  // cut by the client's width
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
    const GridOracle o = OracleOf(form);
    // A label fills its row less the grid line, or what the client area still shows of it: with a
    // height of 300 and rows of 8, row 37 has 3 lines left. Both label images are cut by this, so
    // they stay comparable at the bottom edge.
    return std::clamp(o.clientHeight - o.RowTop(row), 0, o.rowHeight - 1);
}
}  // namespace

QImage LabelImage(TForm1& form, int row) {
    const GridOracle o = OracleOf(form);
    return form.Canvas().Image().copy(0, o.RowTop(row), o.offsetWidth, VisibleLabelHeight(form, row));
}

QImage ExpectedLabelImage(TForm1& form, const std::string& text, int row) {
    const auto& s = form.State;
    // Draws the text on a separate canvas with the form's palette and font, so that it can be
    // compared pixel by pixel with LabelImage. The row number only decides how much is cut off.
    TCanvas canvas(form.palette());
    canvas.SetSize(s.OffsetWidth, s.RowHeight, TColor::clBtnFace);
    canvas.SetFont(form.WindowFont(), TColor::clWindowText);
    canvas.SetBrushColor(TColor::clInfoBk);
    canvas.TextRect({0, 1, s.OffsetWidth, s.RowHeight}, 1, 0, text);
    return canvas.Image().copy(0, 1, s.OffsetWidth, VisibleLabelHeight(form, row));
}

int CountPixels(TForm1& form, QRgb colour) {
    const QImage& image = form.Canvas().Image();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    return count;
}

int FittedClientWidth(const TForm1& form, int gridClientWidth) {
    const int frameSides = form.frameGeometry().width() - form.width();
    const int available = form.screen()->availableGeometry().width() - frameSides;
    // The grid's width is held to what the screen leaves beside the window frame, but the minimum
    // width wins even over the screen.
    return std::max(form.MinimumClientWidth(), std::min(gridClientWidth, available));
}

bool SendWheel(TForm1& form, QPoint angleDelta, Qt::KeyboardModifiers modifiers, QWidget* target, QPoint pixelDelta) {
    QWidget* w = target ? target : form.ClientWidget();
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(p, w->mapToGlobal(p), pixelDelta, angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // The flag is cleared first, so the returned value tells whether a handler took the wheel and
    // not how the event was created.
    event.setAccepted(false);
    QApplication::sendEvent(w, &event);
    QCoreApplication::processEvents();
    return event.isAccepted();
}


::testing::AssertionResult CanvasShowsGrid(TForm1& form, const std::vector<uint8_t>& bytes) {
    // Goes over the canvas pixel by pixel, the inside of the labels excepted. The order of the
    // cases is the order of painting: the frame lies over grid lines and cells, so it has to be
    // tested before them.
    const auto& s = form.State;
    const QImage& image = form.Canvas().Image();
    if (auto sizes = SizesMatch(s, bytes); !sizes) return sizes;
    const GridOracle o = OracleOf(form);
    const CellColours cells(form, bytes);
    const QRgb face = form.Canvas().Rgb(TColor::clBtnFace), label = form.Canvas().Rgb(TColor::clInfoBk);
    const QRgb red = qRgb(255, 0, 0);
    const int width = image.width(), height = image.height();
    const int pitch = o.Pitch(), rowHeight = o.rowHeight;
    const int gridRight = o.GridRight();
    // A grid wider than the client is cut before the margin and the scroll bar.
    const int viewRight = std::min(gridRight + o.Line(), image.width() - 18 + o.Line());
    const int framed = o.FramedPosition(s.CurrentColumn);  // 0: no frame
    const int frameLeft = o.FrameLeft(framed), frameRight = o.FrameRight(framed);
    // The loops and edges below use the image's size, which stands for the client area only if the
    // two agree.
    if (width != form.ClientWidth() || height != form.ClientHeight())
        return ::testing::AssertionFailure() << "canvas " << width << "x" << height << ", client "
                                             << form.ClientWidth() << "x" << form.ClientHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb expected;
            const char* what;
            if (x >= viewRight) {
                expected = face;
                what = "margin";
            } else if (framed != 0 && x >= frameLeft && x < frameRight &&
                (y == 0 || y == height - 1 || x == frameLeft || x == frameRight - 1)) {
                expected = red;
                what = "frame";
            } else if (x < s.OffsetWidth) {
                // The latest label whose rows reach down to y, or else y's own row.
                const int row = y / rowHeight;
                // A label covers the rows down to the next one, so the search goes back at most
                // that far. With rows of 4 pixels there is a label every 3 rows: y = 21 is in row
                // 5, and rows 5, 4 and 3 are tried.
                const int every = o.LabelEvery();
                int top = row;
                for (int l = row; l > row - every && l >= 0; --l)
                    if (o.Labelled(o.FramedPosition(s.CurrentColumn), l)) {
                        top = l;
                        break;
                    }
                if (o.Line() && y == top * rowHeight) {
                    expected = face;
                    what = "line above a label";
                } else if (x == 0) {
                    // The text starts one pixel in, so column 0 shows plain label background. The
                    // remaining label pixels may hold text and are passed over; LabelImage and
                    // ExpectedLabelImage serve to compare those.
                    expected = label;
                    what = "label";
                } else {
                    continue;
                }
            } else if (o.Line() && ((x - s.OffsetWidth) % pitch == 0 || y % rowHeight == 0)) {
                // A line lies to the left of its cell: with an offset of 60 and cells 8 wide, x =
                // 60 and 69 are lines and 61 .. 68 are cell 0.
                expected = face;
                what = "grid line";
            } else {
                // Dividing by the pitch gives the cell across the row, which splits into byte
                // position and cell within the byte: cell 13 is position 1, cell 5.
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
