/*
 * Reads a small temporary file through ByteFile, checking that reads advance the position and stop
 * short at the end, then checks that failed opens throw EInOutError. Each test works in its own
 * temporary folder.
 */
#include "platform/byte_file.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

using platform::ByteFile;
using platform::EInOutError;

TEST(ByteFile, ReadsSeeksAndReportsSize) {
    test_support::TempDir dir;
    test_support::WriteFile(dir / "f.bin", "0123456789");
    ByteFile file;
    file.Open((dir / "f.bin").string());
    EXPECT_EQ(file.Size(), 10);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Position(), 4);
    file.Seek(8);
    // From offset 8 of 10 bytes a request for 4 yields 2; running out of data is reported by the
    // count, not by an exception.
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    // Seeking past the end is allowed and the next read simply gives 0 bytes.
    file.Seek(100);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
}

TEST(ByteFile, FailuresCarryTheSystemTextAndThePath) {
    test_support::TempDir dir;
    ByteFile file;
    try {
        file.Open((dir / "missing.cd").string());
        FAIL() << "opened a missing file";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ENOENT);
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("missing.cd"), std::string::npos);
    }
    EXPECT_THROW(file.Open(dir.Path().string()), EInOutError);  // a folder
    EXPECT_FALSE(file.IsOpen());
    EXPECT_THROW(platform::ReadWholeFile((dir / "none").string()), EInOutError);
}

}  // namespace
