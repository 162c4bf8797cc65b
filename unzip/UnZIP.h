// The extraction component: TUnBase (password list, file name pattern,
// ExtractToStream) and TUnZIP (the ZIP walk). A client names an archive in
// ArchiveFile and calls ExtractToStream with an entry name and a memory
// stream; the first matching entry is decrypted, decoded and appended to the
// stream, which is then rewound. Every failure inside the walk is absorbed and
// made known only through OnError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "unzip/AwkMain.h"

namespace unzip {

class TUnBase : public TZipCommon {
public:
    // Binds the reader-wide write routine to this object's WriteOutput.
    TUnBase();
    ~TUnBase() override;

    // Sets FileSpec to "*.*" when it is empty.
    void Loaded() override;

    // Delivers at most one entry (the first whose stored name matches
    // FileName, "/" read as "\") into Stream at its current position, then
    // sets the stream's position to 0 and restores FileSpec. Raises E_RAISE
    // (after OnError 25255) only when Stream is absent.
    void ExtractToStream(const std::string& FileName, platform::MemoryStream* Stream);

    // Does nothing here; TUnZIP overrides it with the ZIP walk.
    virtual void ProcessArchive() {}

    // The write routine: writes count bytes of buffer at the position of the
    // reader-wide OutputStream. A write the stream refuses (its write-error
    // exception) counts as -1 bytes written. Returns true when all bytes were
    // written and then sets count to that number.
    bool WriteOutput(const std::uint8_t* buffer, std::int32_t& count);

    // --- published properties ---------------------------------------------
    const std::vector<std::string>& Passwords() const { return FPasswords; }
    // The component's own list becomes a copy of the given lines.
    void SetPasswords(const std::vector<std::string>& lines) { FPasswords = lines; }

    TCpuType CpuType() const { return FCpuType; }
    void SetCpuType(TCpuType value) { FCpuType = value; }

private:
    void BindWriteRoutine();

    TCpuType FCpuType = cptAuto;
};

// The write routine a component binds (AwkGlobals.WriteRoutine): its
// WriteOutput. The decoders recognise it (entry_io.h, StreamRoom) and may then
// produce their bytes straight into the caller's stream, where WriteOutput
// would have copied them to.
struct TStreamWriteRoutine {
    TUnBase* Owner;
    bool operator()(const std::uint8_t* buffer, std::int32_t& count) const { return Owner->WriteOutput(buffer, count); }
};

class TUnZIP : public TUnBase {
public:
    TUnZIP() = default;

    // The ZIP walk (zip_walk.cpp). Raises nothing.
    void ProcessArchive() override;

    // The bytes of the central record last read (CentralRecord is decoded
    // from them); a short read leaves zeros after the bytes read.
    std::uint8_t CentralBytes[unzip::CentralRecord::kSize] = {};
    // The record buffer the walk reads next and its length (46, the central record).
    std::uint8_t* NextRecord = nullptr;
    std::int32_t NextRecordLength = static_cast<std::int32_t>(unzip::CentralRecord::kSize);
};

}  // namespace unzip
