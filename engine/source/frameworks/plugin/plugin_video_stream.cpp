/*
 * Presents a video track of a host's reader as a stream that the engine can decode. The host's
 * records are first turned into media attributes, and only a track that passes this step gets a
 * stream. The stream works out the display order once, in its constructor; after that the decode
 * cursor asks it for indices and planning data, and fetchers read the samples. Planning and
 * reading take their times from the same table, which the stream keeps alive.
 */
#include "engine/source/frameworks/plugin/plugin_video_stream.h"

#include "core/source/common/image_frame.h"
#include "core/source/common/mem_plane.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/frameworks/codec_tables.h"
#include "engine/source/frameworks/plugin/contiguous_sample_block.h"
#include "engine/source/frameworks/plugin/plugin_parameters.h"
#include "engine/source/frameworks/plugin_decode_cursor.h"

#include <algorithm>
#include <numeric>

namespace Tollerwyn::Video {
namespace {

struct SampleInfo {
    int64_t decodeTime;
    int64_t presentationTime;
    int64_t duration;
    int16_t syncDelta;
    SampleKind kind;
};

/// Nothing in it changes once it is made.
class PluginVideoStream final : public Implements<ISampleAccessProvider, IPlannedTrack> {
public:
    // Members are initialised in the order of their declaration: table_ must stay before
    // isUniform_, which asks the member because the parameter has been moved from, and
    // displayOrder_ must stay after isUniform_ and sampleCount_.
    PluginVideoStream(IPtr<IHostVideoTrack> track, IPtr<IHostSampleTable> table, const VideoTrackRecord& record,
                      IPtr<IMediaAttributes> info)
        : track_(std::move(track)), table_(std::move(table)), info_(std::move(info)),
          sampleCount_(static_cast<int64_t>(record.sampleCount)), hasDependencies_(record.dependency != 0),
          isUniform_(table_->isUniform()), displayOrder_(isUniform_ ? 0 : sampleCount_)
    {
        std::iota(displayOrder_.begin(), displayOrder_.end(), 0);
        // Presentation times of 0, 300, 100, 200 in decode order give the list 0, 2, 3, 1, so
        // frame 1 is sample 2. Equal times keep their decode order. For a uniform table the list
        // is empty and nothing is sorted.
        std::ranges::stable_sort(displayOrder_, {}, [&](uint32_t index) { return sampleInfo(index).presentationTime; });
    }

    IMediaAttributes* getMediaInfo() override { return retained(info_); }
    StreamSampleResult getSampleInfo(int64_t) override { return {nullptr, StreamStatus::OutOfRange}; }
    StreamSampleResult readSample(int64_t) override { return {nullptr, StreamStatus::OutOfRange}; }
    void lockReader(bool) override {}

    Result createSampleAccess(IVideoDecoder* decoder, IVideoSampleAccess** access) override
    {
        if (!access)
            return Result::InvalidArgument;
        *access = createPluginDecodeCursor(this, decoder).take();
        return Result::Ok;
    }

    int64_t sampleCount() override { return sampleCount_; }
    bool hasDependencies() override { return hasDependencies_; }
    bool isUniform() override { return isUniform_; }

    PlannedSample plannedSample(int64_t decodeIndex) override
    {
        const SampleInfo info = sampleInfo(decodeIndex);
        return {info.presentationTime, info.syncDelta, info.kind == SampleKind::Disposable};
    }

    int64_t decodeIndexOf(int64_t frameIndex) override
    {
        // The planner passes kNoFrame on to here when no following frame is known, so the range
        // check must come before the list is indexed.
        if (frameIndex < 0 || frameIndex >= sampleCount_)
            return kNoFrame;
        return isUniform_ ? frameIndex : displayOrder_[frameIndex];
    }

    std::unique_ptr<SampleFetcher> openFetcher() override
    {
        auto fetcher = std::make_unique<Fetcher>(*this);
        if (track_->getSampleReader(fetcher->reader.put()) != Result::Ok || !fetcher->reader)
            return nullptr;
        return fetcher;
    }

private:
    struct Fetcher final : SampleFetcher {
        explicit Fetcher(const PluginVideoStream& owner) : stream(owner) {}

        IPtr<IMediaSample> read(int64_t decodeIndex) override
        {
            IPtr<IBufferList> bytes;
            SampleReadInfo unused;
            if (reader->readSample(decodeIndex, bytes.put(), &unused) != Result::Ok || !bytes)
                return nullptr;
            // The times come from the table and not from the reader's answer, so they agree with
            // those that the planner works with. The index must exist; the cursor checks it before
            // it reads.
            const SampleInfo info = stream.sampleInfo(decodeIndex);
            const auto timing =
                createSampleTiming(info.presentationTime, info.decodeTime, info.duration, info.syncDelta == 0);
            return makeImageFrame(timing.get(), asContiguousBlock(bytes.get()).get());
        }

        // Not counted. The cursor that owns the fetcher holds the access, which holds the stream,
        // and it drops the fetcher first.
        const PluginVideoStream& stream;
        IPtr<IHostSampleReader> reader;
    };

    /// Of a sample that exists. The host's times may be anything, so the sums wrap.
    SampleInfo sampleInfo(int64_t index) const
    {
        const SampleTableEntry* entry = table_->entries() + (isUniform_ ? 0 : index);
        // The duration is the distance to the next entry, so the last sample of a table that is
        // not uniform needs an entry after it. In a uniform table with decode times 1000 and 1040
        // and an offset of 80, sample 3 lasts 40, decodes at 1000 + 3 * 40 = 1120 and is shown at
        // 1200.
        const uint64_t duration = static_cast<uint64_t>(entry[1].decodeTime) - entry->decodeTime;
        const uint64_t decodeTime = entry->decodeTime + (isUniform_ ? index : 0) * duration;
        return {static_cast<int64_t>(decodeTime), static_cast<int64_t>(decodeTime + entry->compositionOffset),
                static_cast<int64_t>(duration), entry->syncDelta, entry->kind};
    }

    const IPtr<IHostVideoTrack> track_;
    const IPtr<IHostSampleTable> table_;
    const IPtr<IMediaAttributes> info_;
    const int64_t sampleCount_;
    const bool hasDependencies_;
    const bool isUniform_;
    std::vector<uint32_t> displayOrder_; ///< Decode indices; empty for a uniform table.
};

} // namespace

IPtr<IMediaAttributes> readPluginVideoFormat(IVideoTrackParams& params)
{
    const auto format = formatOf<IVideoFormat>(params);
    const VideoTrackRecord& track = *params.record();
    // A zero denominator would break the division below. The limit on the count keeps the decode
    // indices within the 32 bits of a displayOrder_ element.
    if (!format || track.rateDenominator == 0 || track.sampleCount > INT32_MAX)
        return nullptr;
    const VideoFormatDescriptor& picture = *format->record();
    const auto codec = codecTypeFromHostFormat(picture.formatId, picture.code);
    const FrameRate rate = frameRateToFraction(static_cast<double>(track.rateNumerator) / track.rateDenominator);
    if (!codec || rate.numerator == 0)
        return nullptr;

    using namespace MediaAttr;
    AspectRatio aspect;
    calcDisplayAspectRatio(aspect, track.displaySize);
    // MPEG-4 Visual has no host format id; its decoder takes the stream's headers.
    const char* dataKey = codec->type == CodecType::Mpeg4 ? MediaKey::kVideoEsdsAtom : privateDataKey(picture.formatId);
    // Without a key or without data the attribute is left out, and that counts as stored.
    const auto privateData = dataKey ? blobFromBuffers(*format) : nullptr;
    const auto info = createComponentInfoAttributes(kPluginReaderInfo);
    // The writes all run before their results are looked at, and one failure discards the whole
    // description. A length of 300 at a rate of 30000/1001 gives a duration of 300 * 1001 / 30000
    // = 10.01.
    const bool stored = allStored(
        {setImgDisplaySize(info, track.displaySize), setFrameRate(info, rate),
         setMediaFrameCount(info, static_cast<int64_t>(track.sampleCount)),
         setMediaDuration(info, static_cast<double>(track.length) * track.rateDenominator / track.rateNumerator),
         write(info, MediaKey::kVideoSampleIndependent, track.dependency), setImageAspectRatio(info, aspect),
         setVideoCodecID(info, codec->type), setVideoCodecFourCC(info, codec->id), setImgSize(info, picture.codedSize),
         setCleanAperture(info, Graphics::clipToPicture(picture.cleanAperture, picture.codedSize)),
         picture.colorCodes == ColorCodes{} ? Result::Ok : setImgColor(info, picture.colorCodes),
         privateData ? write(info, dataKey, privateData.get()) : Result::Ok});
    return stored ? info : nullptr;
}

IPtr<IVideoStreamReader> makePluginVideoStream(IPtr<IHostVideoTrack> track, IVideoTrackParams& params)
{
    auto info = readPluginVideoFormat(params);
    IPtr<IHostSampleTable> table;
    // The description is tested first, since making it also bounds the sample count that the
    // constructor sizes its list by. The entries are tested because sampleInfo reads them without
    // a check.
    if (!info || track->getSampleTable(table.put()) != Result::Ok || !table || !table->entries())
        return nullptr;
    return makeObject<PluginVideoStream>(std::move(track), std::move(table), *params.record(), std::move(info));
}

} // namespace Tollerwyn::Video
