// The player's render control, which an export reads its pictures from, on each of the host's roads.

#include "core/source/common/frame_lock.h"
#include "core/source/common/pixel_format_table.h"
#include "core/source/common/sample_timing.h"
#include "host/media_file.h"
#include "host/player.h"
#include "morvelt/export_source.h"
#include "platform/direct3d.h"
#include "sample/source/video/texture_sample.h"
#include "tests/support/clips.h"
#include "tests/support/color_bars.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tollerwyn::Test {
namespace {

using namespace Video;
using Host::SurfaceRoad;
using Planes = std::vector<std::vector<uint8_t>>;

constexpr Size kSize{1280, 720};
/// The right half of the picture. The left is white.
constexpr int kY = 100;
constexpr int kCb = 170;
constexpr int kCr = 96;

/// A player that is rendering on request.
class Rendering {
public:
    Rendering(SurfaceRoad road, PixelRow row) : row_(row)
    {
        application_.context().graphics().setSurfaceRoad(road);
        player_.addTrack(*track_);
        player_.control().setMode(PlaybackMode::RenderOnRequest);
        // Five frames at 25 frames/s are the clip's whole 0.2 s.
        const MediaTimeRange range{0, 5, 25};
        const ExportVideoDescription description{{1, 25}, kSize, row};
        source().prepare(&range, &description);
    }

    ~Rendering() { source().finish(&time_); }

    /// The first row of each plane of the next frame; empty if it cannot be rendered.
    Planes next()
    {
        const IPtr<IMediaSample> frame = blankFrame(pixelFormatCodeForRow(row_), kSize);
        frame->setTiming(createSampleTiming({}).get());
        const bool rendered = source().read(&time_, wrapFrameAsTextureSample(frame.get()).get());
        // The time moves on after a failed read too, so the next call asks for the following
        // frame.
        ++time_.value;
        const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame.get());
        // The planes are copied while this lock is held, so the result stays valid after the frame
        // is gone.
        const FrameLock lock(image);
        Planes planes;
        for (uint32_t index = 0; rendered && index < image->planeCount(); ++index)
            planes.emplace_back(image->readPlane(index).data, image->readPlane(index).data + image->rowBytes(index));
        return planes;
    }

private:
    IExportVideoSource& source() const { return *player_.device().getPlaybackModel()->getRenderControl(); }

    const PixelRow row_;
    // Members are made in this order and destroyed in reverse, so the application outlives the
    // file, the track and the player that use it.
    const Host::Application application_;
    // The source is 2x2 pixels: column 0 takes the second value of each if, 235, 128 and 128, and
    // column 1 the first, 100, 170 and 96. Scaling by nearest neighbour keeps the edge sharp at
    // column 640, and qp 1 keeps the codes within about one step.
    const Host::MediaFile file_{
        application_,
        makeClip("halves.mp4", "-f lavfi -i \"nullsrc=s=2x2:d=0.2,format=yuv444p,geq=lum='if(X,100,235)':"
                               "cb='if(X,170,128)':cr='if(X,96,128)',scale=1280:720:flags=neighbor,setsar=1\" "
                               "-c:v libx264 -pix_fmt yuv420p -qp 1")};
    const IPtr<Host::Track> track_ = makeObject<Host::Track>(std::vector<Host::Clip>{{file_.video().handle, 0, 0.2}});
    Host::Player player_{application_, 25};
    MediaTime time_{0, 25};
};

TEST(RenderControl, BothRoadsGiveBackTheSourcesCodes)
{
    for (const SurfaceRoad road : {SurfaceRoad::PassThrough, SurfaceRoad::Shaders}) {
        const Planes rows = Rendering(road, PixelRow::Nv12).next();
        ASSERT_EQ(rows.size(), 2U);
        // NV12 has a plane of Y and one of Cb and Cr in turn, both 1280 bytes wide here. So bytes
        // 1278 and 1279 of the second row are the Cb and Cr of the last two pixels.
        EXPECT_EQ((std::vector<int>{rows[0][0], rows[1][0], rows[1][1]}), (std::vector{235, 128, 128}));
        EXPECT_NEAR(rows[0][1279], kY, 1);
        EXPECT_NEAR(rows[1][1278], kCb, 1);
        EXPECT_NEAR(rows[1][1279], kCr, 1);
    }
}

TEST(RenderControl, OnlyTheShadersMakeV210AndTheyReachItsLastPixels)
{
    EXPECT_TRUE(Rendering(SurfaceRoad::PassThrough, PixelRow::V210).next().empty());

    const Planes rows = Rendering(SurfaceRoad::Shaders, PixelRow::V210).next();
    ASSERT_EQ(rows.size(), 1U);
    // Three codes to a word, in the order Cb, Y, Cr, Y.
    const auto code = [&](int index) {
        uint32_t word = 0;
        std::memcpy(&word, &rows[0].at(index / 3 * 4), sizeof word);
        return static_cast<int>(word >> (index % 3 * 10) & 0x3FF);
    };
    // Ten-bit codes are four times the eight-bit ones: 235 becomes 940 and 128 becomes 512.
    EXPECT_EQ((std::vector{code(0), code(1), code(2)}), (std::vector{512, 940, 512}));
    // Two codes to a pixel make 2560 in a row, so the last pair of pixels starts at code 2556. The
    // tolerance of 3 is less than one eight-bit step.
    int index = 2 * kSize.width - 4;
    for (const int expected : {kCb, kY, kCr, kY})
        EXPECT_NEAR(code(index++), 4 * expected, 3);
}

TEST(RenderControl, ALostDeviceFailsOneRender)
{
    Rendering rendering(SurfaceRoad::Shaders, PixelRow::Nv12);
    const Planes before = rendering.next();
    ASSERT_FALSE(before.empty());
    Platform::StandIn::removeDirect3dDevices();
    EXPECT_TRUE(rendering.next().empty());
    // The clip's frames all show the same picture, so a later frame can be compared with the one
    // from before the loss.
    EXPECT_EQ(rendering.next(), before);
}

} // namespace
} // namespace Tollerwyn::Test
