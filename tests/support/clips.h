#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Tollerwyn::Test {

/// Makes a file with `ffmpeg <arguments> <name>`, or finds it from an earlier run of any build. Do not change it.
std::filesystem::path makeClip(const std::string& name, const std::string& arguments);

/// A moving test picture whose top eighth shows the frame's number as 16 black or white cells, lowest bit first.
struct NumberedClip {
    std::string name = "numbered.mp4";
    std::string codec = "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 12"; ///< ffmpeg's output options.
    int width = 320;
    int height = 180;
    int frames = 50;
    std::string rate = "25";
    int firstNumber = 0;
    std::string sound; ///< A libavfilter source, such as "sine=440:r=48000"; empty for none.
    /// A 'setpts' expression for the frames' presentation times, with "-fps_mode passthrough" among the options;
    /// empty for one every 1/rate s.
    std::string times;
};

std::filesystem::path makeClip(const NumberedClip& clip);

/// The usual clip; but in JPEG under Wine, whose H.264 decoder neither flushes nor drains.
NumberedClip seekableClip();

/// Eight frames of 7680x4320 HEVC at four a second, in one group.
std::filesystem::path makeEightKHevcClip();

/// A NumberedClip of 100 frames of 1080p H.264 in groups of fifty, that many times over.
std::filesystem::path makeLongHdClip(int times);

// NumberedClips of H.264 with long or open groups, as cameras and delivery encoders make them. The bit rate is low and
// the preset the fastest, so that they are cheap to make.

/// Five minutes of 1080p25 in open groups of 50 with three B-pictures: its one IDR picture is the first.
NumberedClip openGroupsClip();
/// 1080p50 in closed groups of 250.
NumberedClip longGroups1080pClip();
/// 2160p25 in closed groups of 250.
NumberedClip longGroups2160pClip();
/// 720p at 23.976 frames a second, in open groups of 48.
NumberedClip filmRateOpenGroupsClip();

/// Two minutes of 1080p25 in intra refresh: its sync samples after the first are P-pictures, whole 49 frames on.
NumberedClip intraRefreshClip();

/// Those of them that the system's decoder can locate in; none under Wine, whose H.264 decoder neither flushes nor
/// drains.
std::vector<NumberedClip> locatableLongGroupClips();

/// The number in a picture of a NumberedClip, at whatever size; -1 if a cell is neither black nor white.
/// `brightness` answers a pixel's luma or green, from 0 to 255.
int readFrameNumber(int width, int height, const std::function<int(int x, int y)>& brightness);

} // namespace Tollerwyn::Test
