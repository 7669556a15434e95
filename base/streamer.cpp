#include "base/streamer.h"

#include "base/string.h"

#include <cstring>

namespace Tollerwyn {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint32_t kMaxStr8Size = 0x40000;
constexpr int64_t kSizeFieldBytes = sizeof(int32_t);

} // namespace

bool StreamerBase::readBool(bool& value)
{
    uint16_t number = 0;
    const bool complete = read(number);
    value = number != 0;
    return complete;
}

bool StreamerBase::writeStr8(const char* text)
{
    const auto size = static_cast<uint32_t>(text ? std::strlen(text) + 1 : 0);
    return write(size) && (size == 0 || writeRaw(text, size) == size);
}

char* StreamerBase::readStr8()
{
    uint32_t size = 0;
    String text;
    if (!read(size) || size == 0 || size > kMaxStr8Size || !text.resize(size, false) ||
        readRaw(text.buffer(), size) != size)
        return nullptr;
    return static_cast<char*>(text.detach());
}

uint32_t StreamerBase::getStr8Size(const char* text)
{
    return static_cast<uint32_t>(kSizeFieldBytes + (text ? std::strlen(text) + 1 : 0));
}

bool StreamerBase::writeStringUtf8(const char16_t* text)
{
    String bytes(text);
    if (!bytes.toMultiByte(CodePage::Utf8))
        return false;
    if (!bytes.isAscii() && writeRaw(kByteOrderMark.data(), kByteOrderMark.size()) != std::ssize(kByteOrderMark))
        return false;
    return writeRaw(bytes.text8(), bytes.length() + 1) == bytes.length() + 1;
}

int32_t StreamerBase::readStringUtf8(char16_t* destination, int32_t maxChars)
{
    if (!destination || maxChars < 1)
        return 0;
    std::string bytes;
    for (char byte = 0; read(byte) && byte != 0;)
        bytes += byte;
    const bool marked = bytes.starts_with(kByteOrderMark);
    const String text(bytes.c_str() + (marked ? kByteOrderMark.size() : 0), marked ? CodePage::Utf8 : CodePage::Ansi);
    return text.copyOut16(destination, 0, maxChars - 1);
}

int64_t StreamerBase::readLine(char* destination, int64_t size)
{
    if (!destination || size < 1)
        return 0;
    int64_t length = 0;
    char byte = 0;
    while (length < size && read(byte) && byte != 0 && byte != '\n')
        destination[length++] = byte;
    if (length == size || (byte == '\n' && length > 0 && destination[length - 1] == '\r'))
        --length;
    destination[length] = 0;
    return length;
}

bool StreamerBase::skip(uint32_t bytes)
{
    for (uint8_t byte = 0; bytes > 0 && read(byte);)
        --bytes;
    return bytes == 0;
}

bool StreamerBase::pad(uint32_t bytes)
{
    while (bytes > 0 && writeInt8u(0))
        --bytes;
    return bytes == 0;
}

int64_t BinaryStreamer::readRaw(void* buffer, int64_t size)
{
    int64_t count = 0;
    stream_->read(buffer, size, &count);
    return count;
}

int64_t BinaryStreamer::writeRaw(const void* buffer, int64_t size)
{
    int64_t count = 0;
    stream_->write(buffer, size, &count);
    return count;
}

int64_t BinaryStreamer::seek(int64_t position, SeekMode mode)
{
    int64_t newPosition = -1;
    stream_->seek(position, mode, &newPosition);
    return newPosition;
}

int64_t BinaryStreamer::tell()
{
    int64_t position = 0;
    stream_->tell(&position);
    return position;
}

int64_t SizeFieldHolder::beginWrite()
{
    position_ = streamer_.tell();
    const int32_t placeholder = 0;
    return streamer_.writeRaw(&placeholder, sizeof placeholder);
}

int32_t SizeFieldHolder::endWrite()
{
    if (position_ < 0)
        return 0;
    const int64_t end = streamer_.tell();
    const auto size = static_cast<int32_t>(end - position_ - kSizeFieldBytes);
    streamer_.seek(position_, SeekMode::FromStart);
    streamer_.writeInt32(size);
    streamer_.seek(end, SeekMode::FromStart);
    return size;
}

int32_t SizeFieldHolder::beginRead()
{
    position_ = streamer_.tell();
    int32_t size = 0;
    streamer_.readInt32(size);
    position_ += kSizeFieldBytes + size;
    return size;
}

} // namespace Tollerwyn
