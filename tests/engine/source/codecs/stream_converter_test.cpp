/*
 * Checks the repacking of compressed samples and the parsers and writers of the codec records it
 * relies on. Inputs are spelled as hex strings; the H.264 cases wrap them in a sample, describe
 * the wanted form in an attribute set holding an avcC record, and compare the converted bytes.
 * They also look at the input sample afterwards, because a conversion can correct its key-frame
 * flag. The remaining tests call the record functions directly with complete, truncated and
 * unsupported data.
 */
#include "engine/source/codecs/converters/stream_converter.h"

#include "core/source/common/value_objects.h"
#include "engine/source/codecs/converters/aac_records.h"
#include "engine/source/codecs/converters/avc_config.h"
#include "tests/support/decoder_rig.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using Bytes = std::vector<uint8_t>;
using enum ByteStreamFormat;
using Test::makeCompressedSample;

/// Spaces are ignored.
Bytes hex(std::string text)
{
    std::erase(text, ' ');
    Bytes bytes;
    // Takes two digits a byte, so spaces may fall anywhere, even inside a byte.
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes avcRecord(int lengthSize)
{
    // Holds two sequence parameter sets, of 4 and 2 bytes, and two picture parameter sets of 2
    // bytes. These are the four units that the table below calls sets.
    Bytes record = hex("01 64001F FC E2 0004 6764001F 0002 6742 02 0002 68EE 0002 685B");
    // The low two bits of this byte hold the length size minus one: 4 turns FC into FF, and 2
    // turns it into FD.
    record[4] |= lengthSize - 1;
    return record;
}

IPtr<IMediaSample> convert(ConverterKind kind, IMediaSample* sample, AttributeSetRef target)
{
    MemoryBlockAllocator allocator;
    // The inner adopt owns the converter until the call has returned, the outer one owns the
    // resulting sample. A refusal comes back as null.
    return adopt(adopt(ElementaryStreamConverterFactory().create(kind))->convert(sample, target, &allocator));
}

Bytes contentOf(const IPtr<IMediaSample>& sample)
{
    // A null sample reads as no bytes, which lets the table write a refusal as an empty output.
    const auto buffer = adopt(sample ? sample->getBuffer() : nullptr);
    const LockedBufferView view(buffer.get());
    return {view.bytes().begin(), view.bytes().end()};
}

TEST(StreamConverter, PassesThroughOrCopies)
{
    const auto sample = makeCompressedSample(hex("010203"), 40);
    EXPECT_EQ(convert(ConverterKind::PassThrough, sample.get(), nullptr), sample);
    const auto copy = convert(ConverterKind::Copy, sample.get(), nullptr);
    EXPECT_NE(copy, sample);
    EXPECT_EQ(contentOf(copy), hex("010203"));
    EXPECT_EQ(timesOf(copy.get()).presentationTime, 40);
    // An empty sample gives no copy at all, not an empty one.
    EXPECT_EQ(convert(ConverterKind::Copy, makeCompressedSample({}).get(), nullptr), nullptr);
    EXPECT_EQ(ElementaryStreamConverterFactory().create(ConverterKind{4}), nullptr);
}

TEST(StreamConverter, RewritesH264OrRefusesIt)
{
    // Expected in front of a key frame's units, but behind an access unit delimiter (type 9),
    // which has to stay first.
    const std::string sets = "00000001 6764001F 00000001 6742 00000001 68EE 00000001 685B";
    // Slice types are read as Exp-Golomb codes behind the unit's header byte. In 4188 the bits are
    // 1, then 0001000: macroblock 0, slice type 7, intra. In 41AA they are 1, then 010: type 1, a
    // B slice. The escaped case loses its two 03 bytes first; then 23 zeros, a one and 23 more
    // bits give macroblock 8388607, and 0001000 again gives type 7.
    const struct {
        const char* what;
        // Bytes in a length field of the input; avcRecord announces the same number to the
        // converter.
        int lengthSize;
        std::string input;
        bool isKey;
        ByteStreamFormat target;
        std::string output; ///< Empty for a refusal.
        // Whether the input sample is still flagged as a key frame after the conversion. Samples
        // that turn out to start with a predicted slice lose the flag and get no parameter sets;
        // refused ones keep it.
        bool staysKey;
    } cases[] = {
        {"key frame", 4, "00000002 0605 00000002 65AA", true, StartCodes, sets + "00000001 0605 00000001 65AA", true},
        {"delimiter", 4, "00000002 0910 00000002 65AA", true, StartCodes, "00000001 0910" + sets + "00000001 65AA",
         true},
        {"short lengths", 2, "0002 41AA 0000 0001 41", false, StartCodes, "00000001 41AA 00000001 00000001 41", false},
        {"a B slice first", 4, "00000002 41AA 00000002 65AA", true, StartCodes, "00000001 41AA 00000001 65AA", false},
        // Slice type 7 after the first macroblock's number; the second time behind emulation-prevention bytes.
        {"intra-coded", 4, "00000002 4188", true, StartCodes, sets + "00000001 4188", true},
        {"intra-coded, escaped", 4, "0000000A 41000003 01000003 0020", true, StartCodes,
         sets + "00000001 41000003 01000003 0020", true},
        {"an intra slice, then a P slice", 4, "00000002 4188 00000002 41C0", true, StartCodes,
         "00000001 4188 00000001 41C0", false},
        {"a slice header cut off", 4, "00000002 4100", true, StartCodes, "00000001 4100", false},
        // A P-picture that starts an intra refresh, and one with a message of another kind.
        {"recovery point", 4, "00000006 0606 0209 C480 00000002 41C0", true, StartCodes,
         sets + "00000001 0606 0209 C480 00000001 41C0", true},
        {"other message", 4, "00000006 0605 0209 C480 00000002 41C0", true, StartCodes,
         "00000001 0605 0209 C480 00000001 41C0", false},
        {"start codes already", 4, "00000001 65AA", true, StartCodes, sets + "00000001 65AA", true},
        {"lengths already", 4, "00000002 65AA", true, LengthPrefixed, "00000002 65AA", true},
        {"to lengths", 4, "00000001 65AA", true, LengthPrefixed, "", true},
        // As slow-motion phone cameras write it: one length holds a prefix unit, then start codes and units.
        {"units behind one length", 4, "0000000F 6EC0800F 00000001 0605 000001 65AA", true, StartCodes,
         sets + "00000001 6EC0800F 00000001 0605 00000001 65AA", true},
        {"units behind one length, to lengths", 4, "00000010 6EC0800F 00000001 0605 00000001 65AA", true,
         LengthPrefixed, "00000004 6EC0800F 00000002 0605 00000002 65AA", true},
        {"a prefix unit before a P slice", 4, "0000000A 6EC0800F 00000001 41C0", true, StartCodes,
         "00000001 6EC0800F 00000001 41C0", false},
        {"nothing behind a start code", 4, "00000004 00000001", false, StartCodes, "00000001", false},
        {"unit past the end", 4, "00000002 65AA FFFFFFFF 41", true, StartCodes, "", true},
        {"length cut off", 4, "000002", true, StartCodes, "", true},
    };
    for (const auto& [what, lengthSize, input, isKey, form, output, staysKey] : cases) {
        const auto target = createMediaAttributes();
        MediaAttr::setVideoAvcCAtom(target, makeObject<DataBlob>(avcRecord(lengthSize)).get());
        MediaAttr::setVideoByteStreamFormat(target, form);
        const auto sample = makeCompressedSample(hex(input), 0, isKey);
        EXPECT_EQ(contentOf(convert(ConverterKind::H264, sample.get(), target)), hex(output)) << what;
        // Looks at the input sample, not at the converted one: the converter corrects the flag in
        // place.
        EXPECT_EQ(timesOf(sample.get()).isKeyFrame, staysKey) << what;
    }
}

TEST(StreamConverter, ReadsTheRecoveryPointOfH264)
{
    // In 0606 0209C4 the message has type 6 and 2 bytes; 09C4 starts with 0000 1 0011, which is 15
    // + 3 = 18 frames. In the second case a message of type 5 is stepped over by its size, and C4
    // starts with a 1 bit, which is 0. There is no count for a message that is cut off, of another
    // type, or behind the slice.
    const struct {
        std::vector<std::string> units;
        std::optional<uint32_t> count;
    } cases[] = {
        {{"0606 0209C4 80", "41C0"}, 18},   {{"09F0", "0605 01AA 0601C4 80", "41C0"}, 0},
        {{"0606 02"}, std::nullopt},        {{"41C0", "0606 0209C4 80"}, std::nullopt},
        {{"0605 0209C4 80"}, std::nullopt},
    };
    for (const auto& [units, count] : cases) {
        std::vector<Bytes> bytes;
        for (const std::string& unit : units)
            bytes.push_back(hex(unit));
        // The views point into the byte vectors above, which must not change while these are in
        // use.
        const std::vector<ByteReader::Bytes> views(bytes.begin(), bytes.end());
        EXPECT_EQ(recoveryFrameCount(views), count) << units.front();
    }
}

TEST(AvcConfig, RoundTripsAndRefusesEveryTruncation)
{
    const Bytes record = avcRecord(4);
    const AvcConfig config = parseAvcC(record).value();
    EXPECT_EQ(buildAvcC(config), record);
    // The bytes 00 00 01 look like a short start code, but with 4-byte lengths 00000105 is also a
    // length of 261. The length reading wins, even though one byte follows.
    EXPECT_EQ(detectByteStreamFormat(config, hex("00000105 65")), LengthPrefixed);
    for (size_t size = 0; size < record.size(); ++size)
        EXPECT_FALSE(parseAvcC(std::span(record).first(size))) << size;
}

TEST(AacRecords, AreReadAndWritten)
{
    // Bits 00010 0011 0010: object type 2, rate index 3 for 48000 Hz, two channels.
    const Bytes stereo48k = hex("1190");
    // The last two bits of FD are 01, one less than the number of AAC blocks in the frame, hence 2
    // x 1024 = 2048 samples. The size of 7 is that of the header alone.
    const AdtsHeader header = AdtsHeader::parse(hex("FFF14C80 021FFD 21")).value();
    EXPECT_EQ(
        std::tuple(header.size, header.config.rate.hertz, header.config.channelCount(), header.config.samplesPerFrame),
        std::tuple(7U, 48000U, 2U, 2048U));
    EXPECT_TRUE(std::ranges::equal(header.config.serialize(), stereo48k));
    // F0 in place of F1 announces a checksum, which makes the header 9 bytes long, and 8 are
    // given.
    EXPECT_FALSE(AdtsHeader::parse(hex("FFF04C80 021FFD 21"))) << "the checksum is cut off";

    // Two ways to signal band replication. The first starts with object type 5 and carries both
    // rates up front. The second is a plain type 2 at 24000 Hz, followed by the sync pattern 2B7,
    // type 5, a set flag and rate index 3.
    for (const char* replicated : {"2B118800", "131056E598"}) {
        const AudioSpecificConfig config = parseAudioSpecificConfig(hex(replicated)).value();
        EXPECT_EQ(config.extension, AudioObjectType::BandReplication);
        EXPECT_EQ(std::pair(config.rate.hertz, config.extensionRate.hertz), std::pair(24000U, 48000U));
    }
    // One byte is too short; 0990 has object type 1, and 1180 has channel configuration 0.
    for (const char* refused : {"11", "0990", "1180"})
        EXPECT_FALSE(parseAudioSpecificConfig(hex(refused))) << refused;

    // Lengths are written in four bytes, the first three being 80 for continuation. The nested
    // sizes must agree: 13 fixed bytes plus 7 for the inner descriptor make 14 hex, and 3 + 5 + 20
    // make 1C.
    EXPECT_EQ(writeEsds(stereo48k),
              hex("03 8080801C 000000 04 80808014 4015 000000 00000000 00000000 05 80808002 1190"));
    EXPECT_EQ(readEsds(writeEsds(stereo48k)), stereo48k);
    // The same content with one-byte lengths, which shrinks the sizes to 11 and 16 hex.
    EXPECT_EQ(readEsds(hex("03 16 000000 04 11 4015 000000 00000000 00000000 05 02 1190")), stereo48k);
    // Object type 20 and stream type byte 11 describe video, so the config inside is not returned.
    EXPECT_EQ(readEsds(hex("03 16 000000 04 11 2011 000000 00000000 00000000 05 02 1190")), Bytes());
}

} // namespace
} // namespace Tollerwyn::Video
