/*
 * Delivers the first audio stream of a file as interleaved integer PCM in the form that an export
 * asks for. prepare() must come first: it works out the mix, makes the resampler and seeks to the
 * start. Each read() then pulls floats from the resampler, which calls back into readMixed() for
 * decoded and mixed frames at the file's rate. An exception in either is kept and ends the sound,
 * and throwIfFailed() throws it again on the thread that asks.
 */
#include "host/export/file_sound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace Tollerwyn::Host {

namespace {

constexpr double kLowestRate = 1000;
constexpr double kHighestRate = 768000;

/// Channels are taken to be in WAV order: left, right, centre, low frequencies, and then further pairs.
float shareOf(size_t channel, size_t channels, size_t side)
{
    constexpr float kHalfPower = 0.7071F;
    const bool hasCentre = channels == 3 || channels >= 5;
    const bool hasLowFrequencies = channels >= 6;
    if (channel < 2)
        return channels == 1 || channel == side ? 1 : 0;
    if (hasCentre && channel == 2)
        return kHalfPower;
    if (hasLowFrequencies && channel == 3)
        return 0;
    // What is left goes alternately to the two sides: with 6 channels, channel 4 gives (6 - 4) % 2
    // = 0, the left, and channel 5 gives 1, the right.
    return (channels - channel) % 2 == side ? kHalfPower : 0;
}

/// Each row adds up to 1, so the mix cannot clip.
std::vector<float> mixingGains(size_t from, size_t to)
{
    std::vector<float> gains(from * to);
    for (size_t side = 0; side < to; ++side) {
        const std::span row = std::span(gains).subspan(side * from, from);
        // For mono the shares of both sides are added. From 6 channels to stereo the left row is
        // 1, 0, 0.7071, 0, 0.7071, 0, which adds up to 2.4142, so the left keeps 0.414 and the
        // centre 0.293.
        for (size_t channel = 0; channel < from; ++channel)
            row[channel] = shareOf(channel, from, side) + (to == 1 ? shareOf(channel, from, 1) : 0);
        const float sum = std::accumulate(row.begin(), row.end(), 0.0F);
        for (float& gain : row)
            gain /= sum;
    }
    return gains;
}

void storeIntegers(std::span<const float> samples, size_t sampleBytes, uint8_t* out)
{
    const double fullScale = std::ldexp(1.0, 8 * static_cast<int>(sampleBytes) - 1);
    for (const float sample : samples) {
        // At 16 bits full scale is 32768, so 0.5 becomes 16384, and 1.0 is held at 32767, the
        // largest value that fits. NaN is singled out because clamp lets it through and llround
        // gives no defined result for it.
        const int64_t value =
            std::isnan(sample) ? 0 : std::llround(std::clamp(sample * fullScale, -fullScale, fullScale - 1));
        for (size_t byte = 0; byte < sampleBytes; ++byte)
            *out++ = static_cast<uint8_t>(value >> 8 * byte);
    }
}

} // namespace

FileSound::FileSound(const MediaFile& file)
    : reader_(file, 0), rate_(reader_.stream().getSampleRate()), channels_(reader_.stream().getChannels()),
      sampleBytes_(channels_ == 0 ? 0 : reader_.stream().getFrameSize() / channels_),
      sampleClass_(reader_.stream().getSampleClass()),
      isBigEndian_(reader_.stream().getByteOrder() == AudioByteOrder::BigEndian)
{
    const bool hasKnownSamples = sampleClass_ == AudioSampleClass::Float
                                     ? sampleBytes_ == sizeof(float) || sampleBytes_ == sizeof(double)
                                     : sampleBytes_ >= 1 && sampleBytes_ <= sizeof(int64_t);
    // The product differs when a frame does not divide evenly: 7 bytes for 2 channels give 3 per
    // sample, and 6 is not 7. The range test is negated so that a rate of NaN is refused too.
    if (!hasKnownSamples || sampleBytes_ * channels_ != reader_.stream().getFrameSize() ||
        !(rate_ >= kLowestRate && rate_ <= kHighestRate))
        throw std::runtime_error("its sound has a format that cannot be exported");
}

AudioExportFormat FileSound::suitableFormat() const
{
    const uint32_t channels = channels_ == 1 ? 1 : 2;
    // Multiples of 11025, such as 22050 or 88200, lead to 44100, and others, such as 32000, to
    // 48000.
    const bool fitsCompactDisc = std::fmod(rate_, 11025) == 0;
    return {{1, fitsCompactDisc ? 44100U : 48000U}, channels, 16, 96 * channels};
}

void FileSound::throwIfFailed() const
{
    if (failed_)
        std::rethrow_exception(failure_);
}

void FileSound::prepare(const MediaTimeRange* range, const ExportAudioDescription* description, IUnknown*)
{
    const auto frameAt = [&](int64_t time, double rate) {
        return std::llround(static_cast<double>(time) / range->scale * rate);
    };
    try {
        wanted_ = *description;
        if (wanted_.channels > 2 || wanted_.bitsPerSample > 32)
            throw std::runtime_error("its sound cannot be exported in that format");
        gains_ = mixingGains(channels_, wanted_.channels);
        resampler_.emplace(wanted_.channels, rate_, wanted_.sampleRate,
                           [this](std::span<float> frames) { readMixed(frames); });
        reader_.seek(frameAt(range->start, rate_));
        // The start is counted at the file's rate but the length at the wanted one, since read()
        // counts frames after resampling. A length of 300300 in a scale of 30000 is 10.01 seconds,
        // or 441441 frames at 44100.
        framesLeft_ = frameAt(range->end - range->start, wanted_.sampleRate);
    } catch (...) {
        keepFailure();
    }
}

int32_t FileSound::read(uint32_t maxFrames, ISegmentList* buffer)
{
    const MemoryBlock* segments = nullptr;
    uint32_t count = 0;
    if (framesLeft_ <= 0 || buffer->getSegments(&segments, &count) != Result::Ok || count == 0)
        return 0;
    auto frames = std::min<uint64_t>({maxFrames, segments->size / wanted_.bytesPerFrame, uint64_t(framesLeft_)});
    try {
        std::vector<float> samples(frames * wanted_.channels);
        resampler_->read(samples);
        storeIntegers(samples, wanted_.bitsPerSample / 8, segments->data);
        framesLeft_ -= static_cast<int64_t>(frames);
    } catch (...) {
        // Nothing is thrown into the module. This path still reaches releaseSegments(), and the
        // answer 0 ends the sound.
        keepFailure();
        frames = 0;
    }
    buffer->releaseSegments();
    return static_cast<int32_t>(frames);
}

void FileSound::readMixed(std::span<float> frames)
{
    const size_t frameBytes = channels_ * sampleBytes_;
    std::vector<uint8_t> bytes(frames.size() / wanted_.channels * frameBytes);
    const size_t framesRead = reader_.read(bytes).size() / frameBytes;
    // The mix below adds to what is there. Frames that the reader could not supply stay at zero,
    // which is the silence after the stream's end.
    std::ranges::fill(frames, 0.0F);
    for (size_t frame = 0; frame < framesRead; ++frame) {
        for (size_t channel = 0; channel < channels_; ++channel) {
            const float sample = toFloat(&bytes[frame * frameBytes + channel * sampleBytes_]);
            for (size_t side = 0; side < wanted_.channels; ++side)
                frames[frame * wanted_.channels + side] += gains_[side * channels_ + channel] * sample;
        }
    }
}

float FileSound::toFloat(const uint8_t* sample) const
{
    uint64_t bits = 0; // The sample ends up in the top bytes.
    // Each byte enters at the top and pushes the earlier ones down, so the most significant must
    // come last. The little-endian bytes 00 40 end up as 2^62, which the final factor turns into
    // 0.5.
    for (size_t byte = 0; byte < sampleBytes_; ++byte)
        bits = bits >> 8 | uint64_t{sample[isBigEndian_ ? sampleBytes_ - 1 - byte : byte]} << 56;
    if (sampleClass_ == AudioSampleClass::Float)
        return sampleBytes_ == sizeof(float) ? std::bit_cast<float>(static_cast<uint32_t>(bits >> 32))
                                             : static_cast<float>(std::bit_cast<double>(bits));
    // Flipping the top bit moves the unsigned midpoint to zero: the single byte 0x80 becomes 0.
    if (sampleClass_ == AudioSampleClass::Unsigned)
        bits ^= uint64_t{1} << 63;
    return static_cast<float>(static_cast<int64_t>(bits)) * 0x1p-63F;
}

void FileSound::keepFailure()
{
    // Call this only from a catch block, where there is a current exception. With no frames left,
    // later reads return early and do not touch failure_. The flag is set last, so a thread that
    // sees it also sees the exception.
    framesLeft_ = 0;
    failure_ = std::current_exception();
    failed_ = true;
}

} // namespace Tollerwyn::Host
