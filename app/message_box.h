// The information message box (one OK button) and the platform's default
// error report: a failure that leaves a handler is shown in a message box with
// its text, and the program goes on.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace app {

// Shows an information box; lines are separated by carriage returns (13).
void ShowInformation(const QString& text);
// The same for code page 1251 text.
void ShowInformation1251(const std::string& text);

// Tests see the texts of the boxes instead of the boxes (empty: show them).
void SetMessageBoxHook(std::function<void(const QString&)> hook);

// The default error report of a failure.
void ReportFailure(const std::exception& failure);

// Runs a handler; a failure that leaves it is reported and swallowed, so that
// the program goes on. Returns false when it failed.
template <class Handler>
bool RunHandler(Handler&& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
    } catch (...) {
        ReportFailure(std::runtime_error("Unknown failure"));
    }
    return false;
}

}  // namespace app
