#include "tools/mkdata/mkdata_error.h"
#include "tools/mkdata/source.h"
#include "tools/mkdata/text.h"

#include "platform/byte_file.h"
#include "platform/codepage.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace mkdata {
namespace fs = std::filesystem;

namespace {

constexpr unsigned char kGzipMagic0 = 0x1F;
constexpr unsigned char kGzipMagic1 = 0x8B;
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
    if (packed.size() < 2 || static_cast<unsigned char>(packed[0]) != kGzipMagic0 ||
        static_cast<unsigned char>(packed[1]) != kGzipMagic1)
        throw MkdataError(path.string() + ": not a gzip file (a .dict.dz is gzip/dictzip)");
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) throw MkdataError(path.string() + ": zlib failed to start");
    std::string out;
    std::array<unsigned char, 1 << 16> chunk;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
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
            continue;
        }
        if (status != Z_OK) {
            const std::string why = stream.msg ? stream.msg : "damaged data";
            inflateEnd(&stream);
            throw MkdataError(path.string() + ": damaged gzip data (" + why + ")");
        }
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw MkdataError(path.string() + ": the gzip data ends too early");
        }
    }
    inflateEnd(&stream);
    return out;
}

bool AsciiEqualIgnoringCase(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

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
    const std::string packed = ReadSourceFile(dict_path, "dictionary body", kMaxDictdBodyBytes);
    const bool plain = dict_path.extension() == ".dict";
    const std::string dictionary = plain ? packed : Gunzip(packed, dict_path);

    Source source;
    const std::string index_name = index_path.string();
    std::size_t line_start = 0;
    std::size_t line_number = 0;
    while (line_start < index.size()) {
        std::size_t line_end = index.find('\n', line_start);
        if (line_end == std::string::npos) line_end = index.size();
        std::string_view line(index.data() + line_start, line_end - line_start);
        line_start = line_end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = index_name + ":" + std::to_string(line_number);

        const std::size_t tab1 = line.find('\t');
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
        if (offset > dictionary.size() || length > dictionary.size() - offset)
            throw MkdataError(where + ": the entry (offset " + std::to_string(offset) + ", length " +
                              std::to_string(length) + ") lies past the end of " + dict_path.string() + " (" +
                              std::to_string(dictionary.size()) + " bytes)");
        const std::string_view raw(dictionary.data() + offset, length);
        const auto text = platform::DecodeUtf8(raw);
        const auto headword = platform::DecodeUtf8(word);
        if (!text || !headword)
            throw MkdataError(where + ": the headword or its entry in " + dict_path.string() + " is not valid UTF-8");

        if (word.starts_with(kMetadataPrefix) || word.starts_with(kOldMetadataPrefix)) {
            if (word == "00-database-short") {
                // "00-database-short\n     Mueller English-Russian Dictionary\n"
                std::string_view value = raw;
                if (value.starts_with(word)) value.remove_prefix(word.size());
                const auto first = value.find_first_not_of(" \t\r\n");
                const auto last = value.find_last_not_of(" \t\r\n");
                if (first != std::string_view::npos) source.short_name = value.substr(first, last - first + 1);
            }
            continue;
        }

        SourceEntry entry;
        entry.origin = where;
        const std::size_t newline = text->find(U'\n');
        const std::u32string_view first_line =
            std::u32string_view(*text).substr(0, newline == std::u32string::npos ? text->size() : newline);
        if (AsciiEqualIgnoringCase(first_line, *headword)) {
            entry.headword = std::u32string(first_line);
            entry.body = newline == std::u32string::npos ? std::u32string() : text->substr(newline + 1);
        } else {
            entry.headword = *headword;
            entry.body = *text;
        }
        source.entries.push_back(std::move(entry));
    }
    if (source.entries.empty()) throw MkdataError(index_name + ": the index lists no entries");
    return source;
}

}  // namespace mkdata
