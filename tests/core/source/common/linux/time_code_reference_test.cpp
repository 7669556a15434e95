#include "core/source/common/time_code.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

namespace Tollerwyn::Video {
namespace {

TEST(TimeCode, AgreesWithLibavutil)
{
    using enum FrameRateKind;
    for (const FrameRateKind kind : {Fps24, Fps25, Fps30, Fps29_97, Fps29_97Drop}) {
        const FrameRateRow& row = frameRateRow(kind);
        AVTimecode reference;
        ASSERT_EQ(av_timecode_init(&reference, {row.numerator, row.denominator},
                                   row.dropFrame ? AV_TIMECODE_FLAG_DROPFRAME : 0, 0, nullptr),
                  0);
        // Every frame of the first eleven minutes, then a sample of the day.
        for (int frame = 0; frame < 2'600'000; frame += frame < 20'000 ? 1 : 997) {
            char expected[AV_TIMECODE_STR_SIZE];
            av_timecode_make_string(&reference, expected, frame);
            const std::u16string text = formatTimeCode(kind, 1.0 * frame * row.denominator / row.numerator);
            ASSERT_EQ(std::string(text.begin(), text.end()), expected) << frame;
        }
    }
}

} // namespace
} // namespace Tollerwyn::Video
