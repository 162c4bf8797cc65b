// The data compiler's dictd reader: any bytes, split at the first NUL into an
// index file and a dictionary body; the first byte of the body chooses a
// plain .dict or a gzipped .dict.dz (the rest packed with zlib's gzip
// writer, or, when it begins with the gzip magic already, taken as it is).
// Both are written to files (the reader reads files, as mkdata does) and read
// with ReadDictd; then every entry's body is decoded. Invariants: a bad
// source is refused with MkdataError only; every entry lies inside the text
// and its body is UTF-8; no entry is listed past the table's bound.
//
// mkdata is a program, not a library, so its pure source files are compiled
// into this target directly.
#include "tools/mkdata/dictd_source.cpp"
#include "tools/mkdata/source.cpp"
#include "tools/mkdata/text.cpp"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace mkdata {
extern const unsigned char kSampleText[] = {0};
extern const std::size_t kSampleTextSize = 0;
}  // namespace mkdata

namespace {

// A folder of this process for the two files, removed when it ends.
struct Folder_ {
    std::filesystem::path path;
    Folder_() : path(std::filesystem::temp_directory_path() / ("dictd-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~Folder_() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& Folder() {
    static const Folder_ folder;
    return folder.path;
}

void Write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Gzip(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    if (split == std::string_view::npos || split + 1 >= bytes.size()) return 0;
    const std::string_view index = bytes.substr(0, split);
    const bool packed = (static_cast<unsigned char>(bytes[split + 1]) & 1) != 0;
    const std::string_view body = bytes.substr(split + 2);
    const std::filesystem::path index_path = Folder() / "fuzz.index";
    const std::filesystem::path dict_path = Folder() / (packed ? "fuzz.dict.dz" : "fuzz.dict");
    Write(index_path, index);
    Write(dict_path, packed && !body.starts_with("\x1f\x8b") ? std::string_view(Gzip(body)) : body);
    try {
        const mkdata::Source source = mkdata::ReadDictd(index_path, dict_path);
        if (source.entries.empty() || source.entries.size() > mkdata::kMaxRows) std::abort();
        for (const mkdata::SourceEntry& entry : source.entries) {
            if (entry.body_offset > source.text.size() || entry.body_length > source.text.size() - entry.body_offset)
                std::abort();
            if (entry.headword.empty()) std::abort();
        }
    } catch (const mkdata::MkdataError&) {
        return 0;
    }
    // Every body the reader accepted decodes (Body raises for one that is not
    // UTF-8, which the reader must have refused).
    const mkdata::Source source = mkdata::ReadDictd(index_path, dict_path);
    for (const mkdata::SourceEntry& entry : source.entries) {
        try {
            (void)source.Body(entry);
        } catch (const mkdata::MkdataError&) {
            std::abort();
        }
    }
    return 0;
}
