#pragma once

#include "core/source/common/aspect_ratio.h"
#include "core/source/common/attribute_set.h"
#include "core/source/common/frame_rate.h"
#include "morvelt/codec_ids.h"
#include "morvelt/media_keys.h"
#include "morvelt/media_source.h"
#include "morvelt/pixel_format.h"

#include <initializer_list>
#include <optional>

namespace Tollerwyn::Video::MediaKey {

/// Private to the module: set where a file states no colours, so that those beside it are only the usual ones for
/// a picture of its size, and what a decoder learns from the stream may take their place.
inline constexpr char kImgColorUnstated[] = "ImgColorUnstated";
/// Private to the module: of a video stream whose container shows only some of its samples, or holds its first frame
/// for a while before. The keys of a ShownSamples.
inline constexpr char kVideoSampleCount[] = "VideoSampleCount";
inline constexpr char kVideoShownFrom[] = "VideoShownFrom";
inline constexpr char kVideoShownUntil[] = "VideoShownUntil";
inline constexpr char kVideoHeldFrames[] = "VideoHeldFrames";

} // namespace Tollerwyn::Video::MediaKey

namespace Tollerwyn::Video {

/// Which samples of a video stream are its frames, where not all of them are: those whose presentation times lie from
/// `shownFrom` up to `shownUntil`, in display order. The first of them stands for `heldFrames` frames more before.
struct ShownSamples {
    int64_t sampleCount = 0; ///< All of them, in decode order. Those not shown may be needed to decode the others.
    int64_t shownFrom = INT64_MIN;
    int64_t shownUntil = INT64_MAX;
    int64_t heldFrames = 0;
};

} // namespace Tollerwyn::Video

/// Typed access to the keys of an attribute set:
///
///     MediaAttr::setVideoCodecID(format, CodecType::H264);
///     if (MediaAttr::getMediaFrameCount(format, count) == Result::Ok) ...
///     const int32_t channels = MediaAttr::getAudioChannels(format).value_or(0);
///
/// A getter answers False, and leaves its output alone, for a key that is missing or hidden and for a null set; a
/// value of another kind reads as zero. Texts and objects that come out stay the set's.
namespace Tollerwyn::Video::MediaAttr {

template <class T>
Result read(AttributeSetRef set, const char* key, T& out)
{
    AttributeValue value;
    if (!set || set->get(key, &value) != Result::Ok)
        return Result::False;
    if constexpr (std::is_same_v<T, const char*>)
        out = value.asText8();
    else if constexpr (std::is_same_v<T, const char16_t*>)
        out = value.asText16();
    else if constexpr (std::is_pointer_v<T>)
        out = query<std::remove_pointer_t<T>>(value.asObject()).get();
    else if constexpr (std::is_floating_point_v<T>)
        out = static_cast<T>(value.asDouble());
    else
        out = static_cast<T>(value.asInteger());
    return Result::Ok;
}

template <class T>
Result write(AttributeSetRef set, const char* key, T in, uint32_t flags = AttributeFlags::kStandard)
{
    using Stored = std::conditional_t<std::is_pointer_v<T> || std::is_floating_point_v<T>, T, int64_t>;
    const AttributeValue value(static_cast<Stored>(in));
    return set ? set->set(key, &value, flags) : Result::False;
}

/// Whether all of these writes, each of which was attempted, succeeded.
constexpr bool allStored(std::initializer_list<Result> results)
{
    for (const Result result : results) {
        if (result != Result::Ok)
            return false;
    }
    return true;
}

/// Reads one key as a T.
template <class T>
struct Getter {
    const char* key;

    Result operator()(AttributeSetRef set, T& out) const { return read(set, key, out); }
    std::optional<T> operator()(AttributeSetRef set) const
    {
        T value{};
        return read(set, key, value) == Result::Ok ? std::optional(value) : std::nullopt;
    }
};

/// Reads one key as a borrowed text or object, which is null if the key is missing.
template <class T>
struct PointerGetter {
    const char* key;

    T operator()(AttributeSetRef set) const { return Getter<T>{key}(set).value_or(nullptr); }
};

/// Writes one key. The set copies a text and takes its own reference to an object.
template <class T>
struct Setter {
    const char* key;

    Result operator()(AttributeSetRef set, T value) const { return write(set, key, value); }
};

inline constexpr Getter<PixelFormat> getVideoPixelFormat{MediaKey::kVideoPixelFormat};
inline constexpr Setter<PixelFormat> setVideoPixelFormat{MediaKey::kVideoPixelFormat};
inline constexpr Getter<int64_t> getMediaFrameCount{MediaKey::kMediaFrameCount};
inline constexpr Setter<int64_t> setMediaFrameCount{MediaKey::kMediaFrameCount};
inline constexpr Getter<double> getMediaDuration{MediaKey::kMediaDuration};
inline constexpr Setter<double> setMediaDuration{MediaKey::kMediaDuration};
inline constexpr Getter<double> getMediaReadableDuration{MediaKey::kMediaReadableDuration};
inline constexpr Setter<double> setMediaReadableDuration{MediaKey::kMediaReadableDuration};
inline constexpr Getter<int64_t> getMediaReadableFrameCount{MediaKey::kMediaReadableFrameCount};
inline constexpr Setter<int64_t> setMediaReadableFrameCount{MediaKey::kMediaReadableFrameCount};
inline constexpr Getter<double> getAudioReadableDuration{MediaKey::kAudioReadableDuration};
inline constexpr Setter<double> setAudioReadableDuration{MediaKey::kAudioReadableDuration};
inline constexpr Getter<CodecId> getVideoCodecFourCC{MediaKey::kVideoCodecFourCC};
inline constexpr Setter<CodecId> setVideoCodecFourCC{MediaKey::kVideoCodecFourCC};
inline constexpr Getter<CodecType> getVideoCodecID{MediaKey::kVideoCodecID};
inline constexpr Setter<CodecType> setVideoCodecID{MediaKey::kVideoCodecID};
inline constexpr Getter<uint8_t> getVideoProfile{MediaKey::kVideoProfile};
inline constexpr Setter<uint8_t> setVideoProfile{MediaKey::kVideoProfile};
inline constexpr Getter<uint8_t> getVideoProfileLevel{MediaKey::kVideoProfileLevel};
inline constexpr Setter<uint8_t> setVideoProfileLevel{MediaKey::kVideoProfileLevel};
inline constexpr Getter<uint8_t> getVideoEntropy{MediaKey::kVideoEntropy};
inline constexpr Setter<uint8_t> setVideoEntropy{MediaKey::kVideoEntropy};
inline constexpr Getter<int32_t> getVideoGOPSize{MediaKey::kVideoGOPSize};
inline constexpr Setter<int32_t> setVideoGOPSize{MediaKey::kVideoGOPSize};
inline constexpr Getter<int32_t> getVideoAvgBitRate{MediaKey::kVideoAvgBitRate};
inline constexpr Setter<int32_t> setVideoAvgBitRate{MediaKey::kVideoAvgBitRate};
inline constexpr Getter<int32_t> getVideoMp4ObjTypeId{MediaKey::kVideoMp4ObjTypeId};
inline constexpr Setter<int32_t> setVideoMp4ObjTypeId{MediaKey::kVideoMp4ObjTypeId};
inline constexpr Getter<int32_t> getVideoBufferAlignment{MediaKey::kVideoBufferAlignment};
inline constexpr Setter<int32_t> setVideoBufferAlignment{MediaKey::kVideoBufferAlignment};
inline constexpr Getter<ByteStreamFormat> getVideoByteStreamFormat{MediaKey::kVideoByteStreamFormat};
inline constexpr Setter<ByteStreamFormat> setVideoByteStreamFormat{MediaKey::kVideoByteStreamFormat};
inline constexpr Setter<bool> setVideoSampleIndependent{MediaKey::kVideoSampleIndependent};
inline constexpr Getter<int32_t> getVideoStreamCount{MediaKey::kVideoStreamCount};
inline constexpr Setter<int32_t> setVideoStreamCount{MediaKey::kVideoStreamCount};
inline constexpr Getter<int32_t> getAudioStreamCount{MediaKey::kAudioStreamCount};
inline constexpr Setter<int32_t> setAudioStreamCount{MediaKey::kAudioStreamCount};
inline constexpr Getter<const char*> getVideoContainerFormat{MediaKey::kVideoContainerFormat};
inline constexpr Setter<const char*> setVideoContainerFormat{MediaKey::kVideoContainerFormat};
inline constexpr Getter<int32_t> getImageFilterTypes{MediaKey::kImageFilterTypes};
inline constexpr Setter<int32_t> setImageFilterTypes{MediaKey::kImageFilterTypes};
inline constexpr Getter<uint8_t> getVideoInternalScalingModes{MediaKey::kVideoInternalScalingModes};
inline constexpr Setter<uint8_t> setVideoInternalScalingModes{MediaKey::kVideoInternalScalingModes};
inline constexpr Getter<bool> getVideoInternalDisableHWAcceleration{MediaKey::kVideoInternalDisableHWAcceleration};
inline constexpr Setter<bool> setVideoInternalDisableHWAcceleration{MediaKey::kVideoInternalDisableHWAcceleration};
inline constexpr Getter<bool> getVideoInternalSuppressErrorMessage{MediaKey::kVideoInternalSuppressErrorMessage};
inline constexpr Setter<bool> setVideoInternalSuppressErrorMessage{MediaKey::kVideoInternalSuppressErrorMessage};
inline constexpr Getter<AudioCoding> getAudioFormat{MediaKey::kAudioFormat};
inline constexpr Setter<AudioCoding> setAudioFormat{MediaKey::kAudioFormat};
inline constexpr Getter<AudioSampleFormat> getAudioSampleFormat{MediaKey::kAudioSampleFormat};
inline constexpr Setter<AudioSampleFormat> setAudioSampleFormat{MediaKey::kAudioSampleFormat};
inline constexpr Getter<int32_t> getAudioChannels{MediaKey::kAudioChannels};
inline constexpr Setter<int32_t> setAudioChannels{MediaKey::kAudioChannels};
inline constexpr Getter<int32_t> getAudioSampleSize{MediaKey::kAudioSampleSize};
inline constexpr Setter<int32_t> setAudioSampleSize{MediaKey::kAudioSampleSize};
inline constexpr Getter<AudioByteOrder> getAudioByteOrder{MediaKey::kAudioByteOrder};
inline constexpr Setter<AudioByteOrder> setAudioByteOrder{MediaKey::kAudioByteOrder};
inline constexpr Getter<AudioFrameFormat> getAudioFrameFormat{MediaKey::kAudioFrameFormat};
inline constexpr Setter<AudioFrameFormat> setAudioFrameFormat{MediaKey::kAudioFrameFormat};
inline constexpr Getter<int32_t> getAudioFrameSize{MediaKey::kAudioFrameSize};
inline constexpr Setter<int32_t> setAudioFrameSize{MediaKey::kAudioFrameSize};
inline constexpr Getter<uint32_t> getAudioFramesPerPacket{MediaKey::kAudioFramesPerPacket};
inline constexpr Setter<uint32_t> setAudioFramesPerPacket{MediaKey::kAudioFramesPerPacket};
inline constexpr Getter<uint32_t> getAudioPrimingSamplesDelay{MediaKey::kAudioPrimingSamplesDelay};
inline constexpr Setter<uint32_t> setAudioPrimingSamplesDelay{MediaKey::kAudioPrimingSamplesDelay};
inline constexpr Getter<uint32_t> getAudioSilencePrefix{MediaKey::kAudioSilencePrefix};
inline constexpr Setter<uint32_t> setAudioSilencePrefix{MediaKey::kAudioSilencePrefix};
inline constexpr Getter<float> getAudioSampleRate{MediaKey::kAudioSampleRate};
inline constexpr Setter<float> setAudioSampleRate{MediaKey::kAudioSampleRate};
inline constexpr Getter<float> getAudioBitRate{MediaKey::kAudioBitRate};
inline constexpr Setter<float> setAudioBitRate{MediaKey::kAudioBitRate};

inline constexpr PointerGetter<const char*> getVideoVendorName{MediaKey::kVideoVendorName};
inline constexpr Setter<const char*> setVideoVendorName{MediaKey::kVideoVendorName};
inline constexpr PointerGetter<const char*> getVideoVendorSDKName{MediaKey::kVideoVendorSDKName};
inline constexpr Setter<const char*> setVideoVendorSDKName{MediaKey::kVideoVendorSDKName};
inline constexpr PointerGetter<const char*> getVideoVendorSDKVersion{MediaKey::kVideoVendorSDKVersion};
inline constexpr Setter<const char*> setVideoVendorSDKVersion{MediaKey::kVideoVendorSDKVersion};
inline constexpr PointerGetter<IDataBlob*> getVideoAvcCAtom{MediaKey::kVideoAvcCAtom};
inline constexpr Setter<IDataBlob*> setVideoAvcCAtom{MediaKey::kVideoAvcCAtom};
inline constexpr PointerGetter<IDataBlob*> getVideoEsdsAtom{MediaKey::kVideoEsdsAtom};
inline constexpr Setter<IDataBlob*> setVideoEsdsAtom{MediaKey::kVideoEsdsAtom};
inline constexpr PointerGetter<IDataBlob*> getVideoDataBuffer{MediaKey::kVideoDataBuffer};
inline constexpr Setter<IDataBlob*> setVideoDataBuffer{MediaKey::kVideoDataBuffer};
inline constexpr PointerGetter<IDataBlob*> getAudioMagicCookie{MediaKey::kAudioMagicCookie};
inline constexpr Setter<IDataBlob*> setAudioMagicCookie{MediaKey::kAudioMagicCookie};
inline constexpr Setter<IMediaTrackList*> setVideoTrackList{MediaKey::kVideoTrackList};
inline constexpr Setter<IMediaTrackList*> setAudioTrackList{MediaKey::kAudioTrackList};
inline constexpr Getter<bool> getImgColorUnstated{MediaKey::kImgColorUnstated};
inline constexpr Setter<bool> setImgColorUnstated{MediaKey::kImgColorUnstated};

// Records that take several keys. Each operation stops at the first key that fails, and keeps what it did before.
Result getImgSize(AttributeSetRef set, Size& size);
Result setImgSize(AttributeSetRef set, Size size);
Result getImgDisplaySize(AttributeSetRef set, Size& size);
Result setImgDisplaySize(AttributeSetRef set, Size size);
Result getImageAspectRatio(AttributeSetRef set, AspectRatio& ratio);
Result setImageAspectRatio(AttributeSetRef set, AspectRatio ratio);
Result getImgColor(AttributeSetRef set, ColorCodes& codes);
Result setImgColor(AttributeSetRef set, ColorCodes codes);
Result getFrameRate(AttributeSetRef set, FrameRate& rate);
Result setFrameRate(AttributeSetRef set, const FrameRate& rate);
/// All or nothing; a missing origin is 0.
Result getCleanAperture(AttributeSetRef set, Rect& aperture);
Result setCleanAperture(AttributeSetRef set, const Rect& aperture);
Result getVideoShownSamples(AttributeSetRef set, ShownSamples& shown);
Result setVideoShownSamples(AttributeSetRef set, const ShownSamples& shown);

Result setVideoStreamFile(AttributeSetRef set, IMediaSource* source);

inline constexpr auto& copy = copyMediaAttributes;
inline constexpr auto& clear = clearMediaAttributes;

/// Whether no visible entry of `first` has another value in `second`. Texts and objects are compared by address, so
/// equal texts of two sets differ.
bool matches(AttributeSetRef first, AttributeSetRef second);

} // namespace Tollerwyn::Video::MediaAttr
