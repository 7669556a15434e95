/*
 * Delivers one sound track as blocks of media data, each running from the current position to the
 * end of its chunk at most. A read turns the position into an AudioRun, a byte span in the file
 * with its packet ranges, loads that span into one buffer and wraps both in a block. The position
 * is the only playback state: setPosition moves it, and a successful read advances it by the run's
 * packets. It counts samples of the table or, for PCM whose table sizes each sample, frames.
 */
#include "engine/source/codecs/mp4/mp4_audio_track_reader.h"

#include "engine/source/codecs/mp4/media_data.h"
#include "engine/source/codecs/mp4/track_format.h"

namespace Tollerwyn::Video {

namespace {

/// The samples from a position to the end of its chunk.
struct AudioRun {
    // In the file, whereas the offsets in `ranges` count from the start of the run.
    uint64_t offset = 0;
    uint64_t size = 0;
    std::vector<PlaneLayout> ranges; ///< One for each compressed packet; one for all of a PCM run.
    uint64_t packets = 0;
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

    // Null for an index past the last range. The view is narrowed to that range, so the caller
    // sees one packet and not its neighbours in the shared buffer.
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
    // Dereferences the track's samples and description, so both must be present. The track must
    // belong to `movie`, since `samples_` refers into it.
    Mp4AudioTrackReader(std::shared_ptr<const Mp4::Movie> movie, const Mp4::SoundTrack& track,
                        IPtr<IMediaAttributes> format)
        : movie_(std::move(movie)), samples_(*track.samples), pcm_(track.description->pcm), format_(std::move(format)),
          packetCount_(isSizedByTable() ? static_cast<int64_t>(Mp4::pcmFrameCount(samples_, *pcm_)) : samples_.count())
    {}

    IMediaAttributes* getMediaInfo() override { return retained(format_); }

    // A position outside the track, the end included, is ignored; the result is the position then
    // in force.
    int64_t setPosition(int64_t packet) override
    {
        if (packet >= 0 && packet < packetCount_)
            position_ = packet;
        return position_;
    }

    IBufferImage* read(StreamStatus* status) override
    {
        *status = position_ < packetCount_ ? StreamStatus::Failed : StreamStatus::OutOfRange;
        const std::optional<AudioRun> run = isSizedByTable() ? sizedPcmRun() : nextRun();
        if (!run || run->packets == 0)
            return nullptr;
        auto buffer = Mp4::readMediaData(*movie_->file, run->offset, run->size, allocator_);
        if (!buffer)
            return nullptr;
        // Moves only once the data is in hand, so a failed read leaves the position where it was.
        // End comes with the last block, not after it.
        position_ += static_cast<int64_t>(run->packets);
        *status = position_ < packetCount_ ? StreamStatus::Ok : StreamStatus::End;
        return makeObject<Mp4AudioSampleBlock>(std::move(buffer), run->ranges).take();
    }

private:
    bool isSizedByTable() const { return pcm_ && Mp4::isSizedByTable(samples_, *pcm_); }

    /// The samples from the position to the end of its chunk, each a packet.
    std::optional<AudioRun> nextRun() const
    {
        const auto place = samples_.chunkPosition(position_);
        if (!place)
            return std::nullopt;
        AudioRun run = pcm_ ? pcmRun(*place) : packetRun(*place);
        // A run without bytes counts as no packets, which makes the read fail instead of
        // delivering an empty block.
        if (run.size == 0)
            run.packets = 0;
        return run;
    }

    AudioRun pcmRun(const Mp4::ChunkPosition& place) const
    {
        // Packets are of equal size, so offsets are computed: with 4 bytes per packet, 10 samples
        // before and 90 left, the run starts 40 bytes into the chunk and has 360 bytes.
        const uint64_t size = place.samplesLeft * pcm_->bytesPerPacket();
        return {place.chunkOffset + place.samplesBefore * pcm_->bytesPerPacket(),
                size,
                {{0, place.samplesLeft * pcm_->framesPerPacket, static_cast<uint32_t>(size)}},
                place.samplesLeft};
    }

    /// Here the position counts frames: the frames from it to the end of its chunk, whose samples lie back to back.
    std::optional<AudioRun> sizedPcmRun() const
    {
        const uint32_t frameBytes = pcm_->bytesPerFrame;
        // With 4-byte frames and 1000-byte samples, position 300 is byte 1200, which lies 200
        // bytes into sample 1.
        const uint64_t byte = static_cast<uint64_t>(position_) * frameBytes;
        const uint64_t index = samples_.sampleAtByte(byte);
        const auto place = samples_.chunkPosition(index);
        const auto sample = samples_.sample(index);
        if (!place || !sample || frameBytes == 0)
            return std::nullopt;
        const uint64_t chunkEnd = samples_.bytesBefore(index + place->samplesLeft);
        // The cap keeps `size` within 32 bits; the next read takes up what is left of a longer
        // chunk.
        const auto frames =
            static_cast<uint32_t>(std::min<uint64_t>((chunkEnd - byte) / frameBytes, UINT32_MAX / frameBytes));
        const uint32_t size = frames * frameBytes;
        return AudioRun{sample->offset + (byte - samples_.bytesBefore(index)), size, {{0, frames, size}}, frames};
    }

    /// The packets up to the first that is missing from the tables or lies outside the file, as in a file that was cut
    /// short: the next read fails there. Empty if that is the first.
    AudioRun packetRun(const Mp4::ChunkPosition& place) const
    {
        AudioRun run;
        for (uint32_t i = 0; i < place.samplesLeft; ++i) {
            const auto sample = samples_.sample(position_ + i);
            if (!sample || !movie_->file->contains(sample->offset, sample->size))
                break;
            if (i == 0)
                run.offset = sample->offset;
            // Ranges are laid end to end from the first packet's offset: sizes 300, 200 and 250
            // start at 0, 300 and 500. This relies on a chunk's samples being contiguous.
            run.ranges.push_back({run.size, sample->duration, sample->size});
            run.size += sample->size;
        }
        run.packets = run.ranges.size();
        return run;
    }

    const std::shared_ptr<const Mp4::Movie> movie_;
    const Mp4::SampleTable& samples_;
    const std::optional<Mp4::PcmLayout> pcm_;
    const IPtr<IMediaAttributes> format_;
    // Declared after `samples_` and `pcm_` because its initialiser reads both.
    const int64_t packetCount_;
    MemoryBlockAllocator allocator_;
    int64_t position_ = 0;
};

} // namespace

IPtr<IAudioPacketStream> createMp4AudioTrackReader(std::shared_ptr<const Mp4::Movie> movie,
                                                   const Mp4::SoundTrack& track)
{
    // Must come before `movie` is moved from below.
    IPtr<IMediaAttributes> format = Mp4::buildSoundFormat(*movie, track);
    if (!format)
        return nullptr;
    return makeObject<Mp4AudioTrackReader>(std::move(movie), track, std::move(format));
}

} // namespace Tollerwyn::Video
