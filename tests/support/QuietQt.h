#pragma once
#include <QtGlobal>

namespace tessarin::test {

// The offscreen platform warns on every window size constraint; keep test logs readable.
inline void SilenceOffscreenSizeHintWarnings() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
        if (previous) previous(type, context, text);
    });
}

}  // namespace tessarin::test
