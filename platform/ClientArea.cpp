#include "platform/ClientArea.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "platform/Form.h"

namespace tessarin {

namespace {
constexpr int kWheelNotch = 120;

// The keys that select columns. Tab and Enter would otherwise move the focus,
// press a default button or be taken by a shortcut.
bool IsColumnKey(int key) {
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
}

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

TClientArea::TClientArea(TForm& form) : QWidget(&form), form_(form) {
    setObjectName("ClientArea");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

bool TClientArea::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsColumnKey(key->key())) {
            // Accepting the override keeps every shortcut off the key; its press follows.
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            // Taken here, before QWidget::event would turn Tab into a focus move.
            bool handled = false;
            form_.Guard([&] {
                if (form_.Events.OnShortCut)
                    form_.Events.OnShortCut(Qt::Key(key->key()), ShiftStateOf(key->modifiers()), handled);
            });
            if (handled) return true;
        }
    }
    return QWidget::event(e);
}

void TClientArea::paintEvent(QPaintEvent* event) {
    // Draws any requested paint first, under the error handler like every handler.
    form_.Guard([this] { form_.Canvas().Flush(); });
    QPainter p(this);
    const QImage& image = form_.Canvas().Image();
    // The canvas is copied once; only what lies outside it gets the window colour.
    const QRect canvas = event->rect() & image.rect();
    if (!canvas.isEmpty()) p.drawImage(canvas.topLeft(), image, canvas);
    for (const QRect& r : event->region().subtracted(canvas)) p.fillRect(r, palette().color(QPalette::Window));
}

void TClientArea::resizeEvent(QResizeEvent*) { form_.ClientResized(); }

void TClientArea::keyPressEvent(QKeyEvent* e) {
    if (!form_.Events.OnKeyDown) return;
    const auto key = Qt::Key(e->key());
    const TShiftState shift = ShiftStateOf(e->modifiers());
    form_.Guard([&] {
        if (form_.Events.OnKeyDown) form_.Events.OnKeyDown(key, shift);
    });
}

void TClientArea::mousePressEvent(QMouseEvent* e) {
    const QPoint p = PixelUnder(e->position());
    const auto button = ButtonOf(e->button());
    form_.Guard([&] {
        if (form_.Events.OnMouseDown) form_.Events.OnMouseDown(button, ShiftStateOf(e->modifiers()), p.x(), p.y());
    });
}

// A double click is one more press.
void TClientArea::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TClientArea::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = PixelUnder(e->position());
    // With tracking on, moves come with no button held too: those are no part of a
    // stroke, whose release may have gone to a dialog.
    const bool stroke = e->buttons() != Qt::NoButton || !hasMouseTracking();
    form_.Guard([&] {
        if (stroke && form_.Events.OnMouseMove) form_.Events.OnMouseMove(ShiftStateOf(e->modifiers()), p.x(), p.y());
        if (hasMouseTracking() && form_.Events.OnPointer)
            form_.Events.OnPointer(p.x(), p.y(), rect().contains(p));
    });
}

void TClientArea::leaveEvent(QEvent*) {
    form_.Guard([&] {
        if (hasMouseTracking() && form_.Events.OnPointer) form_.Events.OnPointer(0, 0, false);
    });
}

void TClientArea::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = PixelUnder(e->position());
    const auto button = ButtonOf(e->button());
    form_.Guard([&] {
        if (form_.Events.OnMouseUp) form_.Events.OnMouseUp(button, ShiftStateOf(e->modifiers()), p.x(), p.y());
    });
}

void TClientArea::wheelEvent(QWheelEvent* e) {
    const TShiftState shift = ShiftStateOf(e->modifiers());
    static const bool altSwapsAxes = QGuiApplication::platformName() == QLatin1String("xcb");
    wheelSum_ += VerticalWheelDelta(e->angleDelta(), shift.Alt, altSwapsAxes);
    horzWheelSum_ += HorizontalWheelDelta(e->angleDelta(), e->pixelDelta(), shift.Alt, altSwapsAxes);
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
    // Whole notches at once: a swipe's report is one move, however many notches.
    if (const int steps = horzWheelSum_ / kWheelNotch; steps != 0) {
        horzWheelSum_ -= steps * kWheelNotch;
        form_.Guard([&] {
            if (form_.Events.OnMouseWheelHorizontal) form_.Events.OnMouseWheelHorizontal(steps);
        });
    }
}

}  // namespace tessarin
