// The reader's message table and RaiseError / ReportError.
#include "unzip/err_msgs.h"

#include <algorithm>
#include <iterator>

#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"

namespace unzip {
namespace {

// Sorted by identifier; MessageText searches it by halves.
constexpr MessageEntry kMessages[] = {
    {kMsgFileIsReadOnly, "File is read-only"},
    {kMsgFileIsHidden, "File is hidden"},
    {kMsgFileIsASysFile, "File is a SysFile"},
    {kMsgFileIsADirectory, "File is a directory"},
    {kMsgFileIsAVolumeID, "File is a VolumeID"},
    {kMsgInvalidFileAttribute, "Invalid file attribute"},
    {kMsgBadFileHeader, "Bad file header"},
    {kMsgBadBlock, "Bad block"},
    {kMsgBadHuffmanCode, "Bad Huffman code"},
    {kMsgInvalidCode, "Invalid code encountered"},
    {kMsgInvalidCommentHeader, "Invalid comment header"},
    {kMsgNoBEGINLine, "No BEGIN line"},
    {kMsgIncorrectNumberOfBits, "Incorrect number of bits"},
    {kMsgBrokenMultiVolumeChain, "Broken multi-volume chain"},
    {kMsgWriteError, "Error writing to file"},
    {kMsgCloseError, "Error closing file"},
    {kMsgIncompleteCodeSet, "Incomplete code set"},
    {kMsgCorruptInput, "Corrupt input"},
    {kMsgErrorCreatingDir, "Error creating dir"},
    {kMsgCrcFailed, "File fails CRC check"},
    {kMsgFileContainsInvalidDecodeTree, "File contains invalid decode tree"},
    {kMsgInvalidDirectory, "Invalid directory"},
    {kMsgInvalidDirectoryDefaulting, "Invalid directory... defaulting to current"},
    {kMsgDiskFull, "Disk full"},
    {kMsgNotAccessible, "is not accessible."},
    {kMsgEOFNotFound, "EOF not found"},
    {kMsgUnexpectedEndOfFile, "Unexpected end of file"},
    {kMsgUnexpectedEndOfLine, "Unexpected end of line"},
    {kMsgEOLNotFound, "EOL not found"},
    {kMsgErrorDeletingFileS, "Error deleting file(s)"},
    {kMsgCommandExecFailed, "Command exec failed"},
    {kMsgSameInputOutputName, "Same input and output file-names"},
    {kMsgFileNotFound, "File not found"},
    {kMsgFileSizeDifferent, "File size different"},
    {kMsgUnknownFlags, "Warning, unknown flags"},
    {kMsgOpenError, "Error opening file"},
    {kMsgReadError, "Error reading file or unexpected end of file"},
    {kMsgHeaderCRCError, "Header CRC error"},
    {kMsgHeaderIdError, "Header ID error"},
    {kMsgUnexpectedLineBreak, "Unexpected line break"},
    {kMsgLineBeforeBegin, "Line found before 'BEGIN'"},
    {kMsgSkippedIllegalChar, "Skipped illegal char"},
    {kMsgUnsupportedArcType, "Invalid or unsupported archive type for this operation"},
    {kMsgInvalidFileName, "Invalid file name"},
    {kMsgInvalidSendBitsLength, "Invalid length in send_bits"},
    {kMsgInconsistentBitCounts, "Inconsistent bit counts - gencodes"},
    {kMsgBadLengths, "Bad lengths"},
    {kMsgBadLocalHeader, "Inconsistant local header"},
    {kMsgInsufficientLookahead, "Insufficient lookahead"},
    {kMsgMaximumVolumes999, "Maximum volumes 999"},
    {kMsgOutOfMemory, "Out of memory"},
    {kMsgNoMemoryStream, "Uninitialized TMemoryStream object"},
    {kMsgNoFileStream, "Uninitialized TFileStream object"},
    {kMsgHeaderNotFound, "Header not found. File may be corrupt"},
    {kMsgUnrarDllNotFound, "Unrar.dll not found"},
    {kMsgCabinetDllNotFound, "Cabinet.dll not found"},
    {kMsgMultiPartGzip, "Multi-Part GZIP files not supported"},
    {kMsgTooManyNestedDirs, "Too many nested dirs"},
    {kMsgNothingToDecode, "Nothing to decode"},
    {kMsgRequiredEventNotAssigned, "Required event not assigned"},
    {kMsgOpenQuote, "Open quote, but no close quote"},
    {kMsgOpenParen, "Open paran, but no close paran"},
    {kMsgPasswordProtected, "Password protected"},
    {kMsgSeekError, "Seek error"},
    {kMsgAmbiguousTree, "Ambiguous Shannon-Fano decode tree encountered"},
    {kMsgNoDesktopFolder, "No desktop folder"},
    {kMsgShellFolderLocation, "Error getting SHGetSpecialFolderLocation"},
    {kMsgShellAllocator, "Error getting Shell memory allocator"},
    {kMsgIllegalSearchText, "Illegal text for search mode"},
    {kMsgStackOverflow, "Stack overflow"},
    {kMsgStreamReadWriteError, "Stream read/write error"},
    {kMsgStreamingNotSupported, "Streaming not supported with this archive type"},
    {kMsgNoHighPerformanceTimer, "Hardware does not support high performance timing"},
    {kMsgUnsupportedMethod, "Unsupported compression method"},
    {kMsgUnknownFileType, "Unknown file type"},
    {kMsgUnsupportedVersion, "Unsupported version"},
    {kMsgErrorUpdatingArchive, "Error updating archive"},
    {kMsgUserAborted, "User Aborted"},
    {kMsgVersionError, "Version error"},
    {kMsgRequiresWin32Api, "Requires Win32 api"},
    {kMsgCabinetNeedsFirstDisk, "Extraction of this cabinet requires first disk of set"},
    {kMsgPreviousVolumeInSet, "Previous volume in set"},
    {kMsgNextVolumeInSet, "Next volume in set"},
    {kMsgCabinetNotInSet, "Cabinet does not belong with this set"},
    {kMsgInvalidPassword, "Invalid password"},
    {kMsgPasswordFailed, "Password failed"},
    {kMsgSkippedFile, "Skipped File"},
    {kMsgNothingToDo, "Nothing to do"},
};

}  // namespace

// With MessageTableEnd this gives the half-open range of the table, which is otherwise invisible
// outside this source. The entries have static storage, so the pointers stay valid and must not be
// freed.
const MessageEntry* MessageTableBegin() { return std::begin(kMessages); }
// One past the last entry: a bound to compare against, not to dereference.
const MessageEntry* MessageTableEnd() { return std::end(kMessages); }

// The result is never null and points to a string literal, so the caller may keep it without
// copying.
const char* MessageText(std::int32_t id) {
    // Finds the first entry whose Id is not below id. This relies on the table's ascending order:
    // an entry added out of place could make its own or other identifiers unfindable.
    const auto* it = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                                      [](const MessageEntry& e, std::int32_t v) { return e.Id < v; });
    // The end test must come first, since the end pointer cannot be read. An id of 27000 lies
    // above the last entry, 26999, and stops there; 25110 falls in a gap, so the search lands on
    // 25120 and the comparison rejects it.
    if (it == std::end(kMessages) || it->Id != id) return "";
    return it->Text;
}

std::string NamePart(std::string_view path) {
    // Whichever of the two separators comes last decides. In "C:\docs\a.txt" it is at index 7,
    // giving "a.txt"; "C:a.txt" also gives "a.txt". A forward slash does not separate.
    const std::size_t at = path.find_last_of("\\:");
    // A path ending in a separator gives an empty name, as substr accepts a start equal to the
    // length. The result owns its characters and may outlive the view.
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string PathPart(std::string_view path) {
    const std::size_t at = path.find_last_of("\\:");
    // Keeping the separator means PathPart followed by NamePart joins back to the original path:
    // "C:\docs\" and "a.txt".
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

void RaiseError(TZipCommon& component, const std::string& FN, const std::string& MsgEx,
                const std::string& VolumeID, std::int32_t ECode) {
    // The handler runs before the throw and receives FN unshortened, unlike in ReportError.
    // Without a handler this step is skipped.
    if (component.OnError()) component.OnError()(component, FN, MsgEx, VolumeID, ECode);
    // Thrown even when the handler returns normally, which the [[noreturn]] declaration depends
    // on. A code missing from the table still raises, with an empty text.
    throw E_RAISE(MessageText(ECode));
}

// A caller must be ready to carry on afterwards, since nothing here tells it whether the handler
// ran or was skipped. With no active component, the report is treated as not cancelled.
void ReportError(TZipCommon& component, const std::string& FN, const std::string& MsgEx,
                 const std::string& VolumeID, std::int32_t ECode) {
    // The flag consulted is the active component's, the one whose extraction
    // is under way (in this system the same component).
    if (AwkGlobals.ActiveComponent != nullptr && AwkGlobals.ActiveComponent->Cancel) return;
    // The event fires on the component passed in, even if the active one is another object.
    if (component.OnError()) component.OnError()(component, NamePart(FN), MsgEx, VolumeID, ECode);
}

void RaiseError(TZipCommon& component, const std::string& FN, std::int32_t ECode) {
    // Five arguments select the long overload, so this does not call itself.
    RaiseError(component, FN, std::string(), kVolumeId, ECode);
}

void ReportError(TZipCommon& component, const std::string& FN, std::int32_t ECode) {
    // The cancel test and the name shortening happen in the long form, so they apply here too.
    ReportError(component, FN, std::string(), kVolumeId, ECode);
}

}  // namespace unzip
