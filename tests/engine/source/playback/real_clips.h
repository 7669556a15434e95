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
    /// Makes the file that is read out of the clip, such as a part of it copied; none reads the clip itself.
    std::filesystem::path (*remake)(const std::filesystem::path& clip) = nullptr;
    int firstShown = 0;  ///< The clip's frame that the remade file shows first.
    int shownFrames = 0; ///< The frames that the remade file shows; 0 for the clip's.

    friend void PrintTo(const ClipCase& row, std::ostream* out) { *out << row.name; }
};

class RealClip : public testing::TestWithParam<ClipCase> {};

inline const Test::NumberedClip kProResClip{.name = "a.mov", .codec = "-c:v prores", .frames = 8};

} // namespace Tollerwyn::Video
