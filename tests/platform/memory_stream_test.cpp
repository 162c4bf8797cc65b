#include "platform/memory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using platform::MemoryStream;

TEST(MemoryStream, WritesAtPositionAndGrows) {
    MemoryStream stream;
    stream.Write("hello", 5);
    stream.SetPosition(1);
    stream.Write("EL", 2);
    EXPECT_EQ(stream.View(), "hELlo");
    EXPECT_EQ(stream.Position(), 3u);
    stream.SetPosition(7);
    stream.Write("!", 1);
    EXPECT_EQ(stream.View(), std::string("hELlo\0\0!", 8));
}

TEST(MemoryStream, ReadsFromPosition) {
    MemoryStream stream;
    stream.Write("abcdef", 6);
    stream.SetPosition(4);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
    stream.SetPosition(100);
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
}

TEST(MemoryStream, RefusesToGrowPastItsLimitAndKeepsWhatItHas) {
    MemoryStream stream(8);
    stream.Write("12345678", 8);  // exactly the limit
    EXPECT_THROW(stream.Write("9", 1), platform::EStreamWriteError);
    EXPECT_EQ(stream.View(), "12345678");
    EXPECT_EQ(stream.Position(), 8u);
    stream.SetPosition(6);
    EXPECT_THROW(stream.Write("abc", 3), platform::EStreamWriteError);
    EXPECT_EQ(stream.View(), "12345678");
    stream.SetPosition(SIZE_MAX);
    EXPECT_THROW(stream.Write("x", 1), platform::EStreamWriteError);
}

TEST(MemoryStream, HugeLimitStillFailsCleanlyWhenMemoryRunsOut) {
    MemoryStream stream;
    stream.SetPosition(SIZE_MAX / 2);
    EXPECT_THROW(stream.Write("x", 1), platform::EStreamWriteError);
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(MemoryStream, KeepsEveryByteAcrossGrowthCopiesAndMoves) {
    // Written in blocks of odd sizes, as an extraction writes a page, well
    // past the sizes where the buffer is moved to a larger one.
    std::string expected;
    MemoryStream stream(3u << 20);
    for (std::size_t block = 1; expected.size() < (2u << 20); block = block * 3 % 65521 + 1) {
        std::string bytes(block, '\0');
        for (std::size_t i = 0; i < block; ++i) bytes[i] = static_cast<char>((expected.size() + i) * 131 % 251);
        stream.Write(bytes.data(), bytes.size());
        expected += bytes;
    }
    ASSERT_EQ(stream.Size(), expected.size());
    EXPECT_TRUE(stream.View() == expected);

    MemoryStream copy(stream);
    stream.SetPosition(0);
    stream.Write("changed", 7);
    EXPECT_TRUE(copy.View() == expected);  // the copy has bytes of its own
    EXPECT_EQ(copy.Position(), expected.size());

    MemoryStream moved(std::move(copy));
    EXPECT_TRUE(moved.View() == expected);
    EXPECT_EQ(copy.Size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from stream is empty
    copy.Write("x", 1);          // and usable
    EXPECT_EQ(copy.View(), "x");

    moved = copy;
    EXPECT_EQ(moved.View(), "x");
    moved.Clear();
    EXPECT_EQ(moved.Size(), 0u);
    EXPECT_TRUE(moved.View().empty());
}

}  // namespace

namespace {

// A reservation changes nothing a reader or writer of the stream sees: not
// its size, position, bytes or limit, even when it asks for more than the
// limit.
TEST(MemoryStream, ReserveChangesNothingVisible) {
    platform::MemoryStream stream(100);
    stream.Write("abc", 3);
    stream.Reserve(50);
    stream.Reserve(1000);                 // past the limit: capped
    EXPECT_EQ(stream.Size(), 3u);
    EXPECT_EQ(stream.Position(), 3u);
    EXPECT_EQ(stream.View(), "abc");
    const std::string more(97, 'x');
    stream.Write(more.data(), more.size());
    EXPECT_EQ(stream.Size(), 100u);
    EXPECT_THROW(stream.Write("y", 1), platform::EStreamWriteError);
    EXPECT_EQ(stream.Size(), 100u);
}

}  // namespace
