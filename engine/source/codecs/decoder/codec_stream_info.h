#pragma once

#include "core/source/common/frame_request.h"
#include "core/source/common/media_info.h"
#include "engine/source/codecs/converters/stream_converter.h"

#include <optional>

namespace Tollerwyn::Video {

/// A video decoder's reading of its stream.
struct CodecStreamInfo {
    Size displaySize;
    Size codedSize;
    Rect cleanAperture;
    ColorCodes colorCodes;
    /// Whether the colours are those of the file or the consumer, rather than the usual ones for the picture.
    bool colorsStated = false;
    CodecId codecId{};
    CodecType codecType{};
    /// Of the frames that the decoder produces.
    PixelFormat pixelFormat = PixelFormat::None;

    /// Reads the sizes, the aperture and the colours; those of `output` win. False without a coded size.
    bool readPicture(AttributeSetRef format, AttributeSetRef output);

    /// What a decoder tells about its frames. Null on failure.
    IPtr<IMediaAttributes> makeMediaInfo(const ComponentInfo& component, bool withColors = true) const;
    /// What a stream converter is told about the samples that the codec wants. Null on failure.
    IPtr<IMediaAttributes> makeConverterTarget(bool withColors = true) const;
    FrameRequest::Fields frameFields(uint32_t alignment) const;
};

/// Samples that were read by the same vendor's SDK need no conversion; all others are copied.
ConverterKind rankDecoderVendor(AttributeSetRef format, const ComponentInfo& component);

} // namespace Tollerwyn::Video
