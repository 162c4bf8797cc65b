// Shared helpers of the archive-reader tests: test data, archives made by
// real tools, an event recorder and one-call extraction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_writer.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/crypt.h"
#include "unzip/crc32.h"

namespace zip_test {

namespace fs = std::filesystem;

// Incompressible bytes, the same for the same seed.
inline std::string RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The CRC-32 a header declares, by the tests' own bitwise definition (not
// the reader's tables).
inline std::uint32_t Crc32Of(const std::string& bytes) { return test_support::Crc32(bytes); }

// Byte-for-byte equality that reports sizes and the first difference instead
// of printing whole entries.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "got " << actual.size() << " bytes, expected " << expected.size()
                                         << "; first difference at offset " << at;
}

// Runs a Python script (zipfile and friends) in dir; fails the test when it fails.
inline void Python(const fs::path& dir, const std::string& script) {
    test_support::WriteFile(dir / "make.py", script);
    const auto result = test_support::Run({"python3", (dir / "make.py").string()}, {}, dir);
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

struct ErrorReport {
    std::string FN;
    std::string MsgEx;
    std::string VolumeID;
    std::int32_t ECode = 0;
};

// Records every event of a component in firing order.
struct EventLog {
    std::vector<std::string> events;
    std::vector<ErrorReport> errors;

    // OnEnd and OnGetPassword change what the walk does, so they are attached
    // only on request.
    void Attach(unzip::TUnZIP& c, bool with_on_end = false) {
        c.SetOnActivate([this](unzip::TZipCommon&) { events.push_back("OnActivate"); });
        c.SetOnDeactivate([this](unzip::TZipCommon&) { events.push_back("OnDeactivate"); });
        c.SetOnBegin([this](unzip::TZipCommon&, const std::string& FN, std::int32_t RecNum, bool&) {
            events.push_back("OnBegin " + FN + " " + std::to_string(RecNum));
        });
        c.SetOnProgress([this](unzip::TZipCommon&, const std::string&, std::uint8_t p) {
            events.push_back("OnProgress " + std::to_string(p));
        });
        c.SetOnElapsedTime([this](unzip::TZipCommon&, float) { events.push_back("OnElapsedTime"); });
        c.SetOnError([this](unzip::TZipCommon&, const std::string& FN, const std::string& MsgEx,
                            const std::string& VolumeID, std::int32_t ECode) {
            events.push_back("OnError " + FN + " " + std::to_string(ECode));
            errors.push_back({FN, MsgEx, VolumeID, ECode});
        });
        if (with_on_end)
            c.SetOnEnd([this](unzip::TZipCommon&, const std::string& FN, bool pass) {
                events.push_back("OnEnd " + FN + (pass ? " pass" : " fail"));
            });
    }
};

// Assigns the archive (running detection) and extracts one entry into a
// fresh stream; returns the stream's bytes.
inline std::string Extract(unzip::TUnZIP& c, const fs::path& archive, const std::string& entry,
                           std::size_t limit = platform::MemoryStream::kUnlimited) {
    c.SetArchiveFile(archive.string());
    platform::MemoryStream stream(limit);
    c.ExtractToStream(entry, &stream);
    EXPECT_EQ(stream.Position(), 0u);
    return std::string(stream.View());
}

// The bytes of a file with one little-endian 16- or 32-bit field replaced.
inline void Patch(std::string& bytes, std::size_t offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::size_t Find(const std::string& bytes, const std::string& what, std::size_t from = 0) {
    const auto at = bytes.find(what, from);
    EXPECT_NE(at, std::string::npos) << "signature not found";
    return at;
}

// Whether a password passes the one-byte header check of the encrypted entry
// whose local header starts at offset. A wrong password passes it once in 256
// tries, so tests that rely on a wrong one failing make sure it does.
inline bool HeaderCheckPasses(const std::string& archive, std::size_t offset, const std::string& password) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(archive.data()) + offset;
    const auto local = unzip::LocalRecord::FromBytes(bytes);
    std::uint8_t work[24];
    const std::size_t header = unzip::LocalRecord::kSize + local.NameLength + local.ExtraLength;
    for (int i = 0; i < 12; ++i) work[12 + i] = bytes[header + static_cast<std::size_t>(i)];
    return unzip::CheckEncryptionHeader(work, 12, local.Flags, local.Crc32, local.Time(), password);
}

inline const std::string kLocalSig("PK\x03\x04", 4);
inline const std::string kCentralSig("PK\x01\x02", 4);
inline const std::string kEndSig("PK\x05\x06", 4);

}  // namespace zip_test
