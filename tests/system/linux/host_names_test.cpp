// Names on Linux are bytes, which need not be UTF-8.

#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Tollerwyn::Test {
namespace {

// Passes the host names holding bytes that UTF-8 never uses, for a clip, an output folder and a
// missing file, and expects them to work raw on disk but appear escaped in JSON and messages.
TEST(HostNames, ThatAreNotUtf8AreReadAndWrittenAndPrintedEscaped)
{
    const TemporaryDirectory folder;
    const std::filesystem::path clip = folder / "clip \xFF.mp4";
    std::filesystem::copy_file(
        makeClip("in.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.4 -pix_fmt yuv420p -c:v libx264"), clip);

    const CommandResult info = runHost("info --json " + shellWord(clip));
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    const auto file = nlohmann::json::parse(info.output)["file"];
    // At 25 frames a second, 0.4 seconds make 10 frames, so two characters hold the whole count
    // and leave out ffprobe's line end.
    EXPECT_EQ(
        file["MediaFrameCount"].dump(),
        outputOf("ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 " + shellWord(clip))
            .substr(0, 2));
    EXPECT_TRUE(file["VideoStreamFile"].get<std::string>().ends_with("/clip \\xFF.mp4")) << file;

    const std::filesystem::path out = folder / "out \xFE";
    const CommandResult still = runHost("still " + shellWord(clip) + " --frame 1 --out " + shellWord(out));
    ASSERT_EQ(still.exitCode, 0) << still.errors;
    EXPECT_NE(still.output.find("Wrote 1 picture to " + (folder / "out \\xFE").string()), std::string::npos)
        << still.output;
    // Looked up by the raw byte, so a folder created under the escaped spelling would fail here.
    EXPECT_TRUE(std::filesystem::exists(out / "0000.png"));

    // The byte 0x01 is valid UTF-8, but as a control character it is expected escaped too.
    const CommandResult missing = runHost("info " + shellWord(folder / "gone \xFF\x01.mp4"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errors, "morvelt-host: " + (folder / "gone \\xFF\\x01.mp4").string() + ": no such file\n");
}

} // namespace
} // namespace Tollerwyn::Test
