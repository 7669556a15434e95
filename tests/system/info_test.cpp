/*
 * Runs the host program's info and audio commands on small generated clips and compares exit
 * codes, text and JSON with what the clips contain. Where a figure depends on the encoder or on
 * where a file was cut, the expected value comes from ffprobe run on the same file. The tests
 * share no state: each prepares its own inputs, quotes paths with shellWord and reads the
 * CommandResult that runHost returns.
 */
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Tollerwyn::Test {
namespace {

TEST(InfoCommand, AgreesWithFfprobe)
{
    // The name mixes spaces, non-ASCII letters and an upper-case extension, so path handling is
    // tested along with the figures. The maps fix the stream order: picture first, then sound at
    // 44100 Hz and at 96000 Hz.
    const auto path =
        makeClip("Two sounds é世.MOV", "-f lavfi -i testsrc2=s=64x36:d=1 -f lavfi -i sine=r=44100:d=1 "
                                       "-f lavfi -i sine=r=96000:d=1 -map 0 -map 1 -map 2 -pix_fmt yuv420p "
                                       "-c:a:0 aac -c:a:1 pcm_s24le -ac:a:1 2");
    const CommandResult result = runHost("info --json " + shellWord(path));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    auto info = nlohmann::json::parse(result.output);
    auto streams =
        nlohmann::json::parse(outputOf("ffprobe -v error -of json -show_streams " + shellWord(path)))["streams"];

    EXPECT_EQ(info["file"]["VideoCodecName"], "H.264");
    EXPECT_EQ(info["video"]["ImgWidth"], streams[0]["width"]);
    // ffprobe writes nb_frames as a JSON string while the host writes a number, so dump() turns
    // the number into text, 25 into "25", before the two are compared.
    EXPECT_EQ(info["video"]["MediaFrameCount"].dump(), streams[0]["nb_frames"]);
    // Has to stop the test on a mismatch, because the loop indexes two entries, and indexing a
    // non-const JSON array past its end would add nulls to it.
    ASSERT_EQ(info["audio"].size(), 2U);
    for (const int index : {0, 1}) {
        auto& audio = info["audio"][index];
        // The picture is stream 0, so sound 0 is probed stream 1 and sound 1 is probed stream 2.
        auto& probed = streams[index + 1];
        EXPECT_EQ(audio["AudioChannels"], probed["channels"]);
        EXPECT_EQ(audio["AudioSampleRate"], std::stod(probed["sample_rate"].get<std::string>()));
        // In a MOV the time base of a sound stream is one over its sample rate, so duration_ts
        // counts sample frames: one second at 96000 Hz gives 96000.
        EXPECT_EQ(audio["MediaFrameCount"], probed["duration_ts"]);
    }
}

TEST(InfoCommand, NamesHevcInItsDescriptionAsInItsText)
{
    const auto path = makeClip("hvc1.mp4", "-f lavfi -i testsrc2=s=64x36:d=0.2 -pix_fmt yuv420p -c:v libx265 "
                                           "-x265-params log-level=none -tag:v hvc1");
    EXPECT_NE(runHost("info " + shellWord(path)).output.find("Video:    HEVC,"), std::string::npos);
    const auto info = nlohmann::json::parse(runHost("info --json " + shellWord(path)).output);
    for (const char* part : {"file", "video"}) {
        // value() with a default turns a missing key into an ordinary mismatch; operator[] must
        // not be used for an absent key on a const object.
        EXPECT_EQ(info[part].value("VideoCodecName", ""), "HEVC") << part;
        EXPECT_EQ(info[part].value("VideoCodecType", ""), "HEVC") << part;
    }
}

TEST(InfoCommand, SaysHowMuchOfAFileThatWasCutShortCanBeRead)
{
    // With faststart the index sits at the front of the file, so the first half still claims all 4
    // s x 25 = 100 frames although much of their data is gone. With the index at the end, the cut
    // would remove it.
    const auto whole = makeClip("whole.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=4 -f lavfi -i sine=r=48000:d=4 "
                                             "-pix_fmt yuv420p -c:a aac -movflags +faststart");
    const TemporaryDirectory folder;
    const auto bytes = readFile(whole);
    const auto cut = folder / "cut.mp4";
    writeFile(cut, std::span(bytes).first(bytes.size() / 2));
    // count_packets makes ffprobe read the packets instead of trusting the index, and csv=p=0
    // prints the bare number that stoi needs.
    const int readPackets = std::stoi(outputOf("ffprobe -v quiet -select_streams v -count_packets -show_entries "
                                               "stream=nb_read_packets -of csv=p=0 " +
                                               shellWord(cut)));

    const CommandResult wholeInfo = runHost("info " + shellWord(whole));
    EXPECT_EQ(wholeInfo.output.find("Cut short"), std::string::npos) << wholeInfo.output;
    const CommandResult cutInfo = runHost("info " + shellWord(cut));
    ASSERT_EQ(cutInfo.exitCode, 0) << cutInfo.errors;
    EXPECT_NE(cutInfo.output.find("100 frames, 4.000 s"), std::string::npos) << "what the file claims";
    EXPECT_NE(cutInfo.output.find("Cut short: only the first "), std::string::npos) << cutInfo.output;
    EXPECT_NE(cutInfo.output.find(" of 100 frames can be read, and the first "), std::string::npos) << cutInfo.output;
    EXPECT_NE(cutInfo.output.find(" s of the sound"), std::string::npos) << cutInfo.output;

    // Each track is whole up to its extent; ffprobe counts the picture that the cut goes through too.
    const auto json = nlohmann::json::parse(runHost("info --json " + shellWord(cut)).output);
    const int64_t frames = json["video"].value("MediaReadableFrameCount", int64_t{0});
    // Up to three frames fewer than ffprobe's count are accepted, never more. If it counts 50
    // packets, 47 to 50 pass, and the duration below must exceed 47 / 25 = 1.88 s.
    EXPECT_GE(frames, readPackets - 3);
    EXPECT_LE(frames, readPackets);
    const double seconds = json["file"].value("MediaReadableDuration", 0.0);
    EXPECT_GT(seconds, (readPackets - 3) / 25.0);
    EXPECT_LE(seconds, json["file"].value("AudioReadableDuration", 0.0));
    EXPECT_LT(json["file"].value("AudioReadableDuration", 0.0), 4.0);

    // Reading the sound says where it stops in seconds, as the rest of the host speaks.
    const CommandResult sound = runHost("audio " + shellWord(cut) + " --out " + shellWord(folder / "cut.wav"));
    EXPECT_EQ(sound.exitCode, 1);
    // The trailing "1." pins the stop to at least one and less than two seconds without fixing the
    // decimals.
    EXPECT_NE(sound.errors.find("its sound is damaged after 1."), std::string::npos) << sound.errors;
    EXPECT_EQ(sound.errors.find("frame"), std::string::npos) << sound.errors;
}

TEST(InfoCommand, NamesAFileThatItCannotReadInOneLine)
{
    const TemporaryDirectory folder;
    writeFile(folder / "empty.mp4", {});
    for (const char* name : {"empty.mp4", "missing.mp4"}) {
        const CommandResult result = runHost("info " + shellWord(folder / name));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(name), std::string::npos);
        // One newline means a single finished line, with no second message from a lower layer.
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
    }
    // A call without a file is a usage error with its own exit code, 2, apart from the 1 for a
    // file that can't be read.
    EXPECT_EQ(runHost("info").exitCode, 2);
}

} // namespace
} // namespace Tollerwyn::Test
