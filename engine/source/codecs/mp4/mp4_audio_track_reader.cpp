#include "engine/source/codecs/mp4/mp4_audio_track_reader.h"

#include "engine/source/codecs/mp4/media_data.h"
#include "engine/source/codecs/mp4/track_format.h"

namespace Tollerwyn::Video {

namespace {

/// The samples from a position to the end of its chunk.
struct AudioRun {
    uint64_t offset = 0;
    uint64_t size = 0;
    std::vector<PlaneLayout> ranges; ///< One for each compressed packet; one for all of a PCM run.
};

class Mp4AudioSampleBlock final : public Implements<IBufferImage> {
public:
    Mp4AudioSampleBlock(IPtr<ILockableBuffer> buffer, std::vector<PlaneLayout> ranges)
        : buffer_(std::move(buffer)), ranges_(std::move(ranges))
    {}

    int64_t frameCount() override
    {
        int64_t frames = 0;
        for (const PlaneLayout& range : ranges_)
            frames += range.frames;
        return frames;
    }

    uint64_t planeCount() override { return ranges_.size(); }
    std::vector<PlaneLayout> planeLayout() override { return ranges_; }
    LockedBufferView* lock() override { return makeObject<LockedBufferView>(buffer_.get()).take(); }

    LockedBufferView* lockPlane(uint32_t index) override
    {
        LockedBufferView* view = index < ranges_.size() ? lock() : nullptr;
        if (view)
            view->narrow(ranges_[index].offset, ranges_[index].bytes);
        return view;
    }

private:
    IPtr<ILockableBuffer> buffer_;
    std::vector<PlaneLayout> ranges_;
};

class Mp4AudioTrackReader final : public Implements<IAudioPacketStream> {
public:
    Mp4AudioTrackReader(std::shared_ptr<const Mp4::Movie> movie, const Mp4::SoundTrack& track,
                        IPtr<IMediaAttributes> format)
        : movie_(std::move(movie)), samples_(*track.samples), pcm_(track.description->pcm), format_(std::move(format))
    {}

    IMediaAttributes* getMediaInfo() override { return retained(format_); }

    int64_t setPosition(int64_t packet) override
    {
        if (packet >= 0 && packet < samples_.count())
            position_ = packet;
        return position_;
    }

    IBufferImage* read(StreamStatus* status) override
    {
        *status = position_ < samples_.count() ? StreamStatus::Failed : StreamStatus::OutOfRange;
        const auto place = samples_.chunkPosition(position_);
        if (!place)
            return nullptr;
        AudioRun run = pcm_ ? pcmRun(*place) : packetRun(*place);
        auto buffer = Mp4::readMediaData(*movie_->file, run.offset, run.size, allocator_);
        if (!buffer)
            return nullptr;
        position_ += place->samplesLeft;
        *status = position_ < samples_.count() ? StreamStatus::Ok : StreamStatus::End;
        return makeObject<Mp4AudioSampleBlock>(std::move(buffer), std::move(run.ranges)).take();
    }

private:
    AudioRun pcmRun(const Mp4::ChunkPosition& place) const
    {
        const uint64_t size = place.samplesLeft * pcm_->bytesPerPacket();
        return {place.chunkOffset + place.samplesBefore * pcm_->bytesPerPacket(),
                size,
                {{0, place.samplesLeft * pcm_->framesPerPacket, static_cast<uint32_t>(size)}}};
    }

    /// Empty if a packet is missing from the tables or lies outside the file.
    AudioRun packetRun(const Mp4::ChunkPosition& place) const
    {
        AudioRun run;
        for (uint32_t i = 0; i < place.samplesLeft; ++i) {
            const auto sample = samples_.sample(position_ + i);
            if (!sample || !movie_->file->contains(sample->offset, sample->size))
                return {};
            if (i == 0)
                run.offset = sample->offset;
            run.ranges.push_back({run.size, sample->duration, sample->size});
            run.size += sample->size;
        }
        return run;
    }

    const std::shared_ptr<const Mp4::Movie> movie_;
    const Mp4::SampleTable& samples_;
    const std::optional<Mp4::PcmLayout> pcm_;
    const IPtr<IMediaAttributes> format_;
    MemoryBlockAllocator allocator_;
    int64_t position_ = 0;
};

} // namespace

IPtr<IAudioPacketStream> createMp4AudioTrackReader(std::shared_ptr<const Mp4::Movie> movie,
                                                   const Mp4::SoundTrack& track)
{
    IPtr<IMediaAttributes> format = Mp4::buildSoundFormat(*movie, track);
    if (!format)
        return nullptr;
    return makeObject<Mp4AudioTrackReader>(std::move(movie), track, std::move(format));
}

} // namespace Tollerwyn::Video
