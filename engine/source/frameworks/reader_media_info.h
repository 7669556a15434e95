#pragma once

#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "core/source/common/value_objects.h"

namespace Tollerwyn::Video {

/// What a reader says of its file, or null. The count includes the video tracks that have no format in the list.
inline IPtr<IMediaAttributes> createReaderMediaInfo(const ComponentInfo& reader, IMediaSource& source,
                                                    IMediaTrackList& videoFormats, size_t videoCount, size_t audioCount)
{
    using namespace MediaAttr;
    const auto info = createComponentInfoAttributes(reader);
    // The audio list stays empty: each audio stream describes itself when it is opened.
    const bool stored =
        allStored({setVideoTrackList(info, &videoFormats), setVideoStreamCount(info, static_cast<int32_t>(videoCount)),
                   setAudioTrackList(info, makeObject<MediaTrackList>().get()),
                   setAudioStreamCount(info, static_cast<int32_t>(audioCount)), setVideoStreamFile(info, &source)});
    return stored ? info : nullptr;
}

} // namespace Tollerwyn::Video
