/*
 * Writes the sound of a media file, from a chosen time to its end, into a WAV file. The stream's
 * format and length are checked first; then blocks of frames are read, converted in place to WAV's
 * sample layout and written behind a gap left for the header. The header is filled in last, from
 * the bytes really written. The output is committed only once the file has closed without an
 * error.
 */
#include "host/audio_reader.h"
#include "host/commands/commands.h"
#include "host/console.h"
#include "host/file_rights.h"
#include "host/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace Tollerwyn::Host {

namespace {

// 12 bytes of RIFF head, 24 of the format chunk and 8 that open the data chunk.
constexpr uint32_t kWavHeaderSize = 44;
// Leaves room for the RIFF size, which is 36 more than the data plus a padding byte: at this limit
// it is 4294967288, which still fits in 32 bits.
constexpr uint32_t kLargestWavData = UINT32_MAX - kWavHeaderSize;

/// How the frames of a stream go into a WAV file.
class WavFormat {
public:
    explicit WavFormat(IAudioAccessStream& stream)
        : channels_(stream.getChannels()), frameSize_(stream.getFrameSize()), class_(stream.getSampleClass()),
          isBigEndian_(stream.getByteOrder() == AudioByteOrder::BigEndian)
    {
        const double rate = std::round(stream.getSampleRate());
        // The channels are tested first, as the next tests divide by them. The frame size has a
        // field of two bytes, and the bytes per second one of four, so header() can multiply
        // without overflow. The negated test also refuses a rate that is NaN.
        if (channels_ == 0 || frameSize_ > UINT16_MAX || frameSize_ % channels_ != 0 || sampleSize() > 8 ||
            !(rate >= 1 && rate * frameSize_ <= UINT32_MAX))
            throw std::runtime_error("its sound has a format that a WAV file cannot hold");
        rate_ = static_cast<uint32_t>(rate);
    }

    std::string header(uint32_t dataSize) const
    {
        enum FormatTag { kIntegers = 1, kFloats = 3 };
        // The RIFF size counts the padding byte and the data size does not: 3 bytes of data give
        // 40 and 3. Stereo of 16 bits at 48000 Hz has frames of 4 bytes and 192000 bytes per
        // second.
        return "RIFF" + number(kWavHeaderSize - 8 + dataSize + dataSize % 2, 4) + "WAVEfmt " + number(16, 4) +
               number(class_ == AudioSampleClass::Float ? kFloats : kIntegers, 2) + number(channels_, 2) +
               number(rate_, 4) + number(rate_ * frameSize_, 4) + number(frameSize_, 2) + number(8 * sampleSize(), 2) +
               "data" + number(dataSize, 4);
    }

    /// WAV is little-endian. Its samples of one byte are unsigned, and its wider ones signed.
    void convert(std::span<uint8_t> frames) const
    {
        const size_t size = sampleSize();
        // Floats match neither class and keep their sign bit. The span must hold whole samples.
        const bool flipSign = class_ == (size == 1 ? AudioSampleClass::Signed : AudioSampleClass::Unsigned);
        for (size_t offset = 0; (isBigEndian_ || flipSign) && offset < frames.size(); offset += size) {
            const std::span sample = frames.subspan(offset, size);
            if (isBigEndian_)
                std::ranges::reverse(sample);
            // Flipping the top bit moves the zero point: a signed byte 0 becomes 128. The bytes
            // must be in little-endian order by now, so that the last one holds that bit.
            if (flipSign)
                sample.back() ^= 0x80;
        }
    }

private:
    // Lowest byte first: 16 in four bytes is 10 00 00 00 in hexadecimal. The width must not exceed
    // 4.
    static std::string number(uint32_t value, int width)
    {
        std::string bytes;
        for (int byte = 0; byte < width; ++byte)
            bytes += static_cast<char>(value >> 8 * byte);
        return bytes;
    }

    uint32_t sampleSize() const { return frameSize_ / channels_; }

    uint32_t channels_;
    uint32_t frameSize_;
    AudioSampleClass class_;
    bool isBigEndian_;
    uint32_t rate_ = 0;
};

/// Moves the reader to that time, and answers the size of the frames that the file says follow it.
uint32_t startAt(AudioReader& reader, double seconds)
{
    IAudioAccessStream& stream = reader.stream();
    const double first = std::round(seconds * stream.getSampleRate());
    // Worked out as a double, so that a size beyond 32 bits is refused below instead of wrapping.
    const double size = (static_cast<double>(stream.getFrameCount()) - first) * stream.getFrameSize();
    if (!(size > 0))
        throw std::runtime_error("has no sound from that time on");
    if (size > kLargestWavData)
        throw std::runtime_error("its sound is too long for a WAV file");
    reader.seek(static_cast<int64_t>(first));
    return static_cast<uint32_t>(size);
}

} // namespace

void runAudio(const Application&, const MediaFile& file, const AudioOptions& options)
{
    const Summary summary;
    AudioReader reader(file, options.stream);
    // What lies outside the fragments may be no more than an encoder's priming: silence where the file has sound.
    if (file.isFragmented()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f s",
                      static_cast<double>(reader.stream().getFrameCount()) / reader.stream().getSampleRate());
        throw std::runtime_error(std::string("its sound goes on in fragments, which this system does not read: only "
                                             "the first ") +
                                 seconds + " lie outside them");
    }
    // This and startAt() can throw, so both come before the output is opened.
    const WavFormat format(reader.stream());
    const uint32_t wanted = startAt(reader, options.from);

    OutputFile output(pathFromUtf8(options.path), ".wav");
    // Keeps an error left by an earlier call from being reported as the reason here.
    errno = 0;
    std::ofstream wav(output.partialPath(), std::ios::binary);
    // The system's reason for the first step that fails, taken as it fails.
    std::string failure;
    const auto check = [&] {
        if (!wav && failure.empty())
            failure = reasonOfErrno();
    };
    check();
    // The data size is known only at the end, since the reader may stop before `wanted`.
    wav.seekp(kWavHeaderSize);
    ProgressBar progress;
    std::vector<uint8_t> buffer(size_t{4096} * reader.stream().getFrameSize());
    uint32_t written = 0;
    // A reader that counts an encoder's priming among the frames ends that much early.
    while (wav && written < wanted) {
        const auto frames = reader.read(std::span(buffer).first(std::min<size_t>(buffer.size(), wanted - written)));
        if (frames.empty())
            break;
        if (wasInterrupted())
            throw std::runtime_error("cancelled");
        format.convert(frames);
        wav.write(reinterpret_cast<const char*>(frames.data()), std::ssize(frames));
        check();
        written += static_cast<uint32_t>(frames.size());
        progress.show(static_cast<double>(written) / wanted);
    }
    // RIFF chunks are padded to an even length. The byte is not added to `written`, which the
    // header states as the data size.
    if (written % 2 != 0)
        wav.put(0);
    check();
    wav.seekp(0) << format.header(written);
    check();
    // Closing flushes what is still buffered, so a full disk may show only here; hence one more
    // check before the commit.
    wav.close();
    check();
    if (!wav)
        throw output.writeError(failure);
    output.commit();
    progress.clear();
    IAudioAccessStream& stream = reader.stream();
    // Counts what was written, not what was expected: 96000 frames at 48000 Hz are reported as
    // 2.000 s.
    const auto frames = written / stream.getFrameSize();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", static_cast<double>(frames) / stream.getSampleRate());
    summary.print("Wrote " + options.path + ": " + seconds + " of sound, " + counted(stream.getChannels(), "channel") +
                  " at " + std::to_string(static_cast<int64_t>(std::round(stream.getSampleRate()))) + " Hz");
}

} // namespace Tollerwyn::Host
