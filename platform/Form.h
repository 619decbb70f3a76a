#pragma once
// A main window in the terms the program's handlers use: a client area below the
// menu bar with a canvas and a vertical scroll bar at its right edge, events that
// handlers are attached to and detached from at run time, a shortcut hook that sees
// every key press first, menu items, and a caption.
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/MenuBar.h"
#include "platform/MenuItem.h"
#include "platform/ScrollBar.h"
#include "platform/ScrollBarModel.h"

class QMenu;

namespace tessarin {

// Modifier keys of an input event.
struct TShiftState {
    bool Shift = false, Ctrl = false, Alt = false;
};
enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbOther };

// Virtual key codes the handlers test.
namespace vk {
constexpr int Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
              Down = 40;
}

// The window's events. An empty function is a detached handler.
struct TFormEvents {
    std::function<void()> OnPaint;
    std::function<void()> OnResize;
    std::function<void(int key, TShiftState shift)> OnKeyDown;
    std::function<void(int key, TShiftState shift, bool& handled)> OnShortCut;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
    std::function<void(TShiftState shift)> OnMouseWheelUp;
    std::function<void(TShiftState shift)> OnMouseWheelDown;
    std::function<void(bool& canClose)> OnClose;
    // Files dropped on the window, local names in the order given.
    std::function<void(const std::vector<std::string>& files)> OnDropFiles;
};

class TClientArea;

class TForm : public QMainWindow {
public:
    explicit TForm(TApplication& app);
    ~TForm() override;

    TApplication& Application() { return app_; }
    TFormEvents Events;

    // Client area, below the menu bar, scroll bar included.
    int ClientWidth() const;
    int ClientHeight() const;
    // The client area's width; the user sizes the height. A window that grows past the
    // screen's right edge moves left as far as it needs to stay on the screen.
    void SetClientWidth(int width);

    TCanvas& Canvas() { return *canvas_; }
    TScrollBarModel& ScrollBar() { return scrollBar_; }
    QWidget* ClientWidget() const;
    QScrollBar* ScrollBarWidget() const;
    QFont WindowFont() const { return windowFont_; }
    void SetWindowFont(const QFont& font) { windowFont_ = font; }

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // Erases the whole client area to the window colour and paints.
    void Refresh();
    // Paints at once without erasing; nothing when no paint handler is attached.
    void RepaintNow();

    // The menu bar, which wraps its titles onto further lines when they do not fit.
    TMenuBar& MenuBar() const { return *menuBar_; }
    // Menu construction and lookup by name.
    QMenu* AddMenu(const std::string& caption, QMenu* parent = nullptr);
    TMenuItem& AddItem(QMenu* menu, const std::string& name, const std::string& caption,
                       QKeySequence shortcut = {});
    TMenuItem* FindComponent(const std::string& name);

    // Runs a handler under the application's default error handler.
    bool Guard(const std::function<void()>& fn) { return app_.Guard(fn); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TClientArea;
    void ClientResized();
    void KeepOnScreen();
    bool RunShortCut(int key, TShiftState shift);

    TApplication& app_;
    TMenuBar* menuBar_;
    TClientArea* client_;
    TScrollBarModel scrollBar_;
    TScrollBarView* scrollBarView_;
    std::unique_ptr<TCanvas> canvas_;
    QFont windowFont_;
    std::map<std::string, std::unique_ptr<TMenuItem>> items_;
    int hookedKey_ = 0;     // key whose press the shortcut hook has already seen
    bool swallowKey_ = false;
    const QEvent* lastKeyPress_ = nullptr;
};

// The program's sans-serif face at a pixel height: "MS Sans Serif" where the system
// has it, else a common sans-serif.
QFont SansSerifFont(int pixelSize);
// The main window's face, which shows the addresses: "MS Sans Serif" where the system
// has it, else a sans-serif face whose digits and letters all have one narrow width, so
// that at 11 pixels every address of 4 or 8 hexadecimal digits fits its label whole.
QFont AddressFont(int pixelSize);

// Translations shared with tests.
int VirtualKeyOf(int qtKey);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The rotation of the ordinary (vertical) wheel in a wheel report; a tilt wheel's
// horizontal rotation is none of it, whatever the modifiers. Qt under X11 reports the
// wheel turned with Alt held as horizontal rotation and the tilt wheel as vertical:
// `altSwapsAxes` undoes that.
int VerticalWheelDelta(QPoint angleDelta, bool alt, bool altSwapsAxes);

}  // namespace tessarin
