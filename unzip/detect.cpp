#include "unzip/detect.h"

#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include "platform/pe_resources.h"
#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"

namespace unzip {
namespace {

// Display names, ten characters each, blank-filled on the right.
constexpr std::array<std::string_view, 28> kDisplayNames = {
    "Not avail.", "Unsupport.", "File Error", "Unknown   ", "ARC       ", "ARC SFX   ",
    "ARJ       ", "ARJ SFX   ", "BH        ", "BH  SFX   ", "CAB       ", "GZip      ",
    "HA        ", "LHA       ", "LHA SFX   ", "LZH       ", "LZH SFX   ", "PAK       ",
    "PAK SFX   ", "RAR       ", "RAR SFX   ", "TAR       ", "UUE       ", "ZIP       ",
    "ZIP SFX   ", "ZIP250    ", "ZIP250 SFX", "ZOO       ",
};
static_assert(kDisplayNames.size() == atZOO + 1);

constexpr std::array<std::string_view, 18> kArcExtensions = {
    ".UUE", ".XXE", ".ENC", ".TAR", ".Z",   ".GZ",  ".ZIP", ".ZOO", ".LHA",
    ".LZH", ".ARC", ".ARJ", ".BH",  ".PAK", ".CAB", ".RAR", ".EXE", ".ACE",
};
constexpr int kExtUUE = 0, kExtXXE = 1, kExtENC = 2, kExtTAR = 3;

// Offsets at which known self-extractors of the ZIP family keep the first
// local header: tried in this order, each only when the file reaches past it.
constexpr std::array<std::int32_t, 3> kSfxZipOffsets = {7612, 15770, 25669};

// Rule 14: this ARC self-extractor keeps its archive at a fixed place.
constexpr std::int32_t kArcSfxStartPos = 7717;

// MS-DOS executable header: "MZ", then the bytes in the last 512-byte page
// (16 bits at 2) and the number of pages (16 bits at 4).
constexpr std::size_t kMzHeadSize = 6;
constexpr std::int32_t kMzPageSize = 512;
// A string resource holding an archive offset is read up to five characters.
constexpr std::size_t kOffsetStringUnits = 5;
constexpr std::uint32_t kFirstOffsetString = 1, kLastOffsetString = 4;

// The end-of-central-directory search: the 22-byte record and a comment of
// up to ZipCmntBufSize bytes; the candidate that ends the buffer at exactly 21
// bytes from its end is the last one tried.
constexpr std::int32_t kEndRecordWindowExtra = 23;
constexpr std::int32_t kShortFileWindowCut = 76;
constexpr std::int32_t kEndRecordLastCandidate = 21;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralRecordSize = 46;

// TAR: a 512-byte header block; the type flag at 156 ("V" names a volume
// header, after which the first real header follows); the 8-byte octal
// checksum at 148, taken as eight blanks (32 each) when summing.
constexpr std::size_t kTarBlockSize = 512;
constexpr std::size_t kTarTypeFlagOffset = 156;
constexpr std::uint8_t kTarVolumeHeader = 'V';
constexpr std::size_t kTarChecksumOffset = 148;
constexpr std::size_t kTarChecksumSize = 8;
constexpr std::int32_t kTarSecondHeaderStart = 513;  // offset 512, plus 1

std::uint32_t Signature(const std::uint8_t* bytes) { return ReadLittle32(bytes); }

bool TrySeek(platform::ByteFile& file, std::int64_t position) {
    try {
        file.Seek(position);
        return true;
    } catch (const platform::EInOutError&) {
        return false;
    }
}

// Reads up to count bytes at the current position; the rest of the buffer is
// zeroed so that a short read never leaves stale bytes behind. Raises
// platform::EInOutError for a failed read.
std::size_t ReadBlock(platform::ByteFile& file, void* buffer, std::size_t count) {
    std::memset(buffer, 0, count);
    return file.Read(buffer, count);
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// A string resource as a whole as a signed decimal number.
std::optional<std::int32_t> ParseOffset(const std::u16string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The archive offsets an executable names in its string resources 1 to 4.
// Every failure ends or advances the scan silently. True when a kind was found;
// detection is then complete.
bool ScanStringResources(TZipCommon& c) {
    platform::ByteFile& file = c.ArchiveHandle;
    try {
        platform::PeStringResources resources;
        const bool loaded = resources.Open(
            [&file](std::uint64_t offset, void* buffer, std::size_t count) -> std::size_t {
                if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
                file.Seek(static_cast<std::int64_t>(offset));
                return file.Read(buffer, count);
            });
        if (!loaded) return false;
        for (std::uint32_t id = kFirstOffsetString; id <= kLastOffsetString; ++id) {
            const std::optional<std::u16string> text = resources.LoadString(id, kOffsetStringUnits);
            if (!text || text->empty()) return false;
            const std::optional<std::int32_t> offset = ParseOffset(*text);
            if (!offset) return false;
            c.ArcStartPos = *offset;
            if (c.ArcStartPos >= c.ArcFileSize) return false;
            if (!TrySeek(file, c.ArcStartPos)) continue;
            try {
                std::uint8_t head[4];
                if (ReadBlock(file, head, sizeof head) == sizeof head)
                    c.FArcType = ArcTypeFromSignature(true, Signature(head), c.ArcStartPos);
            } catch (const std::exception&) {
                continue;
            }
            if (c.FArcType != atUnknown) {
                if (IsZipFamily(c.FArcType)) AwkGlobals.SfxBaseOffset = c.ArcStartPos;
                c.ArcStartPos = c.ArcStartPos + 1;
                return true;
            }
        }
    } catch (const std::exception&) {
        // A damaged resource table or a failed read inside it ends the scan.
    }
    return false;
}

// The archive right behind the image that the MS-DOS header describes.
// False when a failed positioning ends detection.
bool ProbeImageEnd(TZipCommon& c, const std::uint8_t* mz_head) {
    platform::ByteFile& file = c.ArchiveHandle;
    const std::int32_t last_page_bytes = ReadLittle16(mz_head + 2);
    const std::int32_t page_count = ReadLittle16(mz_head + 4);
    std::int32_t end = (page_count - 1) * kMzPageSize + last_page_bytes;
    if (!(end > 0 && static_cast<std::int64_t>(end) + 4 < c.ArcFileSize)) return true;
    if (!TrySeek(file, end)) return false;
    std::uint8_t head[4];
    if (ReadBlock(file, head, sizeof head) != sizeof head) return true;
    // An ARJ self-extractor's header starts two bytes later.
    if (head[2] == 0x60 && head[3] == 0xEA) end += 2;
    c.ArcStartPos = end + 1;
    if (static_cast<std::int64_t>(end) + 5 < c.ArcFileSize) {
        if (!TrySeek(file, end)) return false;
        if (ReadBlock(file, head, sizeof head) == sizeof head)
            c.FArcType = ArcTypeFromSignature(true, Signature(head), c.ArcStartPos);
    }
    return true;
}

// A ZIP archive found through its end-of-central-directory record within the
// last ZipCmntBufSize + 23 bytes.
void SearchEndRecord(TZipCommon& c) {
    platform::ByteFile& file = c.ArchiveHandle;
    const std::int32_t comment_room = c.ZipCmntBufSize();
    std::int64_t window;
    if (static_cast<std::int64_t>(comment_room) + kEndRecordWindowExtra <= c.ArcFileSize)
        window = static_cast<std::int64_t>(comment_room) + kEndRecordWindowExtra;
    else
        window = comment_room == 0 ? kEndRecordWindowExtra
                                   : static_cast<std::int64_t>(c.ArcFileSize) - kShortFileWindowCut;
    if (c.ArcFileSize < window || window <= 0) return;

    const std::int64_t window_start = c.ArcFileSize - window;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(window) + 1, 0);
    if (!TrySeek(file, window_start)) return;
    const std::int64_t read = static_cast<std::int64_t>(file.Read(buffer.data(), static_cast<std::size_t>(window)));

    for (std::int64_t k = read - kEndRecordLastCandidate; k >= 1; --k) {
        if (Signature(&buffer[static_cast<std::size_t>(k)]) != kEndRecordSignature) continue;
        const std::int64_t position = window_start + k;
        if (position <= 0) return;
        if (!TrySeek(file, position)) return;
        std::uint8_t record[kCentralRecordSize];
        ReadBlock(file, record, kEndRecordSize);
        c.EndRecord = EndRecord::FromBytes(record);
        if (c.EndRecord.Signature != kEndRecordSignature ||
            static_cast<std::int64_t>(c.EndRecord.CentralOffset) >= c.ArcFileSize)
            return;
        if (!TrySeek(file, c.EndRecord.CentralOffset)) return;
        ReadBlock(file, record, kCentralRecordSize);
        c.CentralRecord = CentralRecord::FromBytes(record);
        if (c.CentralRecord.Signature == kCentralHeaderSignature) {
            // Stored as is: the offset of the first local header, not plus 1.
            c.ArcStartPos = static_cast<std::int32_t>(c.CentralRecord.LocalHeaderOffset);
            c.FArcType = atZipExe;
        }
        return;
    }
}

// The file begins with "MZ": an archive attached to an executable.
void DetectInExecutable(TZipCommon& c, const std::uint8_t* mz_head) {
    c.FArcType = atUnknown;
    AwkGlobals.SfxBaseOffset = 0;
    if (ScanStringResources(c)) return;
    if (!ProbeImageEnd(c, mz_head)) return;
    if (c.FArcType == atUnknown) SearchEndRecord(c);
}

// Plain files whose signature named nothing: TAR by its checksum, uuencoded
// files by their extension alone.
void ApplyExtensionFallback(TZipCommon& c) {
    const std::string extension = ExtensionPart(c.FArchiveFile);
    if (extension.empty()) {
        if (IsTarArchive(c)) c.FArcType = atTAR;
        return;
    }
    const int index = ArcExtIndex(extension);
    if (index == kExtUUE || index == kExtXXE || index == kExtENC)
        c.FArcType = atUUE;
    else if (index == kExtTAR && IsTarArchive(c))
        c.FArcType = atTAR;
}

void DetectOpenFile(TZipCommon& c) {
    platform::ByteFile& file = c.ArchiveHandle;
    c.ArcStartPos = 1;
    std::int64_t size = 0;
    try {
        size = file.Size();
    } catch (const platform::EInOutError&) {
        return;  // atFileOpenErr
    }
    // Sizes are 32-bit signed throughout the reader: a larger file is one
    // whose size cannot be read.
    if (size > std::numeric_limits<std::int32_t>::max()) return;
    c.ArcFileSize = static_cast<std::int32_t>(size);

    if (IsZipArchive(c)) return;
    if (c.ArcFileSize <= 5) return;  // atNA

    std::uint8_t head[kMzHeadSize];
    file.Seek(0);
    ReadBlock(file, head, sizeof head);
    if (head[0] == 'M' && head[1] == 'Z') {
        DetectInExecutable(c, head);
        return;
    }
    c.FArcType = ArcTypeFromSignature(false, Signature(head), c.ArcStartPos);
    if (c.FArcType == atUnknown) ApplyExtensionFallback(c);
}

}  // namespace

std::string_view ArcTypeDisplayName(TArcType type) {
    if (type >= kDisplayNames.size()) return "          ";
    return kDisplayNames[type];
}

int ArcExtIndex(std::string_view extension) {
    for (std::size_t i = 0; i < kArcExtensions.size(); ++i) {
        const std::string_view candidate = kArcExtensions[i];
        if (candidate.size() != extension.size()) continue;
        bool equal = true;
        for (std::size_t j = 0; j < candidate.size() && equal; ++j)
            equal = UpperAscii(extension[j]) == candidate[j];
        if (equal) return static_cast<int>(i);
    }
    return -1;
}

TArcType ArcTypeFromSignature(bool in_executable, std::uint32_t signature, std::int32_t& start_pos) {
    // Bytes in file order.
    const std::uint8_t b0 = signature & 0xFF;
    const std::uint8_t b1 = (signature >> 8) & 0xFF;
    const std::uint8_t b2 = (signature >> 16) & 0xFF;
    const std::uint8_t b3 = (signature >> 24) & 0xFF;
    auto pick = [in_executable](TArcType plain, TArcType inside) { return in_executable ? inside : plain; };

    if (b0 == 0x50 && b1 == 0x4B && !(b2 == 0x47 && b3 == 0x34)) return pick(atZIP, atZipExe);  // "PK"
    if (signature == kLocalHeaderSignature250) return pick(atZip250, atZip250Exe);             // 00 00 00 50
    if (b0 == 0x4D && b1 == 0x53 && b2 == 0x43 && b3 == 0x46) return pick(atCAB, atUnsupported);  // "MSCF"
    if (b0 == 0x42 && b1 == 0x48 && b2 == 0x05 && b3 == 0x07) return pick(atBH, atBHExe);
    if (b0 == 0x48 && b1 == 0x41) return pick(atHA, atUnsupported);  // "HA"
    if (b0 == 0x1F && (b1 == 0x8B || b1 == 0x9D || b1 == 0x9E || b1 == 0x1E || b1 == 0xA0))
        return pick(atGZip, atUnsupported);  // gzip, compress, pack, compact, freeze
    if (b0 == 0x60 && b1 == 0xEA) return pick(atARJ, atArjExe);
    if (b0 == 0x5A && b1 == 0x4F) return pick(atZOO, atUnsupported);  // "ZO"
    if (b2 == 0x2D && b3 == 0x6C) return pick(atLHA, atLhaExe);       // "-l" of "-lh5-"
    if (b0 == 0x52 && b1 == 0x61) return pick(atRAR, atRarExe);       // "Ra" of "Rar!"
    if (b0 == 0x1A && (b1 == 0x0A || b1 == 0x0B)) return pick(atPAK, atPakExe);
    if (b0 == 0x1A && b1 == 0x1E) return pick(atARC, atUnsupported);
    if (b0 == 0x1A && (b1 == 0x08 || b1 == 0x09)) return pick(atARC, atArcExe);
    if (b0 == 0xB7 && (b1 == 0x92 || b1 == 0xDF)) {
        start_pos = kArcSfxStartPos;
        return atArcExe;
    }
    return atUnknown;
}

bool IsZipArchive(TZipCommon& c) {
    platform::ByteFile& file = c.ArchiveHandle;
    c.FArcType = atZipExe;
    std::uint8_t head[4];
    if (c.ArcFileSize > 4 && TrySeek(file, 0)) {
        if (ReadBlock(file, head, sizeof head) == sizeof head && Signature(head) == kLocalHeaderSignature) {
            c.FArcType = atZIP;
            return true;
        }
        for (const std::int32_t offset : kSfxZipOffsets) {
            if (!(c.ArcFileSize > static_cast<std::int64_t>(offset) + 4)) break;
            if (!TrySeek(file, offset)) break;
            if (ReadBlock(file, head, sizeof head) == sizeof head && Signature(head) == kLocalHeaderSignature) {
                c.ArcStartPos = offset;  // the offset itself, not plus 1
                return true;
            }
        }
    }
    c.FArcType = atNA;
    return false;
}

bool IsTarArchive(TZipCommon& c) {
    platform::ByteFile& file = c.ArchiveHandle;
    if (c.ArcFileSize <= static_cast<std::int32_t>(kTarBlockSize)) return false;
    std::uint8_t* header = c.HeaderBuffer;
    if (!TrySeek(file, 0)) return false;
    ReadBlock(file, header, kTarBlockSize);
    if (header[kTarTypeFlagOffset] == kTarVolumeHeader) {
        c.ArcStartPos = kTarSecondHeaderStart;
        if (std::int64_t{kTarSecondHeaderStart} + std::int64_t{kTarBlockSize} >= c.ArcFileSize) return false;
        ReadBlock(file, header, kTarBlockSize);
    }
    const std::int32_t expected = OctalToInt(
        std::string_view(reinterpret_cast<const char*>(header) + kTarChecksumOffset, kTarChecksumSize));
    std::int32_t actual = 0;
    for (std::size_t i = 0; i < kTarBlockSize; ++i) {
        const bool in_checksum = i >= kTarChecksumOffset && i < kTarChecksumOffset + kTarChecksumSize;
        actual += in_checksum ? ' ' : header[i];
    }
    if (expected == actual) return true;
    c.ArcStartPos = 1;
    return false;
}

void DetectArcType(TZipCommon& c) {
    c.FArcType = atFileOpenErr;
    if (c.FArchiveFile.empty()) return;
    if (!OpenFileForRead(c.ArchiveHandle, c.ArchiveSystemPath())) return;
    try {
        DetectOpenFile(c);
    } catch (...) {
        // A failed block read leaves with its own exception once the file is
        // closed; ArcType keeps what it held at that moment.
        c.ArchiveHandle.Close();
        throw;
    }
    try {
        c.ArchiveHandle.Close();
    } catch (const std::exception&) {
        RaiseError(c, c.FArchiveFile, kMsgCloseError);
    }
}

}  // namespace unzip
