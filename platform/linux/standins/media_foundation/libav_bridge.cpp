/*
 * Translates media types and samples into what libav takes, for the encoders and tracks here.
 * Missing attributes and failed allocations come back as empty results, not as error codes.
 */
#include "platform/linux/standins/media_foundation/libav_bridge.h"

#include <climits>

namespace Tollerwyn::Platform::StandIn {

GUID guidOf(IMFMediaType* type, REFGUID key)
{
    GUID value{};
    if (type)
        type->GetGUID(key, &value);
    return value;
}

std::optional<VideoShape> videoShapeOf(IMFMediaType* type, REFGUID subtype)
{
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 numerator = 0;
    UINT32 denominator = 0;
    // A null type reads as GUID_NULL and stops here, before the calls that need a type.
    if (guidOf(type, MF_MT_SUBTYPE) != subtype)
        return std::nullopt;
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    MFGetAttributeRatio(type, MF_MT_FRAME_RATE, &numerator, &denominator);
    // One check covers all four: none may be zero, and each must fit libav's int.
    const auto [least, most] = std::minmax({width, height, numerator, denominator});
    if (least == 0 || most > INT_MAX)
        return std::nullopt;
    return VideoShape{static_cast<int>(width),
                      static_cast<int>(height),
                      {static_cast<int>(numerator), static_cast<int>(denominator)}};
}

AvPtr<AVPacket> makePacket(IMFSample& sample)
{
    const MediaBufferLock lock(sample);
    AvPtr<AVPacket> packet(av_packet_alloc());
    if (!lock || !packet || lock.bytes().size() > INT_MAX ||
        av_new_packet(packet.get(), static_cast<int>(lock.bytes().size())) < 0)
        return nullptr;
    std::ranges::copy(lock.bytes(), packet->data);
    // After av_new_packet, which resets these fields. A sample without a time leaves pts at
    // AV_NOPTS_VALUE.
    sample.GetSampleTime(&packet->pts);
    sample.GetSampleDuration(&packet->duration);
    return packet;
}

AvPtr<AVCodecContext> makeEncoder(const AVCodec* codec)
{
    AvPtr<AVCodecContext> encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    // The offset is added to a line's level: an error, 16, counts as 16 + 56 = 72, beyond the
    // usual limit of 32.
    if (encoder)
        encoder->log_level_offset = AV_LOG_TRACE;
    return encoder;
}

} // namespace Tollerwyn::Platform::StandIn
