/*
 * Makes the seekable clip from the default settings of NumberedClip.
 */
#include "tests/support/clips.h"
#include "tests/support/player_rig.h"

namespace Tollerwyn::Test {

std::filesystem::path makeSeekableClip()
{
    return makeClip(NumberedClip{});
}

} // namespace Tollerwyn::Test
