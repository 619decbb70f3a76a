/*
 * Sets a wait cursor for large sizes and has the destructor restore it only if this object set
 * one.
 */
#include "platform/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tessarin {

TBusyCursor::TBusyCursor(size_t bytes) {
    if (bytes < kThreshold || !qGuiApp) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

TBusyCursor::~TBusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace tessarin
