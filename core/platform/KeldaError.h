#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// The one error type of KELDA: a message the user can read, held as UTF-8. The core never
// shows UI; the windows' guard shows it through the standard error display. It needs nothing
// beyond the standard library, so the Win32 half of the platform layer raises it too.
class KeldaError : public std::runtime_error {
public:
    explicit KeldaError(const std::string& message) : std::runtime_error(message) {}
    // Any text with a UTF-8 toStdString(), such as a QString.
    template <typename text, typename = decltype(std::declval<const text&>().toStdString())>
    explicit KeldaError(const text& message) : std::runtime_error(message.toStdString()) {}
};
