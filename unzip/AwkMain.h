// The lower layers of the extraction component: TAwkMain (cancel flag,
// timer, archive handle, counters) and TZipCommon (archive settings, events,
// record copies of the walk, output naming, the ArchiveFile and ArcType
// setters), with the elapsed-time timer and the attribute filter they own.
//
// Published properties have a getter and a setter; the reader's own routines
// (walk, detection, pipeline, decoders) use the plain fields, which are public
// and keep the names the reader's documentation gives them. Backing fields of
// properties that those routines must store without running the setter carry
// an F prefix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "unzip/Awktypes.h"

namespace unzip {

class TZipCommon;

// Measures the time of one walk with the 32-bit millisecond tick counter.
class TAwkTimer {
public:
    std::uint32_t StartTicks = 0;
    std::uint32_t StopTicks = 0;
    float Elapsed = 0.0f;  // seconds

    void Start();
    // Elapsed := (StopTicks - StartTicks) * 0.001; the unsigned difference
    // stays right across a wrap of the counter.
    void Stop();
};

// Attribute filter (MS-DOS attribute bits). Owned by every TZipCommon as
// FileAttr; the ZIP walk does not consult it.
class TAwkFileAttr {
public:
    static constexpr std::int32_t kReadOnly = 1;
    static constexpr std::int32_t kHidden = 2;
    static constexpr std::int32_t kSysFile = 4;
    static constexpr std::int32_t kVolumeID = 8;
    static constexpr std::int32_t kDirectory = 16;
    static constexpr std::int32_t kArchive = 32;

    TAwkFileAttr();  // every flag from the mask 33: ftReadOnly and ftArchive

    std::int32_t AttrMask() const { return AttrMask_; }
    bool ftArchive() const { return ftArchive_; }
    bool ftHidden() const { return ftHidden_; }
    bool ftReadOnly() const { return ftReadOnly_; }
    bool ftSysFile() const { return ftSysFile_; }
    bool ftVolumeID() const { return ftVolumeID_; }
    bool ftDirectory() const { return ftDirectory_; }

    // Each stores the flag and sets or clears its bit in AttrMask...
    void SetftArchive(bool value);
    void SetftHidden(bool value);
    void SetftReadOnly(bool value);
    void SetftSysFile(bool value);
    void SetftVolumeID(bool value);
    // ...except this one, which stores the flag only.
    void SetftDirectory(bool value);

private:
    void SetBit(std::int32_t bit, bool value);

    std::int32_t AttrMask_ = 0;
    bool ftArchive_ = false;
    bool ftHidden_ = false;
    bool ftReadOnly_ = false;
    bool ftSysFile_ = false;
    bool ftVolumeID_ = false;
    bool ftDirectory_ = false;
};

// Event types. Sender is always the component; references are in/out.
using TNotifyEvent = std::function<void(TZipCommon& Sender)>;
using TOnBegin = std::function<void(TZipCommon& Sender, const std::string& FN, std::int32_t RecNum, bool& Extract)>;
using TOnGetPassword =
    std::function<void(TZipCommon& Sender, const std::string& FN, std::string& Password, bool& TryAgain)>;
using TOnProgress = std::function<void(TZipCommon& Sender, const std::string& FN, std::uint8_t Progress)>;
using TOnEnd = std::function<void(TZipCommon& Sender, const std::string& FN, bool CRC_PASS)>;
using TOnError = std::function<void(TZipCommon& Sender, const std::string& FN, const std::string& MsgEx,
                                    const std::string& VolumeID, std::int32_t ECode)>;
using TOnElapsedTime = std::function<void(TZipCommon& Sender, float ElapsedTime)>;
// A date-time is a day count from 1899-12-30 with the time of day as fraction.
using TDateTime = double;
using TOnFileExists =
    std::function<void(TZipCommon& Sender, const std::string& FN, TDateTime FileDate, bool& Accept)>;

class TAwkMain {
public:
    TAwkMain();
    virtual ~TAwkMain();
    TAwkMain(const TAwkMain&) = delete;
    TAwkMain& operator=(const TAwkMain&) = delete;

    // Cancel := value, then the waiting window messages run, so that the user
    // interface stays responsive.
    void SetCancel(bool value);

    bool Cancel = false;
    std::unique_ptr<TAwkTimer> Timer;
    platform::ByteFile ArchiveHandle;     // open only while detection or a walk runs
    std::uint8_t ProgressStepPercent = 0; // 5, 10, 15, 20 or 25; set by each walk
    std::int32_t EntryCount = 0;          // entries matched in the current walk
    std::int32_t CompressedLeft = 0;      // compressed bytes of the entry not yet consumed
    std::int32_t ProgressStep = 0;        // compressed bytes between two progress reports
};

class TZipCommon : public TAwkMain {
public:
    // The size of the header buffer detection reads a TAR header into.
    static constexpr std::size_t kHeaderBufferSize = 512;

    TZipCommon();
    ~TZipCommon() override;

    // After the properties were read from a stored form.
    virtual void Loaded() {}

    // Sets OutputName from a stored entry name (an empty name empties it).
    virtual void SetOutputName(const std::string& stored_name);
    // Packed MS-DOS date and time (time in the low 16 bits, date in the high
    // 16 bits) to a date-time; 0 or a value that does not convert gives
    // 1980-01-01 00:00 (day 29221).
    virtual TDateTime ConvertEntryDate(std::uint32_t packed);

    // Fires OnProgress with OutputName and the percentage, then lets the
    // waiting window messages run.
    void ReportProgress(std::uint8_t percent);

    // --- published properties ---------------------------------------------
    const std::string& ArchiveFile() const { return FArchiveFile; }
    // Not empty: EntryCount := 0, the name stored with ToBackslashes and
    // detection run. Empty: name and ActiveComponent cleared, ArcType atNA.
    // The value as given is kept too: it is the path the system opens.
    virtual void SetArchiveFile(const std::string& value);
    // The path of the archive as the system knows it. A path is the system's
    // bytes, not text: the value last assigned passes to the system byte for
    // byte, whatever the folder names hold (any script, bytes that are not
    // UTF-8, a "\" inside a Linux name). ArchiveFile is the reader's form of
    // it, for names, messages and OutputName; when it was set directly, its
    // own system form is used.
    std::string ArchiveSystemPath() const;

    TArcType ArcType() const { return FArcType; }
    // Runs detection; the value given is ignored.
    virtual void SetArcType(TArcType value);

    const std::string& ExtractDir() const { return FExtractDir; }
    void SetExtractDir(const std::string& value);

    const std::string& FileSpec() const { return FFileSpec; }
    // Empty gives "*.*"; otherwise the text through ToBackslashes.
    void SetFileSpec(const std::string& value);

    std::int32_t ZipCmntBufSize() const { return FZipCmntBufSize; }
    // Clamped to 2000..32767.
    void SetZipCmntBufSize(std::int32_t value);

    TProgressNotify ProgressNotify() const { return FProgressNotify; }
    void SetProgressNotify(TProgressNotify value) { FProgressNotify = value; }

    TSetDate SetDateTo() const { return FSetDateTo; }
    void SetSetDateTo(TSetDate value) { FSetDateTo = value; }

    bool UseStoredDirs() const { return FUseStoredDirs; }
    void SetUseStoredDirs(bool value) { FUseStoredDirs = value; }

    TAwkFileAttr& FileAttr() { return *FFileAttr; }
    const TAwkFileAttr& FileAttr() const { return *FFileAttr; }

    // --- events -------------------------------------------------------------
    const TOnElapsedTime& OnElapsedTime() const { return FOnElapsedTime; }
    void SetOnElapsedTime(TOnElapsedTime handler) { FOnElapsedTime = std::move(handler); }
    const TOnError& OnError() const { return FOnError; }
    void SetOnError(TOnError handler) { FOnError = std::move(handler); }
    const TNotifyEvent& OnActivate() const { return FOnActivate; }
    void SetOnActivate(TNotifyEvent handler) { FOnActivate = std::move(handler); }
    const TNotifyEvent& OnDeactivate() const { return FOnDeactivate; }
    void SetOnDeactivate(TNotifyEvent handler) { FOnDeactivate = std::move(handler); }
    const TOnBegin& OnBegin() const { return FOnBegin; }
    void SetOnBegin(TOnBegin handler) { FOnBegin = std::move(handler); }
    const TOnEnd& OnEnd() const { return FOnEnd; }
    void SetOnEnd(TOnEnd handler) { FOnEnd = std::move(handler); }
    const TOnFileExists& OnFileExists() const { return FOnFileExists; }
    void SetOnFileExists(TOnFileExists handler) { FOnFileExists = std::move(handler); }
    const TOnProgress& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TOnProgress handler) { FOnProgress = std::move(handler); }
    const TOnGetPassword& OnGetPassword() const { return FOnGetPassword; }
    void SetOnGetPassword(TOnGetPassword handler) { FOnGetPassword = std::move(handler); }

    // --- fields of the walk and of detection ----------------------------------
    std::int32_t ArcStartPos = 0;  // detection: data start + 1; the walk: central-directory position
    TArcType FArcType = atNA;      // detection stores its result here
    // Copies of the records being walked (the decoders read the entry's
    // method, flags, sizes and CRC from CentralRecord).
    unzip::LocalRecord LocalRecord;
    unzip::CentralRecord CentralRecord;
    unzip::EndRecord EndRecord;
    std::uint8_t HeaderBuffer[kHeaderBufferSize] = {};  // detection's TAR header
    std::string FArchiveFile;
    std::string FArchivePath;      // the value assigned, as the system's bytes
    std::int32_t WalkStart = 0;    // where the walk started
    std::int32_t WalkEnd = 0;      // = ArcFileSize
    std::int32_t WalkPos = 0;      // position of the next central record
    std::int32_t ArcFileDate = 0;
    std::int32_t ArcFileSize = 0;
    std::vector<std::string> FPasswords;
    std::string OutputName;        // output path of the current entry; only a name

protected:
    TSetDate FSetDateTo = sdOrigDate;
    std::string FExtractDir;
    std::unique_ptr<TAwkFileAttr> FFileAttr;
    TProgressNotify FProgressNotify = Five;
    std::int32_t FZipCmntBufSize = 0;
    bool FUseStoredDirs = true;
    std::string FFileSpec;

    TOnElapsedTime FOnElapsedTime;
    TOnError FOnError;
    TNotifyEvent FOnActivate;
    TNotifyEvent FOnDeactivate;
    TOnBegin FOnBegin;
    TOnEnd FOnEnd;
    TOnFileExists FOnFileExists;
    TOnProgress FOnProgress;
    TOnGetPassword FOnGetPassword;
};

}  // namespace unzip
