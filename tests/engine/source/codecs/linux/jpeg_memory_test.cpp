#include "engine/source/codecs/jpeg/jpeg_framework.h"

#include "tests/support/clips.h"
#include "tests/support/decoder_rig.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

/// The most address space that the process has held at once, in KiB.
int64_t peakAddressSpace()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmPeak:"))
            return std::stoll(line.substr(7));
    }
    return -1;
}

TEST(JpegDecoderMemory, APictureNotOfTheStreamsSizeTakesNoFrame)
{
    // A damaged file may claim a size of 30000 x 30000, which would make each frame 1.8 GB.
    const auto picture = readFile(makeClip("testsrc_64x32.jpg", "-f lavfi -i testsrc=s=64x32 -frames:v 1"));
    DecoderRig rig(createTurboJpegFrameworkFactory());
    ASSERT_TRUE(rig.open(makeVideoFormat(CodecType::MotionJpeg, CodecId::Mjpg, {30000, 30000})));
    const int64_t before = peakAddressSpace();
    EXPECT_EQ(rig.send(picture), DecoderStatus::Failed);
    EXPECT_LT(peakAddressSpace() - before, 100 * 1024);
}

} // namespace
} // namespace Tollerwyn::Video
