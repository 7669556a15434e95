#include "engine/source/codecs/mp4/mp4_reader.h"

#include "engine/source/codecs/mp4/mp4_audio_track_reader.h"
#include "engine/source/codecs/mp4/mp4_video_track_reader.h"
#include "engine/source/codecs/mp4/readable_extent.h"
#include "engine/source/codecs/mp4/track_format.h"
#include "engine/source/frameworks/mpeg4/audio_specific_config.h"
#include "engine/source/frameworks/reader_media_info.h"

#include <array>

namespace Tollerwyn::Video {

namespace {

/// MPEG-4 audio that is not AAC names its codec by the audio object type of its configuration: "mp4a.40.42".
std::string withAudioObjectType(std::string entry, const std::optional<EsDescriptor>& esds)
{
    const bool isOther = esds && esds->objectType == EsDescriptor::kMpeg4Audio && entry.starts_with("mp4a.") &&
                         !AudioSpecificConfig::parse(esds->decoderSpecificInfo);
    const std::optional<uint32_t> type =
        isOther ? AudioSpecificConfig::firstObjectType(esds->decoderSpecificInfo) : std::nullopt;
    return type ? entry + "." + std::to_string(*type) : entry;
}

/// MPEG-1 and MPEG-2 audio name their layer only in each frame's header, so that of the first sample is added to the
/// object type: "mp4a.6B.2" is Layer II.
std::string withMpegAudioLayer(std::string entry, const Mp4::Movie& movie, const Mp4::Track& track)
{
    const auto sample = track.samples ? track.samples->sample(0) : std::nullopt;
    std::array<uint8_t, 2> header{};
    if ((entry != "mp4a.69" && entry != "mp4a.6B") || !sample || !movie.file->read(sample->offset, header))
        return entry;
    const bool isSynchronised = header[0] == 0xFF && (header[1] & 0xE0) == 0xE0;
    // The two bits count down: 1 is Layer III, 3 Layer I.
    const int layerBits = header[1] >> 1 & 3;
    return isSynchronised && layerBits != 0 ? entry + "." + std::to_string(4 - layerBits) : entry;
}

/// How each track is coded, as "VideoTrackCodes" and "AudioTrackCodes" list it.
template <class Tracks>
std::vector<std::string> codesOf(const Mp4::Movie& movie, const Tracks& tracks)
{
    std::vector<std::string> codes;
    for (const auto& track : tracks) {
        const auto& description = track.description;
        const bool hasObjectType = description && description->esds &&
                                   (description->code == fourCc("mp4a") || description->code == fourCc("mp4v"));
        const std::string entry =
            trackCodeEntry(description ? description->code : 0,
                           hasObjectType ? std::optional(description->esds->objectType) : std::nullopt);
        codes.push_back(hasObjectType ? withMpegAudioLayer(withAudioObjectType(entry, description->esds), movie, track)
                                      : entry);
    }
    return codes;
}

/// What tells a host why a track is not listed. It only helps, so a file opens without it.
void writeTrackCodes(AttributeSetRef info, const Mp4::Movie& movie)
{
    writeTrackCodes(info, MediaKey::kVideoTrackCodes, codesOf(movie, movie.videoTracks));
    writeTrackCodes(info, MediaKey::kAudioTrackCodes, codesOf(movie, movie.soundTracks));
    if (movie.isFragmented)
        MediaAttr::write(info, MediaKey::kVideoFragmented, 1);
}

} // namespace

IPtr<IMediaReader> Mp4Reader::open(IMediaSource& source)
{
    // The last unit is beyond the host's reach, so the text ends whatever the call does.
    char16_t path[kPathBufferUnits + 1]{};
    source.getPath(path);
    auto movie = Mp4::Movie::open(path);
    if (!movie)
        return nullptr;
    const auto reader = makeObject<Mp4Reader>(std::move(movie));
    return reader->buildMediaInfo(source) ? reader : nullptr;
}

Mp4Reader::Mp4Reader(std::shared_ptr<const Mp4::Movie> movie) : movie_(std::move(movie))
{
    for (const Mp4::VideoTrack& track : movie_->videoTracks)
        videoReaders_.push_back(track.samples ? makeObject<Mp4VideoTrackReader>(movie_, track) : nullptr);
}

IVideoStreamReader* Mp4Reader::getVideoStream(uint32_t index)
{
    return index < listedReaders_.size() ? retained(listedReaders_[index]) : nullptr;
}

IAudioPacketStream* Mp4Reader::getAudioStream(uint32_t index)
{
    if (index >= movie_->soundTracks.size())
        return nullptr;
    return createMp4AudioTrackReader(movie_, movie_->soundTracks[index]).take();
}

bool Mp4Reader::buildMediaInfo(IMediaSource& source)
{
    const auto videoFormats = makeObject<MediaTrackList>();
    for (const IPtr<IVideoStreamReader>& reader : videoReaders_) {
        if (const auto format = adopt(reader ? reader->getMediaInfo() : nullptr)) {
            videoFormats->append(format.get());
            listedReaders_.push_back(reader);
        }
    }
    info_ = createReaderMediaInfo(Mp4::kComponentInfo, source, *videoFormats, movie_->videoTracks.size(),
                                  movie_->soundTracks.size());
    if (info_)
        writeTrackCodes(info_, *movie_);
    const auto readable = Mp4::readableSeconds(*movie_);
    const auto sound = Mp4::readableSoundSeconds(*movie_);
    return info_ && (!readable || MediaAttr::setMediaReadableDuration(info_, *readable) == Result::Ok) &&
           (!sound || MediaAttr::setAudioReadableDuration(info_, *sound) == Result::Ok);
}

} // namespace Tollerwyn::Video
