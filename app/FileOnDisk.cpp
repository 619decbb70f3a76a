// A large file is read where it is needed, long after it was opened: a read that fails,
// or a file that another program changed meanwhile, is told after the event that found
// it (a paint shows no box), once.
#include <QMetaObject>

#include "app/MainWindow.h"

namespace tessarin {

bool TForm1::MakeSureOf(const std::function<void()>& ensure) {
    bool read = true;
    try {
        ensure();
    } catch (const EInOutError& e) {
        read = false;
        if (readError_.empty()) {
            readError_ = e.what();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::string text = readError_;
                    ShowStop(text);
                    readError_.clear();
                },
                Qt::QueuedConnection);
        }
    }
    if (State.Bytes.ChangedOnDisk() && !askingAboutFile_) {
        askingAboutFile_ = true;
        QMetaObject::invokeMethod(this, [this] { AskAboutTheFileOnDisk(); }, Qt::QueuedConnection);
    }
    return read;
}

void TForm1::AskAboutTheFileOnDisk() {
    if (!State.Bytes.TakeChangedOnDisk()) {
        askingAboutFile_ = false;
        return;
    }
    const TMsgResult answer = Application().Dialogs().MessageBox(
        this, MessageBoxRequest(ExtractFileName(DocumentFileName) + " changed on disk. Reload it?", "Tessarin",
                                TMsgButtons::YesNo, TMsgIcon::Warning, TMsgResult::Yes));
    askingAboutFile_ = false;
    if (answer != TMsgResult::Yes) return;
    // The file as it is now, from its start, as opening it again would show it.
    try {
        LoadFile();
    } catch (const EInOutError& e) {
        ShowStop(e.what());
    }
}

}  // namespace tessarin
