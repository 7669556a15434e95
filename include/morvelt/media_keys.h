#pragma once

/// The keys of media attribute sets. A key holds an integer unless its comment says otherwise.
namespace Tollerwyn::Video::MediaKey {

// A file.
inline constexpr char kMediaType[] = "MediaType";                       ///< 8-bit text: "Video".
inline constexpr char kVideoStreamFile[] = "VideoStreamFile";           ///< UTF-16 text.
inline constexpr char kVideoContainerFormat[] = "VideoContainerFormat"; ///< 8-bit text: the lower-case extension.
inline constexpr char kVideoStreamCount[] = "VideoStreamCount";
inline constexpr char kAudioStreamCount[] = "AudioStreamCount";
inline constexpr char kVideoTrackList[] = "VideoTrackList"; ///< IMediaTrackList.
inline constexpr char kAudioTrackList[] = "AudioTrackList"; ///< IMediaTrackList.
/// 8-bit text: how each video track is coded, readable or not, in order and separated by commas. An entry is the
/// four-character code of the track's sample description, or the one that a reader plug-in gives, and for 'mp4a' and
/// 'mp4v' a dot and the object type in hexadecimal ("mp4a.40"), and for MPEG-4 audio other than AAC another dot and
/// the audio object type in decimal ("mp4a.40.42"); it is empty where neither says. Encrypted tracks are 'encv' and
/// 'enca'.
inline constexpr char kVideoTrackCodes[] = "VideoTrackCodes";
inline constexpr char kAudioTrackCodes[] = "AudioTrackCodes"; ///< 8-bit text, as VideoTrackCodes.
/// 1 if the file continues in movie fragments, which are not read; absent otherwise.
inline constexpr char kVideoFragmented[] = "VideoFragmented";

// The component that read or decoded a stream, as 8-bit texts.
inline constexpr char kVideoVendorName[] = "VideoVendorName";
inline constexpr char kVideoVendorSDKName[] = "VideoVendorSDKName";
inline constexpr char kVideoVendorSDKVersion[] = "VideoVendorSDKVersion";

// The length and rate of a stream.
inline constexpr char kMediaFrameCount[] = "MediaFrameCount";
inline constexpr char kMediaDuration[] = "MediaDuration"; ///< Double, in seconds.
/// Double, in seconds: of a file that ends before its tracks do, how far they can be read. Absent for a whole file.
inline constexpr char kMediaReadableDuration[] = "MediaReadableDuration";
/// Of a video stream that ends early, the frames from the first on, in the order they are shown, that can be read.
/// Absent for a whole stream.
inline constexpr char kMediaReadableFrameCount[] = "MediaReadableFrameCount";
/// Double, in seconds: of a file whose sound ends early, how far all of its sound can be read. Absent for whole sound.
inline constexpr char kAudioReadableDuration[] = "AudioReadableDuration";
inline constexpr char kMediaFrameRate[] = "MediaFrameRate"; ///< Double, in frames per second.
inline constexpr char kMediaFrameRateNumerator[] = "MediaFrameRateNumerator";
inline constexpr char kMediaFrameRateDenumerator[] = "MediaFrameRateDenumerator";

// A picture.
inline constexpr char kVideoPixelFormat[] = "VideoPixelFormat";
inline constexpr char kImgWidth[] = "ImgWidth";
inline constexpr char kImgHeight[] = "ImgHeight";
inline constexpr char kImgDisplayWidth[] = "ImgDisplayWidth";
inline constexpr char kImgDisplayHeight[] = "ImgDisplayHeight";
inline constexpr char kVideoCleanApertureOriginX[] = "VideoCleanApertureOriginX"; ///< Absent for 0.
inline constexpr char kVideoCleanApertureOriginY[] = "VideoCleanApertureOriginY"; ///< Absent for 0.
inline constexpr char kVideoCleanApertureWidth[] = "VideoCleanApertureWidth";
inline constexpr char kVideoCleanApertureHeight[] = "VideoCleanApertureHeight";
inline constexpr char kImageAspectRatioNum[] = "ImageAspectRatioNum"; ///< Of the display, not of a pixel.
inline constexpr char kImageAspectRatioDenom[] = "ImageAspectRatioDenom";
inline constexpr char kImgColorPrimaries[] = "ImgColorPrimaries";
inline constexpr char kImgColorTransfer[] = "ImgColorTransfer";
inline constexpr char kImgColorMatrix[] = "ImgColorMatrix";
inline constexpr char kImgColorRange[] = "ImgColorRange";

// The coding of a video stream.
inline constexpr char kVideoCodecID[] = "VideoCodecID";         ///< A CodecType.
inline constexpr char kVideoCodecFourCC[] = "VideoCodecFourCC"; ///< A CodecId, in spite of the name.
inline constexpr char kVideoCodecName[] = "VideoCodecName";     ///< UTF-16 text.
inline constexpr char kVideoCodecType[] = "VideoCodecType";     ///< UTF-16 text: the name again.
inline constexpr char kVideoProfile[] = "VideoProfile";
inline constexpr char kVideoProfileLevel[] = "VideoProfileLevel";
inline constexpr char kVideoEntropy[] = "VideoEntropy";
inline constexpr char kVideoGOPSize[] = "VideoGOPSize";
inline constexpr char kVideoAvgBitRate[] = "VideoAvgBitRate";
inline constexpr char kVideoMp4ObjTypeId[] = "VideoMp4ObjTypeId";
inline constexpr char kVideoAvcCAtom[] = "VideoAvcCAtom";     ///< IDataBlob.
inline constexpr char kVideoEsdsAtom[] = "VideoEsdsAtom";     ///< IDataBlob.
inline constexpr char kVideoDataBuffer[] = "VideoDataBuffer"; ///< IDataBlob.
inline constexpr char kVideoBufferAlignment[] = "VideoBufferAlignment";
inline constexpr char kVideoByteStreamFormat[] = "VideoByteStreamFormat";
inline constexpr char kVideoSampleIndependent[] = "VideoSampleIndependent";
inline constexpr char kVideoIndex[] = "VideoIndex"; ///< An object that is private to the module.

// A request for frames.
inline constexpr char kImageFilterTypes[] = "ImageFilterTypes";
inline constexpr char kVideoInternalScalingModes[] = "VideoInternalScalingModes";
inline constexpr char kVideoInternalDisableHWAcceleration[] = "VideoInternalDisableHWAcceleration";
inline constexpr char kVideoInternalSuppressErrorMessage[] = "VideoInternalSuppressErrorMessage";

// An audio stream.
inline constexpr char kAudioFormat[] = "AudioFormat";
inline constexpr char kAudioSampleFormat[] = "AudioSampleFormat";
inline constexpr char kAudioChannels[] = "AudioChannels";
inline constexpr char kAudioSampleSize[] = "AudioSampleSize"; ///< In bits.
inline constexpr char kAudioByteOrder[] = "AudioByteOrder";
inline constexpr char kAudioFrameFormat[] = "AudioFrameFormat";
inline constexpr char kAudioFrameSize[] = "AudioFrameSize"; ///< In bytes.
inline constexpr char kAudioFramesPerPacket[] = "AudioFramesPerPacket";
inline constexpr char kAudioPrimingSamplesDelay[] = "AudioPrimingSamplesDelay";
inline constexpr char kAudioSilencePrefix[] = "AudioSilencePrefix";
inline constexpr char kAudioSampleRate[] = "AudioSampleRate";   ///< Double, in hertz.
inline constexpr char kAudioBitRate[] = "AudioBitRate";         ///< Double.
inline constexpr char kAudioMagicCookie[] = "AudioMagicCookie"; ///< IDataBlob.

} // namespace Tollerwyn::Video::MediaKey
