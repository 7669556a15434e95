#include "engine/source/codecs/converters/stream_headers.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

/// The NAL unit of the fields given bit by bit (spaces are ignored), behind that header, with the bytes that keep
/// a start code from appearing inside it.
std::vector<uint8_t> nalUnit(std::vector<uint8_t> unit, std::string bits)
{
    std::erase(bits, ' ');
    bits += '1'; // The stop bit, then zeros to the byte.
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    int zeros = 0;
    for (size_t at = 0; at < bits.size(); at += 8) {
        const auto byte = static_cast<uint8_t>(std::stoi(bits.substr(at, 8), nullptr, 2));
        if (zeros >= 2 && byte <= 3) {
            unit.push_back(3);
            zeros = 0;
        }
        unit.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return unit;
}

std::string repeated(const std::string& bits, int times)
{
    std::string all;
    for (int time = 0; time < times; ++time)
        all += bits;
    return all;
}

// The fields that no encoder at hand writes: a sub-layer's own profile and level, scaling lists, PCM coding, reference
// sets predicted from the set before (where a picture of distance 0 drops out, so that the next set has fewer flags
// than the pictures flagged), long-term pictures and an extended aspect.
const std::string kHevcSet = "0000 001 1"                                                // Parameter set, 2 sub-layers.
                             "00 0 00001 01100000000000000000000000000000 1001"          // The stream's profile,
                             + std::string(44, '0') + "01011101"                         // and level.
                             + "1 1" + std::string(14, '0')                              // The sub-layer's,
                             + "00 0 00001" + std::string(32 + 4 + 44, '0') + "01011010" // in full.
                             + "1 010"                                                   // Set 0, 4:2:0.
                               "0000001001001 00000111001"                               // 72 x 56,
                               "1 1 00100 1 00100"                                       // windowed to 66 x 50.
                               "1 1 00101"                                               // 8 bits; 8 bits of order.
                               "1 111 111"                                               // Buffers of both sub-layers.
                               "1 010 1 011 1 1"                                         // Block sizes.
                               "1 1 1" +
                             std::string(16, '1') + repeated("01", 19) // Scaling lists.
                             + "1 1 1 0111 0111 1 1 1"                 // AMP, SAO and PCM.
                               "00100"                                 // Three reference sets:
                               "011 010 1 1 010 1 010 1"               // -1 -3 +2,
                               "1 0 1 1 01 1 00"                       // -2 +3,
                               "1 1 1 1 1 1"                           // and from those, by -1.
                               "1 010 00000101 1"                      // One long-term picture.
                               "1 1"
                               "1"                                            // Usability:
                               "1 11111111 0000000000000100 0000000000000011" // pixels of 4:3,
                               "0"
                               "1 101 1 1 00001001 00010000 00001001"; // BT.2020, PQ, full range.

TEST(HevcSequenceParameterSet, IsReadPastEveryFieldThatComesBeforeTheColours)
{
    const std::vector<uint8_t> unit = nalUnit({0x42, 0x01}, kHevcSet);
    const std::optional<SequenceParameterSet> set = parseHevcSequenceParameterSet(unit);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->picture, (Size{66, 50}));
    EXPECT_EQ(set->fullRange, true);
    EXPECT_EQ(set->colorDescription, (std::array<uint8_t, 3>{9, 16, 9}));

    // Cut anywhere, the set gives the picture it gave or nothing, and no other colours.
    for (size_t size = 0; size < unit.size(); ++size) {
        SCOPED_TRACE(size);
        const auto cut = parseHevcSequenceParameterSet(std::span(unit).first(size));
        if (cut) {
            EXPECT_EQ(cut->picture, (Size{66, 50}));
            EXPECT_EQ(cut->colorDescription.value_or(*set->colorDescription), *set->colorDescription);
        }
    }
}

} // namespace
} // namespace Tollerwyn::Video
