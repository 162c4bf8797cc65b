// TAwkMain and TZipCommon: the component's settings, events, timer, archive handle and setters.
#include "unzip/AwkMain.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/message_pump.h"
#include "unzip/AwkGbls.h"
#include "unzip/detect.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"

namespace unzip {
namespace {

// Day number of 1980-01-01 counted from 1899-12-30, the date-time of a packed
// MS-DOS value of 0 or of one that does not convert.
constexpr TDateTime kDosEpoch = 29221.0;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counts years from 1 March, so the leap day falls at the end of a year and needs no special
    // case. 1980-01-01 becomes year 1979, day_of_year 306, era 4, day_of_era 138732, and the
    // result is 3652; adding 25569 gives kDosEpoch, 29221.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
    // For months after February the -3 is added in unsigned arithmetic, which wraps to the right
    // month: March gives 0, December 9, while January and February give 10 and 11.
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// Of the years a packed date can hold, 1980 to 2107, only 2100 divides by four without being a
// leap year, so 29 February 2100 is rejected.
bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The directory of a path in the sense of the ExtractDir default: up to its
// last "\" or ":", without that final "\" unless it follows ":" or another
// "\" (C:\dict\010.cd gives C:\dict; C:\010.cd gives C:\).
std::string DirectoryOf(const std::string& path) {
    std::string dir = PathPart(path);
    if (!dir.empty() && dir.back() == '\\') {
        const bool keep = dir.size() >= 2 && (dir[dir.size() - 2] == ':' || dir[dir.size() - 2] == '\\');
        // A lone leading "\" is the root of the system's paths here: keep it.
        if (!keep && dir.size() > 1) dir.pop_back();
    }
    return dir;
}

}  // namespace

// --- TAwkTimer ----------------------------------------------------------------

void TAwkTimer::Start() {
    Elapsed = 0.0f;
    StartTicks = platform::TickCount();
}

void TAwkTimer::Stop() {
    StopTicks = platform::TickCount();
    // The difference is taken as 32 bits before scaling: a start of 0xFFFFFF00 and a stop of 0x100
    // give 512 ticks, or 0.512 seconds.
    Elapsed = static_cast<float>(static_cast<std::uint32_t>(StopTicks - StartTicks) * 0.001);
}

// --- TAwkFileAttr ---------------------------------------------------------------

TAwkFileAttr::TAwkFileAttr() {
    constexpr std::int32_t kInitialMask = kReadOnly | kArchive;  // 33
    AttrMask_ = kInitialMask;
    ftReadOnly_ = (kInitialMask & kReadOnly) != 0;
    ftHidden_ = (kInitialMask & kHidden) != 0;
    ftSysFile_ = (kInitialMask & kSysFile) != 0;
    ftVolumeID_ = (kInitialMask & kVolumeID) != 0;
    ftDirectory_ = (kInitialMask & kDirectory) != 0;
    ftArchive_ = (kInitialMask & kArchive) != 0;
}

void TAwkFileAttr::SetBit(std::int32_t bit, bool value) {
    if (value)
        AttrMask_ |= bit;
    else
        AttrMask_ &= ~bit;
}

void TAwkFileAttr::SetftArchive(bool value) { ftArchive_ = value; SetBit(kArchive, value); }
void TAwkFileAttr::SetftHidden(bool value) { ftHidden_ = value; SetBit(kHidden, value); }
void TAwkFileAttr::SetftReadOnly(bool value) { ftReadOnly_ = value; SetBit(kReadOnly, value); }
void TAwkFileAttr::SetftSysFile(bool value) { ftSysFile_ = value; SetBit(kSysFile, value); }
void TAwkFileAttr::SetftVolumeID(bool value) { ftVolumeID_ = value; SetBit(kVolumeID, value); }
// The starting mask 33 lacks bit 16 and the other setters leave it alone, so AttrMask does not
// show this flag; callers have to ask ftDirectory.
void TAwkFileAttr::SetftDirectory(bool value) { ftDirectory_ = value; }

// --- TAwkMain -------------------------------------------------------------------

TAwkMain::TAwkMain() : Timer(std::make_unique<TAwkTimer>()) {}

TAwkMain::~TAwkMain() {
    // The reader-wide references must not outlive the component.
    if (AwkGlobals.ActiveComponent == this) AwkGlobals.ActiveComponent = nullptr;
}

void TAwkMain::SetCancel(bool value) {
    // Stored before the messages run, so a handler called from the pump already sees the new
    // value.
    Cancel = value;
    platform::ProcessMessages();
}

// --- TZipCommon -----------------------------------------------------------------

TZipCommon::TZipCommon() : FFileAttr(std::make_unique<TAwkFileAttr>()) {
    FUseStoredDirs = true;
    FFileAttr->SetftArchive(true);
    FFileAttr->SetftReadOnly(true);
}

TZipCommon::~TZipCommon() {
    // The owner test keeps a binding made since by another component. The base destructor runs
    // after this one and drops ActiveComponent in the same way.
    if (AwkGlobals.ProgressRoutineOwner == this) {
        AwkGlobals.ProgressRoutine = nullptr;
        AwkGlobals.ProgressRoutineOwner = nullptr;
    }
}

void TZipCommon::SetArchiveFile(const std::string& value) {
    if (!value.empty()) {
        EntryCount = 0;
        // Both forms of the name are in place before detection, which receives the whole component
        // and leaves its result in FArcType.
        FArchiveFile = ToBackslashes(value);
        FArchivePath = value;
        DetectArcType(*this);
    } else {
        FArchiveFile.clear();
        FArchivePath.clear();
        AwkGlobals.ActiveComponent = nullptr;
        FArcType = atNA;
    }
}

std::string TZipCommon::ArchiveSystemPath() const {
    // ToBackslashes keeps the length, so the two forms name the same file
    // exactly when the reader's form is the assigned value's.
    if (!FArchivePath.empty() && ToBackslashes(FArchivePath) == FArchiveFile) return FArchivePath;
    // Reached when FArchiveFile was written without the setter, so that FArchivePath is empty or
    // belongs to an earlier archive.
    return SystemPath(FArchiveFile);
}

void TZipCommon::SetArcType(TArcType /*value*/) { DetectArcType(*this); }

void TZipCommon::SetExtractDir(const std::string& value) {
    if (!value.empty())
        FExtractDir = AppendBackslash(ToBackslashes(value));
    else if (!FArchiveFile.empty())
        FExtractDir = PathPart(FArchiveFile);
    else
        FExtractDir.clear();
}

void TZipCommon::SetFileSpec(const std::string& value) {
    FFileSpec = value.empty() ? std::string("*.*") : ToBackslashes(value);
}

void TZipCommon::SetZipCmntBufSize(std::int32_t value) {
    // The field starts at 0, so the range holds only once this setter has run.
    FZipCmntBufSize = std::clamp<std::int32_t>(value, 2000, 32767);
}

void TZipCommon::SetOutputName(const std::string& stored_name) {
    if (stored_name.empty()) {
        OutputName.clear();
        return;
    }
    std::string name = OemToAnsiPath(stored_name);
    // The folder found here is stored in FExtractDir, so later entries reuse it, and assigning
    // another archive does not replace it. An archive name without a folder part leaves it empty,
    // and the current directory is tried next.
    if (FExtractDir.empty()) {
        SetExtractDir(DirectoryOf(FArchiveFile));
        if (FExtractDir.empty()) {
            std::error_code error;
            // The error_code form reports a failed lookup through error instead of throwing;
            // FExtractDir then stays empty.
            const std::string current = std::filesystem::current_path(error).string();
            if (!error) SetExtractDir(current);
        }
    }
    std::string dir;
    if (FUseStoredDirs) {
        if (name.find(':') != std::string::npos) {
            name.erase(0, name.find('\\') == 2 ? 3 : 2);
        } else if (!name.empty() && name.front() == '\\') {
            name.erase(0, 1);
        }
        dir = AppendBackslash(FExtractDir) + PathPart(name);
    } else {
        // Only the last part of the stored name is used in this mode, so entries of the same name
        // from different folders get the same OutputName.
        dir = FExtractDir;
    }
    // A folder with neither a drive nor a leading "\" is rooted: "out\" becomes "\out\", and an
    // empty one becomes "\".
    if (dir.find(':') == std::string::npos && (dir.empty() || dir.front() != '\\')) dir = "\\" + dir;
    OutputName = dir + NamePart(name);
}

// Unpacks the bit fields, checks them, then adds the day count and the fraction of the day. For
// example, 0x5A216C22 holds 2025-01-01 13:33:04 and gives day 45658 plus 48784 / 86400, about
// 45658.5646.
TDateTime TZipCommon::ConvertEntryDate(std::uint32_t packed) {
    if (packed == 0) return kDosEpoch;
    // Seconds are stored in units of two, so the field values 30 and 31 give 60 and 62 and fail
    // the range check below.
    const unsigned seconds = (packed & 0x1F) * 2;
    const unsigned minutes = (packed >> 5) & 0x3F;
    const unsigned hours = (packed >> 11) & 0x1F;
    const unsigned day = (packed >> 16) & 0x1F;
    const unsigned month = (packed >> 21) & 0x0F;
    const unsigned year = 1980 + ((packed >> 25) & 0x7F);
    static constexpr unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup: the four-bit month can be 0 or 13 to 15, which would
    // index outside kMonthDays.
    if (month < 1 || month > 12 || day < 1) return kDosEpoch;
    const unsigned month_days = kMonthDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > month_days || hours > 23 || minutes > 59 || seconds > 59) return kDosEpoch;
    // 1899-12-30 is 25569 days before 1970-01-01.
    const std::int64_t days = DaysFromCivil(year, month, day) + 25569;
    return static_cast<TDateTime>(days) + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

void TZipCommon::ReportProgress(std::uint8_t percent) {
    // Calling an empty std::function throws, hence the test. The messages run with or without a
    // handler, so a cancel request can arrive during decoding.
    if (FOnProgress) FOnProgress(*this, OutputName, percent);
    platform::ProcessMessages();
}

}  // namespace unzip
