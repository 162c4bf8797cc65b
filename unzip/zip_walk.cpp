// The ZIP walk. The central directory is the authority: method, sizes and
// CRC-32 come from the central header; the local header is read only for its
// signature, its flags, the lengths to skip and the fields of the password
// check; data descriptors are never read. Every failure is absorbed here and
// made known only through OnError; the walk delivers at most one entry.
#include "unzip/zip_walk.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "unzip/AwkGbls.h"
#include "unzip/crypt.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"
#include "unzip/file_spec_match.h"
#include "unzip/pipeline.h"
#include "platform/memory_stream.h"

namespace unzip {
namespace {

// The walk's fixed search window for the end record and the fallback scan.
constexpr std::int32_t kSearchWindow = 32768;
// The longest stored name the walk reads.
constexpr std::size_t kNameBufferSize = 256;

// Reads up to count bytes at position into buffer; the bytes not read are
// zero. Returns the number read. Seek and read failures raise.
std::int32_t ReadAt(platform::ByteFile& file, std::int64_t position, std::uint8_t* buffer, std::size_t count) {
    file.Seek(position);
    const std::size_t got = std::min(file.Read(buffer, count), count);
    std::memset(buffer + got, 0, count - got);
    return static_cast<std::int32_t>(got);
}

bool HasSignature(const std::uint8_t* bytes, std::uint32_t signature) {
    return ReadLittle32(bytes) == signature;
}

// Signed 32-bit sums wrap like the 32-bit registers of the format's offsets.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

bool FindEndRecord(TUnZIP& component) {
    const std::int64_t size = component.ArcFileSize;
    const std::int64_t window = size < kSearchWindow ? size - 1 : kSearchWindow;
    // A record needs 22 bytes after the never-examined byte 0.
    if (window < static_cast<std::int64_t>(EndRecord::kSize)) return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(window) + 2, 0);
    const std::int64_t start = size - window;
    ReadAt(component.ArchiveHandle, start, buffer.data(), static_cast<std::size_t>(window));
    for (std::int64_t k = window - 21; k >= 1; --k) {
        if (!HasSignature(&buffer[static_cast<std::size_t>(k)], kEndRecordSignature)) continue;
        std::uint8_t record[EndRecord::kSize];
        ReadAt(component.ArchiveHandle, start + k, record, sizeof record);
        component.EndRecord = EndRecord::FromBytes(record);
        return component.EndRecord.Signature == kEndRecordSignature;
    }
    return false;
}

bool ScanForCentralHeader(TUnZIP& component) {
    try {
        const std::int64_t size = component.ArcFileSize;
        const std::int64_t start = size - kSearchWindow > 0 ? size - kSearchWindow : 1;
        component.WalkEnd = component.ArcFileSize;
        const std::int64_t length = size - start - 2;  // the last two bytes are not read
        if (length > 0) {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0);
            const std::int32_t got = ReadAt(component.ArchiveHandle, start, buffer.data(), buffer.size());
            for (std::int32_t k = 1; k + 4 <= got; ++k) {
                if (!HasSignature(&buffer[static_cast<std::size_t>(k)], kCentralHeaderSignature)) continue;
                component.WalkPos = Wrap(start + k + 46);
                ReadAt(component.ArchiveHandle, start + k, component.CentralBytes,
                       CentralRecord::kSize);
                component.CentralRecord = CentralRecord::FromBytes(component.CentralBytes);
                break;
            }
        }
        return component.CentralRecord.Signature == kCentralHeaderSignature;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// One walk's state that is not a field of the component.
class Walk {
public:
    explicit Walk(TUnZIP& component) : c_(component) {}

    void Run();

private:
    void WalkOpenArchive();
    void WalkEntries(std::vector<std::uint8_t>& name_buffer);
    void ReadNextCentral();
    void ExtractEntry(const std::string& name);
    void Decode(bool encrypted);
    bool TrialDecode(std::int64_t data, const CentralRecord& central);
    bool FindPasswordAndDecode(bool& try_again, bool& decoded);
    void EndOfEntry(const std::string& name, bool password_ok, bool decoded);

    TUnZIP& c_;
    std::int32_t base_ = 0;  // offset base B: SfxBaseOffset for an archive inside an executable
    std::string password_;   // the password last tried
};

void Walk::ReadNextCentral() {
    c_.NextRecord = c_.CentralBytes;
    const std::int32_t got = ReadAt(c_.ArchiveHandle, c_.WalkPos, c_.CentralBytes, CentralRecord::kSize);
    c_.WalkPos = Wrap(static_cast<std::int64_t>(c_.WalkPos) + got);
    c_.CentralRecord = CentralRecord::FromBytes(c_.CentralBytes);
}

void Walk::Run() {
    if (c_.ArchiveFile().empty()) RaiseError(c_, c_.ArchiveFile(), kMsgInvalidFileName);
    if (!IsZipFamily(c_.ArcType())) RaiseError(c_, c_.ArchiveFile(), kMsgUnsupportedArcType);
    if (!OpenFileForRead(c_.ArchiveHandle, c_.ArchiveSystemPath())) RaiseError(c_, c_.ArchiveFile(), kMsgOpenError);

    // From here the archive is open: closed, and OnDeactivate fired, whatever
    // happens. (Handlers run outside destructors, so one that raises never
    // meets an exception already in flight.)
    const auto close = [this] {
        try {
            c_.ArchiveHandle.Close();
        } catch (...) {
            // a failure to close is ignored
        }
        if (c_.OnDeactivate()) c_.OnDeactivate()(c_);
    };
    try {
        WalkOpenArchive();
    } catch (...) {
        close();
        throw;
    }
    close();
}

void Walk::WalkOpenArchive() {
    // A stored name of up to 256 bytes and a terminating zero. Longer names
    // are seen by their first 256 bytes (the walk still steps over the whole
    // name), which also bounds the work of the wildcard comparison.
    std::vector<std::uint8_t> name_buffer(kNameBufferSize + 1, 0);
    if (!FindEndRecord(c_)) RaiseError(c_, c_.ArchiveFile(), kMsgBadFileHeader);

    const std::int32_t sfx = AwkGlobals.SfxBaseOffset;
    base_ = (static_cast<std::int64_t>(c_.ArcStartPos) - 1 == sfx && sfx > 0) ? sfx : 0;
    c_.ArcStartPos = Wrap(static_cast<std::int64_t>(c_.EndRecord.CentralOffset) + base_);
    c_.WalkStart = c_.ArcStartPos;
    c_.WalkEnd = c_.ArcFileSize;
    c_.WalkPos = c_.ArcStartPos;
    ReadNextCentral();

    if (c_.CentralRecord.Signature != kCentralHeaderSignature && !ScanForCentralHeader(c_))
        RaiseError(c_, c_.ArchiveFile(), kMsgHeaderIdError);

    if (c_.OnActivate()) c_.OnActivate()(c_);
    c_.SetCancel(false);
    const bool timed = static_cast<bool>(c_.OnElapsedTime());
    if (timed) c_.Timer->Start();
    const auto elapsed = [this, timed] {
        if (!timed) return;
        c_.Timer->Stop();
        if (c_.OnElapsedTime()) c_.OnElapsedTime()(c_, c_.Timer->Elapsed);
    };
    try {
        WalkEntries(name_buffer);
    } catch (...) {
        elapsed();
        throw;
    }
    elapsed();
}

void Walk::WalkEntries(std::vector<std::uint8_t>& name_buffer) {
    while (c_.WalkPos < c_.WalkEnd) {
        const CentralRecord& record = c_.CentralRecord;
        if (record.Signature != kCentralHeaderSignature) {
            c_.WalkPos = c_.WalkEnd;
        } else {
            if (c_.Cancel) break;
            const std::size_t want = std::min<std::size_t>(record.NameLength, kNameBufferSize);
            const std::int32_t got = ReadAt(c_.ArchiveHandle, c_.WalkPos, name_buffer.data(), want);
            name_buffer[static_cast<std::size_t>(got)] = 0;
            // The stored name is the text up to the first zero byte.
            const std::string stored(reinterpret_cast<const char*>(name_buffer.data()));
            c_.SetOutputName(stored);
            c_.WalkPos = Wrap(static_cast<std::int64_t>(c_.WalkPos) + record.NameLength);

            const std::uint8_t attributes = static_cast<std::uint8_t>(record.ExternalAttributes & 0xFF);
            bool skip = false;
            if (attributes & (kDosAttrDirectory | kDosAttrVolumeLabel)) {
                skip = true;
            } else if (c_.OutputName.empty()) {
                c_.WalkPos = c_.WalkEnd;
            } else {
                const std::string name = OemToAnsiPath(stored);
                if (!MatchFileSpec(name, c_.FileSpec())) {
                    skip = true;
                } else {
                    ExtractEntry(name);
                    c_.WalkPos = c_.WalkEnd;
                    continue;  // the loop ends: one entry per walk
                }
            }
            if (skip)
                c_.WalkPos =
                    Wrap(static_cast<std::int64_t>(c_.WalkPos) + record.ExtraLength + record.CommentLength);
        }
        ReadNextCentral();
    }
}

void Walk::ExtractEntry(const std::string& name) {
    std::uint8_t local[LocalRecord::kSize];
    ReadAt(c_.ArchiveHandle, static_cast<std::int64_t>(c_.CentralRecord.LocalHeaderOffset) + base_, local,
           sizeof local);
    c_.LocalRecord = LocalRecord::FromBytes(local);
    if (c_.LocalRecord.Signature != kLocalHeaderSignature && c_.LocalRecord.Signature != kLocalHeaderSignature250) {
        ReportError(c_, c_.OutputName, kMsgBadLocalHeader);
        return;
    }
    ++c_.EntryCount;
    bool extract = true;
    if (c_.OnBegin()) c_.OnBegin()(c_, name, c_.EntryCount, extract);
    bool password_ok = true;
    if (!extract) {
        --c_.EntryCount;
        return;
    }
    // Whether this entry's bytes went through the decoder in this walk. The
    // CRC register is reader-wide and keeps the value of whatever entry was
    // decoded last, so without this an entry refused for its password would
    // be judged by an earlier entry's CRC.
    bool decoded = false;
    try {
        const std::int64_t data = c_.ArchiveHandle.Position() + c_.LocalRecord.NameLength + c_.LocalRecord.ExtraLength;
        c_.ArchiveHandle.Seek(data);
        const bool encrypted = (c_.LocalRecord.Flags & kFlagEncrypted) != 0;
        if (encrypted) {
            password_ok = FindPasswordAndDecode(extract, decoded);
        } else {
            decoded = true;
            Decode(false);
        }
        if (!password_ok && c_.OnGetPassword()) ReportError(c_, c_.OutputName, kMsgPasswordFailed);
    } catch (...) {
        EndOfEntry(name, password_ok, decoded);
        throw;
    }
    EndOfEntry(name, password_ok, decoded);
}

void Walk::Decode(bool encrypted) {
    AwkGlobals.RunningCrc = 0xFFFFFFFF;  // the register covers this entry's bytes only
    try {
        DecodeEntry(c_, encrypted);
    } catch (...) {
        // absorbed: the CRC comparison at the end of the entry tells the outcome
    }
}

namespace {

// What the caller's stream held before an attempt: an attempt writes at the
// stream's position, so the bytes from there to the end are what it may
// overwrite, and the size is what it may grow.
struct StreamMark {
    platform::MemoryStream* stream = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    std::string overwritten;

    explicit StreamMark(platform::MemoryStream* s) : stream(s) {
        if (stream == nullptr) return;
        size = stream->Size();
        position = stream->Position();
        if (position < size)
            overwritten.assign(reinterpret_cast<const char*>(stream->Data()) + position, size - position);
    }
    void Restore() const {
        if (stream == nullptr) return;
        stream->SetPosition(position);
        if (!overwritten.empty()) stream->Write(overwritten.data(), overwritten.size());
        stream->Truncate(size);
        stream->SetPosition(position);
    }
};

}  // namespace

// An attempt that is not known to be the last: the decoder's reports and
// progress events are held back, and fired in their order only when the entry
// comes out sound (its CRC-32 matches), so a sound attempt tells exactly what
// an ordinary one does. An unsound one fires nothing; the stream, the record
// the pipeline adjusts, the archive position and Cancel are put back as they
// were, ready for the next candidate. The waiting window messages still run
// at every progress point.
bool Walk::TrialDecode(std::int64_t data, const CentralRecord& central) {
    struct Held {
        bool progress;
        std::string fn, msg_ex, volume_id;
        std::int32_t code;
        std::uint8_t percent;
    };
    std::vector<Held> held;
    const StreamMark mark(AwkGlobals.OutputStream);
    TOnError on_error = c_.OnError();
    TOnProgress on_progress = c_.OnProgress();
    if (on_error)
        c_.SetOnError([&held](TZipCommon&, const std::string& fn, const std::string& msg_ex,
                              const std::string& volume_id, std::int32_t code) {
            held.push_back({false, fn, msg_ex, volume_id, code, 0});
        });
    if (on_progress)
        c_.SetOnProgress([&held](TZipCommon&, const std::string& fn, std::uint8_t percent) {
            held.push_back({true, fn, {}, {}, 0, percent});
        });
    const auto give_back = [&] {
        c_.SetOnError(std::move(on_error));
        c_.SetOnProgress(std::move(on_progress));
    };
    try {
        c_.ArchiveHandle.Seek(data);
        c_.CentralRecord = central;
        Decode(true);
    } catch (...) {
        give_back();
        throw;
    }
    give_back();
    if (~AwkGlobals.RunningCrc == c_.CentralRecord.Crc32) {
        for (const Held& event : held) {
            if (event.progress) {
                if (c_.OnProgress()) c_.OnProgress()(c_, event.fn, event.percent);
            } else if (c_.OnError()) {
                c_.OnError()(c_, event.fn, event.msg_ex, event.volume_id, event.code);
            }
        }
        return true;
    }
    mark.Restore();
    c_.CentralRecord = central;
    c_.Cancel = false;
    return false;
}

// Every candidate is tried: a wrong password passes the one-byte header check
// about once in 256, and its entry then deciphers into noise that fails
// decoding or the CRC. So each list password that passes is decoded in turn
// until one gives a sound entry. The last list password that passes, when no
// OnGetPassword handler follows, is decoded as an ordinary attempt (its
// reports and partial bytes are the outcome); every other attempt is a trial.
// A handler's password that passes the check but fails as a trial counts as
// a failed round.
bool Walk::FindPasswordAndDecode(bool& try_again, bool& decoded) {
    constexpr std::uint8_t n = kEncryptionHeaderSize;
    std::uint8_t work[2 * n] = {};
    const std::size_t got = std::min<std::size_t>(c_.ArchiveHandle.Read(work, n), n);
    std::memset(work + got, 0, n - got);
    std::memcpy(work + n, work, n);
    const std::int64_t data = c_.ArchiveHandle.Position();
    const CentralRecord central = c_.CentralRecord;

    const std::uint16_t flags = c_.LocalRecord.Flags;
    const std::uint32_t crc = c_.LocalRecord.Crc32;
    const std::uint16_t time = c_.LocalRecord.Time();
    const auto check = [&](const std::string& password) {
        return CheckEncryptionHeader(work, n, flags, crc, time, password);
    };

    // Every entry of the list is tried, however long it is: the loop is
    // bounded by the list itself, never by a count of a narrower width (one
    // held in 8 bits would try nothing of a list of 256 and 44 of one of 300).
    std::vector<std::size_t> passing;
    for (std::size_t i = 0; i < c_.FPasswords.size(); ++i)
        if (check(c_.FPasswords[i])) passing.push_back(i);
    const bool handler = static_cast<bool>(c_.OnGetPassword());
    for (std::size_t k = 0; k < passing.size(); ++k) {
        // A handler may change the list; the candidates are copies.
        password_ = c_.FPasswords[passing[k]];
        check(password_);  // the keys as this password leaves them
        decoded = true;
        if (k + 1 == passing.size() && !handler) {
            c_.ArchiveHandle.Seek(data);
            c_.CentralRecord = central;
            Decode(true);
            return true;
        }
        if (TrialDecode(data, central)) return true;
        decoded = false;
    }
    // The handler's first round sees the last password of the list.
    password_ = c_.FPasswords.empty() ? std::string() : c_.FPasswords.back();
    if (!handler) return false;
    for (int round = 0; round < 3; ++round) {
        try_again = true;
        c_.OnGetPassword()(c_, c_.OutputName, password_, try_again);
        if (!try_again) return false;
        if (check(password_)) {
            decoded = true;
            if (TrialDecode(data, central)) {
                c_.FPasswords.insert(c_.FPasswords.begin(), password_);
                return true;
            }
            decoded = false;
        }
        password_.clear();
        ReportError(c_, c_.OutputName, kMsgInvalidPassword);
    }
    return false;
}

// CRC_PASS is true only for an entry decoded in this walk whose bytes written
// have the central directory's CRC-32; an entry refused for its password
// never passes, whatever an earlier extraction left in the register.
void Walk::EndOfEntry(const std::string& name, bool password_ok, bool decoded) {
    const bool crc_pass = decoded && ~AwkGlobals.RunningCrc == c_.CentralRecord.Crc32;
    if (c_.OnEnd())
        c_.OnEnd()(c_, name, crc_pass);
    else if (password_ok && decoded && !crc_pass && !AwkGlobals.OutputRefused)  // cut at the bound, not damaged
        ReportError(c_, c_.OutputName, kMsgCrcFailed);
}

}  // namespace

void TUnZIP::ProcessArchive() {
    EntryCount = 0;
    NextRecord = nullptr;
    WalkPos = 0;
    SetOutputName(std::string());
    AwkGlobals.ProgressRoutine = [this](std::uint8_t percent) { ReportProgress(percent); };
    AwkGlobals.ProgressRoutineOwner = this;
    ProgressStepPercent = static_cast<std::uint8_t>(5 * (static_cast<int>(FProgressNotify) + 1));
    try {
        Walk(*this).Run();
    } catch (const std::exception&) {
        // Absorbed: the client hears of failures through OnError only.
    }
}

}  // namespace unzip
