#pragma once

#include "tests/support/clips.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {

/// One row of the table of files that are read forwards, backwards and shuffled.
struct ClipCase {
    const char* name;
    Test::NumberedClip clip;
    /// ffmpeg's name for the frames' format, if they must equal its own bit for bit.
    const char* exactFormat = nullptr;
    /// Where a stream-copy cut of the clip starts, as ffmpeg's -ss: the row reads the cut, whose frames before the
    /// first whole picture hold that picture, and checks the pictures against ffmpeg's decode of the cut.
    const char* cutFrom = nullptr;
    /// Makes the file that is read out of the clip with the same frames, such as one retimed; none reads the clip.
    std::filesystem::path (*remake)(const std::filesystem::path& clip) = nullptr;

    friend void PrintTo(const ClipCase& row, std::ostream* out) { *out << row.name; }
};

class RealClip : public testing::TestWithParam<ClipCase> {};

inline const Test::NumberedClip kProResClip{.name = "a.mov", .codec = "-c:v prores", .frames = 8};

} // namespace Tollerwyn::Video
