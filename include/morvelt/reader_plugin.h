#pragma once

#include "morvelt/media_attributes.h"
#include "morvelt/plugin_formats.h"

// A file reader that the host offers as a class of its registry. For the extensions that it declares it goes before
// the module's own reader. Every object that an operation stores is owned.

namespace Tollerwyn::Video {

/// UTF-8 without a terminator. The data of an empty text is null.
struct TextSpan {
    const char* data = nullptr;
    uint64_t length = 0;
};
static_assert(sizeof(TextSpan) == 16);

struct ITextReceiver : IUnknown {
    static constexpr InterfaceId<ITextReceiver> iid{"C66DAC1F-2036-4024-B6B9-1B3BE2F642BE"};

    virtual Result setText(const TextSpan* text) = 0;
};

struct VideoTrackRecord {
    uint32_t rateNumerator = 0;
    uint32_t rateDenominator = 1;
    uint8_t reserved0[8]{};
    int64_t length = 0; ///< In frame periods.
    uint8_t reserved1[16]{};
    uint64_t sampleCount = 0;
    uint32_t dependency = 0; ///< 0 if every sample decodes on its own.
    uint32_t reserved2 = 0;
    Size displaySize;
    uint8_t reserved3[64]{};
};
static_assert(sizeof(VideoTrackRecord) == 128 && offsetof(VideoTrackRecord, sampleCount) == 40 &&
              offsetof(VideoTrackRecord, displaySize) == 56);

struct AudioTrackRecord {
    uint8_t reserved0[8]{};
    uint32_t silencePrefix = 0; ///< Frames of silence before the sound.
    uint8_t reserved1[12]{};
    uint32_t primingDelay = 0; ///< Decoded frames that are dropped at the start.
    uint8_t reserved2[12]{};
    uint64_t packetCount = 0;
    uint8_t reserved3[8]{};
};
static_assert(sizeof(AudioTrackRecord) == 56 && offsetof(AudioTrackRecord, primingDelay) == 24 &&
              offsetof(AudioTrackRecord, packetCount) == 40);

/// The description of a track, made by the module: a record, and one attached object, which is its format.
template <class Record>
struct ITrackParams : IUnknown {
    virtual const Record* record() = 0;
    virtual uint32_t count() = 0;
    /// Borrowed, or null.
    virtual IUnknown* object(uint32_t index) = 0;
};

struct IVideoTrackParams : ITrackParams<VideoTrackRecord> {
    static constexpr InterfaceId<IVideoTrackParams> iid{"638450AA-C390-45D1-8791-7D28953BC317"};
};

struct IAudioTrackParams : ITrackParams<AudioTrackRecord> {
    static constexpr InterfaceId<IAudioTrackParams> iid{"9CCEF6CD-E51E-42C2-AE47-1F79D63F2860"};
};

/// Makes the descriptions of a reader's tracks, from copies of the arguments. Failed if it makes nothing.
struct IPluginParameterFactory : IUnknown {
    static constexpr InterfaceId<IPluginParameterFactory> iid{"D42FBECA-601A-49B9-982F-91A38B969256"};

    virtual Result createVideoFormat(const VideoFormatDescriptor* record, const uint8_t* privateData, uint64_t size,
                                     IVideoFormat** format) = 0;
    virtual Result createVideoTrackParams(const VideoTrackRecord* record, IUnknown* format,
                                          IVideoTrackParams** params) = 0;
    virtual Result createAudioFormat(const AudioFormatDescriptor* record, const uint8_t* privateData, uint64_t size,
                                     IAudioFormat** format) = 0;
    virtual Result createAudioTrackParams(const AudioTrackRecord* record, IUnknown* format,
                                          IAudioTrackParams** params) = 0;
    virtual Result reserved7() { return Result::NotImplemented; }
};

/// The other values mean nothing to the module.
enum class SampleKind : uint8_t {
    Ordinary = 0,
    Disposable = 4, ///< No other sample refers to it.
};

/// Times are in the track's own units.
struct SampleTableEntry {
    int64_t decodeTime = 0;
    int32_t compositionOffset = 0;
    /// Added to the sample's index it gives the sample that decoding must start from; 0 marks a key frame.
    int16_t syncDelta = 0;
    SampleKind kind = SampleKind::Ordinary;
    uint8_t reserved = 0;
};
static_assert(sizeof(SampleTableEntry) == 16);

/// It does not change while it lives.
struct IHostSampleTable : IUnknown {
    /// In decode order, and one more than there are samples: the last gives the end. A uniform table needs only two.
    virtual const SampleTableEntry* entries() = 0;
    virtual Result reserved4() { return Result::NotImplemented; }
    /// Whether all samples are like the first, and follow each other at the distance of the first two entries.
    virtual bool isUniform() = 0;
};

struct SampleReadInfo {
    uint64_t reserved0 = 0;
    int64_t count = -1; ///< A reader of sound writes how many packets it delivered; 0 counts as 1.
    uint64_t reserved1 = 0;
};
static_assert(sizeof(SampleReadInfo) == 24);

/// One thread uses it, for a few reads. The module may hold several of a track at once.
struct IHostSampleReader : IUnknown {
    /// One picture, or one or more packets of sound.
    virtual Result readSample(uint64_t index, IBufferList** sample, SampleReadInfo* info) = 0;
};

struct IHostVideoTrack : IUnknown {
    virtual Result getSampleTable(IHostSampleTable** table) = 0;
    virtual Result getSampleReader(IHostSampleReader** reader) = 0;
};

struct IHostAudioTrack : IUnknown {
    virtual Result getPacketReader(IHostSampleReader** reader) = 0;
};

/// The reader of one file. One thread at a time calls it.
struct IHostAVReader : IUnknown {
    /// Appends the params of each track to the list of its kind.
    virtual Result open(IPluginParameterFactory* factory, const TextSpan* path, IMediaTrackList* videoTracks,
                        IMediaTrackList* audioTracks) = 0;
    /// Comes before the first track is asked for.
    virtual Result prepare() = 0;
    virtual Result getVideoTrack(IHostVideoTrack** track, uint32_t index) = 0;
    virtual Result getAudioTrack(IHostAudioTrack** track, uint32_t index) = 0;
};

/// One instance serves all files, on any thread.
struct IAVReaderPlugin : IUnknown {
    static constexpr InterfaceId<IAVReaderPlugin> iid{"FA52512F-0841-4D0A-AE0F-C5833D0121B6"};
    static constexpr const char* kCategory = "AV Reader";

    /// Ok while the index names a file type. The module reads only the extension, which has no dot.
    virtual Result getFileType(uint32_t index, uint32_t* flags, ITextReceiver* name, ITextReceiver* extension,
                               ITextReceiver* description) = 0;
    /// The extension has the case that it has in the path.
    virtual Result accepts(const TextSpan* path, const TextSpan* extension) = 0;
    virtual Result createReader(IHostAVReader** reader) = 0;
};

} // namespace Tollerwyn::Video
