#include "tests/support/clips.h"

namespace Tollerwyn::Test {

NumberedClip seekableClip()
{
    return {};
}

bool cardStillsAreReliable()
{
    return true;
}

} // namespace Tollerwyn::Test
