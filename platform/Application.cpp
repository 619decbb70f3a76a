/*
 * Guard runs a callback and passes whatever escapes it to HandleException, which rethrows it to
 * choose a text by type, completes that with ErrorBoxText and shows it in an application-modal
 * box.
 */
#include "platform/Application.h"

#include <new>
#include <stdexcept>

namespace tessarin {

std::string ErrorBoxText(const std::string& message) {
    // The cast makes UTF-8 bytes from 0x80 up compare above '.', even where char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

bool TApplication::Guard(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TApplication::HandleException(std::exception_ptr error) {
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        text = "Out of memory";
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "Unknown error";
    }
    TMessageBoxRequest box = MessageBoxRequest(ErrorBoxText(text), Title, TMsgButtons::Ok, TMsgIcon::Stop);
    box.ApplicationModal = true;
    try {
        dialogs_.MessageBox(MainForm, box);
    } catch (...) {
        // Nothing sensible is left to report a failing error box with.
    }
}

}  // namespace tessarin
