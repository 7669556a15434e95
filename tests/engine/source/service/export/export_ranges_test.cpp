/*
 * Checks the time arithmetic of an export: how a stream's range is cut to the whole export, and
 * which frame times a video input asks of its source. The second test reads an input until it
 * refuses, while a recording source notes the times that arrive.
 */
#include "engine/source/service/export/video_export_session.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

TEST(ExportRanges, AStreamIsCutToTheExportAndKeepsItsScale)
{
    // A stream of scale 0 takes the export's range whole, and one outside it ends up empty at the
    // export's end. In the fifth case 5 to 20 seconds at 48000 is cut to 5 to 10, as 60000 units
    // make a second of the export.
    const struct {
        MediaTimeRange whole, stream, expected;
    } cases[] = {
        {{100, 200, 25}, {7, 8, 0}, {100, 200, 25}},
        {{100, 200, 25}, {50, 250, 25}, {100, 200, 25}},
        {{100, 200, 25}, {150, 160, 25}, {150, 160, 25}},
        {{100, 200, 25}, {300, 400, 25}, {200, 200, 25}},
        {{0, 600000, 60000}, {240000, 960000, 48000}, {240000, 480000, 48000}},
        {{-60000, 60000, 60000}, {INT64_MIN, INT64_MAX, 44100}, {-44100, 44100, 44100}},
    };
    for (const auto& [whole, stream, expected] : cases) {
        const MediaTimeRange cut = clampStreamRange(whole, stream);
        EXPECT_EQ(std::tie(cut.start, cut.end, cut.scale), std::tie(expected.start, expected.end, expected.scale));
    }
}

struct TimeRecorder final : Implements<IExportVideoSource> {
    void prepare(const MediaTimeRange*, const ExportVideoDescription*) override {}
    void finish(const MediaTime*) override {}
    bool read(const MediaTime* time, ITextureSample*) override
    {
        // Times arrive in the scale of the reader's request, whatever scale the range has.
        EXPECT_EQ(time->scale, 30000);
        times.push_back(time->value);
        return true;
    }

    std::vector<int64_t> times;
};

TEST(ExportRanges, AVideoInputAsksForExactlyTheFramesOfItsRangeInAnyScale)
{
    // Frames 10 to 12 at 30000/1001. The last range ends one unit late, as rounding may make it.
    for (const MediaTimeRange range :
         {MediaTimeRange{10010, 13013, 30000}, {20020, 26026, 60000}, {3336667, 4337668, 10'000'000}}) {
        const auto source = makeObject<TimeRecorder>();
        const auto input = makeObject<VideoExportStreamInput>(source, range, WriterVideoStreamInfo{});
        // The input adds the range's start: 0, 1001 and 2002 become 10010, 11011 and 12012, and
        // 3003 must be refused. The bound of ten reads ends the loop if nothing is refused.
        for (MediaTime time{0, 30000}; time.value < 10010 && input->read(&time, nullptr);)
            time.value += 1001;
        EXPECT_EQ(source->times, (std::vector<int64_t>{10010, 11011, 12012})) << "scale " << range.scale;
    }
}

} // namespace
} // namespace Tollerwyn::Video
