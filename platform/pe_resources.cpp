#include "platform/pe_resources.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// Format facts (Microsoft PE/COFF), all little-endian.
//
// DOS header: "MZ" at 0; e_lfanew, the file offset of the PE signature, at 0x3C.
// At e_lfanew: "PE\0\0", then the 20-byte COFF header:
//   +2 NumberOfSections (16), +16 SizeOfOptionalHeader (16).
// Optional header, right after the COFF header:
//   +0 Magic (16): 0x10B PE32, 0x20B PE32+; +60 SizeOfHeaders (32);
//   NumberOfRvaAndSizes (32) at +92 (PE32) / +108 (PE32+), followed by the
//   data directories, 8 bytes each (RVA, size); index 2 is the resource table.
// Section header, 40 bytes: +8 VirtualSize, +12 VirtualAddress,
//   +16 SizeOfRawData, +20 PointerToRawData (32 each).
// Resource directory table, 16 bytes: +12 NumberOfNamedEntries (16),
//   +14 NumberOfIdEntries (16); then 8-byte entries, named ones first:
//   +0 name or id (high bit set: a name, else the id in the low 16 bits),
//   +4 offset from the start of the resource table (high bit set: a further
//   directory table, else a data entry).
// Resource data entry, 16 bytes: +0 RVA of the data, +4 size.
// Three levels: type, name (id), language. RT_STRING (type 6) blocks hold
// sixteen strings each, block id = string id / 16 + 1; every string is a
// 16-bit count of UTF-16 units followed by the units, an empty string being a
// lone zero count.
constexpr std::uint16_t kDosMagic = 0x5A4D;      // "MZ"
constexpr std::uint32_t kLfanewOffset = 0x3C;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::size_t kDirectoryTableSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kRtString = 6;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kStringsPerBlock = 16;
constexpr std::uint16_t kLanguageNeutral = 0;

std::uint16_t Get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool PeStringResources::Open(std::string_view image) {
    return Open([image](std::uint64_t offset, void* buffer, std::size_t count) -> std::size_t {
        if (offset >= image.size()) return 0;
        const std::size_t n = std::min<std::uint64_t>(count, image.size() - offset);
        std::memcpy(buffer, image.data() + offset, n);
        return n;
    });
}

bool PeStringResources::ReadExact(std::uint64_t offset, void* buffer, std::size_t count) const {
    return read_at_(offset, buffer, count) == count;
}

bool PeStringResources::Open(ReadAtFunction read_at) {
    open_ = false;
    sections_.clear();
    resource_rva_ = resource_size_ = size_of_headers_ = 0;
    read_at_ = std::move(read_at);
    if (!read_at_) return false;

    unsigned char dos[kLfanewOffset + 4];
    if (!ReadExact(0, dos, sizeof dos) || Get16(dos) != kDosMagic) return false;
    const std::uint64_t pe_offset = Get32(dos + kLfanewOffset);

    unsigned char coff[4 + kCoffHeaderSize];
    if (!ReadExact(pe_offset, coff, sizeof coff) || Get32(coff) != kPeSignature) return false;
    const std::uint16_t section_count = Get16(coff + 4 + 2);
    const std::uint16_t optional_size = Get16(coff + 4 + 16);

    // The optional header is read only as far as the resource directory entry.
    const std::uint64_t optional_offset = pe_offset + sizeof coff;
    unsigned char optional[112 + 8 * (kResourceDirectoryIndex + 1)] = {};
    const std::size_t wanted = std::min<std::size_t>(optional_size, sizeof optional);
    if (wanted < 2 || !ReadExact(optional_offset, optional, wanted)) return false;
    const std::uint16_t magic = Get16(optional);
    std::size_t count_offset = 0;
    if (magic == kPe32Magic)
        count_offset = 92;
    else if (magic == kPe32PlusMagic)
        count_offset = 108;
    else
        return false;
    if (wanted >= 64) size_of_headers_ = Get32(optional + 60);
    const std::size_t entry_offset = count_offset + 4 + 8 * kResourceDirectoryIndex;
    if (wanted >= entry_offset + 8 && Get32(optional + count_offset) > kResourceDirectoryIndex) {
        resource_rva_ = Get32(optional + entry_offset);
        resource_size_ = Get32(optional + entry_offset + 4);
    }

    const std::uint64_t table_offset = optional_offset + optional_size;
    std::vector<unsigned char> table(section_count * kSectionHeaderSize);
    if (!table.empty() && !ReadExact(table_offset, table.data(), table.size())) return false;
    sections_.reserve(section_count);
    for (std::size_t i = 0; i < section_count; ++i) {
        const unsigned char* h = table.data() + i * kSectionHeaderSize;
        sections_.push_back({Get32(h + 12), Get32(h + 8), Get32(h + 16), Get32(h + 20)});
    }
    open_ = true;
    return true;
}

// The file offset of length bytes at the given RVA, when all of them lie in
// the file data of one section (or in the headers, which map at RVA 0).
std::optional<std::uint64_t> PeStringResources::FileOffsetOfRva(std::uint64_t rva,
                                                               std::uint64_t length) const {
    for (const Section& s : sections_) {
        // A section's bytes in memory are its file data up to VirtualSize; the
        // zero fill beyond its file data holds no resource worth reading.
        std::uint64_t extent = s.raw_size;
        if (s.virtual_size != 0) extent = std::min<std::uint64_t>(extent, s.virtual_size);
        if (rva >= s.virtual_address && rva - s.virtual_address <= extent &&
            length <= extent - (rva - s.virtual_address))
            return s.raw_offset + (rva - s.virtual_address);
    }
    if (rva <= size_of_headers_ && length <= size_of_headers_ - rva) return rva;
    return std::nullopt;
}

std::optional<std::u16string> PeStringResources::LoadString(std::uint32_t id,
                                                            std::size_t max_units) const {
    if (!open_ || resource_rva_ == 0 || id > 0xFFFF) return std::nullopt;

    // Reads count bytes at an offset from the start of the resource table.
    auto read_resource = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        const auto file_offset = FileOffsetOfRva(std::uint64_t{resource_rva_} + offset, count);
        return file_offset && ReadExact(*file_offset, buffer, count);
    };

    // The entry of one directory table with the given id (nothing: any), as
    // its 32-bit offset field; prefer is tried first when no id is demanded.
    auto find_entry = [&](std::uint32_t table_offset, std::optional<std::uint16_t> wanted_id,
                          std::uint16_t prefer) -> std::optional<std::uint32_t> {
        unsigned char head[kDirectoryTableSize];
        if (!read_resource(table_offset, head, sizeof head)) return std::nullopt;
        const std::size_t named = Get16(head + 12);
        const std::size_t ids = Get16(head + 14);
        const std::size_t total = named + ids;
        if (total == 0) return std::nullopt;
        std::vector<unsigned char> entries(total * kDirectoryEntrySize);
        if (!read_resource(std::uint64_t{table_offset} + kDirectoryTableSize, entries.data(),
                           entries.size()))
            return std::nullopt;
        std::optional<std::uint32_t> first;
        for (std::size_t i = 0; i < total; ++i) {
            const unsigned char* e = entries.data() + i * kDirectoryEntrySize;
            const std::uint32_t name = Get32(e);
            const std::uint32_t target = Get32(e + 4);
            const bool is_id = (name & kHighBit) == 0 && i >= named;
            if (wanted_id) {
                if (is_id && (name & 0xFFFF) == *wanted_id) return target;
            } else {
                if (!first) first = target;
                if (is_id && (name & 0xFFFF) == prefer) return target;
            }
        }
        return wanted_id ? std::nullopt : first;
    };

    try {
        const auto type_entry = find_entry(0, static_cast<std::uint16_t>(kRtString), 0);
        if (!type_entry || (*type_entry & kHighBit) == 0) return std::nullopt;
        const std::uint16_t block_id = static_cast<std::uint16_t>(id / kStringsPerBlock + 1);
        const auto name_entry = find_entry(*type_entry & ~kHighBit, block_id, 0);
        if (!name_entry || (*name_entry & kHighBit) == 0) return std::nullopt;
        // The language: neutral when the block has it, else the first one.
        const auto language_entry =
            find_entry(*name_entry & ~kHighBit, std::nullopt, kLanguageNeutral);
        if (!language_entry || (*language_entry & kHighBit) != 0) return std::nullopt;

        unsigned char data_entry[kDataEntrySize];
        if (!read_resource(*language_entry, data_entry, sizeof data_entry)) return std::nullopt;
        const std::uint64_t data_rva = Get32(data_entry);
        const std::uint64_t data_size = Get32(data_entry + 4);

        // Walk the counted strings of the block up to the one wanted.
        auto read_data = [&](std::uint64_t offset, void* buffer, std::size_t count) {
            if (offset > data_size || count > data_size - offset) return false;
            const auto file_offset = FileOffsetOfRva(data_rva + offset, count);
            return file_offset && ReadExact(*file_offset, buffer, count);
        };
        std::uint64_t offset = 0;
        const std::uint32_t index = id % kStringsPerBlock;
        for (std::uint32_t n = 0;; ++n) {
            unsigned char count_bytes[2];
            if (!read_data(offset, count_bytes, 2)) return std::nullopt;
            const std::uint16_t units = Get16(count_bytes);
            offset += 2;
            if (n < index) {
                offset += 2u * units;
                continue;
            }
            if (units == 0) return std::nullopt;
            const std::size_t taken = std::min<std::size_t>(units, max_units);
            if (taken == 0) return std::nullopt;
            std::vector<unsigned char> bytes(2 * taken);
            if (!read_data(offset, bytes.data(), bytes.size())) return std::nullopt;
            std::u16string text(taken, u'\0');
            for (std::size_t i = 0; i < taken; ++i) text[i] = static_cast<char16_t>(Get16(&bytes[2 * i]));
            return text;
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace platform
