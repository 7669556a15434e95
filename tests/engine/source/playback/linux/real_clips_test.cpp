#include "tests/engine/source/playback/real_clips.h"

#include "core/source/common/sample_timing.h"
#include "engine/source/playback/frame_index.h"
#include "tests/support/files.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/linux/scripted_transform.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/opened_clip.h"
#include "tests/support/shell.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <unistd.h>

// What needs a Media Foundation that flushes and drains, or the Linux host's plug-ins. Wine has neither.

namespace Tollerwyn::Video {
namespace {

using namespace Test;

std::string h264(const std::string& options)
{
    return "-c:v libx264 -preset veryfast -pix_fmt yuv420p -x264-params scenecut=0:b-adapt=0:" + options;
}

std::string hevc(const std::string& options)
{
    return "-c:v libx265 -preset ultrafast -pix_fmt yuv420p -x265-params log-level=0:keyint=12:bframes=3:" + options;
}

const std::string kDnxHd = "-c:v dnxhd -b:v 60M -pix_fmt yuv422p";
const std::string kMpeg2 = "-c:v mpeg2video -q:v 4 -g 12 -bf 2";
const std::string kTone = "sine=440:r=48000";
const NumberedClip kClosedGroups{.codec = h264("keyint=15:bframes=2:b-pyramid=none"), .frames = 60};

/// Open groups of 27 that leave a short one at the end, whose last P-picture the system's decoder keeps back if it was
/// started at that group's intra picture.
std::string shortLastOpenGroup(const std::string& options)
{
    return h264("keyint=27:min-keyint=27:open-gop=1:" + options);
}

/// A copy of the clip, named `name`, whose sample N is decoded at `decoded(N)` ticks and whose last lasts `last`. Each
/// picture is shown when it was, so the composition offsets take up the difference; the edit list and the headers stay.
std::filesystem::path withDecodeTimes(const std::filesystem::path& clip, const std::string& name,
                                      const std::function<int64_t(int64_t)>& decoded, int64_t last)
{
    std::filesystem::path path = clip.parent_path() / name;
    if (std::filesystem::exists(path))
        return path;
    std::istringstream probed(
        outputOf("ffprobe -v error -show_entries packet=pts,dts -of csv=p=0 " + shellWord(clip) + " | tr , ' '"));
    std::vector<int64_t> shown;
    int64_t firstDecoded = 0;
    for (int64_t pts = 0, dts = 0; probed >> pts >> dts;) {
        firstDecoded = shown.empty() ? dts : firstDecoded;
        shown.push_back(pts - firstDecoded);
    }
    const int64_t count = std::ssize(shown);
    std::string durations = Mp4::numbers(4, {0, count}), offsets = Mp4::numbers(4, {0, count});
    for (int64_t sample = 0; sample < count; ++sample) {
        durations += Mp4::numbers(4, {1, sample + 1 < count ? decoded(sample + 1) - decoded(sample) : last});
        offsets += Mp4::numbers(4, {1, shown[static_cast<size_t>(sample)] - decoded(sample)});
    }
    const std::vector<uint8_t> bytes = readFile(clip);
    const std::filesystem::path partial = clip.parent_path() / (name + "." + std::to_string(getpid()) + ".mp4");
    Mp4::save(partial,
              Mp4::replaceBoxes(std::string(bytes.begin(), bytes.end()), {{"stts", durations}, {"ctts", offsets}}));
    std::filesystem::rename(partial, path);
    return path;
}

/// The clip with its decode times bunched as slow-motion recordings have them: the samples of each group of four are
/// decoded 9 ticks apart and the groups 12,000 ticks, as 30 frames a second in 90 kHz give four frames. Each picture is
/// shown when it was, so the composition offsets reach about 15,000.
std::filesystem::path bunchedDecodeTimes(const std::filesystem::path& clip)
{
    return withDecodeTimes(
        clip, "bunched.mp4", [](int64_t sample) { return sample / 4 * 12000 + sample % 4 * 9; }, 3000);
}

/// The clip with every decode step `kStep` ticks, far closer than its pictures are shown, so that the composition
/// offsets grow along it far beyond the span of the decode times.
template <int64_t kStep>
std::filesystem::path decodeStepsOf(const std::filesystem::path& clip)
{
    return withDecodeTimes(
        clip, "steps of " + std::to_string(kStep) + ".mp4", [](int64_t sample) { return sample * kStep; }, kStep);
}

/// Four seconds at 30 frames a second with B-pictures, in ffmpeg's time scale of 15,360 and with its edit from 1,024.
const NumberedClip kFourSecondsWithBFrames{.codec = h264("keyint=30:bframes=3"), .frames = 120, .rate = "30"};

const NumberedClip kPausedWithBFrames{.codec = h264("keyint=30:bframes=3") + " -fps_mode passthrough",
                                      .frames = 60,
                                      .rate = "30",
                                      .times = "(N/30+if(gte(N,40),3,0))/TB"};

const ClipCase kClips[] = {
    {"H264AllIntra", {.codec = h264("keyint=1"), .frames = 20}, "nv12"},
    {"H264WithoutReordering", {.codec = h264("keyint=30:bframes=0"), .frames = 45}, "nv12"},
    {"H264OneLevel", kClosedGroups, "nv12"},
    {"H264TwoBPyramid", {.codec = h264("keyint=16:bframes=2:b-pyramid=normal:ref=4"), .frames = 40}, "nv12"},
    {"H264Pyramid", {.codec = h264("keyint=25:bframes=7:b-pyramid=normal:ref=4"), .frames = 60}, "nv12"},
    {"H264OpenGroups", {.codec = h264("keyint=12:bframes=3:open-gop=1"), .frames = 60}, "nv12"},
    {"H264NegativeOffsets",
     {.codec = h264("keyint=12") + " -movflags negative_cts_offsets", .frames = 30, .rate = "30000/1001"},
     "nv12"},
    {"H264Wide854", {.codec = h264("keyint=8"), .width = 854, .height = 480, .frames = 20}, "nv12"},
    {"H264FullHd", {.codec = h264("keyint=5"), .width = 1920, .height = 1080, .frames = 8}, "nv12"},
    {"Mpeg4", {.codec = "-c:v mpeg4 -q:v 4 -g 12 -bf 2", .frames = 40}, "nv12"},
    {"H263", {.name = "a.mov", .codec = "-c:v h263 -q:v 4 -g 10", .width = 352, .height = 288, .frames = 25}, "nv12"},
    {"ProRes", kProResClip},
    // The JPEG decoder refuses Motion-JPEG A, so the system's decoder takes it.
    {"JpegA", {.name = "a.mov", .codec = "-c:v mjpeg -pix_fmt yuvj422p -tag:v mjpa", .frames = 12}},
    // Nor does it take 4:4:4, which it tells from the first picture.
    {"PhotoJpeg444", {.name = "a.mov", .codec = "-c:v mjpeg -pix_fmt yuvj444p", .frames = 12}},
    // Through the host's reader, its decoder, or both.
    {"HevcInMp4", {.codec = hevc("repeat-headers=1") + " -tag:v hvc1", .frames = 40}, "nv12"},
    {"HevcInMkv", {.name = "a.mkv", .codec = hevc("open-gop=0"), .frames = 40}, "nv12"},
    {"HevcTenBits", {.name = "a.mkv", .codec = hevc("open-gop=1") + " -pix_fmt yuv420p10", .frames = 30}, "p010"},
    {"DnxHdInMov", {.name = "a.mov", .codec = kDnxHd, .width = 1280, .height = 720, .frames = 8}, "yuv422p"},
    {"DnxHdInMxf",
     {.name = "a.mxf", .codec = kDnxHd, .width = 1280, .height = 720, .frames = 12, .sound = kTone},
     "yuv422p"},
    {"DnxHrTenBits", {.name = "a.mxf", .codec = "-c:v dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10", .frames = 8}},
    {"DvInAvi",
     {.name = "a.avi", .codec = "-c:v dvvideo -pix_fmt yuv420p", .width = 720, .height = 576, .frames = 12},
     "nv12"},
    {"H264InMkv",
     {.name = "a.mkv", .codec = h264("keyint=12:bframes=3:open-gop=1") + " -c:a aac", .frames = 60, .sound = kTone},
     "nv12"},
    {"H264InAvi", {.name = "a.avi", .codec = h264("keyint=12:bframes=3"), .frames = 40}, "nv12"},
    {"Mpeg2InAvi", {.name = "a.avi", .codec = kMpeg2, .frames = 40}, "nv12"},
    {"Mpeg2InMxf", {.name = "a.mxf", .codec = kMpeg2 + " -pix_fmt yuv422p", .frames = 40, .sound = kTone}, "yuv422p"},
    {"JpegInAvi", {.name = "a.avi", .codec = "-c:v mjpeg -pix_fmt yuvj422p", .frames = 12}},
    {"ProResInMkv", {.name = "a.mkv", .codec = "-c:v prores", .frames = 8}},
    {"H264OpenPyramid", {.codec = shortLastOpenGroup("bframes=3:b-pyramid=normal"), .frames = 60}, "nv12"},
    {"H264OpenSlices", {.codec = shortLastOpenGroup("bframes=3:slices=4"), .frames = 60}, "nv12"},
    {"H264OpenMbaff", {.codec = shortLastOpenGroup("bframes=3:interlaced=1"), .frames = 60}, "nv12"},
    {"H264OpenHigh422", {.codec = shortLastOpenGroup("bframes=3") + " -pix_fmt yuv422p", .frames = 60}},
    {"H264OpenHigh10", {.codec = shortLastOpenGroup("bframes=3") + " -pix_fmt yuv420p10", .frames = 60}},
    {"H264OpenFilmRate", {.codec = shortLastOpenGroup("bframes=3"), .frames = 60, .rate = "24000/1001"}, "nv12"},
    {"H264OpenNtscRate", {.codec = shortLastOpenGroup("bframes=3"), .frames = 60, .rate = "30000/1001"}, "nv12"},
    {"H264OpenEightB", {.codec = shortLastOpenGroup("bframes=8"), .frames = 60}, "nv12"},
    // Sync samples at P-pictures whose pictures are whole only 18 frames on.
    {"H264IntraRefresh", {.codec = h264("intra-refresh=1:keyint=20:bframes=0"), .frames = 100}, "nv12"},
    {"H264IntraRefreshWithB", {.codec = h264("intra-refresh=1:keyint=20:bframes=3"), .frames = 100}, "nv12"},
    // Stream-copy cuts just after a recovery point. A recovery count covers frame numbers, which the B-pictures that
    // are references take too; at this width x264 states 21 for groups of 50, and 21 for groups of 20.
    {"H264IntraRefreshCut", {.codec = h264("intra-refresh=1:keyint=50:bframes=0"), .frames = 150}, "nv12", "2.2"},
    {"H264IntraRefreshCutWithB", {.codec = h264("intra-refresh=1:keyint=50:bframes=3"), .frames = 150}, "nv12", "2.2"},
    {"H264IntraRefreshCutLongRecovery",
     {.codec = h264("intra-refresh=1:keyint=20:bframes=0"), .frames = 100},
     "nv12",
     "0.9"},
    {"H264IntraRefreshCutLongRecoveryWithB",
     {.codec = h264("intra-refresh=1:keyint=20:bframes=3"), .frames = 100},
     "nv12",
     "0.9"},
    // Valid shapes of timing that a repair of damaged timing could take for damage.
    {"H264PausedWithBFrames", kPausedWithBFrames, "nv12"},
    // ffmpeg's rounding of such times can put two frames on one tick, and it writes both there; here frame 45 is.
    {"H264PausedWithTwoFramesAtOneTime",
     {.codec = kPausedWithBFrames.codec,
      .frames = 60,
      .rate = "30",
      .times = "(N/30+if(gte(N,40),3,0)-eq(N,45)/30)/TB"},
     "nv12"},
    {"H264SixtyThenOnePerSecond",
     {.codec = h264("keyint=30:bframes=3") + " -fps_mode passthrough",
      .frames = 60,
      .rate = "60",
      .times = "if(lt(N,40),N/60,N-39)/TB"},
     "nv12"},
    {"H264BunchedDecodeTimes",
     {.codec = h264("keyint=16:bframes=3:b-pyramid=none") + " -video_track_timescale 90000",
      .frames = 48,
      .rate = "30"},
     "nv12",
     nullptr,
     bunchedDecodeTimes},
    // Decode times closer than the presentation times, which the edit list and the headers state.
    {"H264DecodeStepsOf64", kFourSecondsWithBFrames, "nv12", nullptr, decodeStepsOf<64>},
    {"H264DecodeStepsOf256", kFourSecondsWithBFrames, "nv12", nullptr, decodeStepsOf<256>},
    {"H264DecodeStepsOf1", kFourSecondsWithBFrames, "nv12", nullptr, decodeStepsOf<1>},
    {"H264SixteenBPyramid", {.codec = h264("keyint=40:bframes=16:b-pyramid=normal"), .frames = 60}, "nv12"},
    {"H264OnePerSecondIn600",
     {.codec = h264("keyint=6:bframes=3") + " -video_track_timescale 600", .frames = 12, .rate = "1"},
     "nv12"},
    {"H264OnePerSecondIn90000",
     {.codec = h264("keyint=6:bframes=3") + " -video_track_timescale 90000", .frames = 12, .rate = "1"},
     "nv12"},
    {"H264StreamCopyCut", kClosedGroups, "nv12", "1.32"},
    {"H264PausedStreamCopyCut", kPausedWithBFrames, "nv12", "1.1"},
    {"HevcEightB",
     {.codec = "-c:v libx265 -preset ultrafast -pix_fmt yuv420p -tag:v hvc1 -x265-params "
               "log-level=0:keyint=24:bframes=8:b-adapt=0:rc-lookahead=16:scenecut=0",
      .frames = 48},
     "nv12"},
};
INSTANTIATE_TEST_SUITE_P(Linux, RealClip, testing::ValuesIn(kClips), testing::PrintToStringParamName());

TEST(RealClips, FramesComeInTheFormatAndSizeThatWereAskedFor)
{
    MediaServices services;
    const auto request = createMediaAttributes();
    MediaAttr::setVideoPixelFormat(request, PixelFormat::Bgra);
    MediaAttr::setImgDisplaySize(request, {160, 90});
    for (const ClipCase& row : kClips) {
        OpenedClip clip(makeClip(row.clip), request);
        const auto frame = clip.frame(7);
        EXPECT_EQ(frameNumberOf(frame.get()), 7) << row.name;
        EXPECT_EQ(pixelsOf(frame.get()).size(), 160u * 90 * 4) << row.name;
    }
}

TEST(RealClips, ADamagedSampleCostsAtMostItsGroupAndNeverTheFramesBeforeIt)
{
    constexpr int kDamagedGroup = 30, kNextGroup = 45;
    const auto intact = makeClip(kClosedGroups);
    const ReferenceFrames reference(intact, "nv12", kClosedGroups.frames);
    MediaServices services;
    const TemporaryDirectory folder;

    // From its first byte the lengths of the sample's units are wrong; from the sixth only the picture is.
    for (const auto& [sample, firstByte] : {std::pair{30, 0}, {30, 5}, {34, 0}, {34, 5}, {44, 0}}) {
        size_t size = 0, position = 0;
        std::istringstream(outputOf("ffprobe -v error -show_entries packet=size,pos -of csv=p=0 " + shellWord(intact) +
                                    " | sed -n 's/,/ /;" + std::to_string(sample + 1) + "p'")) >>
            size >> position;
        ASSERT_GT(size, 5u);
        std::vector<uint8_t> bytes = readFile(intact);
        std::fill_n(&bytes.at(position + firstByte), size - firstByte, 0xEE);
        writeFile(folder / "damaged.mp4", bytes);

        OpenedClip clip(folder / "damaged.mp4");
        std::vector<int64_t> all(kClosedGroups.frames);
        std::iota(all.begin(), all.end(), 0);
        const auto atOnce = decodeFrames(clip.stream, all);
        int spoiled = 0;
        for (const int64_t index : all) {
            for (const auto& frame : {atOnce[index], clip.frame(index)}) {
                // The frames still in the decoder when the damaged sample comes were decoded before it.
                const bool isExact = pixelsOf(frame.get()) == reference[index];
                EXPECT_TRUE(isExact || (index >= kDamagedGroup && index < kNextGroup))
                    << "frame " << index << " with sample " << sample << " damaged from byte " << firstByte;
                spoiled += !isExact;
            }
        }
        EXPECT_GT(spoiled, 0);
    }
}

TEST(RealClips, SlowMotionFromAPhoneGivesEveryFrame)
{
    // As phones write it: the pictures of a group are decoded 9 ticks of 90 kHz apart, then the next group about
    // 12,000 ticks later; offsets, negative for the B-pictures, show them 1/30 s apart; an edit list names the span.
    constexpr int64_t kBunched = 9;
    const NumberedClip description{.codec = h264("keyint=16:bframes=3:b-pyramid=none") +
                                            " -video_track_timescale 90000 -movflags negative_cts_offsets",
                                   .frames = 48,
                                   .rate = "30"};
    const auto intact = makeClip(description);
    std::istringstream probed(outputOf("ffprobe -v error -show_entries packet=pts -of csv=p=0 " + shellWord(intact)));
    std::vector<int64_t> shown;
    for (int64_t time = 0; probed >> time;)
        shown.push_back(time);
    ASSERT_EQ(shown.size(), 48U);

    const int64_t first = *std::ranges::min_element(shown);
    std::string durations = Mp4::numbers(4, {0, std::ssize(shown)});
    std::string offsets = Mp4::numbers(4, {1 << 24, std::ssize(shown)});
    int64_t decoded = 0;
    for (size_t index = 0; index < shown.size(); ++index) {
        const int64_t next =
            index + 1 < shown.size() ? std::max(shown[index + 1] - first, decoded + kBunched) : decoded + 3000;
        durations += Mp4::numbers(4, {1, next - decoded});
        offsets += Mp4::numbers(4, {1, shown[index] - first - decoded});
        decoded = next;
    }
    const std::vector<uint8_t> bytes = readFile(intact);
    const std::string edits = Mp4::numbers(4, {0, 1, 1600, 0, 0x10000});
    const std::string slowMotion = Mp4::replaceBoxes(std::string(bytes.begin(), bytes.end()),
                                                     {{"stts", durations}, {"ctts", offsets}, {"elst", edits}});
    const TemporaryDirectory folder;
    const auto path = Mp4::save(folder / "slow.mp4", slowMotion);
    std::istringstream decodeTimes(
        outputOf("ffprobe -v error -show_entries packet=dts -of csv=p=0 " + shellWord(path)));
    std::vector<int64_t> steps;
    for (int64_t time = 0, last = 0; decodeTimes >> time; last = time)
        steps.push_back(time - last);
    ASSERT_GT(std::ranges::count(steps, kBunched), 24) << "ffmpeg reads the times as they were written";

    const ReferenceFrames reference(intact, "nv12", description.frames);
    MediaServices services;
    OpenedClip clip(path);
    ASSERT_TRUE(clip.isOpen);
    std::vector<int64_t> all(description.frames);
    std::iota(all.begin(), all.end(), 0);
    std::vector<int64_t> shuffled = all;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
    for (const int64_t index : shuffled)
        EXPECT_EQ(pixelsOf(clip.frame(index).get()), reference[index]) << index;
    const auto atOnce = decodeFrames(clip.stream, all);
    for (const int64_t index : all)
        EXPECT_EQ(pixelsOf(atOnce[index].get()), reference[index]) << index;
}

TEST(RealClips, AStreamCopyCutShorterThanItsReorderingShowsFfmpegsFrames)
{
    // The first samples of a stream with eight B-pictures are its intra picture, the P-picture after the B-pictures
    // and the B-picture between them: a cut of a few samples shows its pictures much further apart than they are
    // decoded, and further than the decode times span. Frame N is ffmpeg's N-th.
    const auto clip = makeClip({.codec = "-c:v libx265 -tag:v hvc1 -pix_fmt yuv420p -x265-params "
                                         "log-level=0:bframes=8:b-pyramid=1",
                                .width = 320,
                                .height = 240,
                                .frames = 120,
                                .rate = "30"});
    MediaServices services;
    for (const int samples : {2, 3, 5}) {
        SCOPED_TRACE(std::to_string(samples) + " samples");
        const auto cut = makeClip("cut.mp4", "-i " + shellWord(clip) + " -c copy -frames:v " + std::to_string(samples));
        const auto frames = static_cast<int64_t>(std::stoll(
            outputOf("ffmpeg -v quiet -i " + shellWord(cut) + " -fps_mode passthrough -f framemd5 - | grep -vc '^#'")));
        ASSERT_GT(frames, 1);
        const ReferenceFrames reference(cut, "nv12", static_cast<size_t>(frames));
        OpenedClip opened(cut);
        ASSERT_TRUE(opened.isOpen);
        std::vector<int64_t> all(static_cast<size_t>(frames));
        std::iota(all.begin(), all.end(), 0);
        for (const auto& order : {all, std::vector(all.rbegin(), all.rend())}) {
            const auto decoded = decodeFrames(opened.stream, order);
            for (size_t i = 0; i < order.size(); ++i)
                EXPECT_TRUE(pixelsOf(decoded[i].get()) == reference[order[i]]) << "frame " << order[i];
        }
        EXPECT_EQ(opened.frame(frames), nullptr);
    }
}

/// The clip as some slow-motion phone recordings are: each sample is one length around a prefix unit and, behind it,
/// the picture's own units, each after a start code. The decode times bunch as bunchedDecodeTimes has them, and an
/// edit of 2.1 s from 9,018 ticks names what is shown; the pictures are shown 1/30 s apart from there.
std::filesystem::path prefixUnitSlowMotion(const std::filesystem::path& clip)
{
    std::filesystem::path path = clip.parent_path() / "prefix-units.mp4";
    if (std::filesystem::exists(path))
        return path;
    constexpr int64_t kFirstShown = 9018;
    struct Packet {
        int64_t shown, size, position;
    };
    std::vector<Packet> packets;
    std::istringstream probed(
        outputOf("ffprobe -v error -show_entries packet=pts,size,pos -of csv=p=0 " + shellWord(clip) + " | tr , ' '"));
    for (Packet packet{}; probed >> packet.shown >> packet.size >> packet.position;)
        packets.push_back(packet);
    const int64_t firstShown = std::ranges::min(packets, {}, &Packet::shown).shown;

    const std::vector<uint8_t> bytes = readFile(clip);
    const std::string original(bytes.begin(), bytes.end());
    const auto word = [&](size_t at) {
        return size_t{bytes.at(at)} << 24 | size_t{bytes.at(at + 1)} << 16 | size_t{bytes.at(at + 2)} << 8 |
               bytes.at(at + 3);
    };
    // The new media data takes the place of the clip's, in front of the movie box.
    size_t mediaData = 0;
    while (original.compare(mediaData + 4, 4, "mdat") != 0)
        mediaData += word(mediaData);
    const auto decoded = [](int64_t sample) { return sample / 4 * 12000 + sample % 4 * 9; };
    const std::string startCode("\0\0\0\1", 4);
    const int64_t count = std::ssize(packets);
    std::string data, sizes = Mp4::numbers(4, {0, 0, count}), chunks = Mp4::numbers(4, {0, count});
    std::string durations = Mp4::numbers(4, {0, count}), offsets = Mp4::numbers(4, {0, count});
    for (int64_t sample = 0; sample < count; ++sample) {
        const Packet& packet = packets[static_cast<size_t>(sample)];
        std::string units = "\x6E\xC0\x80\x0F";
        for (auto at = static_cast<size_t>(packet.position); at < static_cast<size_t>(packet.position + packet.size);
             at += 4 + word(at))
            units += startCode + original.substr(at + 4, word(at));
        chunks += Mp4::numbers(4, {static_cast<int64_t>(mediaData + 8 + data.size())});
        data += Mp4::numbers(4, {std::ssize(units)}) + units;
        sizes += Mp4::numbers(4, {std::ssize(units) + 4});
        durations += Mp4::numbers(4, {1, sample + 1 < count ? decoded(sample + 1) - decoded(sample) : 3000});
        offsets += Mp4::numbers(4, {1, kFirstShown + packet.shown - firstShown - decoded(sample)});
    }
    const size_t movie = original.find("moov") - 4;
    const std::string rewritten = original.substr(0, mediaData) + Mp4::box("mdat", data) + original.substr(movie);
    const std::string edits = Mp4::numbers(4, {0, 1, 2100, kFirstShown, 0x10000});
    const std::filesystem::path partial = clip.parent_path() / ("prefix-units." + std::to_string(getpid()) + ".mp4");
    Mp4::save(partial, Mp4::replaceBoxes(rewritten, {{"stsz", sizes},
                                                     {"stsc", Mp4::numbers(4, {0, 1, 1, 1, 1})},
                                                     {"stco", chunks},
                                                     {"stts", durations},
                                                     {"ctts", offsets},
                                                     {"elst", edits}}));
    std::filesystem::rename(partial, path);
    return path;
}

TEST(RealClips, SlowMotionWithItsUnitsBehindAPrefixUnitGivesEveryFrameAsFfmpegDecodesIt)
{
    const NumberedClip description{.codec =
                                       h264("keyint=16:bframes=3:b-pyramid=none") + " -video_track_timescale 90000",
                                   .height = 240,
                                   .frames = 61,
                                   .rate = "30"};
    const auto path = prefixUnitSlowMotion(makeClip(description));
    std::istringstream decodeTimes(
        outputOf("ffprobe -v error -show_entries packet=dts -of csv=p=0 " + shellWord(path)));
    std::vector<int64_t> steps;
    for (int64_t time = 0, last = 0; decodeTimes >> time; last = time)
        steps.push_back(time - last);
    ASSERT_EQ(std::ranges::count(steps, 9), 45) << "ffmpeg reads the times as they were written";
    const auto frames = std::stoll(
        outputOf("ffmpeg -v quiet -i " + shellWord(path) + " -fps_mode passthrough -f framemd5 - | grep -vc '^#'"));
    ASSERT_EQ(frames, description.frames);

    const ReferenceFrames reference(path, "nv12", static_cast<size_t>(frames));
    MediaServices services;
    OpenedClip clip(path);
    ASSERT_TRUE(clip.isOpen);
    std::vector<int64_t> all(static_cast<size_t>(frames));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int64_t> shuffled = all;
    std::ranges::shuffle(shuffled, std::mt19937(2));
    for (const int64_t index : shuffled) {
        const auto frame = clip.frame(index);
        EXPECT_EQ(frameNumberOf(frame.get()), index);
        EXPECT_TRUE(pixelsOf(frame.get()) == reference[static_cast<size_t>(index)]) << index;
    }
    const auto atOnce = decodeFrames(clip.stream, all);
    for (const int64_t index : all)
        EXPECT_TRUE(pixelsOf(atOnce[static_cast<size_t>(index)].get()) == reference[static_cast<size_t>(index)])
            << index;
    EXPECT_EQ(clip.frame(frames), nullptr);
}

// The system's decoder, started at the last group's intra picture, drops that group's last P-picture when it is
// drained.
TEST(RealClips, TheLastFramesOfAnOpenGroupComeAloneAndInEveryOrder)
{
    constexpr int64_t kFrameTicks = 512;
    const auto path = makeClip("ob3n.mp4", "-f lavfi -i color=c=black:s=320x180:r=25 -frames:v 600 -c:v libx264 "
                                           "-x264-params open-gop=1:bframes=3:scenecut=0:keyint=27:min-keyint=27:"
                                           "b-pyramid=normal");
    MediaServices services;
    OpenedClip clip(path);
    ASSERT_TRUE(clip.isOpen);
    const int64_t firstTime = timesOf(clip.frame(595).get()).presentationTime.value_or(0);
    std::vector<int64_t> order{596, 597, 598, 599};
    do {
        for (const auto& request : {order, std::vector{order.front()}}) {
            const auto frames = decodeFrames(clip.stream, request);
            for (size_t i = 0; i < request.size(); ++i) {
                const std::optional<int64_t> time = timesOf(frames[i].get()).presentationTime;
                EXPECT_EQ(time, firstTime + (request[i] - 595) * kFrameTicks) << "frame " << request[i];
            }
        }
    } while (std::ranges::next_permutation(order).found);
}

const NumberedClip kIntraRefresh{.codec = h264("intra-refresh=1:keyint=20:bframes=0"), .frames = 100};

TEST(RealClips, AJumpInIntraRefreshStartsAtARecoveryPointOnlyOnceTheNextOneIsCompleteToo)
{
    // Sync samples every 20 frames, whole 18 frames later; the first is an IDR picture. A decode from 20 is trusted
    // once the refresh from 40 is complete too, and one from the last point never.
    const auto path = makeClip(kIntraRefresh);
    MediaServices services;
    MediaFile file(path);
    const auto handle = findService<ReaderFrameworkManager>()->openReader(&file);
    const auto reader = adopt(handle ? handle->getReader() : nullptr);
    const auto stream = adopt(reader ? reader->getVideoStream(0) : nullptr);
    ASSERT_TRUE(stream);
    for (const auto& [frame, start] :
         {std::pair{0, 0}, {20, 0}, {38, 0}, {57, 0}, {58, 20}, {77, 20}, {78, 40}, {97, 40}, {98, 60}, {99, 60}}) {
        FrameIndex index(*stream, ShownSamples{.sampleCount = 100});
        EXPECT_EQ(index.decodeRange(frame).first, frame / 20 * 20) << "unread, they count as whole pictures";
        index.learnRecoveryPoints(*stream, frame);
        EXPECT_EQ(index.decodeRange(frame).first, start) << frame;
    }
}

TEST(RealClips, AStreamCopyCutOfAnIntraRefreshHoldsItsFirstWholePictureUntilThen)
{
    // The cut starts at the recovery point of frame 20, whose refresh is complete 18 frames on.
    const TemporaryDirectory folder;
    const auto cut = folder / "cut.mp4";
    outputOf("ffmpeg -v error -ss 0.8 -i " + shellWord(makeClip(kIntraRefresh)) + " -c copy " + shellWord(cut));
    MediaServices services;
    OpenedClip clip(cut);
    ASSERT_TRUE(clip.isOpen);
    std::vector<int64_t> all(80);
    std::iota(all.begin(), all.end(), 0);
    std::vector<int64_t> shuffled = all;
    std::ranges::shuffle(shuffled, std::mt19937(3));
    for (const auto& request : {all, shuffled}) {
        const auto frames = decodeFrames(clip.stream, request);
        for (size_t i = 0; i < request.size(); ++i)
            EXPECT_EQ(frameNumberOf(frames[i].get()), 20 + std::max<int64_t>(request[i], 18)) << request[i];
    }
    EXPECT_EQ(clip.frame(80), nullptr);
}

TEST(RealClips, ATruncatedFileGivesTheFramesThatAreLeft)
{
    NumberedClip description = kClosedGroups;
    description.codec += " -movflags faststart";
    std::vector<uint8_t> bytes = readFile(makeClip(description));
    bytes.resize(bytes.size() * 2 / 3);
    const TemporaryDirectory folder;
    writeFile(folder / "cut.mp4", bytes);

    MediaServices services;
    OpenedClip clip(folder / "cut.mp4");
    EXPECT_EQ(clip.frame(59), nullptr);
    for (int index = 0; index < 60; ++index) {
        const int number = frameNumberOf(clip.frame(index).get());
        EXPECT_TRUE(number == index || (index >= 30 && number == -1)) << index;
    }
}

TEST(RealClips, TheHostsReaderAndDecoderGiveWhatIsLeftOfADamagedFile)
{
    constexpr int kFrames = 40;
    MediaServices services;
    const TemporaryDirectory folder;
    for (const char* name : {"a.mkv", "a.avi", "a.mxf"}) {
        const std::vector<uint8_t> intact = readFile(makeClip({.name = name, .codec = kMpeg2, .frames = kFrames}));
        std::vector<uint8_t> spoiled = intact;
        std::fill_n(&spoiled[intact.size() * 2 / 3], intact.size() / 10, 0xEE);
        for (const auto& bytes : {std::span(intact).first(intact.size() * 2 / 3), std::span(std::as_const(spoiled))}) {
            writeFile(folder / name, bytes);
            OpenedClip clip(folder / name);
            for (int index = kFrames - 1; index >= 0; --index) {
                const int number = frameNumberOf(clip.frame(index).get());
                EXPECT_TRUE(number == index || index > 20) << name << " frame " << index << " is " << number;
            }
        }
    }
}

// The reader's own tests stop at the samples. Here what it makes of the damage reaches the decoders and the filters.
TEST(RealClips, NoDamagedWordOfTheSampleTablesCrashesOrHangsDecoding)
{
    MediaServices services;
    const TemporaryDirectory folder;
    const auto request = createMediaAttributes();
    MediaAttr::setVideoPixelFormat(request, PixelFormat::Bgra);
    for (const std::string& codec : {h264("keyint=4:bframes=2"), std::string("-c:v mjpeg -pix_fmt yuvj420p")}) {
        const auto whole =
            readFile(makeClip({.name = "a.mov", .codec = codec, .width = 64, .height = 36, .frames = 8}));
        int decoded = 0;
        for (size_t offset = std::string(whole.begin(), whole.end()).rfind("stsd"); offset + 4 <= whole.size();
             offset += 4) {
            auto bytes = whole;
            std::fill_n(&bytes[offset], 4, 0xFF);
            writeFile(folder / "damaged.mov", bytes);
            OpenedClip clip(folder / "damaged.mov", request);
            decoded += decodeFrames(clip.stream, {7, 2, 5})[0] != nullptr;
        }
        EXPECT_GT(decoded, 20) << "many words do not matter";
    }
}

TEST(RealClips, ATransformThatFailsForEverEndsTheRequestWithoutAFrame)
{
    MediaServices services;
    const ScriptedDecoder transform(MFMediaType_Video, MFVideoFormat_H264, MFVideoFormat_NV12);
    OpenedClip clip(makeClip(kClosedGroups));
    ASSERT_TRUE(clip.isOpen);
    for (const HRESULT error : {E_FAIL, MF_E_TRANSFORM_STREAM_CHANGE, MF_E_TRANSFORM_NEED_MORE_INPUT}) {
        for (const HRESULT inputAnswer : {S_OK, E_FAIL}) {
            transform->onInput = [=](IMFSample&) { return inputAnswer; };
            transform->onOutput = [=](IMFSample*&) { return error; };
            EXPECT_EQ(clip.frame(20), nullptr);
        }
    }
}

} // namespace
} // namespace Tollerwyn::Video
