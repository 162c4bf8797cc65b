// The extraction component TUnBase: its password list, ExtractToStream and the output routine (the ZIP walk is zip_walk.cpp).
#include "unzip/UnZIP.h"

#include "unzip/AwkGbls.h"
#include "unzip/err_msgs.h"

namespace unzip {

TUnBase::TUnBase() {
    FPasswords.clear();
    FProgressNotify = Ten;
    FFileSpec = "*.*";
    FSetDateTo = sdOrigDate;
    BindWriteRoutine();
}

void TUnBase::BindWriteRoutine() {
    AwkGlobals.WriteRoutine = TStreamWriteRoutine{this};
    AwkGlobals.WriteRoutineOwner = this;
}

TUnBase::~TUnBase() {
    // A routine reference bound to a destroyed component would write through
    // a dangling object.
    if (AwkGlobals.WriteRoutineOwner == this) {
        AwkGlobals.WriteRoutine = nullptr;
        AwkGlobals.WriteRoutineOwner = nullptr;
    }
}

void TUnBase::Loaded() {
    TZipCommon::Loaded();
    if (FFileSpec.empty()) FFileSpec = "*.*";
}

void TUnBase::ExtractToStream(const std::string& FileName, platform::MemoryStream* Stream) {
    AwkGlobals.ActiveComponent = this;
    // The write routine follows the last component constructed; once that one
    // is gone, an older component must not extract into nothing.
    if (!AwkGlobals.WriteRoutine) BindWriteRoutine();
    // Checked before the stream and pattern change, so this raise has nothing to undo.
    if (Stream == nullptr) RaiseError(*this, FArchiveFile, kMsgNoMemoryStream);
    AwkGlobals.OutputStream = Stream;
    const std::string kept_spec = FFileSpec;
    SetFileSpec(FileName);
    try {
        ProcessArchive();
    } catch (...) {
        SetFileSpec(kept_spec);
        Stream->SetPosition(0);
        // Cleared on failure too, so the shared pointer cannot outlive the caller's stream.
        AwkGlobals.OutputStream = nullptr;
        throw;
    }
    SetFileSpec(kept_spec);
    Stream->SetPosition(0);
    AwkGlobals.OutputStream = nullptr;
}

bool TUnBase::WriteOutput(const std::uint8_t* buffer, std::int32_t& count) {
    platform::MemoryStream* stream = AwkGlobals.OutputStream;
    std::int32_t written = 0;
    if (count > 0) {
        if (stream == nullptr) {
            written = -1;
        } else {
            try {
                stream->Write(buffer, static_cast<std::size_t>(count));
                written = count;
            } catch (const platform::EStreamWriteError&) {
                written = -1;
            }
        }
    }
    // Compare before count is overwritten: a refused 100-byte write gives -1 and false, while a
    // count of 0 succeeds even without a stream.
    const bool all = written == count;
    count = written;
    return all;
}

}  // namespace unzip
