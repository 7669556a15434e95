#include "tests/engine/source/playback/real_clips.h"

#include "tests/support/frame_pixels.h"
#include "tests/support/opened_clip.h"
#include "tests/support/shell.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

/// How many frames ffmpeg decodes of a file, with those options before its input.
int64_t framesDecodedByFfmpeg(const std::filesystem::path& path, const std::string& options = "")
{
    return std::stoll(outputOf("ffmpeg -v quiet " + options + " -i " + shellWord(path) +
                               " -vsync passthrough -f framemd5 - | grep -vc '^#'"));
}

/// The file that a row reads, how many frames it has, the number of the first in the clip, and how many of them ffmpeg
/// leaves out: those of a cut before its first whole picture, unless it is told to show them all.
struct RowFile {
    std::filesystem::path path;
    int64_t frames;
    int64_t firstNumber = 0;
    int64_t leftOutByFfmpeg = 0;
};

RowFile fileOf(const ClipCase& row)
{
    const auto path = makeClip(row.clip);
    if (row.remake)
        return {row.remake(path), row.clip.frames};
    if (!row.cutFrom)
        return {path, row.clip.frames};
    const auto cut = makeClip("cut.mp4", std::string("-ss ") + row.cutFrom + " -i " + shellWord(path) + " -c copy");
    const int64_t frames = framesDecodedByFfmpeg(cut, "-flags2 showall");
    return {cut, frames, row.clip.frames - frames, frames - framesDecodedByFfmpeg(cut)};
}

TEST_P(RealClip, EveryFrameIsTheRightOneInAnyOrder)
{
    const ClipCase& row = GetParam();
    const RowFile file = fileOf(row);
    std::optional<ReferenceFrames> reference;
    if (row.exactFormat)
        reference.emplace(makeClip(row.clip), row.exactFormat, row.clip.frames);

    MediaServices services;
    OpenedClip clip(file.path);
    ASSERT_TRUE(clip.isOpen);
    // A cut holds its first whole picture in the place of the frames before it; that picture comes no later than
    // ffmpeg's first, and from it on every frame is the clip's own.
    const int64_t firstWhole = frameNumberOf(clip.frame(0).get()) - file.firstNumber;
    ASSERT_GE(firstWhole, 0);
    ASSERT_LE(firstWhole, file.leftOutByFfmpeg);
    const auto check = [&](const std::vector<int64_t>& indices) {
        const auto frames = decodeFrames(clip.stream, indices);
        for (size_t i = 0; i < indices.size(); ++i) {
            const int64_t shown = file.firstNumber + std::max(indices[i], firstWhole);
            ASSERT_EQ(frameNumberOf(frames[i].get()), shown) << indices[i];
            ASSERT_TRUE(!reference || pixelsOf(frames[i].get()) == (*reference)[shown]) << indices[i];
        }
    };

    std::vector<int64_t> forwards(file.frames);
    std::iota(forwards.begin(), forwards.end(), 0);
    const std::vector<int64_t> backwards(forwards.rbegin(), forwards.rend());
    std::vector<int64_t> shuffled = forwards;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
    for (const auto& order : {forwards, backwards, shuffled}) {
        for (const int64_t index : order)
            ASSERT_NO_FATAL_FAILURE(check({index}));
    }
    check(backwards);
    check(forwards);
    EXPECT_EQ(clip.frame(file.frames), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, RealClip,
    testing::Values(
        ClipCase{"Chroma422", {.name = "a.mov", .codec = "-c:v mjpeg -pix_fmt yuvj422p", .frames = 12}},
        ClipCase{"Chroma420", {.name = "a.mov", .codec = "-c:v mjpeg -pix_fmt yuvj420p", .frames = 12}},
        ClipCase{"Wide854",
                 {.name = "a.mov", .codec = "-c:v mjpeg -pix_fmt yuvj422p", .width = 854, .height = 480, .frames = 6}},
        ClipCase{"InMp4", {.codec = "-c:v mjpeg -pix_fmt yuvj420p", .frames = 6}}),
    testing::PrintToStringParamName());

TEST(RealClips, ProResIsRefusedByAHostWithoutTheCodec)
{
    MediaServices services({.addClasses = [](Host::ClassRegistry&) {}});
    EXPECT_FALSE(OpenedClip(makeClip(kProResClip)).isOpen);
}

// Also with Wine's decoder, which pads this picture to 192 rows without reporting an aperture.
TEST(RealClips, TheSystemsDecoderGivesTheFirstFramesOfH264Exactly)
{
    const auto path = makeClip({.codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 0", .frames = 250});
    const ReferenceFrames reference(path, "nv12 -frames:v 5", 5);
    MediaServices services;
    OpenedClip clip(path);
    ASSERT_TRUE(clip.isOpen);
    for (int index = 0; index < 5; ++index)
        EXPECT_TRUE(pixelsOf(clip.frame(index).get()) == reference[index]) << index;
}

} // namespace
} // namespace Tollerwyn::Video
