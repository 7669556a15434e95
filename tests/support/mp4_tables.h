#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Reads the one video track of a file that ffmpeg wrote, and writes the file again with other times or samples. A
/// string holds bytes here, as in mp4_builder.h.
namespace Tollerwyn::Test::Mp4 {

struct Edit {
    int64_t duration = 0;  ///< In the movie's units.
    int64_t mediaTime = 0; ///< In the track's units; -1 for an empty edit.
};

/// What the headers and the sample tables state of the track's times.
struct TrackTimes {
    int64_t movieScale = 0;
    int64_t movieDuration = 0; ///< 'mvhd', in the movie's units.
    int64_t trackDuration = 0; ///< 'tkhd', in the movie's units.
    int64_t mediaScale = 0;
    int64_t mediaDuration = 0; ///< 'mdhd', in the track's units.
    std::vector<Edit> edits;   ///< Empty: no edit list.
    /// Of each sample, in decode order and the track's units.
    std::vector<int64_t> decodeTimes;
    std::vector<int64_t> presentationTimes;
    int64_t lastDuration = 0; ///< The last sample's, in 'stts'.
};

struct VideoTrack {
    TrackTimes times;
    std::vector<std::string> samples; ///< The bytes of each, in decode order.
};

/// Throws std::runtime_error where the file is not of the simple shape that ffmpeg writes: 'ftyp', the media data,
/// then the movie box, with 32-bit chunk offsets.
VideoTrack readVideoTrack(const std::string& file);

/// The file with the track's times and samples in place of its own. The samples follow one another in a new media
/// data box, a chunk each; the sync table, the sample description and every other box stay as they were. No edit list
/// is written for empty edits, and the composition offsets are signed where one is below zero.
std::string withVideoTrack(const std::string& file, const VideoTrack& track);

} // namespace Tollerwyn::Test::Mp4
