// Input: a byte of flags, a byte that counts the codec's configuration record, that record, and one sample.

#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/aac_records.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "tests/support/decoder_rig.h"

using namespace Tollerwyn;
using namespace Tollerwyn::Video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte holds the flags and the second the record's length, so a record has at most
    // 255 bytes.
    ByteReader input({data, size});
    const uint8_t flags = input.u8();
    const ByteReader::Bytes record = input.bytes(input.u8());

    const auto target = createMediaAttributes();
    MediaAttr::setVideoAvcCAtom(target, makeObject<DataBlob>(record).get());
    // Bits 0 and 1 choose the format and bit 2 is the sample's last argument: flags of 6 give
    // format 2 and true.
    MediaAttr::setVideoByteStreamFormat(target, static_cast<ByteStreamFormat>(flags & 3));
    const auto sample = Test::makeCompressedSample(input.rest(), 0, (flags & 4) != 0);
    MemoryBlockAllocator allocator;
    // Both kinds get the same sample and target. The outer adopt() owns each result, which is
    // released before the next kind runs.
    for (const ConverterKind kind : {ConverterKind::Copy, ConverterKind::H264})
        adopt(adopt(ElementaryStreamConverterFactory().create(kind))->convert(sample.get(), target.get(), &allocator));

    if (const std::optional<AvcConfig> config = parseAvcC(record))
        buildAvcC(*config);
    AdtsHeader::parse(record);
    parseAudioSpecificConfig(record);
    // Whatever bytes are wrapped must come back unchanged.
    if (!std::ranges::equal(readEsds(writeEsds(record)), record))
        std::abort();
    // Here the raw record itself is parsed as the descriptor.
    readEsds(record);
    return 0;
}
