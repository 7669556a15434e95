/*
 * Feeds the streams of a media file, each through a track that turns samples into packets for the
 * muxer. SinkTrack::create picks the kind of track from the stored type and adds its stream to the
 * file. H.264 arrives already encoded and only has its times and flags set, while PCM is gathered
 * into blocks and encoded to AAC. Both end in store(), which converts times to the stream's base
 * and hands the packet over. A track needs its input type before the first write, and the sound
 * needs flush() after the last.
 */
#include "platform/linux/standins/media_foundation/sink_track.h"

#include "platform/media_foundation_writer.h"

namespace Tollerwyn::Platform::StandIn {

namespace {

/// The muxer takes the parameter sets from the first packet, and gives the units of each their length prefixes.
class H264Track final : public SinkTrack {
public:
    H264Track(AVFormatContext& file, AVStream& stream, const VideoShape& shape) : SinkTrack(file, stream), shape_(shape)
    {
        stream.codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream.codecpar->codec_id = AV_CODEC_ID_H264;
        stream.codecpar->width = shape.width;
        stream.codecpar->height = shape.height;
        stream.avg_frame_rate = shape.frameRate;
        // Only a proposal: the muxer may choose another base when it writes the header, which is
        // why store() reads the stream's base each time.
        stream.time_base = av_inv_q(shape.frameRate);
    }

    bool setInputType(IMFMediaType* input) override { return videoShapeOf(input, MFVideoFormat_H264) == shape_; }

    int write(IMFSample& sample, AVPacket& packet) override
    {
        UINT64 decodeTime = 0;
        const bool isReordered = SUCCEEDED(sample.GetUINT64(MFSampleExtension_DecodeTimestamp, &decodeTime));
        // Samples without a decode time are taken to be in display order, so both times are the
        // same.
        packet.dts = isReordered ? static_cast<int64_t>(decodeTime) : packet.pts;
        if (MFGetAttributeUINT32(&sample, MFSampleExtension_CleanPoint, FALSE))
            packet.flags |= AV_PKT_FLAG_KEY;
        // By way of whole frames, since sample times are rounded.
        av_packet_rescale_ts(&packet, kSampleTimeBase, av_inv_q(shape_.frameRate));
        // At 30 frames a second, 333333 has become frame 1 by now. In a stream base of 1/15360 it
        // is stored as 512.
        return store(packet, av_inv_q(shape_.frameRate));
    }

private:
    const VideoShape shape_;
};

/// The sound runs on from time 0, whatever the times of its samples.
class AacTrack final : public SinkTrack {
public:
    // Static, so that create() can try the type before it adds a stream; a refused type then
    // leaves the file as it was.
    static AvPtr<AVCodecContext> openEncoder(IMFMediaType& stored)
    {
        constexpr UINT32 kMostChannels = 8;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        AvPtr<AVCodecContext> encoder = makeEncoder(codec);
        const UINT32 channels = MFGetAttributeUINT32(&stored, MF_MT_AUDIO_NUM_CHANNELS, 0);
        // The limit matches the eight plane pointers in AVFrame::data, which encodePending indexes
        // by channel.
        if (!encoder || channels == 0 || channels > kMostChannels)
            return nullptr;
        av_channel_layout_default(&encoder->ch_layout, static_cast<int>(channels));
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = static_cast<int>(MFGetAttributeUINT32(&stored, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
        encoder->time_base = {1, encoder->sample_rate};
        // Bytes to bits: 16000 bytes a second make 128000 bits.
        encoder->bit_rate = int64_t{8} * MFGetAttributeUINT32(&stored, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0);
        // Puts the codec's configuration in the context's extra data, from where the constructor
        // copies it to the stream.
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return avcodec_open2(encoder.get(), codec, nullptr) == 0 ? std::move(encoder) : nullptr;
    }

    AacTrack(AVFormatContext& file, AVStream& stream, AvPtr<AVCodecContext> encoder)
        : SinkTrack(file, stream), encoder_(std::move(encoder))
    {
        // The encoder must be open by now, since opening it fills in the extra data.
        avcodec_parameters_from_context(stream.codecpar, encoder_.get());
        stream.time_base = encoder_->time_base;
    }

    bool setInputType(IMFMediaType* input) override
    {
        if (guidOf(input, MF_MT_SUBTYPE) != MFAudioFormat_PCM)
            return false;
        const auto number = [&](REFGUID key) { return static_cast<int>(MFGetAttributeUINT32(input, key, 0)); };
        const int bits = number(MF_MT_AUDIO_BITS_PER_SAMPLE);
        // Nothing here resamples or mixes, so the channels and the rate must equal the encoder's.
        if ((bits != 16 && bits != 24 && bits != 32) || number(MF_MT_AUDIO_NUM_CHANNELS) != channels() ||
            number(MF_MT_AUDIO_SAMPLES_PER_SECOND) != encoder_->sample_rate)
            return false;
        sampleBytes_ = bits / 8;
        return true;
    }

    int write(IMFSample&, AVPacket& packet) override
    {
        // Samples need not match the encoder's blocks. With blocks of 1024 frames, a sample of
        // 1500 gives one block and leaves 476 frames for the next write.
        pending_.insert(pending_.end(), packet.data, packet.data + packet.size);
        int error = 0;
        while (error == 0 && pendingFrames() >= encoder_->frame_size)
            error = encodePending(encoder_->frame_size);
        return error;
    }

    int flush() override
    {
        // The encoder takes a short block only as its last, so nothing may be written after this.
        // The null block then brings out what it still holds.
        const int error = pendingFrames() > 0 ? encodePending(pendingFrames()) : 0;
        return error < 0 ? error : encode(nullptr);
    }

private:
    int channels() const { return encoder_->ch_layout.nb_channels; }
    int pendingFrames() const { return static_cast<int>(pending_.size()) / (channels() * sampleBytes_); }

    // Builds the little-endian sample in the top bytes of 32 bits, so that its sign lands in the
    // top bit at any width. The 16-bit bytes 00 40 become 0x40000000, which scales to 0.5.
    float toFloat(const uint8_t* sample) const
    {
        uint32_t bits = 0;
        for (int byte = 0; byte < sampleBytes_; ++byte)
            bits = bits >> 8 | uint32_t{sample[byte]} << 24;
        return static_cast<float>(static_cast<int32_t>(bits)) * 0x1p-31F;
    }

    int encodePending(int frames)
    {
        const AvPtr<AVFrame> block(av_frame_alloc());
        if (!block)
            return AVERROR(ENOMEM);
        block->format = encoder_->sample_fmt;
        block->ch_layout = encoder_->ch_layout;
        block->nb_samples = frames;
        // Time is the count of frames sent before: 0 for the first block, then 1024 after a block
        // of that size.
        block->pts = std::exchange(framesEncoded_, framesEncoded_ + frames);
        // The format, layout and frame count must be set first, as they decide the size of the
        // planes.
        if (const int error = av_frame_get_buffer(block.get(), 0); error < 0)
            return error;
        auto sample = pending_.begin();
        for (int frame = 0; frame < frames; ++frame) {
            // The input interleaves its channels; the encoder wants a plane for each.
            for (int channel = 0; channel < channels(); ++channel, sample += sampleBytes_)
                reinterpret_cast<float*>(block->data[channel])[frame] = toFloat(&*sample);
        }
        pending_.erase(pending_.begin(), sample);
        return encode(block.get());
    }

    int encode(const AVFrame* block)
    {
        const AvPtr<AVPacket> packet(av_packet_alloc());
        int error = packet ? avcodec_send_frame(encoder_.get(), block) : AVERROR(ENOMEM);
        // Takes all the packets that are ready. Writing one leaves the packet blank, so it serves
        // again. Running out, for now or at the end of the stream, counts as success.
        while (error == 0 && (error = avcodec_receive_packet(encoder_.get(), packet.get())) == 0)
            error = store(*packet, encoder_->time_base);
        return error == AVERROR(EAGAIN) || error == AVERROR_EOF ? 0 : error;
    }

    const AvPtr<AVCodecContext> encoder_;
    int sampleBytes_ = 2;
    // Interleaved PCM that is still to be encoded, cut up by sampleBytes_.
    std::vector<uint8_t> pending_;
    int64_t framesEncoded_ = 0;
};

} // namespace

std::unique_ptr<SinkTrack> SinkTrack::create(AVFormatContext& file, IMFMediaType* stored)
{
    const auto shape = videoShapeOf(stored, MFVideoFormat_H264);
    auto encoder = guidOf(stored, MF_MT_SUBTYPE) == MFAudioFormat_AAC ? AacTrack::openEncoder(*stored) : nullptr;
    // The subtype allows at most one of the two. With neither, no stream is added and the result
    // is null.
    AVStream* stream = shape || encoder ? avformat_new_stream(&file, nullptr) : nullptr;
    if (!stream)
        return nullptr;
    if (shape)
        return std::make_unique<H264Track>(file, *stream, *shape);
    return std::make_unique<AacTrack>(file, *stream, std::move(encoder));
}

int SinkTrack::store(AVPacket& packet, AVRational timeBase)
{
    av_packet_rescale_ts(&packet, timeBase, stream_.time_base);
    packet.stream_index = stream_.index;
    return av_interleaved_write_frame(&file_, &packet);
}

} // namespace Tollerwyn::Platform::StandIn
