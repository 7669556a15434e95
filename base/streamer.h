#pragma once

#include "morvelt/byte_stream.h"

#include <algorithm>
#include <bit>

namespace Tollerwyn {

/// The order of a value's bytes in a stream.
enum class ByteOrder : uint16_t { LittleEndian = 0, BigEndian = 1 };

/// Reads and writes typed values. A short read answers false, and zeroes a value that is wider than a byte.
class StreamerBase {
public:
    explicit StreamerBase(ByteOrder byteOrder) : byteOrder_(byteOrder) {}
    virtual ~StreamerBase() = default;

    /// Both answer the number of bytes.
    virtual int64_t readRaw(void* buffer, int64_t size) = 0;
    virtual int64_t writeRaw(const void* buffer, int64_t size) = 0;
    /// The new position, or -1.
    virtual int64_t seek(int64_t position, SeekMode mode) = 0;
    virtual int64_t tell() = 0;

    bool writeChar8(char value) { return write(value); }
    bool readChar8(char& value) { return read(value); }
    bool writeUChar8(unsigned char value) { return write(value); }
    bool readUChar8(unsigned char& value) { return read(value); }
    bool writeChar16(char16_t value) { return write(value); }
    bool readChar16(char16_t& value) { return read(value); }
    bool writeInt8(int8_t value) { return write(value); }
    bool readInt8(int8_t& value) { return read(value); }
    bool writeInt8u(uint8_t value) { return write(value); }
    bool readInt8u(uint8_t& value) { return read(value); }
    bool writeInt16(int16_t value) { return write(value); }
    bool readInt16(int16_t& value) { return read(value); }
    bool writeInt16u(uint16_t value) { return write(value); }
    bool readInt16u(uint16_t& value) { return read(value); }
    bool writeInt32(int32_t value) { return write(value); }
    bool readInt32(int32_t& value) { return read(value); }
    bool writeInt32u(uint32_t value) { return write(value); }
    bool readInt32u(uint32_t& value) { return read(value); }
    bool writeInt64(int64_t value) { return write(value); }
    bool readInt64(int64_t& value) { return read(value); }
    bool writeInt64u(uint64_t value) { return write(value); }
    bool readInt64u(uint64_t& value) { return read(value); }
    bool writeFloat(float value) { return write(value); }
    bool readFloat(float& value) { return read(value); }
    bool writeDouble(double value) { return write(value); }
    bool readDouble(double& value) { return read(value); }
    /// A bool takes 16 bits.
    bool writeBool(bool value) { return writeInt16u(value); }
    bool readBool(bool& value);

    bool writeInt16Array(const int16_t* values, int32_t count) { return writeArray(values, count); }
    bool readInt16Array(int16_t* values, int32_t count) { return readArray(values, count); }
    bool writeInt16uArray(const uint16_t* values, int32_t count) { return writeArray(values, count); }
    bool readInt16uArray(uint16_t* values, int32_t count) { return readArray(values, count); }
    bool writeInt32Array(const int32_t* values, int32_t count) { return writeArray(values, count); }
    bool readInt32Array(int32_t* values, int32_t count) { return readArray(values, count); }
    bool writeInt32uArray(const uint32_t* values, int32_t count) { return writeArray(values, count); }
    bool readInt32uArray(uint32_t* values, int32_t count) { return readArray(values, count); }
    bool writeInt64Array(const int64_t* values, int32_t count) { return writeArray(values, count); }
    bool readInt64Array(int64_t* values, int32_t count) { return readArray(values, count); }
    bool writeInt64uArray(const uint64_t* values, int32_t count) { return writeArray(values, count); }
    bool readInt64uArray(uint64_t* values, int32_t count) { return readArray(values, count); }
    bool writeFloatArray(const float* values, int32_t count) { return writeArray(values, count); }
    bool readFloatArray(float* values, int32_t count) { return readArray(values, count); }
    bool writeDoubleArray(const double* values, int32_t count) { return writeArray(values, count); }
    bool readDoubleArray(double* values, int32_t count) { return readArray(values, count); }

    /// A 32-bit count, then the text with its terminator. A null text is the count 0.
    bool writeStr8(const char* text);
    /// The caller frees the text. Null for a null, overlong or cut-off one.
    [[nodiscard]] char* readStr8();
    static uint32_t getStr8Size(const char* text);

    /// Terminated: ASCII as it is, any other text as UTF-8 behind a byte order mark.
    bool writeStringUtf8(const char16_t* text);
    /// Keeps what fits `maxChars` with the terminator, and answers its length. Without a mark the text is ANSI.
    int32_t readStringUtf8(char16_t* destination, int32_t maxChars);
    /// Up to a line end or a zero, neither of which is kept. Answers the length.
    int64_t readLine(char* destination, int64_t size);

    bool skip(uint32_t bytes);
    bool pad(uint32_t bytes);

private:
    template <class T>
    using Bytes = std::array<uint8_t, sizeof(T)>;

    template <class T>
    Bytes<T> ordered(Bytes<T> bytes) const
    {
        if (byteOrder_ != ByteOrder::LittleEndian)
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }

    template <class T>
    bool write(T value)
    {
        return writeRaw(ordered<T>(std::bit_cast<Bytes<T>>(value)).data(), sizeof(T)) == sizeof(T);
    }

    template <class T>
    bool read(T& value)
    {
        Bytes<T> bytes{};
        const bool complete = readRaw(bytes.data(), sizeof(T)) == sizeof(T);
        if (complete || sizeof(T) > 1)
            value = complete ? std::bit_cast<T>(ordered<T>(bytes)) : T{};
        return complete;
    }

    template <class T>
    bool writeArray(const T* values, int32_t count)
    {
        return count < 1 || std::all_of(values, values + count, [this](T value) { return write(value); });
    }

    template <class T>
    bool readArray(T* values, int32_t count)
    {
        return count < 1 || std::all_of(values, values + count, [this](T& value) { return read(value); });
    }

    ByteOrder byteOrder_;
};

/// Streams over a host's byte stream, which must outlive it. It goes by the counts that the stream reports.
class BinaryStreamer final : public StreamerBase {
public:
    explicit BinaryStreamer(IByteStream* stream, ByteOrder byteOrder = ByteOrder::LittleEndian)
        : StreamerBase(byteOrder), stream_(stream)
    {}

    int64_t readRaw(void* buffer, int64_t size) override;
    int64_t writeRaw(const void* buffer, int64_t size) override;
    int64_t seek(int64_t position, SeekMode mode) override;
    int64_t tell() override;

private:
    IByteStream* stream_;
};

/// The 32-bit size in front of a block.
class SizeFieldHolder {
public:
    explicit SizeFieldHolder(StreamerBase& streamer) : streamer_(streamer) {}

    /// Leaves room for the field, and answers the bytes written.
    int64_t beginWrite();
    /// Fills the field in and returns to the end of the block. Answers the size.
    int32_t endWrite();
    int32_t beginRead();

    /// Of the field while writing, of the block's end while reading.
    int64_t position() const { return position_; }

private:
    StreamerBase& streamer_;
    int64_t position_ = -1;
};

} // namespace Tollerwyn
