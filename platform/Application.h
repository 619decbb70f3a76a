#pragma once
// The application object: its title and the default error handler that every
// handler runs under. An error escaping a handler is shown in a box captioned
// with the title, and the program goes on with the next event.
#include <exception>
#include <functional>
#include <string>

#include "platform/Dialogs.h"

class QWidget;

namespace tessarin {

// The error box's text: a full stop is added when the last character comes after '.'.
std::string ErrorBoxText(const std::string& message);

class TApplication {
public:
    explicit TApplication(TDialogs& dialogs) : dialogs_(dialogs) {}

    std::string Title;
    TDialogs& Dialogs() { return dialogs_; }
    QWidget* MainForm = nullptr;

    // Runs fn; an exception escaping it is shown and swallowed. Returns false then.
    bool Guard(const std::function<void()>& fn);
    void HandleException(std::exception_ptr error);

private:
    TDialogs& dialogs_;
};

}  // namespace tessarin
