/*
 * Opens libavcodec decoders and joins scattered runs of bytes into the packets fed to them.
 * Failure comes back as null, and AvPtr frees whatever was allocated up to then.
 */
#include "host/linux/libav_decoder.h"

namespace Tollerwyn::Host {

AvPtr<AVCodecContext> openLibavDecoder(AVCodecID id, uint32_t codecTag, int frameThreads,
                                       std::span<const uint8_t> configuration)
{
    const AVCodec* codec = avcodec_find_decoder(id);
    AvPtr<AVCodecContext> context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context)
        return nullptr;
    // Slice threads share the work of one picture, so it can come out right after its packet;
    // frame threads delay the output.
    context->thread_type = frameThreads > 0 ? FF_THREAD_FRAME : FF_THREAD_SLICE;
    context->thread_count = frameThreads; // 0 lets the library choose.
    context->codec_tag = codecTag;
    // The offset is added to a message's level: an error, 16, becomes 64, beyond the default
    // threshold of 32.
    context->log_level_offset = AV_LOG_DEBUG;
    if (!configuration.empty() && configuration.size() < INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
        // The context frees it; the decoders read the padding.
        context->extradata = static_cast<uint8_t*>(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata)
            return nullptr;
        std::ranges::copy(configuration, context->extradata);
        context->extradata_size = static_cast<int>(configuration.size());
    }
    return avcodec_open2(context.get(), codec, nullptr) == 0 ? std::move(context) : nullptr;
}

AvPtr<AVPacket> makePacket(std::span<const Video::MemoryBlock> runs)
{
    uint64_t size = 0;
    for (const Video::MemoryBlock& run : runs) {
        // Subtracting keeps the sum within int, which av_new_packet takes: after 2,000,000,000
        // bytes, a run over 147,483,647 is refused.
        if (run.size > INT32_MAX - size)
            return nullptr;
        size += run.size;
    }
    AvPtr<AVPacket> packet(av_packet_alloc());
    if (size == 0 || !packet || av_new_packet(packet.get(), static_cast<int>(size)) < 0)
        return nullptr;
    uint8_t* end = packet->data;
    for (const Video::MemoryBlock& run : runs)
        end = std::copy_n(run.data, run.size, end);
    return packet;
}

} // namespace Tollerwyn::Host
