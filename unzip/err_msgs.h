// Message identifiers of the archive reader and their English texts, and the
// two ways a failure is made known: RaiseError (OnError, then E_RAISE) and
// ReportError (OnError only, silent while the active component is cancelled).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace unzip {

class TZipCommon;

// The reader's exception. It keeps only the text of the identifier; the
// identifier itself travels through OnError.
class E_RAISE : public std::runtime_error {
public:
    explicit E_RAISE(const std::string& message) : std::runtime_error(message) {}
};

// Identifiers. Many belong to archive kinds or operations this reader does not
// have; they keep their numbers so that the table stays whole.
inline constexpr std::int32_t kMsgFileIsReadOnly = 25102;
inline constexpr std::int32_t kMsgFileIsHidden = 25103;
inline constexpr std::int32_t kMsgFileIsASysFile = 25104;
inline constexpr std::int32_t kMsgFileIsADirectory = 25105;
inline constexpr std::int32_t kMsgFileIsAVolumeID = 25106;
inline constexpr std::int32_t kMsgInvalidFileAttribute = 25107;
inline constexpr std::int32_t kMsgBadFileHeader = 25108;
inline constexpr std::int32_t kMsgBadBlock = 25109;
inline constexpr std::int32_t kMsgBadHuffmanCode = 25120;
inline constexpr std::int32_t kMsgInvalidCode = 25121;
inline constexpr std::int32_t kMsgInvalidCommentHeader = 25122;
inline constexpr std::int32_t kMsgNoBEGINLine = 25123;
inline constexpr std::int32_t kMsgIncorrectNumberOfBits = 25134;
inline constexpr std::int32_t kMsgBrokenMultiVolumeChain = 25135;
inline constexpr std::int32_t kMsgWriteError = 25136;
inline constexpr std::int32_t kMsgCloseError = 25137;
inline constexpr std::int32_t kMsgIncompleteCodeSet = 25138;
inline constexpr std::int32_t kMsgCorruptInput = 25139;
inline constexpr std::int32_t kMsgErrorCreatingDir = 25150;
inline constexpr std::int32_t kMsgCrcFailed = 25151;
inline constexpr std::int32_t kMsgFileContainsInvalidDecodeTree = 25152;
inline constexpr std::int32_t kMsgInvalidDirectory = 25153;
inline constexpr std::int32_t kMsgInvalidDirectoryDefaulting = 25154;
inline constexpr std::int32_t kMsgDiskFull = 25155;
inline constexpr std::int32_t kMsgNotAccessible = 25156;
inline constexpr std::int32_t kMsgEOFNotFound = 25157;
inline constexpr std::int32_t kMsgUnexpectedEndOfFile = 25166;
inline constexpr std::int32_t kMsgUnexpectedEndOfLine = 25167;
inline constexpr std::int32_t kMsgEOLNotFound = 25168;
inline constexpr std::int32_t kMsgErrorDeletingFileS = 25169;
inline constexpr std::int32_t kMsgCommandExecFailed = 25170;
inline constexpr std::int32_t kMsgSameInputOutputName = 25171;
inline constexpr std::int32_t kMsgFileNotFound = 25172;
inline constexpr std::int32_t kMsgFileSizeDifferent = 25173;
inline constexpr std::int32_t kMsgUnknownFlags = 25230;
inline constexpr std::int32_t kMsgOpenError = 25235;
inline constexpr std::int32_t kMsgReadError = 25236;
inline constexpr std::int32_t kMsgHeaderCRCError = 25237;
inline constexpr std::int32_t kMsgHeaderIdError = 25238;
inline constexpr std::int32_t kMsgUnexpectedLineBreak = 25239;
inline constexpr std::int32_t kMsgLineBeforeBegin = 25240;
inline constexpr std::int32_t kMsgSkippedIllegalChar = 25241;
inline constexpr std::int32_t kMsgUnsupportedArcType = 25242;
inline constexpr std::int32_t kMsgInvalidFileName = 25243;
inline constexpr std::int32_t kMsgInvalidSendBitsLength = 25244;
inline constexpr std::int32_t kMsgInconsistentBitCounts = 25245;
inline constexpr std::int32_t kMsgBadLengths = 25247;
inline constexpr std::int32_t kMsgBadLocalHeader = 25248;
inline constexpr std::int32_t kMsgInsufficientLookahead = 25249;
inline constexpr std::int32_t kMsgMaximumVolumes999 = 25250;
inline constexpr std::int32_t kMsgOutOfMemory = 25253;
inline constexpr std::int32_t kMsgNoMemoryStream = 25255;
inline constexpr std::int32_t kMsgNoFileStream = 25256;
inline constexpr std::int32_t kMsgHeaderNotFound = 25257;
inline constexpr std::int32_t kMsgUnrarDllNotFound = 25258;
inline constexpr std::int32_t kMsgCabinetDllNotFound = 25259;
inline constexpr std::int32_t kMsgMultiPartGzip = 25262;
inline constexpr std::int32_t kMsgTooManyNestedDirs = 25263;
inline constexpr std::int32_t kMsgNothingToDecode = 25264;
inline constexpr std::int32_t kMsgRequiredEventNotAssigned = 25270;
inline constexpr std::int32_t kMsgOpenQuote = 25280;
inline constexpr std::int32_t kMsgOpenParen = 25281;
inline constexpr std::int32_t kMsgPasswordProtected = 25290;
inline constexpr std::int32_t kMsgSeekError = 25291;
inline constexpr std::int32_t kMsgAmbiguousTree = 25292;
inline constexpr std::int32_t kMsgNoDesktopFolder = 25293;
inline constexpr std::int32_t kMsgShellFolderLocation = 25294;
inline constexpr std::int32_t kMsgShellAllocator = 25295;
inline constexpr std::int32_t kMsgIllegalSearchText = 25296;
inline constexpr std::int32_t kMsgStackOverflow = 25297;
inline constexpr std::int32_t kMsgStreamReadWriteError = 25298;
inline constexpr std::int32_t kMsgStreamingNotSupported = 25299;
inline constexpr std::int32_t kMsgNoHighPerformanceTimer = 25300;
inline constexpr std::int32_t kMsgUnsupportedMethod = 25301;
inline constexpr std::int32_t kMsgUnknownFileType = 25302;
inline constexpr std::int32_t kMsgUnsupportedVersion = 25303;
inline constexpr std::int32_t kMsgErrorUpdatingArchive = 25310;
inline constexpr std::int32_t kMsgUserAborted = 25400;
inline constexpr std::int32_t kMsgVersionError = 25402;
inline constexpr std::int32_t kMsgRequiresWin32Api = 25450;
inline constexpr std::int32_t kMsgCabinetNeedsFirstDisk = 25901;
inline constexpr std::int32_t kMsgPreviousVolumeInSet = 25902;
inline constexpr std::int32_t kMsgNextVolumeInSet = 25903;
inline constexpr std::int32_t kMsgCabinetNotInSet = 25904;
inline constexpr std::int32_t kMsgInvalidPassword = 26517;
inline constexpr std::int32_t kMsgPasswordFailed = 26522;
inline constexpr std::int32_t kMsgSkippedFile = 26900;
inline constexpr std::int32_t kMsgNothingToDo = 26999;

// The table's text of an identifier; an empty text for an identifier that is
// not in the table.
const char* MessageText(std::int32_t id);

// Every identifier of the table in ascending order (for tools and tests).
struct MessageEntry {
    std::int32_t Id;
    const char* Text;
};
const MessageEntry* MessageTableBegin();
const MessageEntry* MessageTableEnd();

// Fires OnError of the component with exactly the arguments given, then raises
// E_RAISE with the table's text of ECode. If the handler throws, that
// exception leaves instead.
[[noreturn]] void RaiseError(TZipCommon& component, const std::string& FN, const std::string& MsgEx,
                             const std::string& VolumeID, std::int32_t ECode);

// Unless the reader-wide active component has Cancel set, fires OnError with FN
// reduced to its name part; returns normally.
void ReportError(TZipCommon& component, const std::string& FN, const std::string& MsgEx,
                 const std::string& VolumeID, std::int32_t ECode);

// The forms every site of this reader uses: MsgEx empty, VolumeID "0".
inline constexpr const char* kVolumeId = "0";
[[noreturn]] void RaiseError(TZipCommon& component, const std::string& FN, std::int32_t ECode);
void ReportError(TZipCommon& component, const std::string& FN, std::int32_t ECode);

// The name part of a path: the text after its last "\\" or ":" (FN of
// ReportError). The path part: everything up to and including that character;
// empty when there is none.
std::string NamePart(std::string_view path);
std::string PathPart(std::string_view path);

}  // namespace unzip
