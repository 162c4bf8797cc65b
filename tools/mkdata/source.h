// The dictionary sources the compiler reads: a dictd dictionary (index file
// and .dict.dz) or the sample compiled into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

// The most text the entries may hold together, an entry counted each time an
// index line names it (lines may name overlapping or equal ranges of the
// dictionary), so that a small index cannot make the compiler decode and
// write gigabytes. One entry may hold at most what a page holds (the page
// view's 64 MiB), and a page at most that much RTF.
constexpr std::size_t kMaxEntriesTextBytes = std::size_t{1} << 30;

struct SourceEntry {
    std::u32string headword;      // as the dictionary writes it
    std::size_t body_offset = 0;  // the entry's text after its headword line:
    std::size_t body_length = 0;  // UTF-8 bytes of Source::text
    std::string origin;           // "FILE:LINE", for error messages
};

// Entries refer into one text instead of each holding a copy: an entry's body
// is decoded when it is compiled, one entry at a time, and entries that name
// the same bytes share them.
struct Source {
    std::vector<SourceEntry> entries;  // in the source's order
    std::string short_name;            // dictd's 00-database-short, UTF-8; may be empty
    std::string text;                  // the bodies' UTF-8 bytes (a dictd dictionary whole)

    std::string_view BodyBytes(const SourceEntry& entry) const {
        return std::string_view(text).substr(entry.body_offset, entry.body_length);
    }
    // The body decoded; raises MkdataError when it is not UTF-8 (the readers
    // check every body, so this does not happen to a source they made).
    std::u32string Body(const SourceEntry& entry) const;
};

// dictd format. The index holds one line per headword: the headword, a TAB,
// the entry's offset, a TAB, its length, both in dictd's base64 (digits
// A-Z a-z 0-9 + /, most significant first), offsets counted in the
// uncompressed dictionary. The .dict.dz is gzip with the dictzip random-access
// extra field; it is decoded whole. Entries "00-database-..." are dictd's
// metadata, not words. An entry's text starts with its headword line when the
// headword is written with other capitals than the index's key.
//
// Both files are read whole, as regular files only (a FIFO, a device or a
// folder is refused without waiting), within these bounds, stated in
// mkdata --help: the index at most kMaxDictdIndexBytes; the body at most
// kMaxDictdBodyBytes as stored and again once unpacked, so that a gzip bomb
// stops at the bound. (The Mueller dictionary: an index of 0.8 MB, a body of
// 3 MB packed.)
inline constexpr std::size_t kMaxDictdIndexBytes = std::size_t{64} << 20;   // 64 MiB
inline constexpr std::size_t kMaxDictdBodyBytes = std::size_t{128} << 20;   // 128 MiB
Source ReadDictd(const std::filesystem::path& index_path, const std::filesystem::path& dict_path);

// Decodes dictd's base64 number; false on an empty text, a foreign character
// or a value past 2^48.
bool DecodeDictdNumber(std::string_view digits, std::uint64_t& value);

// The sample: entries separated by empty lines; an entry's first line is its
// headword, the following lines (indented) its text in the markup of the
// Mueller dictionary. Lines starting with "#" are comments.
Source ParseSample(std::string_view text, const std::string& name);
Source ReadSample();  // the sample compiled into the program

}  // namespace mkdata
