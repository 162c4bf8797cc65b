/*
 * Reads a dictionary in plain text form into a Source. ParseSample goes line by line: the first
 * line of a block gives the headword, the lines under it are appended to one text shared by the
 * entries, and a blank line ends the block. ReadSample runs it over the built-in bytes.
 */
#include "tools/mkdata/mkdata_error.h"
#include "tools/mkdata/source.h"
#include "tools/mkdata/text.h"

#include "platform/codepage.h"

namespace mkdata {

extern const unsigned char kSampleText[];
extern const std::size_t kSampleTextSize;

Source ParseSample(std::string_view text, const std::string& name) {
    Source source;
    SourceEntry* entry = nullptr;
    std::size_t line_start = 0;
    std::size_t line_number = 0;
    while (line_start < text.size()) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = text.size();
        std::string_view line = text.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = name + ":" + std::to_string(line_number);
        // A comment line leaves entry as it is, so it can stand inside a body without ending it.
        if (line.starts_with("#")) continue;
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            entry = nullptr;
            continue;
        }
        const auto decoded = platform::DecodeUtf8(line);
        if (!decoded) throw MkdataError(where + ": not valid UTF-8");
        if (entry == nullptr) {
            if (line.front() == ' ' || line.front() == '\t')
                throw MkdataError(where + ": an entry must start with its headword, not indented");
            SourceEntry added;
            added.headword = *decoded;
            added.body_offset = source.text.size();
            added.origin = where;
            source.entries.push_back(std::move(added));
            // The next push_back may move the entries, but it comes only after a blank line has
            // cleared this pointer.
            entry = &source.entries.back();
        } else {
            source.text += line;
            source.text += '\n';
            // Counted in UTF-8 bytes with line feeds: body lines "ab" and "cd" of the first entry
            // give offset 0 and length 6, and the next entry's body starts at 6.
            entry->body_length = source.text.size() - entry->body_offset;
        }
    }
    if (source.entries.empty()) throw MkdataError(name + ": no entries");
    return source;
}

Source ReadSample() {
    return ParseSample(std::string_view(reinterpret_cast<const char*>(kSampleText), kSampleTextSize),
                       "sample.dict");
}

}  // namespace mkdata
