#pragma once
// A main window in the terms the program's handlers use: a client area below the
// menu bar with a canvas, a vertical scroll bar at its right edge and a horizontal one
// along its bottom when shown, events that
// handlers are attached to and detached from at run time, a shortcut hook that sees
// the column keys first, menu items, and a caption. The client area (ClientArea.h)
// turns Qt's input events into these events.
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

// The window's events. An empty function is a detached handler.
struct TFormEvents {
    std::function<void()> OnPaint;
    std::function<void()> OnResize;
    // A key pressed in the client area, unless the shortcut hook took it.
    std::function<void(Qt::Key key, TShiftState shift)> OnKeyDown;
    // The shortcut hook: Tab, Backtab, Return and Enter with any modifiers, once per
    // press (each auto-repeat is a press), before the menu's shortcuts and Qt's focus
    // handling. Setting handled ends the key there.
    std::function<void(Qt::Key key, TShiftState shift, bool& handled)> OnShortCut;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
    // The pointer moved over the client area (inside) or left it, button held or not;
    // reported only while pointer tracking is on.
    std::function<void(int x, int y, bool inside)> OnPointer;
    std::function<void(TShiftState shift)> OnMouseWheelUp;
    std::function<void(TShiftState shift)> OnMouseWheelDown;
    // A horizontal wheel or touchpad swipe, once per notch of 120 units summed across
    // reports: steps > 0 towards the right (the picture moves left), < 0 towards the
    // left. The vertical wheel never comes here, Shift held or not.
    std::function<void(int steps)> OnMouseWheelHorizontal;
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

    // Client area, below the menu bar: its width with the vertical scroll bar, its height
    // above the horizontal scroll bar while that is shown.
    int ClientWidth() const;
    int ClientHeight() const;
    // The client area's width, clamped into [MinimumClientWidth(), AvailableClientWidth()]
    // (the minimum wins on a screen narrower than it); ClientWidth() then says what the
    // window got. The user sizes the height; a change of the width from outside (a
    // window manager, an X client with no window manager) is put back. A window that
    // grows past the screen's right edge moves left as far as it needs to stay on it.
    void SetClientWidth(int wanted);
    // The narrowest client area: the menu bar's widest title alone on a line, and the
    // vertical scroll bar.
    int MinimumClientWidth() const;
    // The widest client area whose window, frame included, fits the screen's available
    // geometry; a very large number when the window has no screen.
    int AvailableClientWidth() const;

    TCanvas& Canvas() { return *canvas_; }
    const TCanvas& Canvas() const { return *canvas_; }
    TScrollBarModel& ScrollBar() { return scrollBar_; }
    QWidget* ClientWidget() const;
    QScrollBar* ScrollBarWidget() const;
    // The horizontal scroll bar, hidden until shown. While shown it lies along the
    // bottom of the client area, left of the vertical bar, which stops above it; the
    // client height is what lies above it. Showing or hiding it raises OnResize.
    TScrollBarModel& HorzScrollBar() { return horzScrollBar_; }
    QScrollBar* HorzScrollBarWidget() const;
    void ShowHorzScrollBar(bool shown);
    bool HorzScrollBarShown() const { return horzShown_; }
    QFont WindowFont() const { return windowFont_; }
    void SetWindowFont(const QFont& font) { windowFont_ = font; }

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // Erases the whole canvas to the window colour now and asks for a paint, which is
    // drawn when the picture is next needed (the screen copy, a reader, or any other
    // drawing), and schedules the screen update.
    void Refresh();
    // Asks for a paint without erasing, drawn when the picture is next needed, and
    // schedules the screen update; nothing when no paint handler is attached.
    void RepaintNow();

    // Reports every pointer move over the client area to OnPointer, buttons held or not.
    void SetPointerTracking(bool on);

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
    // Every refresh and repaint-now request: the picture is about to show a new state.
    virtual void PictureChanged() {}
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TClientArea;
    void ClientResized();
    void KeepOnScreen();
    // Sizes the window back to the client width last set, after a change from outside.
    void RestoreClientWidth();

    TApplication& app_;
    TMenuBar* menuBar_;
    TClientArea* client_;
    TScrollBarModel scrollBar_;
    TScrollBarView* scrollBarView_;
    TScrollBarModel horzScrollBar_;
    TScrollBarView* horzScrollBarView_;
    bool horzShown_ = false;
    int clientWidth_ = 0;  // as last set by SetClientWidth; 0 before
    std::unique_ptr<TCanvas> canvas_;
    QFont windowFont_;
    std::map<std::string, std::unique_ptr<TMenuItem>> items_;
};

// The program's sans-serif face at a pixel height: "MS Sans Serif" where the system
// has it, else a common sans-serif.
QFont SansSerifFont(int pixelSize);
// The main window's face, which shows the addresses: "MS Sans Serif" where the system
// has it, else a sans-serif face whose digits and letters all have one narrow width, so
// that at 11 pixels every address of 4 or 8 hexadecimal digits fits its label whole.
QFont AddressFont(int pixelSize);

// The modifier keys held, in the handlers' terms.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The rotation of the ordinary (vertical) wheel in a wheel report; a tilt wheel's
// horizontal rotation is none of it, whatever the modifiers. Qt under X11 reports the
// wheel turned with Alt held as horizontal rotation and the tilt wheel as vertical:
// `altSwapsAxes` undoes that.
int VerticalWheelDelta(QPoint angleDelta, bool alt, bool altSwapsAxes);
// The rotation of a tilt wheel or a touchpad's sideways swipe in a wheel report, in
// wheel units (120 a notch), positive towards the right; the ordinary wheel's rotation
// is none of it, Shift held or not. The axes are undone as above. A report with no
// angle at all (some touchpads) counts its pixel delta, a pixel a unit.
int HorizontalWheelDelta(QPoint angleDelta, QPoint pixelDelta, bool alt, bool altSwapsAxes);

}  // namespace tessarin
