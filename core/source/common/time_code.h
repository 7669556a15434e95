#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tollerwyn::Video {

/// A project's frame rate together with its way of counting time code. Any other value counts as Unknown.
enum class FrameRateKind : uint32_t {
    Unknown,
    Fps23_98,
    Fps24,
    Fps24_98,
    Fps25,
    Fps29_97,
    Fps29_97Drop,
    Fps30,
    Fps30Drop,
    Fps50,
    Fps59_94,
    Fps60,
};

/// What a kind of frame rate stands for.
struct FrameRateRow {
    double framesPerSecond;
    uint32_t nominalRate; ///< Frames counted in a second of time code.
    bool dropFrame;
    int32_t numerator;
    int32_t denominator;
    std::u16string_view zeroText; ///< What the overlay is measured with.
    char separator;               ///< Between hours, minutes and seconds.
    char frameSeparator;
    std::u16string_view name;
};

const FrameRateRow& frameRateRow(FrameRateKind kind);

/// The fields of an SMPTE time code. Hours go on past 24.
struct TimeCode {
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t frames = 0;

    friend bool operator==(const TimeCode&, const TimeCode&) = default;
};

/// A negative count lies in the day before. A rate of 0 gives zeros.
TimeCode splitTimeCode(int32_t frameCount, uint32_t nominalRate, bool dropFrame);

/// Eleven characters, such as "00:01:00;02".
std::u16string formatTimeCode(FrameRateKind kind, double seconds);

} // namespace Tollerwyn::Video
