// Path forms, the drive-ready check, opening a file for reading and the
// octal-number reader, shared by the extraction component, the ZIP walk and
// detection. None keeps state. The wildcard test that selects entries is in
// file_spec_match.h.
//
// Texts are bytes in code page 1251 and the reader's names use "\" as the
// separator, as stored names and FileSpec do. A path handed to the system is
// the system's bytes and is never re-encoded: OpenFileForRead opens the path
// it is given as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/byte_file.h"
#include "platform/drive_prompt.h"

namespace unzip {

// Every "/" becomes "\"; nothing else changes.
std::string ToBackslashes(std::string_view text);

// Adds a "\" unless the text is empty or already ends with one.
std::string AppendBackslash(std::string_view path);

// A name as stored in a ZIP archive (code page 866) in code page 1251, with
// "/" turned into "\". Plain ASCII passes unchanged apart from the separators.
std::string OemToAnsiPath(std::string_view stored_name);

// The extension of a path: from the last "." after its last "\", "/" or ":"
// (the name part of err_msgs.h), dot included; empty when there is none.
std::string ExtensionPart(std::string_view path);

// What DriveReady asks of the platform. The default services are those of
// platform/drive_prompt.h; tests pass their own.
struct DriveReadyServices {
    bool paths_have_drive_letters = false;
    // Volume information of the root of the drive; false, with the system's
    // text for the error, when the drive does not answer.
    std::function<bool(char drive, std::string& error_text)> query_root;
    // The modal Retry/Cancel question.
    std::function<platform::DrivePromptAnswer(const std::string& text)> ask;
};

// Whether the drive of a path that begins with a drive letter and a colon
// answers; asks Retry/Cancel until it does or the user cancels. Paths without
// a drive letter (all paths on Linux) are ready at once. Never raises.
bool DriveReady(std::string_view path);
bool DriveReady(std::string_view path, const DriveReadyServices& services);

// The text of the drive prompt: "D:\ is not accessible.", an empty line and
// the system's explanation.
std::string DrivePromptText(char drive, std::string_view system_text);

// Opens the file at the system path read-only through the handle (closing
// whatever it held); the path's bytes go to the system unchanged. False, with
// nothing open and nothing raised, when the drive is not ready or the file
// cannot be opened.
bool OpenFileForRead(platform::ByteFile& handle, std::string_view path);

// The system form of a path the reader holds in its own form: "\" becomes
// "/" on Linux. No other byte changes: the folder names are the system's
// bytes, not code page 1251 text.
std::string SystemPath(std::string_view name);

// Octal digits "0" to "7" from left to right; every other character is skipped
// (a blank or NUL does not end the number). Wraps like a 32-bit register.
std::int32_t OctalToInt(std::string_view text);

}  // namespace unzip
