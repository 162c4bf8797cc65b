// String resources of a Windows PE executable (PE32 and PE32+), read as data:
// no code of the image runs, and the reader works on every system.
//
// Every offset, size and count comes from the file and is checked against the
// bytes actually there, so any bytes at all are safe to hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Fills up to count bytes from the given file offset and returns the number
// read (fewer at the end of the file). May raise; the reader passes it on.
using ReadAtFunction =
    std::function<std::size_t(std::uint64_t offset, void* buffer, std::size_t count)>;

class PeStringResources {
public:
    // Reads the headers and the section table; false when the bytes are not a
    // PE image (what loading the file as a data-only module would refuse).
    bool Open(ReadAtFunction read_at);
    bool Open(std::string_view image);  // an image held in memory; must outlive this

    // String resource id (0 to 65535): at most max_units UTF-16 code units of
    // it; nothing when the image has no such string or it is empty. Of several
    // languages of one string block the neutral one (0) is taken, else the
    // first the block lists. A failure of the read function passes through.
    std::optional<std::u16string> LoadString(std::uint32_t id, std::size_t max_units) const;

private:
    struct Section {
        std::uint32_t virtual_address = 0;
        std::uint32_t virtual_size = 0;
        std::uint32_t raw_size = 0;
        std::uint32_t raw_offset = 0;
    };

    std::optional<std::uint64_t> FileOffsetOfRva(std::uint64_t rva, std::uint64_t length) const;
    bool ReadExact(std::uint64_t offset, void* buffer, std::size_t count) const;

    ReadAtFunction read_at_;
    std::vector<Section> sections_;
    std::uint32_t size_of_headers_ = 0;
    std::uint32_t resource_rva_ = 0;
    std::uint32_t resource_size_ = 0;
    bool open_ = false;
};

}  // namespace platform
