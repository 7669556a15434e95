/*
 * Windows answers for test clips: MJPEG, whose frames each decode alone, and no long-group clips.
 */
#include "tests/support/clips.h"

namespace Tollerwyn::Test {

NumberedClip seekableClip()
{
    return {.name = "numbered.mov", .codec = "-c:v mjpeg -pix_fmt yuvj420p -q:v 6"};
}

std::vector<NumberedClip> locatableLongGroupClips()
{
    return {};
}

} // namespace Tollerwyn::Test
