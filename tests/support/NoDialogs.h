#pragma once
// Dialogs that nobody answers, for the benchmarks and the picture script, which run the
// real window with no one in front of it: every box and file dialog is cancelled, a
// modal form closes at once, the input box returns InputText (its default text
// while InputText is empty), and the boxes of fields and of choices are cancelled.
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
    std::optional<std::vector<std::string>> InputFields(QWidget*, const std::string&, const std::vector<std::string>&,
                                                        const std::vector<std::string>&) override {
        return std::nullopt;
    }
    std::optional<int> ChooseOne(QWidget*, const std::string&, const std::string&, const std::vector<std::string>&,
                                 int) override {
        return std::nullopt;
    }
};

}  // namespace tessarin::test
