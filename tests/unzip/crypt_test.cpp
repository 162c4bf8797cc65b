// Traditional encryption: the key schedule against headers Info-ZIP zip
// wrote, the check-byte rule, and independence of failed attempts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/test_support.h"
#include "tests/unzip/zip_test_archives.h"
#include "unzip/AwkGbls.h"
#include "unzip/Awktypes.h"
#include "unzip/crypt.h"

namespace {

using unzip::AwkGlobals;

struct Entry {
    unzip::LocalRecord local;
    std::string header;  // the 12 enciphered bytes
    std::string data;    // the enciphered entry data after them
};

// Takes apart the first entry of an archive that begins with its local header. The compressed size
// counts the 12 header bytes, so 777 stored bytes appear as 789 and the data is 789 - 12 bytes
// long. The local header itself must carry that size.
Entry FirstEntry(const std::string& archive) {
    Entry e;
    e.local = unzip::LocalRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(archive.data()));
    const std::size_t at = unzip::LocalRecord::kSize + e.local.NameLength + e.local.ExtraLength;
    e.header = archive.substr(at, 12);
    e.data = archive.substr(at + 12, e.local.CompressedSize - 12);
    return e;
}

// work must hold 24 bytes: the enciphered header goes into the upper 12 and its deciphered form
// appears in the lower 12. After a success the reader-wide keys stand just past the header, ready
// for Decipher.
bool Check(const Entry& e, const std::string& password, std::uint8_t* work) {
    std::memcpy(work + 12, e.header.data(), 12);
    return unzip::CheckEncryptionHeader(work, 12, e.local.Flags, e.local.Crc32, e.local.Time(), password);
}

// Works on a copy, with the keys that the last check or InitKeys left, and moves them on. A second
// call would continue the key stream, not restart it.
std::string Decipher(const std::string& data) {
    std::string out = data;
    unzip::DecryptBuffer(reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::int32_t>(out.size()));
    return out;
}

class ZipCryptoArchive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::HaveCommand("zip")) GTEST_SKIP() << "the program zip is not installed";
        plain_ = zip_test::RandomBytes(777, 11);
        test_support::WriteFile(dir_ / "p.bin", plain_);
        // Made until "wrong" fails the one-byte check (it passes once in 256).
        for (int attempt = 0; attempt < 100; ++attempt) {
            // zip would otherwise update the existing archive. A new one gets a fresh random
            // header, so another attempt can end differently.
            std::filesystem::remove(dir_ / "p.zip");
            test_support::Shell("zip -q -0 -P right p.zip p.bin", dir_.Path());
            entry_ = FirstEntry(test_support::ReadFile(dir_ / "p.zip"));
            std::uint8_t work[24];
            if (!Check(entry_, "wrong", work)) return;
        }
        FAIL() << "no archive on which the wrong password fails";
    }
    test_support::TempDir dir_;
    std::string plain_;
    Entry entry_;
};

TEST_F(ZipCryptoArchive, RightPasswordDeciphersTheData) {
    std::uint8_t work[24];
    ASSERT_TRUE(Check(entry_, "right", work));
    EXPECT_TRUE(zip_test::SameBytes(Decipher(entry_.data), plain_));
    // The enciphered copy is kept for the next attempt.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work + 12), 12), entry_.header);
    // Bit 3 of the flags decides what the last header byte was made from: the high byte of the
    // time or that of the CRC.
    const bool descriptor = entry_.local.Flags & unzip::kFlagDataDescriptor;
    EXPECT_EQ(work[11], descriptor ? static_cast<std::uint8_t>(entry_.local.Time() >> 8)
                                   : static_cast<std::uint8_t>(entry_.local.Crc32 >> 24));
}

TEST_F(ZipCryptoArchive, FailedAttemptsDoNotSpoilALaterOne) {
    std::uint8_t work[24];
    // SetUp kept an archive on which "wrong" fails. The success that follows shows that a check
    // starts its keys anew from the password and takes nothing over from the attempts before it.
    for (const char* wrong : {"wrong", "", "wrong"}) EXPECT_FALSE(Check(entry_, wrong, work));
    ASSERT_TRUE(Check(entry_, "right", work));
    EXPECT_TRUE(zip_test::SameBytes(Decipher(entry_.data), plain_));
}

TEST(ZipCrypto, EmptyPasswordLeavesTheKeysAlone) {
    // Gives the keys a known earlier state, so that an empty password that still reset them would
    // be noticed.
    unzip::InitKeys("abc");
    const std::uint32_t k0 = AwkGlobals.Key0, k1 = AwkGlobals.Key1, k2 = AwkGlobals.Key2;
    std::uint8_t work[24] = {};
    EXPECT_FALSE(unzip::CheckEncryptionHeader(work, 12, 0, 0, 0, ""));
    EXPECT_EQ(AwkGlobals.Key0, k0);
    EXPECT_EQ(AwkGlobals.Key1, k1);
    EXPECT_EQ(AwkGlobals.Key2, k2);
}

TEST(ZipCrypto, CheckByteComesFromTheTimeWithFlagBit3) {
    // Encipher a header whose last plain byte is 0xAB with the same cipher
    // (the round trip is fixed by the Info-ZIP test above), then check it
    // against a CRC and a time that disagree on their high bytes.
    const std::string password = "pw";
    std::uint8_t plain[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xAB};
    std::uint8_t work[24];
    unzip::InitKeys(password);
    for (int i = 0; i < 12; ++i) {
        // The keys advance by the plain byte, and the stream byte must be taken before that
        // update; the reverse order would give a different stream.
        work[12 + i] = static_cast<std::uint8_t>(plain[i] ^ unzip::DecryptByte());
        unzip::UpdateKeys(plain[i]);
    }
    const std::uint32_t crc_ab = 0xAB000000, crc_other = 0x11000000;
    const std::uint16_t time_ab = 0xAB00, time_other = 0x2200;
    struct Row {
        std::uint16_t flags;
        std::uint32_t crc;
        std::uint16_t time;
        bool passes;
    };
    // 0x0001 marks an encrypted entry and 0x0009 adds bit 3. Within each pair 0xAB moves between
    // the CRC and the time, so a check that read the wrong one would fail on both rows.
    const Row rows[] = {
        {0x0001, crc_ab, time_other, true},  {0x0001, crc_other, time_ab, false},
        {0x0009, crc_other, time_ab, true},  {0x0009, crc_ab, time_other, false},
    };
    for (const Row& row : rows) {
        // The enciphered half of work is not refilled between rows, so a call has to leave it as
        // it was. The plain half is written even when the check fails.
        EXPECT_EQ(unzip::CheckEncryptionHeader(work, 12, row.flags, row.crc, row.time, password), row.passes)
            << std::hex << row.flags << " " << row.crc << " " << row.time;
        EXPECT_EQ(work[11], 0xAB);
    }
}

TEST(ZipCrypto, DecryptBufferMatchesTheByteSteps) {
    const std::string data = zip_test::RandomBytes(5000, 12);
    unzip::InitKeys("key");
    std::string stepwise = data;
    for (auto& ch : stepwise) {
        const auto plain = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ unzip::DecryptByte());
        unzip::UpdateKeys(plain);
        ch = static_cast<char>(plain);
    }
    const std::uint32_t k0 = AwkGlobals.Key0, k1 = AwkGlobals.Key1, k2 = AwkGlobals.Key2;
    // Restarts the same key stream. The keys at the end are compared as well as the text, because
    // a following block would continue from them.
    unzip::InitKeys("key");
    EXPECT_EQ(Decipher(data), stepwise);
    EXPECT_EQ(AwkGlobals.Key0, k0);
    EXPECT_EQ(AwkGlobals.Key1, k1);
    EXPECT_EQ(AwkGlobals.Key2, k2);
}

}  // namespace
