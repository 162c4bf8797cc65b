/*
 * Gets the archive password from an ini file, with a built-in default to fall back on. Control
 * runs from the folder to a path, then to a size-limited read, then to a scan of the lines that
 * yields a password or nothing; the default is filled in only at the outermost step. No state is
 * kept between calls.
 */
#include "dictionary/settings.h"

#include <cerrno>

#include "platform/byte_file.h"

namespace dictionary {
namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Without this return, blank text would reach substr with first at npos, which throws
    // std::out_of_range.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ArchivePasswordFromIni(std::string_view text, std::string* problem) {
    std::optional<std::string> password;
    bool in_archive = false;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no line feed is left, end is text.size() and start moves one past it, ending the
        // loop: "a\n" gives "a", then an empty line at start 2.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A lone "[" fails here too, so line.size() - 2 below cannot wrap.
            if (line.back() != ']') {
                if (problem) *problem = "line " + std::to_string(number) + ": a section name lacks its ']'";
                in_archive = false;
                continue;
            }
            in_archive = EqualIgnoringCase(Trim(line.substr(1, line.size() - 2)), "archive");
            continue;
        }
        // The first "=" splits the line, so a password may itself contain "=".
        const auto equals = line.find('=');
        if (!in_archive || equals == std::string_view::npos) continue;
        if (!EqualIgnoringCase(Trim(line.substr(0, equals)), "password")) continue;
        const std::string_view value = Trim(line.substr(equals + 1));
        if (value.empty()) {
            if (problem) *problem = "line " + std::to_string(number) + ": the archive password is empty";
            continue;
        }
        password = std::string(value);
    }
    return password;
}

std::string ReadSettingsFile(const std::string& path) {
    return platform::ReadBoundedFile(path, kMaxSettingsBytes);
}

std::string ArchivePasswordBeside(const std::string& folder, std::string* problem) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kSettingsFileName;
    std::string text;
    try {
        text = ReadSettingsFile(path);
    } catch (const platform::EInOutError& error) {
        // No settings file is the usual case and no problem.
        if (error.ErrorCode() != ENOENT && problem) *problem = error.what();
        return kDefaultArchivePassword;
    }
    return ArchivePasswordFromIni(text).value_or(kDefaultArchivePassword);
}

}  // namespace dictionary
