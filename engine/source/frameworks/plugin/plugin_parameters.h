#pragma once

#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "morvelt/implements.h"
#include "morvelt/reader_plugin.h"

// The objects through which the module and the host's plug-ins describe formats and tracks to each other.

namespace Tollerwyn::Video {

/// What the descriptions of a host's files and tracks name as their reader.
inline constexpr ComponentInfo kPluginReaderInfo{"Tollerwyn", "VideoPlugin", "0.0.1"};

class PluginParameterFactory final : public Implements<IPluginParameterFactory> {
public:
    Result createVideoFormat(const VideoFormatDescriptor* record, const uint8_t* privateData, uint64_t size,
                             IVideoFormat** format) override;
    Result createVideoTrackParams(const VideoTrackRecord* record, IUnknown* format,
                                  IVideoTrackParams** params) override;
    Result createAudioFormat(const AudioFormatDescriptor* record, const uint8_t* privateData, uint64_t size,
                             IAudioFormat** format) override;
    Result createAudioTrackParams(const AudioTrackRecord* record, IUnknown* format,
                                  IAudioTrackParams** params) override;
};

/// The format that is attached to a track's params; null if there is none of that kind.
template <class Format, class Params>
IPtr<Format> formatOf(Params& params)
{
    return params.count() > 0 ? query<Format>(params.object(0)) : nullptr;
}

/// The key under which an attribute set carries the private data of a video format; null if the format has none.
const char* privateDataKey(const Uid& formatId);

/// A stream's format as a host's decoder is told it. Null if the host has no name for the codec, or if private data
/// that the codec needs is missing.
IPtr<IVideoFormat> makeFormatDescriptor(AttributeSetRef format);

} // namespace Tollerwyn::Video
