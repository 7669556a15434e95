#pragma once

#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "core/source/common/value_objects.h"

#include <optional>
#include <span>
#include <string>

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

/// A track's four-character code as one entry of "VideoTrackCodes" or "AudioTrackCodes", with the MPEG-4 object type
/// if there is one. Characters that cannot stand in the list become '?'; a code of 0 gives an empty entry.
inline std::string trackCodeEntry(uint32_t code, std::optional<uint8_t> objectType = std::nullopt)
{
    std::string entry;
    for (int shift = 24; code != 0 && shift >= 0; shift -= 8) {
        const auto character = static_cast<char>(code >> shift);
        entry += character >= ' ' && character <= '~' && character != ',' ? character : '?';
    }
    if (code != 0 && objectType) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        entry += {'.', kDigits[*objectType >> 4], kDigits[*objectType & 15]};
    }
    return entry;
}

/// Stores the entries, in the order of the tracks.
inline Result writeTrackCodes(AttributeSetRef info, const char* key, std::span<const std::string> entries)
{
    std::string text;
    for (size_t index = 0; index < entries.size(); ++index)
        text += (index == 0 ? "" : ",") + entries[index];
    return MediaAttr::write(info, key, text.c_str());
}

} // namespace Tollerwyn::Video
