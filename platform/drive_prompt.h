// The drive-ready services: the volume query of a drive root and the modal
// Retry/Cancel question asked when a drive does not answer. Only Windows paths
// carry drive letters; on Linux the query is never needed. The question is
// asked through a hook that the application answers with a message box (its
// title as caption, an error icon, buttons Retry and Cancel).
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class DrivePromptAnswer { Retry, Cancel };

// The text is code page 1251 bytes with "\r\n" line breaks.
using DrivePromptHook = std::function<DrivePromptAnswer(const std::string& text)>;

// An empty hook (the default) answers Cancel, so nothing waits on a question
// no one can see.
void SetDrivePrompt(DrivePromptHook hook);
DrivePromptAnswer AskDrivePrompt(const std::string& text);

// Whether paths of this system may begin with a drive letter and a colon.
bool PathsHaveDriveLetters();

// Volume information of the root "D:\" with the system's critical-error box
// suppressed during the query; false, with the system's text for the error,
// when the drive does not answer. Where there are no drives it is always true.
bool QueryDriveRoot(char drive, std::string& error_text);

}  // namespace platform
