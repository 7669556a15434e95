/*
 * Decodes ProRes with the host's context and compares each frame with what ffmpeg makes of the
 * same movie. One rig serves all cases and is opened twice in each: first with the true size, then
 * with too small a one. Every comparison has its own tolerance, from an exact match in v210 to a
 * difference of 2 where 4:4:4 chroma is reduced.
 */
#include "engine/source/codecs/prores/prores_framework.h"

#include "host/context.h"
#include "tests/support/clips.h"
#include "tests/support/decoder_rig.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

TEST(HostProRes, DecodesAsFfmpegDoes)
{
    const struct {
        std::string name, encoding, decoding;
        bool eightBits;
        int tolerance;
    } cases[] = {
        {"422_v210", "testsrc=s=96x40 -pix_fmt yuv422p10", "-c:v v210", false, 0},
        {"422_uyvy", "testsrc=s=96x40 -pix_fmt yuv422p10", "-pix_fmt uyvy422", true, 1},
        {"4444_uyvy", "testsrc=s=96x40 -pix_fmt yuva444p10 -profile:v 4", "-sws_flags area -pix_fmt uyvy422", true, 2},
    };
    const auto host = makeObject<Host::Context>(Host::Context::Options{});
    DecoderRig rig(createProResFrameworkFactory(), host->asUnknown());
    for (const auto& [name, encoding, decoding, eightBits, tolerance] : cases) {
        SCOPED_TRACE(name);
        const auto movie =
            makeClip("prores_" + name + ".mov", "-f lavfi -i " + encoding + " -frames:v 1 -c:v prores_ks");
        // The binding is captured by an initialiser of its own, since structured bindings could
        // not be captured directly before C++20.
        const auto ffmpeg = [&, &name = name](const std::string& suffix, const std::string& options) {
            return readFile(
                makeClip("prores_" + name + suffix, "-i " + shellWord(movie) + " " + options + " -f rawvideo"));
        };
        // Copying the stream into a raw file strips the movie container and leaves the single
        // compressed frame.
        const std::vector<uint8_t> sample = ffmpeg(".sample", "-c copy");
        const auto output = createMediaAttributes();
        // Asking for Bgra selects eight bits, but the frames that come back are compared as UYVY.
        if (eightBits)
            MediaAttr::setVideoPixelFormat(output, PixelFormat::Bgra);

        ASSERT_TRUE(rig.open(makeVideoFormat(CodecType::ProRes, CodecId::ProRes422, {96, 40}), output));
        // Half a sample must fail without harming the decoder, which takes the whole one next.
        EXPECT_EQ(rig.send(std::span(sample).first(sample.size() / 2)), DecoderStatus::Failed);
        ASSERT_EQ(rig.send(sample), DecoderStatus::Ok);
        EXPECT_LE(largestDifference(rig.fetch().get(), ffmpeg(".raw", decoding)), tolerance);

        ASSERT_TRUE(rig.open(makeVideoFormat(CodecType::ProRes, CodecId::ProRes422, {96, 16}), output));
        EXPECT_EQ(rig.send(sample), DecoderStatus::Failed) << "the picture is larger than the stream says";
    }
}

} // namespace
} // namespace Tollerwyn::Video
