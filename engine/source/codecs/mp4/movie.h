#pragma once

#include "engine/source/codecs/mp4/sample_description.h"
#include "engine/source/codecs/mp4/sample_table.h"
#include "platform/input_file.h"

namespace Tollerwyn::Video::Mp4 {

/// One entry of an edit list.
struct Edit {
    uint64_t duration = 0; ///< In units of the movie's time scale.
    int64_t mediaTime = 0; ///< In units of the track's. Negative for an empty edit.
};

/// What video and sound tracks have in common. Whatever is missing or damaged is zero or none.
struct Track {
    uint64_t duration = 0; ///< In units of the movie's time scale.
    uint32_t timeScale = 0;
    uint64_t mediaDuration = 0; ///< What 'mdhd' says, in units of the track's time scale.
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
    std::vector<Edit> edits;
    std::optional<SampleTable> samples;
};

/// A track with the handler 'vide', and its first sample description.
struct VideoTrack : Track {
    std::optional<VideoDescription> description;
};

/// What an encoder's tag says of the frames that it added before and after the sound, where no edit list says it.
struct EncoderPadding {
    uint32_t priming = 0;
    uint32_t padding = 0; ///< At the end.
    uint64_t length = 0;  ///< Of the sound between them; 0 where the tag does not say.
};

/// A track with the handler 'soun', and its first sample description.
struct SoundTrack : Track {
    std::optional<SoundDescription> description;
    std::optional<EncoderPadding> encoderPadding; ///< From the track's own metadata.
};

/// An open MP4 or QuickTime file and its parsed movie box. Fragments are not read.
///
/// It never changes, so the readers of its tracks share it across threads.
struct Movie {
    std::unique_ptr<Platform::InputFile> file;
    uint32_t timeScale = 0;
    std::vector<VideoTrack> videoTracks;
    std::vector<SoundTrack> soundTracks;
    bool isFragmented = false; ///< The movie box announces fragments.
    /// From the movie's metadata, which does not say of which track.
    std::optional<EncoderPadding> encoderPadding;

    /// Null if the file cannot be read or has no whole movie box.
    static std::shared_ptr<const Movie> open(const std::u16string& path);
};

} // namespace Tollerwyn::Video::Mp4
