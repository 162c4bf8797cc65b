// Where Debian's mueller7-dict put its dictd files, found at run time: named
// by DICT_MUELLER7_INDEX and DICT_MUELLER7_DICT, else asked of dpkg. An empty
// text when the package is missing; the benchmarks then use generated data.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// The package's file whose path ends in suffix ("/mueller7.index",
// "/mueller7.dict.dz"), or the variable's value where it is set.
inline std::string MuellerFile(const std::string& suffix, const char* variable) {
    if (const char* named = std::getenv(variable); named && *named) return named;
    std::string found;
    if (FILE* listing = popen("dpkg -L mueller7-dict 2>/dev/null", "r")) {
        std::array<char, 4096> line{};
        while (std::fgets(line.data(), static_cast<int>(line.size()), listing)) {
            std::string path(line.data());
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
            if (found.empty() && path.size() >= suffix.size() && path.ends_with(suffix)) found = path;
        }
        pclose(listing);
    }
    return found;
}

inline const std::string& MuellerIndex() {
    static const std::string path = MuellerFile("/mueller7.index", "DICT_MUELLER7_INDEX");
    return path;
}

inline const std::string& MuellerDict() {
    static const std::string path = MuellerFile("/mueller7.dict.dz", "DICT_MUELLER7_DICT");
    return path;
}

}  // namespace bench
