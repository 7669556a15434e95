#include "tests/support/clips.h"

namespace Tollerwyn::Test {

NumberedClip seekableClip()
{
    return {.name = "numbered.mov", .codec = "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p"};
}

} // namespace Tollerwyn::Test
