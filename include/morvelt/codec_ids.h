#pragma once

#include <cstdint>

namespace Tollerwyn::Video {

/// The family of a video codec: the value of "VideoCodecID".
enum class CodecType : int32_t {
    Unknown = 0,
    DnxHd = 1,
    DnxHr = 2,
    Dv = 3,
    H263 = 4,
    H264 = 5,
    Hevc = 6,
    MotionJpeg = 7,
    Mpeg1 = 8,
    Mpeg2 = 9,
    Mpeg4 = 10,
    ProRes = 11,
    AvcIntra = 15,
    Mpeg2Hd422 = 16,
};

/// One variant of a video codec, mostly named for its four-character code: the value of "VideoCodecFourCC".
enum class CodecId : int32_t {
    Unknown = 0,
    Dv25 = 1,
    Dv50 = 2,
    DvNtsc = 3, ///< "dvc " in a QuickTime file.
    Dvh1 = 4,
    Dvh2 = 5,
    Dvh3 = 6,
    Dvh5 = 7,
    Dvh6 = 8,
    Dvc = 9, ///< "dvc " as a Media Foundation subtype.
    Dvhd = 10,
    Dvsd = 11,
    Dvsl = 12,
    Dvcp = 13,
    Dv5n = 14,
    Dv5p = 15,
    Dvhp = 16,
    Dvhq = 17,
    Dvpp = 18,
    Dmb1 = 19,
    Jpeg = 20,
    Mjpa = 21,
    Mjpb = 22,
    Mjpg = 23,
    Mpeg1 = 24,
    Mpeg2 = 25,
    Mp4v = 26,
    H263 = 29,
    H264 = 30,
    Avc1 = 31,
    HostHevc = 32, ///< HEVC as a reader of the host reports it.
    Hevc = 33,
    Hevs = 34,
    Hvc1 = 35,
    ProRes4444 = 36,
    ProRes4444Xq = 37,
    ProRes422Hq = 38,
    ProRes422 = 39,
    ProRes422Lt = 40,
    ProRes422Proxy = 41,
    DnxHd = 42,
    DnxHr = 43,
    Ai57 = 44,
    Ai5p = 45,
    Ai5i = 46,
    Ai17 = 47,
    Ai1p = 48,
    Ai1i = 49,
    Ai27 = 50,
    Ai2p = 51,
    Ai2i = 52,
    M22h = 53,
    M224 = 54,
    M22m = 55,
    Mp24 = 56,
    Mp2h = 57,
};

/// How the units of an H.264 sample are delimited: the value of "VideoByteStreamFormat".
enum class ByteStreamFormat : int32_t { Unknown = 0, LengthPrefixed = 1, StartCodes = 2 };

/// The value of "AudioFormat".
enum class AudioCoding : int32_t { Unknown = 0, Pcm = 1, Aac = 2, Mpeg2Aac = 3 };

/// The value of "AudioSampleFormat".
enum class AudioSampleFormat : int32_t { Unknown = 0, Unsigned = 1, Signed = 2, Float = 3 };

/// The value of "AudioFrameFormat".
enum class AudioFrameFormat : int32_t { Interleaved = 0, Planar = 1 };

/// The value of "AudioByteOrder".
enum class AudioByteOrder : int32_t { LittleEndian = 0, BigEndian = 1 };

} // namespace Tollerwyn::Video
