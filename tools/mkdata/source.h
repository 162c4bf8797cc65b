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

struct SourceEntry {
    std::u32string headword;  // as the dictionary writes it
    std::u32string body;      // the entry's text after its headword line
    std::string origin;       // "FILE:LINE", for error messages
};

struct Source {
    std::vector<SourceEntry> entries;  // in the source's order
    std::string short_name;            // dictd's 00-database-short, UTF-8; may be empty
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
