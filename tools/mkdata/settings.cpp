#include "tools/mkdata/settings.h"

#include "tools/mkdata/mkdata_error.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mkdata {
namespace {

std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
    return text;
}

}  // namespace

std::string ArchivePasswordFromIni(const std::string& text, const std::string& file_name) {
    std::istringstream lines(text);
    std::string line;
    std::string section;
    std::string password = kDefaultArchivePassword;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') throw MkdataError(file_name + ":" + std::to_string(number) + ": a section name lacks its ']'");
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos || section != "archive") continue;
        if (Lower(Trim(line.substr(0, equals))) != "password") continue;
        password = Trim(line.substr(equals + 1));
        if (password.empty())
            throw MkdataError(file_name + ":" + std::to_string(number) + ": the archive password is empty");
    }
    return password;
}

std::string ArchivePasswordFromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MkdataError(path.string() + ": cannot open the settings file");
    std::ostringstream text;
    text << in.rdbuf();
    return ArchivePasswordFromIni(text.str(), path.string());
}

}  // namespace mkdata
