#pragma once
// The two message boxes of the program, and the one place through which every event handler is called so
// that an exception leaving it is shown in the error box and the program goes on.

#include <QString>

#include <exception>
#include <string>
#include <utility>

#include "base/Exceptions.h"

namespace kv {

// The plain message box: the application title as caption, no icon, the text unchanged and one OK button,
// which Enter and Esc both press; centred on the screen, modal. Returns once it has been dismissed.
void showPlainMessage(const QString& text);

// The error box: the application title as caption, the stop icon, one OK button and the message as
// errorBoxText gives it; centred on the screen, modal.
void showErrorBox(const std::string& message);

// The message as the error box shows it: a "." is added when the code of its last character is above that
// of "." (a letter or a digit), so "Disk full" becomes "Disk full." while "...folder." and "(code 5)" stay.
std::string errorBoxText(std::string message);

// The core's text for the screen: UTF-8 where it is valid UTF-8 (file names and our own messages), else
// each byte as its Latin-1 character, so a field name in a table's 8-bit code page still reads as letters.
QString fromCoreText(const std::string& text);

// Calls `handler`; an exception that leaves it is shown in the error box, and the caller goes on.
template <typename Handler> void callHandler(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const Exception& e) {
        showErrorBox(e.message());
    } catch (const std::exception& e) {
        showErrorBox(e.what());
    }
}

} // namespace kv
