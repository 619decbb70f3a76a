/*
 * Offers UTF-8 text and a picture to the desktop as one clipboard item through Qt, and reads text
 * back.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessarin {

void TSystemClipboard::SetTextAndImage(const std::string& text, const QImage& image) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it from here
}

std::optional<std::string> TSystemClipboard::Text() const {
    // Still the clipboard's object: read at once, neither kept nor deleted.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

TClipboard& SystemClipboard() {
    // Built on the first call, then shared; it holds no state.
    static TSystemClipboard clipboard;
    return clipboard;
}

}  // namespace tessarin
