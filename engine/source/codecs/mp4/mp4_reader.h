#pragma once

#include "engine/source/frameworks/media_reader.h"
#include "morvelt/implements.h"

#include <memory>
#include <vector>

namespace Tollerwyn::Video {

struct IMediaSource;

namespace Mp4 {
struct Movie;
}

/// An opened MP4 or QuickTime file. It does not change once it is open, so any thread may ask it for streams.
class Mp4Reader final : public Implements<IMediaReader> {
public:
    /// Null if the file cannot be read or has no movie. Tracks that cannot be read are counted, but not listed.
    static IPtr<IMediaReader> open(IMediaSource& source);

    explicit Mp4Reader(std::shared_ptr<const Mp4::Movie> movie);

    /// The same reader at each call. Streams are numbered as the track list lists them, so that stream 0 is the
    /// track that the file's info describes, even where a track before it cannot be read.
    IVideoStreamReader* getVideoStream(uint32_t index) override;
    IAudioPacketStream* getAudioStream(uint32_t index) override;
    IMediaAttributes* getMediaInfo() override { return retained(info_); }

private:
    bool buildMediaInfo(IMediaSource& source);

    const std::shared_ptr<const Mp4::Movie> movie_;
    std::vector<IPtr<IVideoStreamReader>> videoReaders_;  ///< Null for a track without a sample table.
    std::vector<IPtr<IVideoStreamReader>> listedReaders_; ///< Those that gave a format, in the track list's order.
    IPtr<IMediaAttributes> info_;
};

} // namespace Tollerwyn::Video
