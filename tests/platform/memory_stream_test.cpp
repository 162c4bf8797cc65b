#include "platform/memory_stream.h"

#include <gtest/gtest.h>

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
