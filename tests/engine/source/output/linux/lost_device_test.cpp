/*
 * Takes the Direct3D devices away at two moments, inside the draw callback and inside the finished
 * callback, and expects the same outcome from both. The running render fails, its converter stays
 * unusable, and a new conversion works on another device.
 */
#include "platform/direct3d.h"
#include "tests/engine/source/output/conversion_fixtures.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

/// Loses the device after the conversion and before the picture is read back.
struct LosingRequest final : IDrawRequest {
    void draw(IHostDrawTarget&, SizeF, double) override {}
    void finished(IPlaneImage&) override { Platform::StandIn::removeDirect3dDevices(); }
};

TEST(LostDevice, FailsOneRenderAndRetiresTheConverter)
{
    constexpr Size kSize{16, 2};
    StripesRequest early;
    early.whileDrawing = Platform::StandIn::removeDirect3dDevices;
    LosingRequest late;
    for (IDrawRequest* losing : std::initializer_list<IDrawRequest*>{&early, &late}) {
        const Destination destination(PixelRow::Nv12, kSize);
        const auto lost = conversionOn(Host::SurfaceRoad::Shaders, PixelRow::Nv12, kSize);
        EXPECT_FALSE(lost->render(*losing, {}, destination.planes));
        // White would be 235 here, so 0 shows that the failed render wrote no first pixel.
        EXPECT_EQ(destination.planes[0].data[0], 0);

        StripesRequest request;
        TextureDesc description;
        EXPECT_FALSE(lost->converter().isUsable());
        EXPECT_FALSE(lost->converter().getOutput());
        EXPECT_FALSE(lost->render(request, {}, destination.planes));
        EXPECT_EQ(lost->converter().describeTexture(kSize, PixelRow::Bgra, description), Result::False);

        const auto next = conversionOn(Host::SurfaceRoad::Shaders, PixelRow::Nv12, kSize);
        EXPECT_NE(next->converter().deviceHandle(), lost->converter().deviceHandle());
        // Renders into the planes that the lost conversion left at zero, so the 235 below can only
        // come from this render.
        EXPECT_TRUE(next->render(request, {}, destination.planes));
        EXPECT_EQ(destination.planes[0].data[0], 235);
    }
}

} // namespace
} // namespace Tollerwyn::Video
