/*
 * Decodes AAC by filling in the steps that DecoderTransform leaves open while it drives libav.
 * configure checks the input type and prepares the codec context, adoptFormat compares the decoded
 * sample rate with the announced one, and write converts a frame into the caller's buffer. The
 * converter is kept between frames and rebuilt when the source channel count or the output subtype
 * changes. Output keeps the channel count of the input type, while its rate follows the decoded
 * frames.
 */
#include "platform/linux/standins/media_foundation/decoder_transform.h"
#include "platform/linux/standins/media_foundation/transform_classes.h"

namespace Tollerwyn::Platform::StandIn {

namespace {

/// The user data of an AAC type starts with the rest of a wave format; the AudioSpecificConfig follows it.
constexpr size_t kWaveFormatRestSize = 12;
/// Of a packet with spectral band replication.
constexpr int kMostFramesPerPacket = 2048;
// Together with the frame limit this bounds an output buffer to 2048 * 8 * 4 = 65536 bytes.
constexpr UINT32 kMostChannels = 8;
constexpr UINT32 kHighestRate = 192000;

/// Raw AAC to interleaved float or 16-bit samples, with the channel count of the input type.
class AacDecoder final : public DecoderTransform {
public:
    AacDecoder()
        : DecoderTransform(AV_CODEC_ID_AAC, {MFMediaType_Audio, MFAudioFormat_AAC},
                           {MFAudioFormat_Float, MFAudioFormat_PCM})
    {}

private:
    // Whatever is not PCM counts as float, GUID_NULL included, so an unset subtype is sized with 4
    // bytes per sample instead of 2.
    static AVSampleFormat sampleFormat(REFGUID subtype)
    {
        return subtype == MFAudioFormat_PCM ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
    }

    static UINT32 sampleBytes(REFGUID subtype)
    {
        return static_cast<UINT32>(av_get_bytes_per_sample(sampleFormat(subtype)));
    }

    bool configure(IMFMediaType& input, std::vector<uint8_t>& userData, AVCodecContext& decoder) override
    {
        rate_ = MFGetAttributeUINT32(&input, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
        channels_ = MFGetAttributeUINT32(&input, MF_MT_AUDIO_NUM_CHANNELS, 0);
        if (rate_ == 0 || rate_ > kHighestRate || channels_ == 0 || channels_ > kMostChannels ||
            userData.size() < kWaveFormatRestSize)
            return false;
        // The size check above keeps this erase in range. Of 14 bytes, 2 remain and become the
        // extradata; exactly 12 leave none.
        userData.erase(userData.begin(), userData.begin() + kWaveFormatRestSize);
        decoder.sample_rate = static_cast<int>(rate_);
        av_channel_layout_default(&decoder.ch_layout, static_cast<int>(channels_));
        // The converter's key does not contain channels_, so one built for an earlier input type
        // could otherwise be reused with the wrong target layout.
        converter_.reset();
        return true;
    }

    void describeOutput(IMFMediaType& type, REFGUID subtype) const override
    {
        type.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate_);
        type.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels_);
        type.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 8 * sampleBytes(subtype));
    }

    // Stereo float needs 2048 * 2 * 4 = 16384 bytes, stereo PCM half of that.
    DWORD outputBufferSize() const override { return kMostFramesPerPacket * channels_ * sampleBytes(outputSubtype()); }

    bool adoptFormat(const AVFrame& frame) override
    {
        const auto rate = static_cast<UINT32>(frame.sample_rate);
        // Stores and compares in one step. If the type says 24000 and the frame 48000, this
        // returns true once; the same frame passes on the next call.
        return std::exchange(rate_, rate) != rate;
    }

    size_t write(const AVFrame& frame, std::span<uint8_t> target) override
    {
        // The caller has checked the target against outputBufferSize(), so this limit keeps the
        // conversion inside it. Returning 0 makes deliverFrame fail.
        if (frame.nb_samples > kMostFramesPerPacket || !prepareConverter(frame))
            return 0;
        uint8_t* out = target.data();
        // Source and target rates are equal, so nb_samples is enough room for the result.
        const int frames = swr_convert(converter_.get(), &out, frame.nb_samples,
                                       const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        return static_cast<size_t>(std::max(frames, 0)) * channels_ * sampleBytes(outputSubtype());
    }

    bool prepareConverter(const AVFrame& frame)
    {
        const std::pair key(frame.ch_layout.nb_channels, outputSubtype());
        if (converter_ && key == converterKey_)
            return true;
        AVChannelLayout from;
        AVChannelLayout to;
        av_channel_layout_default(&from, frame.ch_layout.nb_channels);
        av_channel_layout_default(&to, static_cast<int>(channels_));
        SwrContext* converter = nullptr;
        swr_alloc_set_opts2(&converter, &to, sampleFormat(outputSubtype()), frame.sample_rate, &from,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, AV_LOG_TRACE, nullptr);
        // Ownership passes before swr_init, so a converter that fails to initialise is freed by
        // the reset below.
        converter_.reset(converter);
        converterKey_ = key;
        if (converter && swr_init(converter) < 0)
            converter_.reset();
        return converter_ != nullptr;
    }

    UINT32 rate_ = 0;
    UINT32 channels_ = 0;
    AvPtr<SwrContext> converter_;
    std::pair<int, GUID> converterKey_;
};

} // namespace

TransformClass aacDecoderClass()
{
    return {MFT_CATEGORY_AUDIO_DECODER,
            {{MFMediaType_Audio, MFAudioFormat_AAC}},
            {{MFMediaType_Audio, MFAudioFormat_Float}, {MFMediaType_Audio, MFAudioFormat_PCM}},
            [] { return makeComObject<AacDecoder>(); }};
}

} // namespace Tollerwyn::Platform::StandIn
