/*
 * Turns a dictd index and its dictionary body into a Source: one UTF-8 text plus a list of entries
 * that point into it by byte offset and length. The body is taken as it is or unpacked from gzip
 * first, since the ranges in the index refer to the unpacked text. Then the index is walked line
 * by line: the fields are cut at the tabs, the two numbers decoded, the range checked against the
 * text, and only after that are its bytes looked at. Input that breaks a rule ends the run with an
 * MkdataError naming the file or index line.
 */
#include "tools/mkdata/data_folder.h"
#include "tools/mkdata/mkdata_error.h"
#include "tools/mkdata/source.h"
#include "tools/mkdata/text.h"

#include "platform/byte_file.h"
#include "dictionary/page_viewer.h"
#include "platform/codepage.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace mkdata {
namespace fs = std::filesystem;

namespace {

constexpr unsigned char kGzipMagic0 = 0x1F;
constexpr unsigned char kGzipMagic1 = 0x8B;
// Keys with either prefix describe the database itself. They pass the same range and UTF-8 checks
// as other keys, but become no entry and count towards neither the row limit nor the text limit.
constexpr std::string_view kMetadataPrefix = "00-database-";
constexpr std::string_view kOldMetadataPrefix = "00database";

// A side file read whole under the byte file's rules: a regular file only,
// opened without waiting (a FIFO, a device such as a link to /dev/zero, a
// folder are refused before anything is read), at most max_bytes.
std::string ReadSourceFile(const fs::path& path, const char* what, std::size_t max_bytes) {
    try {
        return platform::ReadWholeFile(path.string(), max_bytes);
    } catch (const platform::EInOutError& error) {
        throw MkdataError(path.string() + ": cannot read the " + what + " (" +
                          platform::ReadFailureText(error.ErrorCode(), max_bytes) + ")");
    }
}

// Decodes every gzip member of the file (dictzip writes one).
std::string Gunzip(const std::string& packed, const fs::path& path) {
    // The size test comes first, so that reading the two magic bytes stays inside a file of 0 or 1
    // bytes.
    if (packed.size() < 2 || static_cast<unsigned char>(packed[0]) != kGzipMagic0 ||
        static_cast<unsigned char>(packed[1]) != kGzipMagic1)
        throw MkdataError(path.string() + ": not a gzip file (a .dict.dz is gzip/dictzip)");
    z_stream stream{};
    // 15 is the largest window (32 KiB); adding 16 makes zlib accept a gzip wrapper and no other.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) throw MkdataError(path.string() + ": zlib failed to start");
    std::string out;
    std::array<unsigned char, 1 << 16> chunk;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    // The whole file is handed over at once, so avail_in reaching 0 below means the end of the
    // file and not a need for more input.
    stream.avail_in = static_cast<uInt>(packed.size());
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        // out never grows past the bound, so the subtraction in the test below cannot wrap around.
        const std::size_t produced = chunk.size() - stream.avail_out;
        // A bomb (a small file that unpacks to gigabytes) stops here, at
        // the bound, before the text grows past it.
        if (produced > kMaxDictdBodyBytes - out.size()) {
            inflateEnd(&stream);
            throw MkdataError(path.string() + ": the dictionary body unpacks to more than " +
                              platform::ByteCountText(kMaxDictdBodyBytes));
        }
        out.append(reinterpret_cast<const char*>(chunk.data()), produced);
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0) break;
            // Another member follows (or trailing garbage, which gzip -d rejects too).
            if (inflateReset(&stream) != Z_OK) break;
            // inflateReset leaves next_in and avail_in alone, so the next call goes on at the
            // first byte of the following member and its text is appended to the same out.
            continue;
        }
        if (status != Z_OK) {
            // zlib may report a failure without a message, in which case msg is null.
            const std::string why = stream.msg ? stream.msg : "damaged data";
            inflateEnd(&stream);
            throw MkdataError(path.string() + ": damaged gzip data (" + why + ")");
        }
        // With room left in the chunk, zlib has given all it can, so missing input means a cut-off
        // file. A full chunk proves nothing: more output may be waiting, and the loop goes round
        // again.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw MkdataError(path.string() + ": the gzip data ends too early");
        }
    }
    inflateEnd(&stream);
    return out;
}

// Whether the bytes are UTF-8 as platform::DecodeUtf8 takes it (shortest
// forms, no surrogates, nothing past U+10FFFF), without decoding them.
bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t scalar;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            scalar = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            scalar = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            scalar = lead & 0x07;
        } else {
            // A stray continuation byte (80 to BF) or a lead of F8 and above starts no sequence.
            return false;
        }
        // A sequence cut off by the end of the range is refused here, before its missing bytes
        // would be read.
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then
            // 0x20AC.
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest scalar that needs that many bytes. C0 80
        // decodes to 0, below 0x80, and is refused as an overlong form.
        static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (scalar < kShortest[length] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Folds A to Z alone; other letters must match exactly. Lengths are compared in code points, so
// one trailing blank or CR already makes two texts differ.
bool AsciiEqualIgnoringCase(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

// Most significant digit first, without padding: "BA" is 1 * 64 + 0 = 64. After a false result
// value may hold a part of the number and must not be used.
bool DecodeDictdNumber(std::string_view digits, std::uint64_t& value) {
    if (digits.empty() || digits.size() > 8) return false;  // 8 digits = 48 bits
    value = 0;
    for (const char c : digits) {
        int digit;
        if (c >= 'A' && c <= 'Z') digit = c - 'A';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9') digit = c - '0' + 52;
        else if (c == '+') digit = 62;
        else if (c == '/') digit = 63;
        else return false;
        value = value * 64 + static_cast<std::uint64_t>(digit);
    }
    return true;
}

Source ReadDictd(const fs::path& index_path, const fs::path& dict_path) {
    const std::string index = ReadSourceFile(index_path, "dictd index", kMaxDictdIndexBytes);
    Source source;
    {
        // The block ends the life of the compressed bytes before the index is read, so they are
        // not held beside the unpacked text.
        std::string packed = ReadSourceFile(dict_path, "dictionary body", kMaxDictdBodyBytes);
        // The extension alone decides: "x.dict" is taken as plain text, while "x.dict.dz"
        // (extension ".dz") and any other name must hold gzip data.
        const bool plain = dict_path.extension() == ".dict";
        source.text = plain ? std::move(packed) : Gunzip(packed, dict_path);
    }
    // The text must not change from here on: raw below is a view into it, and the entries store
    // offsets into it.
    const std::string& dictionary = source.text;

    const std::string index_name = index_path.string();
    std::size_t line_start = 0;
    std::size_t line_number = 0;
    std::size_t entries_text = 0;  // bytes of all entries, each counted as often as it is named
    std::size_t entries_past_the_table = 0;
    // Ranges already found to be UTF-8: an index may name one range many times.
    std::set<std::pair<std::uint64_t, std::uint64_t>> checked;
    while (line_start < index.size()) {
        std::size_t line_end = index.find('\n', line_start);
        // The last line may lack its line feed. An empty line has no tabs and is an error.
        if (line_end == std::string::npos) line_end = index.size();
        std::string_view line(index.data() + line_start, line_end - line_start);
        line_start = line_end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = index_name + ":" + std::to_string(line_number);

        const std::size_t tab1 = line.find('\t');
        // A missing first tab makes tab2 npos as well, so one test covers both.
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            throw MkdataError(where + ": expected headword, offset and length separated by tabs");
        const std::size_t tab3 = line.find('\t', tab2 + 1);  // later fields are ignored
        const std::string_view word = line.substr(0, tab1);
        const std::string_view offset_text = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string_view length_text =
            line.substr(tab2 + 1, tab3 == std::string_view::npos ? std::string_view::npos : tab3 - tab2 - 1);
        std::uint64_t offset = 0, length = 0;
        if (word.empty()) throw MkdataError(where + ": empty headword");
        if (!DecodeDictdNumber(offset_text, offset) || !DecodeDictdNumber(length_text, length))
            throw MkdataError(where + ": offset or length is not a dictd base64 number");
        // offset is tested first, which keeps the subtraction from wrapping; offset and length are
        // not added before both are known to fit.
        if (offset > dictionary.size() || length > dictionary.size() - offset)
            throw MkdataError(where + ": the entry (offset " + std::to_string(offset) + ", length " +
                              std::to_string(length) + ") lies past the end of " + dict_path.string() + " (" +
                              std::to_string(dictionary.size()) + " bytes)");
        const bool metadata = word.starts_with(kMetadataPrefix) || word.starts_with(kOldMetadataPrefix);
        // Metadata lines are let through even when the table is full, so a database name listed
        // late in the index is still found.
        if (!metadata && source.entries.size() == kMaxRows) {
            // The table is full: the rest is only counted, for the message.
            ++entries_past_the_table;
            continue;
        }
        if (!metadata && length > dictionary::kPageStreamLimit)
            throw MkdataError(where + ": the entry holds " + std::to_string(length) + " bytes, more than a page (" +
                              std::to_string(dictionary::kPageStreamLimit >> 20) + " MiB) can show");
        if (!metadata) {
            // Tested after every addition, with each length already held to the page limit, so the
            // sum stops soon after it passes its bound.
            entries_text += static_cast<std::size_t>(length);
            if (entries_text > kMaxEntriesTextBytes)
                throw MkdataError(where + ": the entries up to here hold more than " +
                                  std::to_string(kMaxEntriesTextBytes >> 20) +
                                  " MiB of text together (an entry counts each time the index names it), "
                                  "more than mkdata compiles");
        }
        const std::string_view raw(dictionary.data() + offset, length);
        const auto headword = platform::DecodeUtf8(word);
        // The headword is decoded on every line, the range only the first time it is named.
        // Without that memory, an index naming one large range thousands of times would have it
        // scanned as often.
        if (!headword || (checked.find({offset, length}) == checked.end() && !IsUtf8(raw)))
            throw MkdataError(where + ": the headword or its entry in " + dict_path.string() + " is not valid UTF-8");
        checked.insert({offset, length});

        if (metadata) {
            if (word == "00-database-short") {
                // "00-database-short\n     Mueller English-Russian Dictionary\n"
                std::string_view value = raw;
                // The entry may repeat its key before the name; the key is dropped and the blanks
                // and line ends around the rest are trimmed. If nothing remains, short_name stays
                // as it was.
                if (value.starts_with(word)) value.remove_prefix(word.size());
                const auto first = value.find_first_not_of(" \t\r\n");
                const auto last = value.find_last_not_of(" \t\r\n");
                if (first != std::string_view::npos) source.short_name = value.substr(first, last - first + 1);
            }
            continue;
        }

        // The entry's first line is its headword when it spells the index's
        // key with other capitals. A line of more than 4 bytes a character
        // of the key cannot be that (UTF-8 takes at most 4), so a long first
        // line is never decoded for the comparison.
        SourceEntry entry;
        entry.origin = where;
        const std::size_t newline = raw.find('\n');
        // Without a line feed newline is npos, and the whole entry is its first line.
        const std::string_view first_line = raw.substr(0, newline);
        std::optional<std::u32string> first_decoded;
        if (first_line.size() <= 4 * headword->size()) first_decoded = platform::DecodeUtf8(first_line);
        if (first_decoded && AsciiEqualIgnoringCase(*first_decoded, *headword)) {
            // The spelling in the text wins over the index key, so capitals lost in the index come
            // back: key "ice", first line "ICE" gives ICE.
            entry.headword = std::move(*first_decoded);
            // The body starts after the headword line: offset 100, length 20 and a line feed at 3
            // give body_offset 104 and body_length 16. An entry that is nothing but its headword
            // gets an empty body at its end.
            entry.body_offset = static_cast<std::size_t>(offset) + (newline == std::string_view::npos ? raw.size() : newline + 1);
            entry.body_length = static_cast<std::size_t>(offset + length) - entry.body_offset;
        } else {
            // The first line is something else, so it belongs to the body: the key serves as
            // headword and the full range is kept.
            entry.headword = *headword;
            entry.body_offset = static_cast<std::size_t>(offset);
            entry.body_length = static_cast<std::size_t>(length);
        }
        source.entries.push_back(std::move(entry));
    }
    // Raised after the whole index is read, so the message can give the full total: 80000 kept and
    // 5 more are reported as 80005.
    if (entries_past_the_table > 0)
        throw MkdataError("the source has " + std::to_string(source.entries.size() + entries_past_the_table) +
                          " entries; the index holds at most " + std::to_string(kMaxRows));
    // An index of nothing but metadata lines ends here too.
    if (source.entries.empty()) throw MkdataError(index_name + ": the index lists no entries");
    return source;
}

}  // namespace mkdata
