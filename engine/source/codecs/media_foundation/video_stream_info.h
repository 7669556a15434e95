#pragma once

#include "engine/source/codecs/decoder/codec_stream_info.h"
#include "engine/source/codecs/media_foundation/attribute_readers.h"
#include "engine/source/codecs/media_foundation/video_frame.h"

namespace Tollerwyn::Video {

/// What the Media Foundation video decoder knows of its stream.
struct MediaFoundationVideoStreamInfo : CodecStreamInfo {
    Size statedSize;        ///< The container's coded size, whatever the transform makes of it.
    Size statedDisplaySize; ///< What the container shows that picture as.
    GUID inputSubtype{};
    GUID outputSubtype{};
    MfRatio frameRate;
    ConverterKind converterKind = ConverterKind::Copy;
    IPtr<IDataBlob> avcC;
    IPtr<IDataBlob> esds;
    bool hardwareDisabled = false;

    bool isH264() const { return codecType == CodecType::H264; }
    bool isMpeg4() const { return codecType == CodecType::Mpeg4; }

    /// What the stream converter is told about the samples that the transform wants. Null on failure.
    IPtr<IMediaAttributes> makeSampleTarget() const;
    FrameDescription frameDescription() const
    {
        return {codedSize, displaySize, cleanAperture, colorCodes, outputSubtype};
    }

    /// Takes the geometry and the subtype of a transform's new output type. A picture that is not of the container's
    /// size, nor that size padded, is the stream's: it is shown with the container's pixel aspect, unless the type
    /// says how. The colours stay those of the container where it states them; elsewhere those that the type states
    /// take the place of the usual ones.
    /// False, with nothing changed, for a type without a subtype or a frame size.
    bool updateOutputFormat(IMFMediaType& type);
};

/// What a compressed subtype is decoded to; empty for one that we do not decode this way.
std::optional<GUID> outputSubtypeFor(REFGUID input);

/// Empty for a stream that this decoder cannot take.
std::optional<MediaFoundationVideoStreamInfo> readVideoDecoderSettings(AttributeSetRef format, AttributeSetRef output);

} // namespace Tollerwyn::Video
