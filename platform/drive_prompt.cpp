#include "platform/drive_prompt.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

// Set once by the application at start-up, read on the user-interface thread.
DrivePromptHook& PromptHook() {
    static DrivePromptHook hook;
    return hook;
}

}  // namespace

void SetDrivePrompt(DrivePromptHook hook) { PromptHook() = std::move(hook); }

DrivePromptAnswer AskDrivePrompt(const std::string& text) {
    const DrivePromptHook& hook = PromptHook();
    if (!hook) return DrivePromptAnswer::Cancel;
    return hook(text);
}

#ifdef _WIN32

bool PathsHaveDriveLetters() { return true; }

bool QueryDriveRoot(char drive, std::string& error_text) {
    const char root[] = {drive, ':', '\\', '\0'};
    char volume_name[MAX_PATH];       // 260 characters each, as the query expects
    char file_system_name[MAX_PATH];
    DWORD serial = 0;
    DWORD max_component_length = 0;
    DWORD flags = 0;
    // A drive without a medium would otherwise show the system's own
    // "insert a disk" box before the query returns.
    const UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    const BOOL ok = GetVolumeInformationA(root, volume_name, MAX_PATH, &serial,
                                          &max_component_length, &flags, file_system_name,
                                          MAX_PATH);
    const DWORD error = ok ? 0 : GetLastError();
    SetErrorMode(previous_mode);
    if (ok) return true;
    char* message = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    error_text.assign(message != nullptr ? message : "", length);
    if (message != nullptr) LocalFree(message);
    return false;
}

#else

// No path of this system begins with a drive letter, so nothing asks.
bool PathsHaveDriveLetters() { return false; }

bool QueryDriveRoot(char, std::string& error_text) {
    error_text.clear();
    return true;
}

#endif

}  // namespace platform
