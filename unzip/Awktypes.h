// Enumerations of the archive reader. The order of every enumeration is
// binding: detection tests ranges of TArcType, and the stored form of the
// component keeps ordinals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unzip {

// Archive kinds. Values 0 to 3 name no archive; the ZIP family is atZIP to
// atZip250Exe (23 to 26).
enum TArcType : std::uint8_t {
    atNA,           // 0
    atUnsupported,  // 1
    atFileOpenErr,  // 2
    atUnknown,      // 3
    atARC,          // 4
    atArcExe,       // 5
    atARJ,          // 6
    atArjExe,       // 7
    atBH,           // 8
    atBHExe,        // 9
    atCAB,          // 10
    atGZip,         // 11
    atHA,           // 12
    atLHA,          // 13
    atLhaExe,       // 14
    atLZH,          // 15
    atLzhExe,       // 16
    atPAK,          // 17
    atPakExe,       // 18
    atRAR,          // 19
    atRarExe,       // 20
    atTAR,          // 21
    atUUE,          // 22
    atZIP,          // 23
    atZipExe,       // 24
    atZip250,       // 25
    atZip250Exe,    // 26
    atZOO,          // 27
};

inline constexpr bool IsZipFamily(TArcType type) { return type >= atZIP && type <= atZip250Exe; }

enum TCpuType : std::uint8_t { cptAuto, cpt80286, cpt80386, cpt80486 };

// Progress is reported every 5, 10, 15, 20 or 25 percent of the compressed size.
enum TProgressNotify : std::uint8_t { Five, Ten, Fifteen, Twenty, TwentyFive };

enum TSetDate : std::uint8_t { sdOrigDate, sdSysDate };

// ---------------------------------------------------------------------------
// ZIP records. Every number in a ZIP archive is little-endian; the records are
// decoded from their bytes field by field (never by casting a buffer onto a
// struct), so layout, alignment and host byte order do not matter.

inline constexpr std::uint16_t ReadLittle16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline constexpr std::uint32_t ReadLittle32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;    // "PK\3\4"
inline constexpr std::uint32_t kLocalHeaderSignature250 = 0x50000000; // 00 00 00 50 (ZIP 2.50 form)
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;  // "PK\1\2"
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;      // "PK\5\6"

// General-purpose flag bits used by the reader.
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;        // bit 0: traditional encryption
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;   // bit 3: sizes and CRC follow the data

// External attributes, low byte (MS-DOS attributes).
inline constexpr std::uint8_t kDosAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kDosAttrDirectory = 0x10;

// Local file header, 30 bytes; followed by the name, the extra field, for an
// encrypted entry the 12-byte encryption header, then the compressed data.
struct LocalRecord {
    static constexpr std::size_t kSize = 30;

    std::uint32_t Signature = 0;         //  0  50 4B 03 04, or 00 00 00 50
    std::uint16_t VersionNeeded = 0;     //  4  version needed to extract
    std::uint16_t Flags = 0;             //  6  general-purpose flags; bit 0 encrypted
    std::uint16_t Method = 0;            //  8  compression method
    std::uint32_t TimeDate = 0;          // 10  MS-DOS time (low 16 bits) and date (high 16 bits)
    std::uint32_t Crc32 = 0;             // 14  CRC-32 (zero when bit 3 is set)
    std::uint32_t CompressedSize = 0;    // 18  compressed size
    std::uint32_t UncompressedSize = 0;  // 22  uncompressed size
    std::uint16_t NameLength = 0;        // 26  file name length
    std::uint16_t ExtraLength = 0;       // 28  extra field length

    std::uint16_t Time() const { return static_cast<std::uint16_t>(TimeDate & 0xFFFF); }

    static constexpr LocalRecord FromBytes(const std::uint8_t* b) {
        LocalRecord r;
        r.Signature = ReadLittle32(b + 0);
        r.VersionNeeded = ReadLittle16(b + 4);
        r.Flags = ReadLittle16(b + 6);
        r.Method = ReadLittle16(b + 8);
        r.TimeDate = ReadLittle32(b + 10);
        r.Crc32 = ReadLittle32(b + 14);
        r.CompressedSize = ReadLittle32(b + 18);
        r.UncompressedSize = ReadLittle32(b + 22);
        r.NameLength = ReadLittle16(b + 26);
        r.ExtraLength = ReadLittle16(b + 28);
        return r;
    }
};

// Central-directory file header, 46 bytes; followed by the name, the extra
// field and the entry comment. The reader takes the method, the sizes and the
// CRC-32 from here, never from the local header or a data descriptor.
struct CentralRecord {
    static constexpr std::size_t kSize = 46;

    std::uint32_t Signature = 0;          //  0  50 4B 01 02
    std::uint16_t VersionMadeBy = 0;      //  4  version made by
    std::uint16_t VersionNeeded = 0;      //  6  version needed to extract
    std::uint16_t Flags = 0;              //  8  general-purpose flags
    std::uint16_t Method = 0;             // 10  compression method
    std::uint16_t Time = 0;               // 12  last modification time (MS-DOS)
    std::uint16_t Date = 0;               // 14  last modification date (MS-DOS)
    std::uint32_t Crc32 = 0;              // 16  CRC-32 of the uncompressed data
    std::uint32_t CompressedSize = 0;     // 20  compressed size (with the 12-byte encryption header)
    std::uint32_t UncompressedSize = 0;   // 24  uncompressed size
    std::uint16_t NameLength = 0;         // 28  file name length
    std::uint16_t ExtraLength = 0;        // 30  extra field length
    std::uint16_t CommentLength = 0;      // 32  entry comment length
    std::uint16_t DiskNumberStart = 0;    // 34  disk number start
    std::uint16_t InternalAttributes = 0; // 36  internal attributes
    std::uint32_t ExternalAttributes = 0; // 38  external attributes; low byte MS-DOS attributes
    std::uint32_t LocalHeaderOffset = 0;  // 42  offset of the local header

    static constexpr CentralRecord FromBytes(const std::uint8_t* b) {
        CentralRecord r;
        r.Signature = ReadLittle32(b + 0);
        r.VersionMadeBy = ReadLittle16(b + 4);
        r.VersionNeeded = ReadLittle16(b + 6);
        r.Flags = ReadLittle16(b + 8);
        r.Method = ReadLittle16(b + 10);
        r.Time = ReadLittle16(b + 12);
        r.Date = ReadLittle16(b + 14);
        r.Crc32 = ReadLittle32(b + 16);
        r.CompressedSize = ReadLittle32(b + 20);
        r.UncompressedSize = ReadLittle32(b + 24);
        r.NameLength = ReadLittle16(b + 28);
        r.ExtraLength = ReadLittle16(b + 30);
        r.CommentLength = ReadLittle16(b + 32);
        r.DiskNumberStart = ReadLittle16(b + 34);
        r.InternalAttributes = ReadLittle16(b + 36);
        r.ExternalAttributes = ReadLittle32(b + 38);
        r.LocalHeaderOffset = ReadLittle32(b + 42);
        return r;
    }
};

// End-of-central-directory record, 22 bytes; followed by the archive comment.
struct EndRecord {
    static constexpr std::size_t kSize = 22;

    std::uint32_t Signature = 0;          //  0  50 4B 05 06
    std::uint16_t DiskNumber = 0;         //  4  number of this disk
    std::uint16_t CentralDisk = 0;        //  6  disk where the central directory starts
    std::uint16_t EntriesOnDisk = 0;      //  8  entries on this disk
    std::uint16_t EntriesTotal = 0;       // 10  entries in total
    std::uint32_t CentralSize = 0;        // 12  size of the central directory
    std::uint32_t CentralOffset = 0;      // 16  offset of the central directory
    std::uint16_t CommentLength = 0;      // 20  archive comment length

    static constexpr EndRecord FromBytes(const std::uint8_t* b) {
        EndRecord r;
        r.Signature = ReadLittle32(b + 0);
        r.DiskNumber = ReadLittle16(b + 4);
        r.CentralDisk = ReadLittle16(b + 6);
        r.EntriesOnDisk = ReadLittle16(b + 8);
        r.EntriesTotal = ReadLittle16(b + 10);
        r.CentralSize = ReadLittle32(b + 12);
        r.CentralOffset = ReadLittle32(b + 16);
        r.CommentLength = ReadLittle16(b + 20);
        return r;
    }
};

}  // namespace unzip
