/*
 * Builds the format and track-params objects that pass between the module and the host's plug-ins.
 * One template keeps a format record with its private data, the other a track record with the one
 * object attached to it. The factory methods all go through createForHost, which checks the
 * pointers and turns an exception into a failed result. For decoder plug-ins, makeFormatDescriptor
 * fills the same kind of video format from a stream's attributes.
 */
#include "engine/source/frameworks/plugin/plugin_parameters.h"

#include "core/source/common/color_matrix.h"
#include "core/source/common/value_objects.h"
#include "engine/source/frameworks/codec_tables.h"

namespace Tollerwyn::Video {
namespace {

// Keeps its own copies of the record and the private bytes, so the caller's private data need not
// outlive the call that creates it.
template <class Interface, class Record>
class PluginFormat final : public Implements<Interface> {
public:
    /// Null for more private data than a format may have.
    static IPtr<Interface> create(const Record& record, const uint8_t* privateData, uint64_t size)
    {
        if (size > kMaxPrivateDataSize)
            return nullptr;
        // A null pointer with a size counts as no data: null with 16 becomes an empty span, so the
        // constructor does not read through null.
        return makeObject<PluginFormat>(record, std::span(privateData, privateData ? size : 0));
    }

    PluginFormat(const Record& record, std::span<const uint8_t> privateData)
        : record_(record), bytes_(privateData.begin(), privateData.end())
    {}

    // Gives out one block even when there is no private data; its size is zero then. The block and
    // the bytes live in this object, so they are valid only as long as it is, and since nothing is
    // really locked, unlockBuffers has nothing to undo.
    Result lockBuffers(const MemoryBlock** buffers, uint64_t* count) override
    {
        if (!buffers || !count)
            return Result::InvalidArgument;
        *buffers = &buffer_;
        *count = 1;
        return Result::Ok;
    }

    void unlockBuffers() override {}
    const Record* record() override { return &record_; }

private:
    const Record record_;
    std::vector<uint8_t> bytes_;
    // Points into bytes_, so it has to be declared after it, and bytes_ must not be changed once
    // the object is built.
    const MemoryBlock buffer_{bytes_.data(), bytes_.size()};
};

// Reports one attached object even if it was given null, so whoever asks for object 0 has to check
// the pointer.
template <class Interface, class Record>
class PluginParams final : public Implements<Interface> {
public:
    static IPtr<Interface> create(const Record& record, IUnknown* attached)
    {
        return makeObject<PluginParams>(record, attached);
    }

    PluginParams(const Record& record, IUnknown* attached) : record_(record), attached_(attached) {}

    const Record* record() override { return &record_; }
    uint32_t count() override { return 1; }
    IUnknown* object(uint32_t index) override { return index == 0 ? attached_.get() : nullptr; }

private:
    const Record record_;
    const IPtr<IUnknown> attached_;
};

using VideoPluginFormat = PluginFormat<IVideoFormat, VideoFormatDescriptor>;
using AudioPluginFormat = PluginFormat<IAudioFormat, AudioFormatDescriptor>;
using VideoPluginParams = PluginParams<IVideoTrackParams, VideoTrackRecord>;
using AudioPluginParams = PluginParams<IAudioTrackParams, AudioTrackRecord>;

// A create that returns null, as for too much private data, and one that throws both leave *made
// null and give Failed. With a null record, *made is not written at all.
template <class Class, class Interface, class Record, class... Arguments>
Result createForHost(Interface** made, const Record* record, Arguments... arguments)
{
    if (!made || !record)
        return Result::Failed;
    *made = guarded<Interface*>(nullptr, [&] { return Class::create(*record, arguments...).take(); });
    return *made ? Result::Ok : Result::Failed;
}

} // namespace

Result PluginParameterFactory::createVideoFormat(const VideoFormatDescriptor* record, const uint8_t* privateData,
                                                 uint64_t size, IVideoFormat** format)
{
    return createForHost<VideoPluginFormat>(format, record, privateData, size);
}

Result PluginParameterFactory::createVideoTrackParams(const VideoTrackRecord* record, IUnknown* format,
                                                      IVideoTrackParams** params)
{
    return createForHost<VideoPluginParams>(params, record, format);
}

Result PluginParameterFactory::createAudioFormat(const AudioFormatDescriptor* record, const uint8_t* privateData,
                                                 uint64_t size, IAudioFormat** format)
{
    return createForHost<AudioPluginFormat>(format, record, privateData, size);
}

Result PluginParameterFactory::createAudioTrackParams(const AudioTrackRecord* record, IUnknown* format,
                                                      IAudioTrackParams** params)
{
    return createForHost<AudioPluginParams>(params, record, format);
}

const char* privateDataKey(const Uid& formatId)
{
    if (formatId == HostVideoFormat::kH264)
        return MediaKey::kVideoAvcCAtom;
    if (formatId == HostVideoFormat::kH263)
        return MediaKey::kVideoEsdsAtom;
    // HEVC's record is there only where a stream keeps its parameter sets out of its samples.
    return formatId == HostVideoFormat::kDnx || formatId == HostVideoFormat::kHevc ? MediaKey::kVideoDataBuffer
                                                                                   : nullptr;
}

IPtr<IVideoFormat> makeFormatDescriptor(AttributeSetRef format)
{
    using namespace MediaAttr;
    const auto type = getVideoCodecID(format);
    const auto id = getVideoCodecFourCC(format);
    // If either attribute is missing, the descriptor keeps its empty format id and the function
    // returns null just below.
    const VideoCodecDescriptor codec = type && id ? decodeVideoCodecDescriptor(*type, *id) : VideoCodecDescriptor{};
    if (codec.formatId == Uid{})
        return nullptr;

    VideoFormatDescriptor record{
        .formatId = codec.formatId, .code = codec.code, .chroma = codec.chroma, .bitDepth = codec.bitDepth};
    // The results of these three reads are not checked, so a missing size or aperture does not
    // stop the descriptor from being made.
    getImgSize(format, record.codedSize);
    getImgDisplaySize(format, record.displaySize);
    getCleanAperture(format, record.cleanAperture);
    // The fallback is chosen by the display size, which therefore has to be read first.
    if (getImgColor(format, record.colorCodes) != Result::Ok)
        record.colorCodes = defaultColorCodes(record.displaySize);

    const char* key = privateDataKey(codec.formatId);
    IDataBlob* blob = key ? PointerGetter<IDataBlob*>{key}(format) : nullptr;
    // H.264 without its avcC data ends here, for example, while HEVC goes on without a blob, as
    // does a codec that has no key.
    if (key && !blob && codec.formatId != HostVideoFormat::kHevc)
        return nullptr;
    const std::span<const uint8_t> privateData = bytesOf(blob);
    return VideoPluginFormat::create(record, privateData.data(), privateData.size());
}

} // namespace Tollerwyn::Video
