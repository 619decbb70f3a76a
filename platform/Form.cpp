/*
 * Builds the main window from its parts and passes Qt's window events to the handlers attached in
 * Events. A change of the client area's size moves the scroll bar and resizes the canvas before
 * OnResize hears of it. Painting is indirect: Refresh and RepaintNow leave a request with the
 * canvas, which calls OnPaint back through the painter set in the constructor. Each handler is
 * looked up when its event comes, since it may have been detached meanwhile.
 */
#include "platform/Form.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <algorithm>

#include "platform/ClientArea.h"

namespace tessarin {

namespace {
constexpr int kScrollBarWidth = 16;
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

// With both flags set, a report of (120, 0) gives 120; without Alt the same report gives 0, as a
// tilt wheel's rotation.
int VerticalWheelDelta(QPoint angleDelta, bool alt, bool altSwapsAxes) {
    return alt && altSwapsAxes ? angleDelta.x() : angleDelta.y();
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
}

TForm::TForm(TApplication& app) : app_(app) {
    menuBar_ = new TMenuBar(this);
    setMenuBar(menuBar_);
    canvas_ = std::make_unique<TCanvas>(palette());
    client_ = new TClientArea(*this);
    setCentralWidget(client_);
    scrollBarView_ = new TScrollBarView(scrollBar_, client_);
    // The model raises this before OnChange, so the widget already shows the new state when the
    // program's handler runs.
    scrollBar_.OnStateChange = [this] { scrollBarView_->Follow(); };
    scrollBarView_->Guard = [this](const std::function<void()>& fn) { Guard(fn); };
    canvas_->SetPainter([this] {
        if (Events.OnPaint) Events.OnPaint();
    });
    scrollBarView_->Follow();
    client_->setFocus();
    setFocusProxy(client_);
    setAcceptDrops(true);
}

// Qt deletes the child widgets in the base destructor, after this class's members are gone. Both
// callbacks are dropped first so that no model change during teardown calls into the view or the
// program.
TForm::~TForm() {
    scrollBar_.OnStateChange = nullptr;
    scrollBar_.OnChange = nullptr;
}

QWidget* TForm::ClientWidget() const { return client_; }
QScrollBar* TForm::ScrollBarWidget() const { return scrollBarView_; }

int TForm::ClientWidth() const { return canvas_->Width(); }
int TForm::ClientHeight() const { return client_->height(); }

void TForm::SetClientWidth(int width) {
    // Both widths count: the canvas and the widget are sized separately, so one may still lag
    // behind.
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
    // With the screen's right edge at 1919 and a frame from 1500 to 2099, the overhang is 180 and
    // the window moves to 1320. A frame wider than the screen stops at the screen's left edge.
    const int left = std::max(free.left(), frame.left() - (frame.right() - free.right()));
    if (left != frame.left()) move(left, frame.top());
}

void TForm::ClientResized() {
    const int w = client_->width(), h = client_->height();
    // The bar lies over the client area's last 16 pixels: at a width of 656 it starts at 640. The
    // canvas below still gets the full width.
    scrollBarView_->setGeometry(w - kScrollBarWidth, 0, kScrollBarWidth, h);
    canvas_->SetSize(w, h, TColor::clBtnFace);
    client_->update();
    Guard([this] {
        if (Events.OnResize) Events.OnResize();
    });
}

// Without tracking, Qt sends mouse moves only while a button is held.
void TForm::SetPointerTracking(bool on) { client_->setMouseTracking(on); }

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::Refresh() {
    // The erase covers whatever a pending paint would have drawn.
    canvas_->DropPendingPaint();
    canvas_->Erase(TColor::clBtnFace);
    // The request comes after the drop above, which would otherwise discard it. With no handler
    // the erased canvas is the whole picture.
    if (Events.OnPaint) canvas_->RequestPaint();
    client_->update();
    PictureChanged();
}

void TForm::RepaintNow() {
    if (!Events.OnPaint) return;
    canvas_->RequestPaint();
    client_->update();
    PictureChanged();
}

QMenu* TForm::AddMenu(const std::string& caption, QMenu* parent) {
    const QString title = QString::fromStdString(caption);
    if (parent) return parent->addMenu(title);
    auto* menu = new QMenu(title, menuBar_);
    // The title goes through AddTitle so that the bar counts it when it wraps its lines.
    menuBar_->AddTitle(menu->menuAction());
    return menu;
}

// A null menu puts the item on the bar itself. The form owns the item, and the reference returned
// lasts until the form goes or the same name is added again.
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

// With no handler the window closes. When Guard reports failure it stays open, whatever canClose
// says.
void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    const bool ok = Guard([&] {
        if (Events.OnClose) Events.OnClose(canClose);
    });
    if (ok && canClose) event->accept();
    else event->ignore();
}

namespace {
// Skips links that are not local files, so a drop of one file and one web address yields one name.
// Names come out in the file system's encoding.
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

// Tests again what dragEnterEvent tested, since the handler may have been detached during the
// drag.
void TForm::dropEvent(QDropEvent* event) {
    const auto files = LocalFiles(event->mimeData());
    if (files.empty() || !Events.OnDropFiles) return;
    event->acceptProposedAction();
    Guard([&] { Events.OnDropFiles(files); });
}

}  // namespace tessarin
