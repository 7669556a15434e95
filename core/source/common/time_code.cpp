/*
 * Turns a time in seconds into SMPTE time code. formatTimeCode finds the table row for the frame
 * rate, multiplies to a frame count, has splitTimeCode divide that into fields and prints them
 * with the row's separators. Fields count at the whole nominal rate, so 29.97 fps has 30 frame
 * numbers to a second.
 */
#include "core/source/common/time_code.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tollerwyn::Video {
namespace {

constexpr std::u16string_view kZero = u"00:00:00:00";
constexpr std::u16string_view kDropZero = u"00:00:00;00";

// The rows stand in the order of FrameRateKind, whose value is the index. Row 0 also answers for
// values outside the table.
constexpr FrameRateRow kFrameRateTable[] = {
    {0.0, 0, false, 1, 1, kZero, ':', ':', u"unknown"},
    {24000.0 / 1001, 24, false, 24000, 1001, kZero, ':', ':', u"SMPTE 23.98 fps"},
    {24.0, 24, false, 24000, 1000, kZero, ':', ':', u"SMPTE 24 fps"},
    {25000.0 / 1001, 25, false, 25000, 1001, kZero, ':', ':', u"SMPTE 24.98 fps"},
    {25.0, 25, false, 25000, 1000, kZero, ':', ':', u"SMPTE 25 fps (PAL)"},
    {30000.0 / 1001, 30, false, 30000, 1001, kZero, ':', ':', u"SMPTE 29.97 fps (NTSC)"},
    {30000.0 / 1001, 30, true, 30000, 1001, kDropZero, ':', ';', u"SMPTE 29.97 dfps"},
    {30.0, 30, false, 30000, 1000, kDropZero, ':', ':', u"SMPTE 30 fps"},
    {30.0, 30, true, 30000, 1001, kDropZero, ':', ';', u"SMPTE 30 dfps"},
    {50.0, 50, false, 50000, 1000, kZero, ':', ':', u"SMPTE 50 fps"},
    {60000.0 / 1001, 60, false, 60000, 1001, kZero, ':', ':', u"SMPTE 59.94 fps"},
    {60.0, 60, false, 60000, 1000, kZero, ':', ':', u"SMPTE 60 fps"},
};

/// Keeps a time that rounding left a hair short of a frame in that frame.
constexpr double kFrameTolerance = 0.000125;

} // namespace

const FrameRateRow& frameRateRow(FrameRateKind kind)
{
    const auto index = static_cast<size_t>(kind);
    return kFrameRateTable[index < std::size(kFrameRateTable) ? index : 0];
}

TimeCode splitTimeCode(int32_t frameCount, uint32_t nominalRate, bool dropFrame)
{
    if (nominalRate == 0)
        return {};

    // Drop-frame code leaves out the numbers 0 and 1 at the start of nine minutes in ten.
    const int64_t dropped = dropFrame ? 2 : 0;
    // At a nominal 30 with drop-frame, a minute has 1798 frames, ten minutes 17982, because their
    // first minute drops nothing, and a day 2589408.
    const int64_t perMinute = int64_t{nominalRate} * 60 - dropped;
    const int64_t perTenMinutes = perMinute * 10 + dropped;
    const int64_t perDay = perTenMinutes * 144;

    // At that rate, -1 becomes 2589407, which reads 23:59:59;29.
    const int64_t count = frameCount < 0 ? (frameCount % perDay + perDay) % perDay : frameCount;
    const int64_t tens = count / perTenMinutes;
    // The first minute of ten is longer by the dropped numbers, so they come off before the
    // division. At 30 drop-frame, count 1799 stays in minute 0 as 59;29, while 1800 gives minute 1
    // and number 1800 - 1798 = 2, hence 00:01:00;02.
    const int64_t minute = std::max<int64_t>(count % perTenMinutes - dropped, 0) / perMinute;
    const auto number = static_cast<uint32_t>(count % perTenMinutes - minute * perMinute);
    return {static_cast<uint32_t>(tens / 6), static_cast<uint32_t>(tens % 6 * 10 + minute), number / nominalRate,
            number % nominalRate};
}

std::u16string formatTimeCode(FrameRateKind kind, double seconds)
{
    const FrameRateRow& row = frameRateRow(kind);
    const double frames = std::floor(row.framesPerSecond * seconds + kFrameTolerance);
    // Converting a double outside the range of int32_t is undefined, so such counts become 0. A
    // NaN fails the comparison and becomes 0 too.
    const int32_t count = std::abs(frames) <= INT32_MAX ? static_cast<int32_t>(frames) : 0;
    const TimeCode code = splitTimeCode(count, row.nominalRate, row.dropFrame);

    // Four numbers of up to 10 digits, three separators and the terminator need at most 44 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%02u%c%02u%c%02u%c%02u", code.hours, row.separator, code.minutes, row.separator,
                  code.seconds, row.frameSeparator, code.frames);
    return {text, text + kZero.size()};
}

} // namespace Tollerwyn::Video
