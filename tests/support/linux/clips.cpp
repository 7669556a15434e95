/*
 * Chooses the Linux clips: the default H.264 one, and two with long groups.
 */
#include "tests/support/clips.h"

namespace Tollerwyn::Test {

NumberedClip seekableClip()
{
    return {};
}

std::vector<NumberedClip> locatableLongGroupClips()
{
    return {openGroupsClip(), longGroups1080pClip()};
}

} // namespace Tollerwyn::Test
