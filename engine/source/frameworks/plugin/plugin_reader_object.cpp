/*
 * Presents a reader of the host as one of the module's media readers. The host's reader opens the
 * file first and is given two lists to fill with the params of the video and audio tracks; streams
 * and media info are then served from those lists. A request for a stream also needs the host's
 * reader to be prepared, whereas the media info does without that step. One lock guards the
 * prepared flag, the stored video streams and the stored info.
 */
#include "engine/source/frameworks/plugin/plugin_reader_object.h"

#include "base/lock.h"
#include "core/source/common/value_objects.h"
#include "engine/source/frameworks/plugin/plugin_audio_stream.h"
#include "engine/source/frameworks/plugin/plugin_parameters.h"
#include "engine/source/frameworks/plugin/plugin_video_stream.h"
#include "engine/source/frameworks/reader_media_info.h"

namespace Tollerwyn::Video {
namespace {

// Null also stands for an item that does not answer the wanted interface, so callers check the
// result before they use it.
template <class Params>
IPtr<Params> paramsAt(IMediaTrackList& tracks, uint32_t index)
{
    return query<Params>(tracks.itemAt(static_cast<int32_t>(index)));
}

class PluginReaderObject final : public Implements<IMediaReader> {
public:
    // The stream slots are counted through the member videoTracks_, since the parameter of nearly
    // the same name has been moved from by then. This relies on videoTracks_ being declared before
    // videoStreams_.
    PluginReaderObject(IPtr<IHostAVReader> reader, IPtr<IMediaTrackList> videoTracks, IPtr<IMediaTrackList> audioTracks,
                       IMediaSource* source)
        : reader_(std::move(reader)), videoTracks_(std::move(videoTracks)), audioTracks_(std::move(audioTracks)),
          source_(source), videoStreams_(videoTracks_->count())
    {}

    IVideoStreamReader* getVideoStream(uint32_t index) override
    {
        const auto params = paramsAt<IVideoTrackParams>(*videoTracks_, index);
        if (!params || index >= videoStreams_.size())
            return nullptr;
        const FGuard guard(lock_);
        IPtr<IVideoStreamReader>& stream = videoStreams_[index];
        IPtr<IHostVideoTrack> track;
        // A stream is made once for each track and then handed out again. If a step fails, the
        // slot stays empty and the next call starts over.
        if (!stream && prepare() && reader_->getVideoTrack(track.put(), index) == Result::Ok && track)
            guarded([&] { stream = makePluginVideoStream(track, *params); });
        return retained(stream);
    }

    // Unlike a video stream, an audio stream is not stored: each call asks the host for the track
    // and makes a stream from it, so callers do not share one through this object.
    IAudioPacketStream* getAudioStream(uint32_t index) override
    {
        const auto params = paramsAt<IAudioTrackParams>(*audioTracks_, index);
        const FGuard guard(lock_);
        IPtr<IHostAudioTrack> track;
        if (!params || !prepare() || reader_->getAudioTrack(track.put(), index) != Result::Ok || !track)
            return nullptr;
        return makePluginAudioStream(track, *params).take();
    }

    IMediaAttributes* getMediaInfo() override
    {
        const FGuard guard(lock_);
        if (!info_)
            info_ = buildMediaInfo();
        return retained(info_);
    }

private:
    // Callers hold lock_. The host's reader is not asked again after its first success; a failure
    // leaves the flag false, so the next request for a stream tries once more.
    bool prepare() { return isPrepared_ = isPrepared_ || reader_->prepare() == Result::Ok; }

    IPtr<IMediaAttributes> buildMediaInfo() const
    {
        const auto videoFormats = makeObject<MediaTrackList>();
        // A track whose format cannot be read is left out of the formats but still counts below:
        // with three tracks, one of them unreadable, two formats go along with a count of three.
        for (uint32_t index = 0; index < videoTracks_->count(); ++index) {
            const auto params = paramsAt<IVideoTrackParams>(*videoTracks_, index);
            if (const auto format = params ? readPluginVideoFormat(*params) : nullptr)
                videoFormats->append(format.get());
        }
        auto info = createReaderMediaInfo(kPluginReaderInfo, *source_, *videoFormats, videoTracks_->count(),
                                          audioTracks_->count());
        // They only help to tell why a track cannot be read, so a file opens without them.
        if (info) {
            writeTrackCodes(info, MediaKey::kVideoTrackCodes, codesOf<IVideoTrackParams, IVideoFormat>(*videoTracks_));
            writeTrackCodes(info, MediaKey::kAudioTrackCodes, codesOf<IAudioTrackParams, IAudioFormat>(*audioTracks_));
        }
        return info;
    }

    /// The codes that the host's formats give, which it stores with the first character in the lowest byte. A DNx
    /// reader gives a number instead.
    template <class Params, class Format>
    static std::vector<std::string> codesOf(IMediaTrackList& tracks)
    {
        std::vector<std::string> codes;
        // Each track adds an entry, with code zero if it has no format or a DNx one, so an entry's
        // position is the track's index.
        for (uint32_t index = 0; index < tracks.count(); ++index) {
            const auto params = paramsAt<Params>(tracks, index);
            const auto format = params ? formatOf<Format>(*params) : nullptr;
            const bool isCode = format && format->record()->formatId != HostVideoFormat::kDnx;
            const uint32_t code = isCode ? format->record()->code : 0;
            // Reverses the four bytes, so that the first character ends up in the highest one:
            // "avc1" is stored as 0x31637661 and becomes 0x61766331.
            codes.push_back(trackCodeEntry(code << 24 | (code & 0xFF00) << 8 | (code >> 8 & 0xFF00) | code >> 24));
        }
        return codes;
    }

    const IPtr<IHostAVReader> reader_;
    const IPtr<IMediaTrackList> videoTracks_;
    const IPtr<IMediaTrackList> audioTracks_;
    const IPtr<IMediaSource> source_;
    FLock lock_;
    std::vector<IPtr<IVideoStreamReader>> videoStreams_;
    IPtr<IMediaAttributes> info_;
    bool isPrepared_ = false;
};

} // namespace

IPtr<IMediaReader> openPluginReader(IPtr<IHostAVReader> reader, IPluginParameterFactory& parameters,
                                    const TextSpan& path, IMediaSource& source)
{
    const auto videoTracks = makeObject<MediaTrackList>();
    const auto audioTracks = makeObject<MediaTrackList>();
    // The lists have to be filled before the object is made, because its constructor sizes the
    // stream slots by the number of video tracks.
    if (reader->open(&parameters, &path, videoTracks.get(), audioTracks.get()) != Result::Ok)
        return nullptr;
    return makeObject<PluginReaderObject>(std::move(reader), videoTracks, audioTracks, &source);
}

} // namespace Tollerwyn::Video
