/*
 * Opens one audio stream of a media source and describes it as interleaved PCM. If the stream's
 * own format is something else, a trial sample source is asked for floats, and the format it
 * reports is used instead. The resulting object answers format queries from that fixed record and
 * creates sample sources with the same record, so what is described and what is requested agree.
 */
#include "engine/source/frameworks/audio/audio_access_stream.h"

#include "engine/source/frameworks/audio/audio_sample_source.h"

namespace Tollerwyn::Video {

namespace {

class AudioAccessStream final : public Implements<IAudioAccessStream, IAudioSampleSourceFactory> {
public:
    AudioAccessStream(IMediaSource* mediaSource, IPtr<IMediaReader> reader, uint32_t index, AudioFormatRecord format)
        : mediaSource_(mediaSource), reader_(std::move(reader)), index_(index), format_(std::move(format))
    {}

    IMediaSource* getMediaSource() override { return mediaSource_; }
    AudioFrameFormat getFrameFormat() override { return format_.frameFormat; }
    uint32_t getFrameSize() override { return format_.frameSize; }
    AudioByteOrder getByteOrder() override { return format_.byteOrder; }
    uint32_t getChannels() override { return format_.channels; }
    float getSampleRate() override { return format_.sampleRate; }
    int64_t getFrameCount() override { return format_.frameCount; }
    uint32_t getSampleSize() override { return format_.sampleSize; }
    float getBitRate() override { return format_.bitRate; }

    AudioSampleClass getSampleClass() override
    {
        // The factory below turns away formats that are still Unknown, so a stream made by it does
        // not reach that case.
        switch (format_.sampleFormat) {
        case AudioSampleFormat::Unknown:
        case AudioSampleFormat::Unsigned:
            return AudioSampleClass::Unsigned;
        case AudioSampleFormat::Signed:
            return AudioSampleClass::Signed;
        default:
            return AudioSampleClass::Float;
        }
    }

    IAudioSampleSource* createSampleSource(bool reserved) override
    {
        if (reserved)
            return nullptr;
        // take gives up the smart pointer's hold, so the caller receives the new source as a raw
        // pointer and has to release it.
        return guarded<IAudioSampleSource*>(nullptr,
                                            [&] { return AudioSampleSource::create(reader_, index_, format_).take(); });
    }

private:
    // A plain pointer that does not keep the media source alive, unlike the counted reader_ below.
    IMediaSource* const mediaSource_;
    const IPtr<IMediaReader> reader_;
    const uint32_t index_;
    const AudioFormatRecord format_;
};

// Interleaved signed PCM passes as it is, while planar PCM or a compressed coding has to go
// through a decoder.
bool needsConversion(const AudioFormatRecord& format)
{
    return format.coding != AudioCoding::Pcm || format.sampleFormat == AudioSampleFormat::Unknown ||
           format.frameFormat != AudioFrameFormat::Interleaved;
}

/// The same sound as interleaved floats.
AudioFormatRecord asFloats(AudioFormatRecord format)
{
    takeSampleLayout({.coding = AudioCoding::Pcm, .sampleFormat = AudioSampleFormat::Float, .framesPerPacket = 1},
                     format);
    format.byteOrder = AudioByteOrder::LittleEndian;
    return format;
}

} // namespace

IPtr<IAudioAccessStream> createAudioAccessStream(IMediaSource* mediaSource, IReaderHandle* handle, uint32_t index)
{
    const auto reader = adopt(handle ? handle->getReader() : nullptr);
    // A null handle gives a null reader and that a null stream, so the single test below covers
    // all three before any media info is read.
    const auto stream = adopt(reader ? reader->getAudioStream(index) : nullptr);
    AudioFormatRecord format;
    if (!stream || !readAudioFormat(adopt(stream->getMediaInfo()), format))
        return nullptr;
    if (needsConversion(format)) {
        // Only a decoder can say what it will really produce.
        const auto trial = AudioSampleSource::create(reader, index, asFloats(format));
        // The reported format has to pass the same test as the original, because the request for
        // floats need not have been met exactly. The trial source itself is discarded; only its
        // format is kept.
        if (!trial || needsConversion(trial->outputFormat()))
            return nullptr;
        format = trial->outputFormat();
    }
    return makeObject<AudioAccessStream>(mediaSource, reader, index, std::move(format));
}

} // namespace Tollerwyn::Video
