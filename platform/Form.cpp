#include "platform/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMenu>
#include <QScreen>
#include <QPainter>
#include <QWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tessarin {

namespace {
constexpr int kScrollBarWidth = 16;
constexpr int kWheelNotch = 120;
}  // namespace

QFont SansSerifFont(int pixelSize) {
    QFont font;
    font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont AddressFont(int pixelSize) {
    QFont font;
    font.setFamilies({"MS Sans Serif", "DejaVu Sans Mono", "Liberation Mono"});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixelSize);
    return font;
}

int VirtualKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return vk::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return vk::Return;
        case Qt::Key_PageUp: return vk::Prior;
        case Qt::Key_PageDown: return vk::Next;
        case Qt::Key_End: return vk::End;
        case Qt::Key_Home: return vk::Home;
        case Qt::Key_Left: return vk::Left;
        case Qt::Key_Up: return vk::Up;
        case Qt::Key_Right: return vk::Right;
        case Qt::Key_Down: return vk::Down;
        case Qt::Key_Shift: return vk::Shift;
        case Qt::Key_Control: return vk::Control;
        case Qt::Key_Alt: return vk::Menu;
        default:
            // Letters and digits keep their codes, as virtual keys do. Anything else
            // (punctuation shares codes with the navigation keys) is no key of ours.
            if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
            return 0;
    }
}

int VerticalWheelDelta(QPoint angleDelta, bool alt, bool altSwapsAxes) {
    return alt && altSwapsAxes ? angleDelta.x() : angleDelta.y();
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
}

namespace {
// The pixel the pointer is over: positions can fall between pixels on scaled screens.
QPoint PixelUnder(const QPointF& p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); }

TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return TMouseButton::mbLeft;
        case Qt::RightButton: return TMouseButton::mbRight;
        case Qt::MiddleButton: return TMouseButton::mbMiddle;
        default: return TMouseButton::mbOther;
    }
}
}  // namespace

// The client area: shows the canvas and hands input to the form's events.
class TClientArea : public QWidget {
public:
    explicit TClientArea(TForm& form) : QWidget(&form), form_(form) {
        setObjectName("ClientArea");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Draws any requested paint first, under the error handler like every handler.
        form_.Guard([this] { form_.Canvas().Flush(); });
        QPainter p(this);
        const QImage& image = form_.Canvas().Image();
        // The canvas is copied once; only what lies outside it gets the window colour.
        const QRect canvas = event->rect() & image.rect();
        if (!canvas.isEmpty()) p.drawImage(canvas.topLeft(), image, canvas);
        for (const QRect& r : event->region().subtracted(canvas)) p.fillRect(r, palette().color(QPalette::Window));
    }
    void resizeEvent(QResizeEvent*) override { form_.ClientResized(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (form_.Events.OnKeyDown) {
            const int key = VirtualKeyOf(e->key());
            const TShiftState shift = ShiftStateOf(e->modifiers());
            form_.Guard([&] {
                if (form_.Events.OnKeyDown) form_.Events.OnKeyDown(key, shift);
            });
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint p = PixelUnder(e->position());
        const auto button = ButtonOf(e->button());
        form_.Guard([&] {
            if (form_.Events.OnMouseDown) form_.Events.OnMouseDown(button, ShiftStateOf(e->modifiers()), p.x(), p.y());
        });
    }
    // A double click is one more press.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint p = PixelUnder(e->position());
        form_.Guard([&] {
            if (form_.Events.OnMouseMove) form_.Events.OnMouseMove(ShiftStateOf(e->modifiers()), p.x(), p.y());
        });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QPoint p = PixelUnder(e->position());
        const auto button = ButtonOf(e->button());
        form_.Guard([&] {
            if (form_.Events.OnMouseUp) form_.Events.OnMouseUp(button, ShiftStateOf(e->modifiers()), p.x(), p.y());
        });
    }
    void wheelEvent(QWheelEvent* e) override {
        const TShiftState shift = ShiftStateOf(e->modifiers());
        static const bool altSwapsAxes = QGuiApplication::platformName() == QLatin1String("xcb");
        wheelSum_ += VerticalWheelDelta(e->angleDelta(), shift.Alt, altSwapsAxes);
        e->accept();
        // One call per notch of 120 units, summed across reports; towards the user is down.
        while (wheelSum_ >= kWheelNotch || wheelSum_ <= -kWheelNotch) {
            const bool up = wheelSum_ > 0;
            wheelSum_ += up ? -kWheelNotch : kWheelNotch;
            form_.Guard([&] {
                auto& handler = up ? form_.Events.OnMouseWheelUp : form_.Events.OnMouseWheelDown;
                if (handler) handler(shift);
            });
        }
    }

private:
    TForm& form_;
    int wheelSum_ = 0;
};

TForm::TForm(TApplication& app) : app_(app) {
    menuBar_ = new TMenuBar(this);
    setMenuBar(menuBar_);
    canvas_ = std::make_unique<TCanvas>(palette());
    client_ = new TClientArea(*this);
    setCentralWidget(client_);
    scrollBarView_ = new TScrollBarView(scrollBar_, client_);
    scrollBar_.OnStateChange = [this] { scrollBarView_->Follow(); };
    scrollBarView_->Guard = [this](const std::function<void()>& fn) { Guard(fn); };
    canvas_->SetPainter([this] {
        if (Events.OnPaint) Events.OnPaint();
    });
    scrollBarView_->Follow();
    client_->setFocus();
    setFocusProxy(client_);
    qApp->installEventFilter(this);
    setAcceptDrops(true);
}

TForm::~TForm() {
    if (qApp) qApp->removeEventFilter(this);
    scrollBar_.OnStateChange = nullptr;
    scrollBar_.OnChange = nullptr;
}

QWidget* TForm::ClientWidget() const { return client_; }
QScrollBar* TForm::ScrollBarWidget() const { return scrollBarView_; }

int TForm::ClientWidth() const { return canvas_->Width(); }
int TForm::ClientHeight() const { return client_->height(); }

void TForm::SetClientWidth(int width) {
    if (width == client_->width() && width == canvas_->Width()) return;
    // The frame is the window manager's: fix the client's width and let the
    // user size only the height.
    canvas_->SetSize(width, client_->height(), TColor::clBtnFace);
    setFixedWidth(width);
    KeepOnScreen();
}

void TForm::KeepOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect free = s->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.right() <= free.right()) return;
    const int left = std::max(free.left(), frame.left() - (frame.right() - free.right()));
    if (left != frame.left()) move(left, frame.top());
}

void TForm::ClientResized() {
    const int w = client_->width(), h = client_->height();
    scrollBarView_->setGeometry(w - kScrollBarWidth, 0, kScrollBarWidth, h);
    canvas_->SetSize(w, h, TColor::clBtnFace);
    client_->update();
    Guard([this] {
        if (Events.OnResize) Events.OnResize();
    });
}

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::Refresh() {
    // The erase covers whatever a pending paint would have drawn.
    canvas_->DropPendingPaint();
    canvas_->Erase(TColor::clBtnFace);
    if (Events.OnPaint) canvas_->RequestPaint();
    client_->update();
}

void TForm::RepaintNow() {
    if (!Events.OnPaint) return;
    canvas_->RequestPaint();
    client_->update();
}

QMenu* TForm::AddMenu(const std::string& caption, QMenu* parent) {
    const QString title = QString::fromStdString(caption);
    if (parent) return parent->addMenu(title);
    auto* menu = new QMenu(title, menuBar_);
    menuBar_->AddTitle(menu->menuAction());
    return menu;
}

TMenuItem& TForm::AddItem(QMenu* menu, const std::string& name, const std::string& caption, QKeySequence shortcut) {
    auto item = std::make_unique<TMenuItem>(app_, this, name, caption, shortcut);
    if (menu) menu->addAction(item->Action());
    else menuBar_->AddTitle(item->Action());
    auto& ref = *item;
    items_[name] = std::move(item);
    return ref;
}

TMenuItem* TForm::FindComponent(const std::string& name) {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    const bool ok = Guard([&] {
        if (Events.OnClose) Events.OnClose(canClose);
    });
    if (ok && canClose) event->accept();
    else event->ignore();
}

namespace {
std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}
}  // namespace

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    if (Events.OnDropFiles && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm::dropEvent(QDropEvent* event) {
    const auto files = LocalFiles(event->mimeData());
    if (files.empty() || !Events.OnDropFiles) return;
    event->acceptProposedAction();
    Guard([&] { Events.OnDropFiles(files); });
}

bool TForm::RunShortCut(int key, TShiftState shift) {
    bool handled = false;
    Guard([&] {
        if (Events.OnShortCut) Events.OnShortCut(key, shift, handled);
    });
    return handled;
}

// The shortcut hook sees each key press of this window once, before the menu's
// shortcuts (ShortcutOverride comes first) and before Qt's focus handling of Tab.
// Dialogs and menus are other windows and keep their own keys.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || QApplication::activeModalWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // The override travels on from the focus widget to its parents: the first stop is the one.
        if (widget != (focusWidget() ? focusWidget() : this)) return false;
        hookedKey_ = key->key();
        swallowKey_ = RunShortCut(VirtualKeyOf(key->key()), ShiftStateOf(key->modifiers()));
        if (swallowKey_) key->accept();  // no shortcut takes it; the press still comes
        return swallowKey_;
    }
    if (hookedKey_ == key->key()) {
        hookedKey_ = 0;
        lastKeyPress_ = event;
        const bool swallow = swallowKey_;
        swallowKey_ = false;
        return swallow;
    }
    // The same press travelling on to a parent widget: already seen.
    if (event == lastKeyPress_) return false;
    lastKeyPress_ = event;
    // A press that came without its override: the hook sees it here.
    return RunShortCut(VirtualKeyOf(key->key()), ShiftStateOf(key->modifiers()));
}

}  // namespace tessarin
