// Archive-kind detection: what kind of archive the component's ArchiveFile
// is, and where inside the file its data begins.
//
// DetectArcType opens the file read-only, tests signatures at fixed places,
// looks into Windows executables for an attached (self-extracting) archive,
// falls back on the extension for TAR and uuencoded files, and leaves the
// answer in the component's ArcType, ArcStartPos and ArcFileSize and in the
// reader-wide SfxBaseOffset. ArcStartPos is mostly the byte offset plus 1;
// the ZIP self-extractor offsets and the end-of-central-directory search
// store the offset itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "unzip/Awktypes.h"

namespace unzip {

class TZipCommon;

// The ten-character display name of a kind, blank-filled on the right
// ("ZIP       ", "BH  SFX   "); "          " for a value outside TArcType.
std::string_view ArcTypeDisplayName(TArcType type);

// Index of an extension (dot included, compared without regard to case) in
// ".UUE", ".XXE", ".ENC", ".TAR", ".Z", ".GZ", ".ZIP", ".ZOO", ".LHA", ".LZH",
// ".ARC", ".ARJ", ".BH", ".PAK", ".CAB", ".RAR", ".EXE", ".ACE"; -1 when absent.
int ArcExtIndex(std::string_view extension);

// The kind named by the first four bytes at a candidate archive start, read
// little-endian (low half = bytes 0-1). in_executable: the candidate lies
// inside an executable. May set start_pos (the B7 92 / B7 DF rule).
TArcType ArcTypeFromSignature(bool in_executable, std::uint32_t signature,
                              std::int32_t& start_pos);

// Classifies component.ArchiveFile; sets ArcType, ArcStartPos, ArcFileSize
// and, for executables, SfxBaseOffset. Opens and closes ArchiveHandle. A failed
// block read raises platform::EInOutError after the file is closed; a failed
// close raises E_RAISE (25137) through RaiseError.
void DetectArcType(TZipCommon& component);

// The quick ZIP test: a local header at offset 0 (atZIP) or at one of the
// self-extractor offsets 7612, 15770, 25669 (atZipExe). Sets ArcType (atNA on
// failure) and ArcStartPos. ArchiveHandle must be open and ArcFileSize set.
bool IsZipArchive(TZipCommon& component);

// The TAR header checksum test on the first block (the second after a volume
// header). May set ArcStartPos. ArchiveHandle must be open, ArcFileSize set.
bool IsTarArchive(TZipCommon& component);

}  // namespace unzip
