/*
 * Checks that an export on a system without an H.264 encoder ends with an error that names the
 * format.
 */
#include "platform/media_foundation_writer.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Test {
namespace {

TEST(Export, WithoutAnEncoderItFailsAndSaysSo)
{
    const MFT_REGISTER_TYPE_INFO h264{MFMediaType_Video, MFVideoFormat_H264};
    // No input type is given, so any synchronous encoder with H.264 output counts and skips the
    // test.
    if (!Platform::listTransforms(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_SYNCMFT, nullptr, &h264).empty())
        GTEST_SKIP() << "This system has an H.264 encoder.";

    const auto clip = makeClip({.name = "jpeg.mov", .codec = "-c:v mjpeg -pix_fmt yuvj422p", .frames = 5});
    const TemporaryDirectory folder;
    const CommandResult result = runHost("export " + shellWord(clip) + " --out " + shellWord(folder / "out.mp4"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("H.264"), std::string::npos) << result.errors;
    // A failed export must not leave a partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace Tollerwyn::Test
