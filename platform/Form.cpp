/*
 * Implements the main window, joining a menu bar, a client area, a canvas and two scroll bars to
 * handlers held in Events. A size change passes through ClientResized, which lays out the bars,
 * sizes the canvas and then raises OnResize. Painting is deferred: Refresh and RepaintNow only
 * file a request with the canvas, whose painter calls OnPaint later. The width set by
 * SetClientWidth is remembered, so that a width imposed from outside can be undone.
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
#include <limits>

#include "platform/ClientArea.h"

namespace tessarin {

namespace {
constexpr int kScrollBarWidth = 16;
}  // namespace

QFont SansSerifFont(int pixelSize) {
    QFont font;
    font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels, unlike one in points, does not vary with the screen's DPI.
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

// With Alt held and the axes swapped, an angle of (120, 0) is one vertical notch and gives 120;
// otherwise the same angle gives 0.
int VerticalWheelDelta(QPoint angleDelta, bool alt, bool altSwapsAxes) {
    return alt && altSwapsAxes ? angleDelta.x() : angleDelta.y();
}

int HorizontalWheelDelta(QPoint angleDelta, QPoint pixelDelta, bool alt, bool altSwapsAxes) {
    // The pixel delta counts only when both angle components are zero. An angle of (-120, 0)
    // returns 120, a notch to the right.
    const QPoint delta = angleDelta.isNull() ? pixelDelta : angleDelta;
    // Qt counts rotation towards the left as positive.
    return -(alt && altSwapsAxes ? delta.y() : delta.x());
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
    scrollBarView_ = new TScrollBarView(scrollBar_, Qt::Vertical, client_);
    scrollBar_.OnStateChange = [this] { scrollBarView_->Follow(); };
    scrollBarView_->Guard = [this](const std::function<void()>& fn) { Guard(fn); };
    horzScrollBarView_ = new TScrollBarView(horzScrollBar_, Qt::Horizontal, client_);
    horzScrollBarView_->setObjectName("HorzScrollBar");
    horzScrollBar_.OnStateChange = [this] { horzScrollBarView_->Follow(); };
    horzScrollBarView_->Guard = [this](const std::function<void()>& fn) { Guard(fn); };
    horzScrollBarView_->hide();
    // The handler is looked up at each paint, so one attached or detached after construction takes
    // effect without setting the painter again.
    canvas_->SetPainter([this] {
        if (Events.OnPaint) Events.OnPaint();
    });
    scrollBarView_->Follow();
    horzScrollBarView_->Follow();
    client_->setFocus();
    // Focus given to the window lands in the client area, where key events are turned into form
    // events.
    setFocusProxy(client_);
    setAcceptDrops(true);
}

// The scroll bar models are members and are destroyed before the base class deletes the child
// widgets, so the callbacks reaching into the views and this form are cut first.
TForm::~TForm() {
    scrollBar_.OnStateChange = nullptr;
    scrollBar_.OnChange = nullptr;
    horzScrollBar_.OnStateChange = nullptr;
    horzScrollBar_.OnChange = nullptr;
}

QWidget* TForm::ClientWidget() const { return client_; }
QScrollBar* TForm::ScrollBarWidget() const { return scrollBarView_; }
QScrollBar* TForm::HorzScrollBarWidget() const { return horzScrollBarView_; }

int TForm::ClientWidth() const { return canvas_->Width(); }
int TForm::ClientHeight() const { return std::max(0, client_->height() - (horzShown_ ? kScrollBarWidth : 0)); }

int TForm::MinimumClientWidth() const { return menuBar_->NarrowestWidth() + kScrollBarWidth; }

int TForm::AvailableClientWidth() const {
    const QScreen* s = screen();
    if (!s) return std::numeric_limits<int>::max() / 2;
    // The frame's sides, as far as the window knows them yet (none before it is shown).
    const int sides = frameGeometry().width() - width();
    return s->availableGeometry().width() - sides;
}

void TForm::SetClientWidth(int wanted) {
    // The outer max decides last: with a minimum of 300, 250 available and 400 wanted, the result
    // is 300.
    const int width = std::max(MinimumClientWidth(), std::min(wanted, AvailableClientWidth()));
    // Stored before any resizing, because ClientResized compares the client's width with this
    // value and would take the new width for a change from outside.
    clientWidth_ = width;
    if (width == client_->width() && width == canvas_->Width()) return;
    // The frame is the window manager's: fix the client's width and let the
    // user size only the height.
    canvas_->SetSize(width, ClientHeight(), TColor::clBtnFace);
    setFixedWidth(width);
    // A fixed width that was fixed already resizes nothing: the window may have been
    // made wider or narrower from outside, where no size hint holds.
    if (client_->width() != width) resize(this->width() + width - client_->width(), height());
    KeepOnScreen();
}

// Works by difference, which keeps whatever the window adds around the client: window 800, client
// 780 and a target of 640 give 660. The width is tested again here because the call is queued, so
// a repeated call finds nothing to do.
void TForm::RestoreClientWidth() {
    if (clientWidth_ > 0 && client_->width() != clientWidth_)
        resize(width() + clientWidth_ - client_->width(), height());
}

void TForm::KeepOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect free = s->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.right() <= free.right()) return;
    // With the screen ending at 1919 and a frame spanning 1500 to 2019, the overhang is 100 and
    // the frame moves to 1400. A frame wider than the screen stops at the left edge and still
    // overhangs on the right.
    const int left = std::max(free.left(), frame.left() - (frame.right() - free.right()));
    if (left != frame.left()) move(left, frame.top());
}

void TForm::ClientResized() {
    // Without a window manager any X client can size the window; Qt follows it past
    // the fixed width. Put the width back once this event is over.
    if (clientWidth_ > 0 && client_->width() != clientWidth_)
        QMetaObject::invokeMethod(this, [this] { RestoreClientWidth(); }, Qt::QueuedConnection);
    const int w = client_->width(), h = ClientHeight();
    scrollBarView_->setGeometry(w - kScrollBarWidth, 0, kScrollBarWidth, h);
    if (horzShown_) horzScrollBarView_->setGeometry(0, h, std::max(0, w - kScrollBarWidth), kScrollBarWidth);
    // ClientWidth() reads the canvas, so the canvas must have its new size before OnResize runs.
    canvas_->SetSize(w, h, TColor::clBtnFace);
    client_->update();
    Guard([this] {
        if (Events.OnResize) Events.OnResize();
    });
}

void TForm::ShowHorzScrollBar(bool shown) {
    if (shown == horzShown_) return;
    // Set before ClientResized, whose layout depends on it through ClientHeight(): a client 400
    // high leaves 384 while the bar is shown.
    horzShown_ = shown;
    horzScrollBarView_->setVisible(shown);
    ClientResized();
}

void TForm::SetPointerTracking(bool on) { client_->setMouseTracking(on); }

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::Refresh() {
    // The erase covers whatever a pending paint would have drawn.
    canvas_->DropPendingPaint();
    canvas_->Erase(TColor::clBtnFace);
    // Requested after the erase: a request made earlier would be dropped or drawn too soon, and
    // the erase would wipe its picture.
    if (Events.OnPaint) canvas_->RequestPaint();
    client_->update();
    PictureChanged();
}

void TForm::RepaintNow() {
    // With no handler the picture stays as it is, so PictureChanged is not called either; Refresh
    // calls it regardless, since it has erased.
    if (!Events.OnPaint) return;
    canvas_->RequestPaint();
    client_->update();
    PictureChanged();
}

QMenu* TForm::AddMenu(const std::string& caption, QMenu* parent) {
    const QString title = QString::fromStdString(caption);
    if (parent) return parent->addMenu(title);
    // A top-level menu belongs to the menu bar, which shows only its action as a title.
    auto* menu = new QMenu(title, menuBar_);
    menuBar_->AddTitle(menu->menuAction());
    return menu;
}

TMenuItem& TForm::AddItem(QMenu* menu, const std::string& name, const std::string& caption, QKeySequence shortcut) {
    auto item = std::make_unique<TMenuItem>(app_, this, name, caption, shortcut);
    if (menu) menu->addAction(item->Action());
    else menuBar_->AddTitle(item->Action());
    // Taken before the move empties the pointer; the item itself stays at the same address in the
    // map.
    auto& ref = *item;
    // A name already in use replaces the earlier item and destroys it, ending references to it.
    items_[name] = std::move(item);
    return ref;
}

TMenuItem* TForm::FindComponent(const std::string& name) {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // The window closes only if Guard returns true and canClose is still set; with no handler
    // attached it stays true.
    const bool ok = Guard([&] {
        if (Events.OnClose) Events.OnClose(canClose);
    });
    if (ok && canClose) event->accept();
    else event->ignore();
}

namespace {
// Links that are not local files are skipped, and missing data or data without URLs gives an empty
// list. Names are in the system's file name encoding, ready for file calls.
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
    // Checked again at the drop, because the handler can be detached while the drag is under way.
    if (files.empty() || !Events.OnDropFiles) return;
    event->acceptProposedAction();
    Guard([&] { Events.OnDropFiles(files); });
}

}  // namespace tessarin
