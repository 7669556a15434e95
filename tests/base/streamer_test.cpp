#include "base/streamer.h"

#include "base/byte_buffer.h"
#include "base/string.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

namespace Tollerwyn {
namespace {

using namespace std::string_literals;
using Test::MemoryStream;

TEST(BinaryStreamer, WritesAndReadsValuesInBothByteOrders)
{
    const std::pair<ByteOrder, std::string> cases[] = {
        {ByteOrder::LittleEndian, "\x12\0\0\0\4\3\2\1\1\0\0\0\x80\x3F\4\0\0\0abc\0\0"s},
        {ByteOrder::BigEndian, "\0\0\0\x12\1\2\3\4\0\1\x3F\x80\0\0\0\0\0\4abc\0\0"s}};
    for (const auto& [order, expected] : cases) {
        MemoryStream stream;
        BinaryStreamer streamer(&stream, order);
        SizeFieldHolder block(streamer);
        block.beginWrite();
        EXPECT_TRUE(streamer.writeInt32(0x01020304) && streamer.writeBool(true) && streamer.writeFloat(1) &&
                    streamer.writeStr8("abc"));
        block.endWrite();
        streamer.pad(1);
        ASSERT_EQ(stream.bytes, expected);

        stream.position = 0;
        int32_t number = 0;
        bool flag = false;
        EXPECT_EQ(block.beginRead(), 18);
        EXPECT_TRUE(streamer.readInt32(number) && streamer.readBool(flag) && flag && streamer.skip(4));
        EXPECT_EQ(number, 0x01020304);
        String text;
        text.take(streamer.readStr8(), false);
        EXPECT_STREQ(text.text8(), "abc");
        EXPECT_EQ(streamer.tell(), block.position());
    }
}

TEST(BinaryStreamer, ACutOffStreamGivesDefinedValues)
{
    MemoryStream stream("\1\0\2\0\3"s);
    BinaryStreamer streamer(&stream);
    std::array<int16_t, 4> values{9, 9, 9, 9};
    char byte = 'x';
    EXPECT_FALSE(streamer.readInt16Array(values.data(), 4));
    EXPECT_EQ(values, (std::array<int16_t, 4>{1, 2, 0, 9}));
    EXPECT_FALSE(streamer.readChar8(byte) || streamer.skip(1));
    EXPECT_EQ(byte, 'x');

    for (const std::string& bytes : {"\4\0\0\0ab"s, "\1\0\4\0"s + std::string(0x40001, 'x'), "\0\0\0\0"s}) {
        MemoryStream bad(bytes);
        EXPECT_EQ(BinaryStreamer(&bad).readStr8(), nullptr);
    }
}

TEST(BinaryStreamer, StreamsTextsAndLines)
{
    MemoryStream stream;
    BinaryStreamer streamer(&stream);
    EXPECT_TRUE(streamer.writeStringUtf8(u"abcde") && streamer.writeStringUtf8(u"é𝄞"));
    EXPECT_EQ(stream.bytes, "abcde\0\xEF\xBB\xBF\xC3\xA9\xF0\x9D\x84\x9E\0"s);
    stream.bytes += "xy";
    stream.position = 0;
    char16_t text[4];
    EXPECT_EQ(streamer.readStringUtf8(text, 0), 0);
    for (const std::u16string_view expected : {u"abc", u"é𝄞", u"xy", u""}) {
        EXPECT_EQ(streamer.readStringUtf8(text, 4), std::ssize(expected));
        EXPECT_EQ(text, expected);
    }

    MemoryStream lines("ab\r\n\nwxyzc\r");
    char line[4];
    for (const std::string_view expected : {"ab", "", "wxy", "c\r"}) {
        EXPECT_EQ(BinaryStreamer(&lines).readLine(line, 4), std::ssize(expected));
        EXPECT_EQ(line, expected);
    }
}

std::string used(const ByteBuffer& buffer)
{
    return {buffer.data(), buffer.data() + buffer.fillSize()};
}

TEST(ByteBuffer, GrowsInStepsAndMovesBytes)
{
    ByteBuffer buffer;
    buffer.setDelta(4);
    EXPECT_TRUE(buffer.appendString8("cde") && buffer.prependString8("ab") && buffer.put(buffer.data(), 5));
    EXPECT_EQ(used(buffer), "abcdeabcde");
    EXPECT_EQ(buffer.memSize(), 12U);
    EXPECT_TRUE(buffer.shiftAt(1, -7) && buffer.truncateToFillSize() && buffer.copy(0, 1, 3) && buffer.setFillSize(4));
    EXPECT_EQ(used(buffer), "aade");
    buffer.shift(-1, '.');
    EXPECT_EQ(used(buffer), "ade.");
    EXPECT_TRUE(buffer.swap(2));
    buffer.shift(1, '+');
    EXPECT_EQ(used(buffer), "+da.");
    buffer.shift(INT32_MIN, '-');
    EXPECT_EQ(used(buffer), "----");
}

TEST(ByteBuffer, RefusesRangesOutsideItself)
{
    ByteBuffer buffer("abcde", 5);
    const ByteBuffer before = buffer;
    EXPECT_FALSE(buffer.shiftAt(6, 1));
    EXPECT_FALSE(buffer.shiftAt(4, -2));
    EXPECT_FALSE(buffer.shiftFront(INT32_MIN));
    EXPECT_FALSE(buffer.copy(UINT32_MAX, 0, 2));
    EXPECT_FALSE(buffer.copy(0, UINT32_MAX, 2));
    EXPECT_FALSE(buffer.put("x", UINT32_MAX - 2));
    EXPECT_FALSE(buffer.swap(3));
    EXPECT_EQ(*buffer.at(5), 0);
    EXPECT_TRUE(buffer.equals(before));
    EXPECT_EQ(buffer.fillSize(), 5U);
}

TEST(ByteBuffer, ConvertsHexadecimalAndText)
{
    ByteBuffer buffer;
    for (const char* bad : {"", "abc", "0g", "-1"})
        EXPECT_FALSE(buffer.fromHexString(bad)) << bad;
    String hex;
    EXPECT_TRUE(buffer.fromHexString("68c3A9") && buffer.toHexString(hex));
    EXPECT_STREQ(hex.text8(), "68C3A9");

    ASSERT_TRUE(buffer.toWideString(CodePage::Utf8));
    EXPECT_EQ(used(buffer), "h\0\xE9\0"s);
    EXPECT_EQ(buffer.memSize(), 8U);
    ASSERT_TRUE(buffer.toMultibyteString());
    EXPECT_FALSE(buffer.toWideString(CodePage::Utf8));
    EXPECT_EQ(used(buffer), "h\xE9");
}

} // namespace
} // namespace Tollerwyn
