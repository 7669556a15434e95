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
    EXPECT_EQ(info["video"]["MediaFrameCount"].dump(), streams[0]["nb_frames"]);
    ASSERT_EQ(info["audio"].size(), 2U);
    for (const int index : {0, 1}) {
        auto& audio = info["audio"][index];
        auto& probed = streams[index + 1];
        EXPECT_EQ(audio["AudioChannels"], probed["channels"]);
        EXPECT_EQ(audio["AudioSampleRate"], std::stod(probed["sample_rate"].get<std::string>()));
        EXPECT_EQ(audio["MediaFrameCount"], probed["duration_ts"]);
    }
}

TEST(InfoCommand, NamesAFileThatItCannotReadInOneLine)
{
    const TemporaryDirectory folder;
    writeFile(folder / "empty.mp4", {});
    for (const char* name : {"empty.mp4", "missing.mp4"}) {
        const CommandResult result = runHost("info " + shellWord(folder / name));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(name), std::string::npos);
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
    }
    EXPECT_EQ(runHost("info").exitCode, 2);
}

} // namespace
} // namespace Tollerwyn::Test
