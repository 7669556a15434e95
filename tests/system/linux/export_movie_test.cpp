// Exports through the player, from a file to a file.

#include "host/export/movie_export.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/system/linux/exported_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Tollerwyn::Test {
namespace {

using Host::SurfaceRoad;

// Exports generated clips into a temporary folder and judges the result by probing and decoding
// the written file. Most tests go through the command line, which `commandFor` builds and
// `runExport` runs; the range test calls `Host::exportMovie` itself, as it has to choose the
// surface road. Every export writes to the one `path`, so a test that compares two exports has to
// decode the first before it runs the second.
class ExportMovie : public testing::Test {
protected:
    CommandResult runExport(const std::filesystem::path& clip, const std::string& options = {})
    {
        return runShell(commandFor(clip, options));
    }

    // The options come last and unquoted, so that the shell splits them into words. A test can
    // also put shell code around the command, as the one on failed exports does.
    std::string commandFor(const std::filesystem::path& clip, const std::string& options = {})
    {
        return hostCommand() + " export " + shellWord(clip) + " --out " + shellWord(path) + " " + options;
    }

    const TemporaryDirectory folder;
    const std::filesystem::path path = folder / "out.mp4";
};

// The peak signal-to-noise ratio in decibels, from the mean squared difference of the bytes: an
// error of 4 in every byte gives 10 * log10(65025 / 16), about 36. Equal pictures give infinity,
// which passes any lower bound. `at` throws if `actual` is the shorter one. Without the casts, a
// byte above 127 would count as negative where char is signed.
double psnrOf(const std::string& actual, const std::string& expected)
{
    double squares = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        squares += std::pow(uint8_t(actual.at(i)) - uint8_t(expected[i]), 2);
    return 10 * std::log10(255.0 * 255 * static_cast<double>(expected.size()) / squares);
}

// Key frames are at most 25 frames apart, at 0, 25, 50 and 75 unless a scene cut moves them, so a
// range from frame 31 begins inside a group of pictures.
std::filesystem::path broadcastClip()
{
    return makeClip({.codec = "-c:v libx264 -preset veryfast -crf 15 -pix_fmt yuv420p -g 25 -c:a aac",
                     .frames = 100,
                     .rate = "30000/1001",
                     .sound = "sine=440:r=48000"});
}

TEST_F(ExportMovie, ARangeHasExactlyItsFramesOnEitherRoad)
{
    const std::string source = decodePictures(broadcastClip(), "trim=start_frame=31:end_frame=91,extractplanes=y");
    for (const SurfaceRoad road : {SurfaceRoad::PassThrough, SurfaceRoad::Shaders}) {
        const Host::Application application;
        application.context().graphics().setSurfaceRoad(road);
        const Host::MediaFile file(application, broadcastClip());
        double before = 0;
        // `exchange` stores the new progress and returns the last one, so each call is held
        // against the one before it; equal values pass.
        Host::exportMovie(application, file, {.path = path, .firstFrame = 31, .frameCount = 60}, [&](double done) {
            EXPECT_GE(done, std::exchange(before, done));
            return true;
        });
        EXPECT_EQ(probe(path, "v", "stream=codec_name,r_frame_rate"), "h264,30000/1001");
        // 60 frames of 1001/30000 s are 2.002 s.
        EXPECT_EQ(probe(path, "a", "stream=codec_name,duration"), "aac,2.002000");
        EXPECT_EQ(frameNumbersOf(path), numbersFrom(31, 60));
        EXPECT_GE(psnrOf(decodePictures(path, "extractplanes=y"), source), 35);
    }
}

TEST_F(ExportMovie, AClickStaysWithItsFlash)
{
    // Frame 45 at 25 a second is white, and the click starts at the same 1.8 s. The export starts
    // at 1 s, so both belong at 0.8 s, in picture 20 of 35.
    const auto clip =
        makeClip("flash.mp4", "-f lavfi -i \"color=black:s=64x36:r=25:d=3,drawbox=c=white:t=fill:enable='eq(n,"
                              "45)'\" -f lavfi -i \"aevalsrc='0.8*between(t,1.8,1.802)':s=44100:d=3\" "
                              "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    const CommandResult result = runExport(clip, "--from 1 --to 2.4");
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    // One grey byte for each picture, so an index in the string is a picture's number.
    const std::string brightness = decodePictures(path, "scale=1:1,format=gray");
    const std::vector<float> sound = channelOf(path, 0);
    const auto flash = std::ranges::find_if(brightness, [](uint8_t level) { return level > 128; });
    const auto click = std::ranges::find_if(sound, [](float sample) { return sample > 0.4F; });
    EXPECT_EQ(brightness.size(), 35U);
    EXPECT_EQ(flash - brightness.begin(), 20);
    EXPECT_NEAR(static_cast<double>(click - sound.begin()) / 44100, 0.8, 0.002);
}

TEST_F(ExportMovie, SoundOfAnyFormatKeepsItsLengthAndPitch)
{
    const struct {
        const char* tones; ///< Turns per second, in each channel.
        int rate;
        const char* codec;
        int exportedRate;
        // In hertz, for each exported channel; the size is the channel count expected. The last
        // case folds six channels into two, and the 700 Hz of the third is due in both.
        std::vector<int> pitches;
    } cases[] = {
        {"500", 44100, "aac", 44100, {500}},
        {"500", 48000, "pcm_s24be", 48000, {500}},
        {"500|900", 44100, "pcm_s16le", 44100, {500, 900}},
        {"500|900", 48000, "aac", 48000, {500, 900}},
        {"500|900", 32000, "pcm_f32be", 48000, {500, 900}},
        {"500", 22050, "pcm_s8", 44100, {500}},
        {"0|0|700|60|0|0", 64000, "pcm_s16be", 48000, {700, 700}},
    };
    for (const auto& [tones, rate, codec, exportedRate, pitches] : cases) {
        SCOPED_TRACE(testing::Message() << tones << " at " << rate << " in " << codec);
        std::string channels = tones;
        // Turns "500|900" into "500)|0.5*sin(2*PI*t*900", whose two ends the source text below
        // completes. The replacement has a bar of its own at `bar + 1`, so the search goes on from
        // `bar + 2`, or it would never end.
        for (size_t bar = 0; (bar = channels.find('|', bar)) != std::string::npos; bar += 2)
            channels.replace(bar, 1, ")|0.5*sin(2*PI*t*");
        const auto clip = makeClip({.name = "sound.mov",
                                    .codec = std::string("-c:v libx264 -pix_fmt yuv420p -c:a ") + codec,
                                    .width = 64,
                                    .height = 32,
                                    .frames = 25,
                                    .sound = "aevalsrc='0.5*sin(2*PI*t*" + channels + ")':s=" + std::to_string(rate)});
        const CommandResult result = runExport(clip);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        // A second is no whole number of AAC's 1024-sample frames (48000 / 1024 = 46.875), so an
        // exact length shows that the padding is not counted.
        EXPECT_EQ(probe(path, "a", "stream=sample_rate,channels,duration"),
                  std::to_string(exportedRate) + "," + std::to_string(pitches.size()) + ",1.000000");
        for (size_t channel = 0; channel < pitches.size(); ++channel)
            EXPECT_NEAR(pitchOf(channelOf(path, static_cast<int>(channel)), exportedRate), pitches[channel], 2);
    }
}

TEST_F(ExportMovie, TheOptionsShapeThePicture)
{
    const auto clip = makeClip(NumberedClip{});
    ASSERT_EQ(runExport(clip, "--size 160x90 --bitrate 700000 --to 0.4").exitCode, 0);
    EXPECT_EQ(probe(path, "v", "stream=width,height"), "160,90");
    EXPECT_EQ(probe(path, "a", "stream=index"), "");
    EXPECT_NE(readText(path).find(" bitrate=700 "), std::string::npos);
    EXPECT_EQ(frameNumbersOf(path), numbersFrom(0, 10));

    const std::string plain = decodePictures(path, "extractplanes=y");
    ASSERT_EQ(runExport(clip, "--size 160x90 --bitrate 700000 --to 0.4 --timecode").exitCode, 0);
    EXPECT_LT(psnrOf(decodePictures(path, "extractplanes=y"), plain), 30);
    EXPECT_EQ(runExport(clip, "--size 160").exitCode, 2);
}

TEST_F(ExportMovie, TheStreamSaysWhichColoursThePicturesWereMadeIn)
{
    // The matrix follows the size; a player that reads the stream's tags sees the colours of the source.
    const struct {
        int width;
        const char* tags; ///< Range, matrix, transfer and primaries, as ffprobe names them.
    } cases[] = {
        {640, "tv,smpte170m,bt709,smpte170m"},
        {1280, "tv,bt709,bt709,bt709"},
        {2048, "tv,bt2020nc,bt709,bt2020"},
    };
    for (const auto& [width, tags] : cases) {
        SCOPED_TRACE(width);
        const std::string size = std::to_string(width) + "x96";
        const auto clip = makeClip("tagged" + size + ".mp4",
                                   "-f lavfi -i testsrc2=s=" + size +
                                       ":r=25:d=0.4 -c:v libx264 -preset veryfast -crf 10 -pix_fmt yuv420p "
                                       "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv");
        const CommandResult result = runExport(clip, "--bitrate 20000000");
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(probe(path, "v", "stream=color_range,color_space,color_transfer,color_primaries"), tags);
        // Each file is turned into RGB by its own tags, so tags that disagree with the pixels
        // would shift the colours and lower the ratio. The high bitrate above keeps the coding
        // loss small beside that.
        EXPECT_GE(psnrOf(decodePictures(path, "format=rgb24"), decodePictures(clip, "format=rgb24")), 40);
    }
}

TEST_F(ExportMovie, AFailedOrCancelledExportSaysWhyAndLeavesTheEarlierFile)
{
    const auto longClip =
        makeClip("long.mp4", "-stream_loop 999 -i " + shellWord(makeClip(NumberedClip{})) + " -c copy");
    const TemporaryDirectory sources;
    // With the index at the front, the first half of the file still opens, and the export fails
    // only at the pictures that are gone.
    const std::vector<uint8_t> whole =
        readFile(makeClip({.codec = "-c:v libx264 -pix_fmt yuv420p -movflags faststart"}));
    writeFile(sources / "cut.mp4", std::span(whole).first(whole.size() / 2));
    // Waits for the temporary file in the output folder, so that the interrupt comes once the
    // export has begun to write.
    const std::string whenWriting =
        "until ls -A " + shellWord(folder.path()) + " | grep -q morvelt; do sleep 0.01; done";
    // `trap '' XFSZ` ignores the signal for a file over the limit, so the write fails with an
    // error that can be reported, instead of the signal killing the host.
    const struct {
        std::string command;
        const char* reason;
        int exitCode = 1;
    } cases[] = {
        // As at a terminal: a job in the background of a script has Ctrl-C ignored.
        {"env --default-signal=INT " + commandFor(longClip) + " & " + whenWriting + "; kill -INT $!; wait $!",
         "cancelled"},
        {"trap '' XFSZ; ulimit -f 20; " + commandFor(longClip), "file too large"},
        {commandFor(sources / "cut.mp4"), "cannot be decoded"},
        {commandFor(longClip, "--size 161x90"), "even", 2},
        {commandFor(longClip, "--size 16384x16384"), "no H.264 encoder"},
    };
    const std::vector<uint8_t> earlier{1, 2, 3};
    writeFile(path, earlier);
    for (const auto& [command, reason, exitCode] : cases) {
        const CommandResult result = runShell(command);
        EXPECT_EQ(result.exitCode, exitCode) << command;
        EXPECT_NE(result.errors.find(reason), std::string::npos) << result.errors;
        EXPECT_EQ(readFile(path), earlier);
        // Only the earlier file may be left, and no temporary; the cut source has a folder of its
        // own so as not to be counted here.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

} // namespace
} // namespace Tollerwyn::Test
