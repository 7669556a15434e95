// Input: a thumbnail record, as a .v2cache file holds it.

#include "engine/source/thumbnail/record.h"
#include "tests/support/memory_bitmap.h"
#include "tests/support/memory_stream.h"

#include <cstdlib>

using namespace Tollerwyn;
using namespace Tollerwyn::Video;
using namespace Tollerwyn::Video::Thumbnail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Test::MemoryStream bytes(std::string(data, data + size));
    const auto header = VidCHeader::read(bytes);
    if (!header)
        return 0;
    Test::MemoryBitmap bitmap(header->thumbnail.size, BitmapLayout::Argb);
    const int64_t last = header->stream.frameCount - 1;
    for (const int64_t frame : {int64_t{INT32_MIN}, int64_t{-1}, int64_t{0}, last / 2, last, int64_t{INT32_MAX}}) {
        const auto thumbnail = readThumbnailRows(bytes, *header, frame);
        if (thumbnail && frame < 0)
            std::abort(); // No frame comes before the first.
        if (thumbnail)
            copyThumbnailToBitmap(*thumbnail, bitmap);
        else if (frame >= 0 && frame <= last)
            std::abort(); // A record that was accepted has all of its frames.
    }
    static_cast<void>(header->isOwnKind());
    return 0;
}
