#pragma once
// Shared helpers for tests of the real window, offscreen: scripted dialog answers,
// temporary files, and a fixture that builds the main window.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/MainWindow.h"
#include "support/GridOracle.h"
#include "support/Pattern.h"

namespace tessarin::test {

// Dialog answers queued by a test. A dialog asked with no answer queued fails the test.
class FakeDialogs : public TDialogs {
public:
    std::deque<TMsgResult> MessageAnswers;               // for Yes/No/Cancel boxes
    std::deque<std::optional<std::string>> OpenAnswers;  // nullopt: cancelled
    std::deque<std::optional<std::string>> SaveAnswers;
    std::deque<std::optional<std::string>> InputAnswers;  // nullopt: cancelled, returns the default

    std::vector<TMessageBoxRequest> Messages;  // every box shown, in order
    std::vector<TFileDialogRequest> OpenRequests, SaveRequests;
    struct Input {
        std::string Caption, Prompt, Default;
    };
    std::vector<Input> Inputs;
    // For the boxes of fields and of choices: nullopt is Cancel.
    std::deque<std::optional<std::vector<std::string>>> FieldsAnswers;
    std::deque<std::optional<int>> ChoiceAnswers;
    struct Fields {
        std::string Caption;
        std::vector<std::string> Prompts, Defaults;
    };
    std::vector<Fields> FieldsAsked;
    struct Choice {
        std::string Caption, Prompt;
        std::vector<std::string> Choices;
        int Default = 0;
    };
    std::vector<Choice> ChoicesAsked;
    int ModalShown = 0;
    // Every modal form shown, as it stood while shown.
    struct Modal {
        const std::type_info* Type = nullptr;
        std::string Title;
        QWidget* Owner = nullptr;
        QRect Geometry;
    };
    std::vector<Modal> Modals;

    TMsgResult MessageBox(QWidget* owner, const TMessageBoxRequest& request) override;
    std::optional<std::string> OpenFile(QWidget* owner, const TFileDialogRequest& request) override;
    std::optional<std::string> SaveFile(QWidget* owner, const TFileDialogRequest& request) override;
    std::string InputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;
    int ShowModal(QDialog& dialog) override;
    std::optional<std::vector<std::string>> InputFields(QWidget* owner, const std::string& caption,
                                                        const std::vector<std::string>& prompts,
                                                        const std::vector<std::string>& defaults) override;
    // Answers from FieldsAnswers too, and keeps the remark its work gives for the
    // first field's answer, as if the user had typed it.
    std::optional<std::vector<std::string>> InputFieldsWithRemark(QWidget* owner, const std::string& caption,
                                                                  const std::vector<std::string>& prompts,
                                                                  const std::vector<std::string>& defaults,
                                                                  const TRemarkWork& remark) override;
    std::vector<std::string> Remarks;
    std::optional<int> ChooseOne(QWidget* owner, const std::string& caption, const std::string& prompt,
                                 const std::vector<std::string>& choices, int defaultIndex) override;
    // Runs the work in place; with CancelAt set, Cancel is pressed once the work reports
    // that share done (0.5: half way). Every caption is kept.
    bool RunWithProgress(QWidget* owner, const std::string& caption, const std::string& text,
                         const TProgressWork& work) override;
    std::optional<double> CancelAt;
    std::vector<std::string> ProgressShown;

    // True when every queued answer was used.
    bool AllAnswersUsed() const;
    // What is still queued, for a failure message.
    std::string UnusedAnswers() const;
};

// A fresh directory, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }
    // Writes a file and returns its full name.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string Write(const std::string& name, size_t size, uint8_t seed = 1) const;  // patterned bytes

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
// The n bytes of `b` from `from` on.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t n);

// Sets the image's byte at `address` to `value` behind the grid's back and records it in
// the window's history as a step of its own, so that the window counts the image as
// edited. Nothing is repainted and the changed blocks are left as they were.
void EditByte(TForm1& form, size_t address, uint8_t value);

// A clipboard of the test's own, so that nothing else on the machine sees or changes it.
class FakeClipboard : public TClipboard {
public:
    std::optional<std::string> Content;
    QImage Picture;
    int Sets = 0;
    void SetTextAndImage(const std::string& text, const QImage& image) override {
        Content = text;
        Picture = image;
        ++Sets;
    }
    std::optional<std::string> Text() const override { return Content; }
};

// Builds the main window as the program does and shows it offscreen. A dialog answer
// queued and never asked for fails the test.
class WindowFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // Creates the window with the given command-line arguments and shows it.
    TForm1& Start(const std::vector<std::string>& args = {}, TSysCalls& sys = DefaultSysCalls());
    // Starts with a file of these bytes loaded.
    TForm1& StartWith(const std::vector<uint8_t>& bytes, const std::string& name = "file.bin");
    // Sizes the client area (below the menu bar) to this height; runs the resize events.
    void SetClientHeight(int height);
    // Lets queued window events run.
    static void Settle();

    // Pixel of the canvas, which is everything the program draws.
    QRgb Pixel(int x, int y) const;
    QRgb Colour(TColor c) const;
    // The colour the cell at screen cell index k, screen row r shows (sampled in its middle).
    QRgb CellColour(int k, int row) const;
    // Whether the cell shows a set bit (with Invert taken into account).
    bool CellSet(int k, int row) const;
    // The middle of picture pixel x on screen row r, where the window's own geometry
    // and pan put it; and the value it shows, read through the palette shown (-1 for
    // a colour that is none of the palette's).
    QPoint PixelMiddle(int x, int r) const;
    int ShownValue(int x, int r) const;

    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Click(Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Trigger(TMenuItem* item);  // as a click on the menu item
    void SetByteWidth(int columns);  // through the menu item N1..N6

    FakeDialogs dialogs;
    TApplication app{dialogs};
    std::unique_ptr<TForm1> form;
    TempDir dir;
};


// Sends one mouse event straight to a widget at a point in its own coordinates:
// a press, a move with `held` buttons down, a release or a double click.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);


// The tests' own model of the window's grid as it stands.
GridOracle OracleOf(TForm1& form);

// Whether every cell on the canvas, the row drawn below the page included, shows the
// bit of `bytes` that the column offsets and the view options put there, in the set
// or clear colour. Where the red frame of the current column covers a cell's middle
// the cell is sampled higher up.
::testing::AssertionResult GridShowsBytes(TForm1& form, const std::vector<uint8_t>& bytes);
// What the canvas shows of screen row `row`'s label rectangle, without the line above it.
QImage LabelImage(TForm1& form, int row);
// The same area as the program draws it with `text` as the label, rendered on a canvas of its own.
QImage ExpectedLabelImage(TForm1& form, const std::string& text, int row);
// How many canvas pixels have this colour.
int CountPixels(TForm1& form, QRgb colour);
// The client width the window takes for a grid that wants `gridClientWidth` (the grid
// and 18 pixels): no narrower than the menu bar's narrowest with the scroll bar, no
// wider than the screen's available width less the window's frame.
int FittedClientWidth(const TForm1& form, int gridClientWidth);
// One wheel report with this rotation (and these pixels, as a touchpad reports them),
// sent to `target` (the client area when null). Returns whether the target accepted it.
bool SendWheel(TForm1& form, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QWidget* target = nullptr, QPoint pixelDelta = {});


// Whether the whole canvas is the grid the state describes, pixel for pixel: grid lines
// and the margin right of the grid in the window colour, every cell in the set or clear
// colour of its bit of `bytes`, the red frame around the current column when it is not
// the leftmost, and label rectangles in the label colour at their left edge (the text
// itself is not looked at).
::testing::AssertionResult CanvasShowsGrid(TForm1& form, const std::vector<uint8_t>& bytes);

}  // namespace tessarin::test
