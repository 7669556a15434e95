// Input: one sample of Motion-JPEG. Any JPEG file is a seed.

#include "base/byte_reader.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/jpeg/jpeg_framework.h"
#include "tests/support/decoder_rig.h"

using namespace Tollerwyn;
using namespace Tollerwyn::Video;

namespace {

/// What the first frame header claims, kept small. A stream of any other size would refuse the picture unread.
Size claimedSize(ByteReader::Bytes sample)
{
    constexpr uint8_t kBaselineFrame[] = {0xFF, 0xC0};
    const auto marker = std::search(sample.begin(), sample.end(), std::begin(kBaselineFrame), std::end(kBaselineFrame));
    ByteReader header({marker, sample.end()});
    header.skip(5); // Marker, length and precision.
    const int32_t height = header.u16() % 512;
    return {header.u16() % 512, height};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Test::DecoderRig rig(createTurboJpegFrameworkFactory());
    const auto [width, height] = claimedSize({data, size});
    for (const int32_t codedHeight : {height, 2 * height, 2 * height + 1}) {
        const auto format = Test::makeVideoFormat(CodecType::MotionJpeg, CodecId::Mjpg, {width, codedHeight});
        // Once, the framework sees the picture as a reader shows it the first, and may refuse it unread.
        if (codedHeight == height)
            MediaAttr::setVideoDataBuffer(format, makeObject<DataBlob>(ByteReader::Bytes{data, size}).get());
        if (rig.open(format))
            rig.send({data, size});
    }
    return 0;
}
