#pragma once
// Dialogs that nobody answers, for the benchmarks and the picture script, which run the
// real window with no one in front of it: every box and file dialog is cancelled, a
// modal form closes at once, and the input box returns InputText (its default text
// while InputText is empty).
#include <string>

#include "platform/Dialogs.h"

namespace tessarin::test {

class NoDialogs : public TDialogs {
public:
    std::string InputText;

    TMsgResult MessageBox(QWidget*, const TMessageBoxRequest&) override { return TMsgResult::Cancel; }
    std::optional<std::string> OpenFile(QWidget*, const TFileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(QWidget*, const TFileDialogRequest&) override { return std::nullopt; }
    std::string InputBox(QWidget*, const std::string&, const std::string&, const std::string& defaultText) override {
        return InputText.empty() ? defaultText : InputText;
    }
    int ShowModal(QDialog&) override { return 0; }
};

}  // namespace tessarin::test
