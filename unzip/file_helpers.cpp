/*
 * Rewrites path texts between separator and code page forms, tests that a drive answers before a
 * file is opened, and reads octal numbers. Opening runs through the one-argument DriveReady, which
 * passes the platform's services to the two-argument one; that one alternates between querying the
 * root and showing the prompt built by DrivePromptText. Exceptions derived from std::exception end
 * there as false. The only state kept between calls is that set of services.
 */
#include "unzip/file_helpers.h"

#include <exception>

#include "platform/codepage.h"
#include "unzip/err_msgs.h"

namespace unzip {

std::string ToBackslashes(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

std::string AppendBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '\\') result.push_back('\\');
    return result;
}

std::string OemToAnsiPath(std::string_view stored_name) {
    if (stored_name.empty()) return {};
    return ToBackslashes(platform::Cp866ToCp1251(stored_name));
}

// Cutting at the last separator first keeps a dot in a folder name out of the result: "a.b\c"
// gives "", "a.tar.gz" gives ".gz", and ".cfg" is returned whole.
std::string ExtensionPart(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/:");
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// ---------------------------------------------------------------------------

std::string DrivePromptText(char drive, std::string_view system_text) {
    // The cast to unsigned char keeps a byte above 0x7F from becoming negative where char is
    // signed.
    std::string text(1, static_cast<char>(platform::UpperCase1251(static_cast<unsigned char>(drive))));
    text += ":\\ ";
    text += MessageText(kMsgNotAccessible);
    text += "\r\n\r\n";
    text += system_text;
    return text;
}

bool DriveReady(std::string_view path, const DriveReadyServices& services) {
    if (!services.paths_have_drive_letters) return true;
    // Relative paths and network paths ("\\server\...") get no drive test.
    if (path.size() <= 2 || path[1] != ':') return true;
    const char drive = path[0];
    try {
        for (;;) {
            // Declared inside the loop, so a retry never shows the error text of an earlier
            // attempt.
            std::string error_text;
            if (services.query_root && services.query_root(drive, error_text)) return true;
            // Without a prompt nothing could end the loop, so one failed query is final.
            if (!services.ask) return false;
            if (services.ask(DrivePromptText(drive, error_text)) != platform::DrivePromptAnswer::Retry)
                return false;
        }
    } catch (const std::exception&) {
        // A failing prompt counts as Cancel: the drive test itself never raises.
        return false;
    }
}

bool DriveReady(std::string_view path) {
    // Built on the first call and reused for the rest of the process.
    static const DriveReadyServices system_services{
        platform::PathsHaveDriveLetters(), platform::QueryDriveRoot, platform::AskDrivePrompt};
    return DriveReady(path, system_services);
}

std::string SystemPath(std::string_view name) {
#ifdef _WIN32
    return std::string(name);
#else
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
#endif
}

bool OpenFileForRead(platform::ByteFile& handle, std::string_view path) {
    if (!DriveReady(path)) return false;
    try {
        handle.Open(std::string(path));
        return true;
    } catch (const std::exception&) {
        handle.Close();
        return false;
    }
}

// For example, "17" gives 1, then 1 * 8 + 7 = 15, and "17 1" goes on to 15 * 8 + 1 = 121.
std::int32_t OctalToInt(std::string_view text) {
    std::uint32_t result = 0;  // unsigned, so that a long text wraps instead of overflowing
    for (const char c : text)
        if (c >= '0' && c <= '7') result = result * 8 + static_cast<std::uint32_t>(c - '0');
    // Values from 2^31 up come out negative: "37777777777" gives -1.
    return static_cast<std::int32_t>(result);
}

}  // namespace unzip
