#include "dictionary/settings.h"

#include <cerrno>
#include <string>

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

namespace {

// A name read from the file, for a message: printable ASCII of a sensible
// length is quoted as it stands; anything else is described, not echoed (a
// message is shown as text, and a line the user mistyped may hold the
// password).
std::string Quoted(std::string_view name) {
    constexpr std::size_t kLongestShown = 40;
    if (name.size() > kLongestShown) return "(a name of " + std::to_string(name.size()) + " bytes)";
    for (const char c : name)
        if (c < 0x20 || c > 0x7E) return "(a name that is not plain ASCII)";
    return "'" + std::string(name) + "'";
}

}  // namespace

std::optional<std::string> ArchivePasswordFromIni(std::string_view text, std::string* problem) {
    // Editors on Windows, and some elsewhere, begin a UTF-8 file with a
    // byte-order mark; it is not part of the first line.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    std::optional<std::string> password;
    enum class Section { kNone, kArchive, kUnknown } section = Section::kNone;
    int number = 0;
    // The first problem is the one told.
    const auto tell = [&](const std::string& what) {
        if (problem && problem->empty()) *problem = "line " + std::to_string(number) + ": " + what;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                tell("a section name lacks its ']'");
                section = Section::kUnknown;
                continue;
            }
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            if (EqualIgnoringCase(name, "archive")) {
                section = Section::kArchive;
            } else {
                tell("unknown section " + Quoted(name) + " (the one section is [archive])");
                section = Section::kUnknown;
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            tell("neither a section, a key=value line nor a comment");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        if (section == Section::kNone) {
            tell("the key " + Quoted(key) + " comes before any section");
            continue;
        }
        if (section == Section::kUnknown) continue;  // told at its section line
        if (!EqualIgnoringCase(key, "password")) {
            tell("unknown key " + Quoted(key) + " in [archive] (the one key is password)");
            continue;
        }
        const std::string_view value = Trim(line.substr(equals + 1));
        if (value.empty()) {
            tell("the archive password is empty");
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
    std::string not_understood;
    auto password = ArchivePasswordFromIni(text, &not_understood);
    // "line N: ..." becomes "PATH:N: ...". What the file does set still holds.
    if (!not_understood.empty() && problem) *problem = path + ":" + not_understood.substr(5);
    return password.value_or(kDefaultArchivePassword);
}

}  // namespace dictionary
