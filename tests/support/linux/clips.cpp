#include "tests/support/clips.h"

namespace Tollerwyn::Test {

NumberedClip seekableClip()
{
    return {};
}

} // namespace Tollerwyn::Test
