/*
 * Answers the request for a seekable clip with the JPEG clip.
 */
#include "tests/support/player_rig.h"

namespace Tollerwyn::Test {

std::filesystem::path makeSeekableClip()
{
    return makeJpegClip();
}

} // namespace Tollerwyn::Test
