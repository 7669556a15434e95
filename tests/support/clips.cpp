/*
 * Makes video test files by running ffmpeg in a shell, and keeps them for later runs. A clip
 * description is turned into a filter graph and codec options, and this text goes to the general
 * function, which looks files up by a hash of their arguments. The number that the graph draws
 * into each picture is read back by readFrameNumber, so both must agree on the cells, their levels
 * and the bit order.
 */
#include "tests/support/clips.h"

#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <sstream>

namespace Tollerwyn::Test {

namespace {
constexpr int kNumberBits = 16;
}

std::filesystem::path makeClip(const std::string& name, const std::string& arguments)
{
    // The folder lies beside the build directory, so builds under one parent share it. Changed
    // arguments lead to a new folder; an input file counts only by the path written in them.
    const std::filesystem::path folder =
        buildDirectory().parent_path() / "clips" / std::to_string(std::hash<std::string>{}(arguments));
    std::filesystem::path clip = folder / std::u8string(name.begin(), name.end());
    if (!std::filesystem::exists(clip)) {
        // Tests run side by side: the lock lets one of them make the clip, and the rename publishes it whole.
        std::filesystem::create_directories(folder / "partial");
        const std::string whole = shellWord(clip);
        const std::string partial = shellWord(folder / "partial" / clip.filename());
        // The file is tested for again under the lock, since another process may have made it
        // during the wait. The partial file keeps the clip's name because ffmpeg chooses the
        // container by the extension, and -y overwrites one left by an interrupted run.
        outputOf("exec 9<" + shellWord(folder) + "; flock 9; test -e " + whole + " || { ffmpeg -v error -y " +
                 arguments + " " + partial + " && mv " + partial + " " + whole + "; }");
    }
    return clip;
}

std::filesystem::path makeClip(const NumberedClip& clip)
{
    std::ostringstream arguments;
    // The number starts as a strip 16 pixels wide in which column X has luma 16 + 219 * bit X.
    // Number 5 gives 235 in columns 0 and 2 and 16 elsewhere. Nearest-neighbour scaling keeps the
    // cell edges sharp.
    arguments << "-filter_complex \"testsrc2=s=" << clip.width << "x" << clip.height << ":r=" << clip.rate
              << "[picture];nullsrc=s=" << kNumberBits << "x2:r=" << clip.rate
              << ",format=yuv444p,geq=cb=128:cr=128:lum='16+219*mod(floor((N+" << clip.firstNumber
              << ")/pow(2,X)),2)',scale=" << clip.width << ":" << clip.height / 8
              << ":flags=neighbor[number];[picture][number]overlay,trim=end_frame=" << clip.frames;
    if (!clip.times.empty())
        arguments << ",setpts='" << clip.times << "'";
    if (!clip.sound.empty()) {
        const size_t slash = clip.rate.find('/');
        // stod stops at the slash, so "24000/1001" gives 24000 / 1001, and 1200 frames last 50.05
        // s. The sound is cut to that length because a source such as sine has no end of its own.
        const double rate = std::stod(clip.rate) / (slash == std::string::npos ? 1 : std::stod(&clip.rate[slash + 1]));
        arguments << ";" << clip.sound << ",atrim=duration=" << clip.frames / rate;
    }
    arguments << "\" -r " << clip.rate << " " << clip.codec;
    return makeClip(clip.name, arguments.str());
}

std::filesystem::path makeEightKHevcClip()
{
    return makeClip("hevc-4320p.mp4", "-f lavfi -i testsrc2=s=7680x4320:r=4:d=2 -c:v libx265 -preset ultrafast "
                                      "-x265-params log-level=error -pix_fmt yuv420p -tag:v hvc1");
}

std::filesystem::path makeLongHdClip(int times)
{
    const auto twoGroups = makeClip({.codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -sc_threshold 0",
                                     .width = 1920,
                                     .height = 1080,
                                     .frames = 100});
    // -stream_loop counts the repeats after the first pass, hence the minus one. The packets are
    // copied, so the numbers start over every 100 frames: frame 250 shows 50.
    return makeClip("long.mp4",
                    "-stream_loop " + std::to_string(times - 1) + " -i " + shellWord(twoGroups) + " -c copy");
}

namespace {

std::string cheapH264(const std::string& bitRate, const std::string& groups)
{
    return "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -b:v " + bitRate +
           " -x264-params scenecut=0:b-adapt=0:bframes=3:" + groups;
}

} // namespace

NumberedClip openGroupsClip()
{
    return {.codec = cheapH264("600k", "keyint=50:open-gop=1"), .width = 1920, .height = 1080, .frames = 5 * 60 * 25};
}

NumberedClip longGroups1080pClip()
{
    return {.codec = cheapH264("1M", "keyint=250"), .width = 1920, .height = 1080, .frames = 1000, .rate = "50"};
}

NumberedClip longGroups2160pClip()
{
    return {.codec = cheapH264("2M", "keyint=250"), .width = 3840, .height = 2160, .frames = 750};
}

NumberedClip filmRateOpenGroupsClip()
{
    return {.codec = cheapH264("400k", "keyint=48:open-gop=1"),
            .width = 1280,
            .height = 720,
            .frames = 1200,
            .rate = "24000/1001"};
}

NumberedClip intraRefreshClip()
{
    return {.codec = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -b:v 1M -x264-params "
                     "scenecut=0:intra-refresh=1:keyint=50:bframes=0",
            .width = 1920,
            .height = 1080,
            .frames = 2 * 60 * 25};
}

int readFrameNumber(int width, int height, const std::function<int(int x, int y)>& brightness)
{
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        // This samples the centre of a cell, halfway down the top eighth. In a 320x180 picture bit
        // 0 is read at x = 10, bit 15 at x = 310, and all at y = 11.
        const int level = brightness((2 * bit + 1) * width / (2 * kNumberBits), height / 16);
        if (level > 90 && level < 160)
            return -1;
        number |= (level >= 160) << bit;
    }
    return number;
}

} // namespace Tollerwyn::Test
