#include "engine/source/codecs/converters/sample_units.h"

#include "engine/source/codecs/converters/avc_config.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

using Bytes = ByteReader::Bytes;

/// Adds the units that one length holds. No unit holds a start code, so each one found begins another unit; the zeros
/// before it end the one before.
void appendUnitsWithin(std::vector<Bytes>& units, Bytes unit)
{
    const Bytes shortStartCode = Bytes(kStartCode).subspan(1);
    const size_t before = units.size();
    size_t begin = 0;
    for (size_t at = 0; at + shortStartCode.size() <= unit.size(); ++at) {
        if (!std::ranges::equal(unit.subspan(at, shortStartCode.size()), shortStartCode))
            continue;
        size_t end = at;
        while (end > begin && unit[end - 1] == 0)
            --end;
        if (end > begin)
            units.push_back(unit.subspan(begin, end - begin));
        begin = at + shortStartCode.size();
        at = begin - 1;
    }
    // Each length gives one unit at least, if only an empty one.
    if (begin < unit.size() || units.size() == before)
        units.push_back(unit.subspan(begin));
}

} // namespace

SampleUnits readSampleUnits(Bytes bytes, size_t lengthSize)
{
    SampleUnits read;
    ByteReader reader(bytes);
    while (!reader.rest().empty()) {
        if (reader.rest().size() < lengthSize) {
            read.isWhole = false;
            break;
        }
        const uint64_t size = reader.number(lengthSize);
        if (size > reader.rest().size()) {
            read.isWhole = false;
            appendUnitsWithin(read.units, reader.rest());
            break;
        }
        appendUnitsWithin(read.units, reader.bytes(size));
    }
    return read;
}

} // namespace Tollerwyn::Video
