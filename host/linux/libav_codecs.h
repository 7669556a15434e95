#pragma once

#include "host/linux/libav_decoder.h"
#include "morvelt/codec_descriptor.h"
#include "morvelt/pixel_format.h"

namespace Tollerwyn::Host {

/// A video codec by its two names.
struct LibavVideoCodec {
    AVCodecID id;
    Uid formatId;
    /// The module has no decoder of its own for it.
    bool isDecodedByHost;
};

/// The first row of a codec is the one that the reader reports.
inline constexpr LibavVideoCodec kLibavVideoCodecs[] = {
    {AV_CODEC_ID_HEVC, Video::HostVideoFormat::kHevc, true},
    {AV_CODEC_ID_DNXHD, Video::HostVideoFormat::kDnx, true},
    {AV_CODEC_ID_DVVIDEO, Video::HostVideoFormat::kDv, true},
    {AV_CODEC_ID_MPEG2VIDEO, Video::HostVideoFormat::kMpeg2, true},
    {AV_CODEC_ID_MPEG2VIDEO, Video::HostVideoFormat::kMpeg2Hd422, true},
    {AV_CODEC_ID_H264, Video::HostVideoFormat::kH264, false},
    {AV_CODEC_ID_MJPEG, Video::HostVideoFormat::kMotionJpeg, false},
    {AV_CODEC_ID_PRORES, Video::HostVideoFormat::kProRes, false},
};

/// `codes`, but for those that the stream or picture states. libav numbers them as the module does.
inline Video::ColorCodes withStatedColors(Video::ColorCodes codes, AVColorPrimaries primaries,
                                          AVColorTransferCharacteristic transfer, AVColorSpace matrix,
                                          AVColorRange range)
{
    const auto take = []<class Code>(Code& code, int stated) {
        if (stated > 0 && stated != static_cast<int>(Code::Unspecified))
            code = static_cast<Code>(stated);
    };
    take(codes.primaries, primaries);
    take(codes.transfer, transfer);
    take(codes.matrix, matrix);
    if (range == AVCOL_RANGE_JPEG)
        codes.range = Video::ColorRange::Full;
    return codes;
}

} // namespace Tollerwyn::Host
