#pragma once

#include "morvelt/media_attributes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What people call the codings that the module lists for a file's tracks ("avc1", "mp4a.40"), and why it may not
// read one of them.

namespace Tollerwyn::Host {

/// The entries of "VideoTrackCodes" or "AudioTrackCodes", one for each track.
std::vector<std::string> splitTrackCodes(std::string_view list);

/// The entry of that audio stream; empty for a track that does not say how it is coded, none where the reader lists no
/// codings. One track without a code lists as nothing, so its entry is told from whether the list is there.
std::optional<std::string> audioTrackCode(Video::IMediaAttributes& fileInfo, int32_t index);

/// "H.264", "AAC", or the code itself in quotes; empty for an empty entry.
std::string videoCodingName(std::string_view entry);
std::string audioCodingName(std::string_view entry);

/// Why a video track of that coding has no format, such as "AV1, which this system does not decode".
std::string whyVideoIsNotRead(std::string_view entry, bool isFragmented);
/// Why the first video track of a file, as its media info describes it, has no format.
std::string whyVideoIsNotRead(Video::IMediaAttributes& fileInfo);
/// Why an audio stream of that coding cannot be opened, or has no sound outside the fragments of `isFragmented` a file.
std::string whyAudioIsNotRead(std::string_view entry, bool isFragmented = false);

} // namespace Tollerwyn::Host
