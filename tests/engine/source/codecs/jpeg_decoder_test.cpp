/*
 * Decodes JPEG stills made by ffmpeg and compares the frames with ffmpeg's own output, converted
 * to YUY2 in video range. Still supplies both the picture and the expected bytes, and can recast
 * the picture as an AVI1 field. The JpegDecoder fixture adds a rig on which a test opens a stream,
 * sends samples and fetches frames. Around the decoding itself, the tests cover field splitting,
 * recovery after bad samples, the queue of frames, colour description and the checks made on
 * opening.
 */
#include "engine/source/codecs/jpeg/jpeg_framework.h"

#include "engine/source/codecs/jpeg/avi1_field.h"

#include "base/text_conversion.h"
#include "core/source/common/color_matrix.h"
#include "core/source/common/value_objects.h"
#include "tests/support/clips.h"
#include "tests/support/decoder_rig.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using namespace Test;
using Bytes = std::vector<uint8_t>;

/// The two libraries round differently in the inverse transform and in the change of range.
constexpr int kTolerance = 2;

/// A JPEG picture, and ffmpeg's decoding of it as YUY2 in video range.
struct Still {
    Bytes jpeg;
    Bytes expected;

    explicit Still(Size size, const char* layout = "422", const char* pattern = "testsrc")
    {
        const std::string name = formatString("%s_%dx%d_%s", pattern, size.width, size.height, layout);
        // The default Huffman tables are requested because asField() cuts them out as one segment
        // of known length. The yuvj formats are full range, so the expected bytes must be scaled
        // below.
        const auto path =
            makeClip(name + ".jpg", formatString("-f lavfi -i %s=s=%dx%d -frames:v 1 -pix_fmt yuvj%sp -huffman default",
                                                 pattern, size.width, size.height, layout));
        jpeg = readFile(path);
        const Bytes planes = readFile(makeClip(name + ".yuv", "-i " + shellWord(path) + " -f rawvideo"));
        const int divisor = layout == std::string("420") ? 2 : 1;
        // Chroma rounds up, unlike in NV12 images elsewhere: a picture 101 wide has 51 chroma
        // columns, and 75 rows of 4:2:0 have 38 chroma rows.
        const int chromaWidth = (size.width + 1) / 2;
        const uint8_t* cb = &planes[size.width * size.height];
        const uint8_t* cr = cb + chromaWidth * ((size.height + divisor - 1) / divisor);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                // Maps full range to video range: luma 0 to 16 and 255 to 235, chroma 128 to 128
                // and 255 to 240. The integer division rounds down, which is part of what the
                // tolerance absorbs.
                expected.push_back(16 + planes[y * size.width + x] * 219 / 255);
                // YUY2 alternates Y Cb Y Cr, so even columns carry Cb and odd ones Cr. For 4:2:0
                // the division by the divisor uses each chroma row twice.
                const uint8_t* chroma = x % 2 ? cr : cb;
                expected.push_back(16 + chroma[y / divisor * chromaWidth + x / 2] * 224 / 255);
            }
        }
    }

    /// As a capture card stores it: behind an AVI1 segment, without Huffman tables, and with fill bytes.
    Bytes asField(size_t fill) const
    {
        // Start of image, then an APP0 segment whose length of 16 counts itself but not its
        // marker, 20 bytes in all. The two 32-bit big-endian sizes lie at bytes 12 and 16.
        Bytes field{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'A', 'V', 'I', '1', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // A Huffman table segment of length 0x01A2, which is 418; with the 2 marker bytes that
        // makes the 420 skipped below. The search must find it, as the copy after it starts 420
        // bytes further on.
        const Bytes huffmanTables{0xFF, 0xC4, 0x01, 0xA2};
        const auto tables = std::search(jpeg.begin(), jpeg.end(), huffmanTables.begin(), huffmanTables.end());
        // Leaves out the first 2 bytes of the picture, its start marker, since the field already
        // has one.
        field.insert(field.end(), jpeg.begin() + 2, tables);
        field.insert(field.end(), tables + 420, jpeg.end());
        // The first size counts the fill bytes and the second does not. Only the lower two bytes
        // of each are written, so a field must stay below 65536 bytes.
        for (const auto& [at, size] : {std::pair(14, field.size() + fill), {18, field.size()}}) {
            field[at] = static_cast<uint8_t>(size >> 8);
            field[at + 1] = static_cast<uint8_t>(size);
        }
        field.resize(field.size() + fill, 0xFF);
        return field;
    }
};

/// A sample of 64 bytes with a second field at byte 32, read with the sizes that the first one states.
TEST(Avi1Field, TakesOnlySizesThatLeaveDataAndLooksForTheNextFieldInsideTheSample)
{
    const auto field = [](uint32_t size, uint32_t sizeWithoutFill) {
        Bytes bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'A', 'V', 'I', '1', 1, 0};
        for (const uint32_t word : {size, sizeWithoutFill}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
        bytes.resize(64, 0xAB);
        // Repeats the start of the header, up to and including "AVI1", at byte 32, where a size of
        // 32 says that the next field begins.
        std::copy_n(bytes.begin(), 10, bytes.begin() + 32);
        return bytes;
    };
    // The first size counts the 20 header bytes: 32 leaves 12 bytes of data, 21 leaves 1, and 20
    // leaves none and is refused, as is 65 in a sample of 64. A size of 0 is accepted for the
    // first field alone, which then takes the remaining 44 bytes. The size without fill does not
    // alter the result, even when it is 1000.
    const struct {
        uint32_t size, sizeWithoutFill;
        bool isFirst;
        std::optional<std::pair<size_t, size_t>> dataAndRest; ///< Their lengths; none for a refusal.
    } cases[] = {
        {32, 0, false, {{12, 32}}},           {32, 32, false, {{12, 32}}},
        {32, 28, false, {{12, 32}}},          {21, 0, false, {{1, 43}}},
        {20, 0, false, std::nullopt},         {19, 0, false, std::nullopt},
        {1, 0xFFFFFFFF, false, std::nullopt}, {65, 0, false, std::nullopt},
        {0, 0, false, std::nullopt},          {0, 0, true, {{44, 0}}},
        {32, 1000, false, {{12, 32}}},
    };
    for (const auto& [size, sizeWithoutFill, isFirst, dataAndRest] : cases) {
        const Bytes bytes = field(size, sizeWithoutFill);
        const auto found = Avi1Field::read(bytes, isFirst);
        ASSERT_EQ(found.has_value(), dataAndRest.has_value()) << size << " " << sizeWithoutFill;
        if (found) {
            EXPECT_EQ(std::pair(found->data.size(), found->rest.size()), *dataAndRest)
                << size << " " << sizeWithoutFill;
        }
    }
}

struct JpegDecoder : testing::Test, DecoderRig {
    JpegDecoder() : DecoderRig(createTurboJpegFrameworkFactory()) {}

    static auto format(Size size, CodecId id = CodecId::Mjpg)
    {
        return makeVideoFormat(CodecType::MotionJpeg, id, size);
    }
};

TEST_F(JpegDecoder, MatchesAnotherDecoderAtAwkwardSizes)
{
    // None of the widths is a multiple of 16, so the last block of each row is partly outside the
    // picture; 10 is narrower than one block of 16, and 101 x 75 is odd both ways.
    const std::pair<Size, const char*> cases[] = {
        {{854, 48}, "422"}, {{854, 48}, "420"}, {{101, 75}, "420"}, {{10, 50}, "422"}};
    for (const auto& [size, layout] : cases) {
        SCOPED_TRACE(testing::Message() << size.width << " " << layout);
        const Still still(size, layout);
        ASSERT_TRUE(open(format(size, CodecId::Jpeg)));
        ASSERT_EQ(send(still.jpeg), DecoderStatus::Ok);
        EXPECT_LE(largestDifference(fetch().get(), still.expected), kTolerance);
    }
}

TEST_F(JpegDecoder, InterleavesTwoFieldsWithTheFirstOnTheOddRows)
{
    // Each field has half the rows of the stream. The patterns differ, so swapped fields would
    // exceed the tolerance.
    const Still first({100, 40}), second({100, 40}, "422", "smptebars");
    ASSERT_TRUE(open(format({100, 80})));
    for (const size_t fill : {0, 6}) {
        Bytes sample = first.asField(fill);
        std::ranges::copy(second.asField(fill), std::back_inserter(sample));
        ASSERT_EQ(send(sample), DecoderStatus::Ok);
        const auto frame = fetch();
        // The last two arguments are the first row and the step: rows 1, 3, 5 and so on hold the
        // first field, and rows 0, 2, 4 the second.
        EXPECT_LE(largestDifference(frame.get(), first.expected, 1, 2), kTolerance);
        EXPECT_LE(largestDifference(frame.get(), second.expected, 0, 2), kTolerance);
    }
}

TEST_F(JpegDecoder, ABadSampleCostsOnlyItself)
{
    // Has the size of the stream, so it can prove after each bad sample that the decoder still
    // works.
    const Still still({100, 80});
    const auto patched = [](Bytes bytes, size_t at, const Bytes& with) {
        std::ranges::copy(with, bytes.begin() + at);
        return bytes;
    };
    const Bytes frameMarker{0xFF, 0xC0};
    const size_t frameHeader =
        std::search(still.jpeg.begin(), still.jpeg.end(), frameMarker.begin(), frameMarker.end()) - still.jpeg.begin();
    // The broken header has 9 where the frame header counts its components: after the marker come
    // length, precision, height and width, 7 bytes in all. The lone field has 40 of the 80 rows.
    // In the last case the field size of 19 is smaller than the 20-byte header.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"cut off", Bytes(still.jpeg.begin(), still.jpeg.end() - 300)},
        {"broken header", patched(still.jpeg, frameHeader + 9, {9})},
        {"larger", Still({854, 48}).jpeg},
        {"a lone field", Still({100, 40}).asField(0)},
        {"4:4:4", Still({100, 80}, "444").jpeg},
        {"field sizes out of range", patched(Still({100, 40}).asField(0), 12, {0, 0, 0, 19, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    ASSERT_TRUE(open(format({100, 80})));
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(send(bytes), DecoderStatus::Failed);
        EXPECT_EQ(fetch(), nullptr);
        // With both sizes zeroed, the AVI1 header claims nothing, and the whole sample counts as
        // one picture of full height.
        ASSERT_EQ(send(patched(still.asField(0), 12, Bytes(8))), DecoderStatus::Ok);
        EXPECT_LE(largestDifference(fetch().get(), still.expected), kTolerance);
    }
}

TEST_F(JpegDecoder, HoldsTheNewestTenFramesUntilARunStarts)
{
    const Still still({100, 40});
    ASSERT_TRUE(open(format({100, 40})));
    // Eleven frames go into a queue that holds ten, so the one with time 0 is dropped.
    for (int time = 0; time < 11; ++time)
        send(still.jpeg, time);
    EXPECT_EQ(decoder->control(DecoderControl::Drain), DecoderStatus::Unsupported);
    // Frames come back newest first, from time 10 down to 1. The refused Drain before this has not
    // removed them.
    for (int time = 10; time > 0; --time)
        EXPECT_EQ(timesOf(fetch().get()).presentationTime, time);
    EXPECT_EQ(fetch(), nullptr);

    send(still.jpeg);
    // Starting a run discards what is queued, so the frame just sent can no longer be fetched.
    EXPECT_EQ(decoder->control(DecoderControl::StartRun), DecoderStatus::NotProduced);
    EXPECT_EQ(fetch(), nullptr);
}

TEST_F(JpegDecoder, DescribesItsFramesAsVideoRange)
{
    const auto fullRange = format({100, 40});
    // The stream is described as full range, yet its frames must say limited, because the decoder
    // rescales the samples. The matrix and the aperture pass through unchanged.
    MediaAttr::setImgColor(fullRange, {.matrix = ColorMatrixCode::Bt709, .range = ColorRange::Full});
    MediaAttr::setCleanAperture(fullRange, {2, 0, 96, 40});
    ASSERT_TRUE(open(fullRange));
    EXPECT_EQ(MediaAttr::getVideoPixelFormat(adopt(decoder->getMediaInfo())), PixelFormat::Yuy2);
    ASSERT_EQ(send(Still({100, 40}).jpeg), DecoderStatus::Ok);
    const auto image = getSampleMemoryBuffer(fetch().get());
    EXPECT_EQ(image->colorCodes(), (ColorCodes{.matrix = ColorMatrixCode::Bt709, .range = ColorRange::Limited}));
    EXPECT_EQ(image->displayInfo().aperture, (Rect{2, 0, 96, 40}));
}

TEST_F(JpegDecoder, HasTheColoursOfJfifWhereTheFileStatesNone)
{
    const Size size{1280, 720};
    const ColorCodes jfifInVideoRange{ColorPrimaries::Bt601, ColorTransfer::Bt601, ColorMatrixCode::Bt601};
    const auto described = format(size);
    // These codes are derived from the size and marked as not stated by the file, so they must not
    // displace the BT.601 colours of JFIF. The undescribed format must give the same result.
    MediaAttr::setImgColor(described, defaultColorCodes(size));
    MediaAttr::setImgColorUnstated(described, true);
    const Still still(size);
    for (const auto& fileFormat : {format(size), described}) {
        ASSERT_TRUE(open(fileFormat));
        ASSERT_EQ(send(still.jpeg), DecoderStatus::Ok);
        EXPECT_EQ(getSampleMemoryBuffer(fetch().get())->colorCodes(), jfifInVideoRange);
    }
}

TEST_F(JpegDecoder, AcceptsOnlyStreamsThatItCanDecode)
{
    const auto mpeg4 = makeVideoFormat(CodecType::Mpeg4, CodecId::Mp4v, {64, 64});
    // In MPEG-4 streams the object type decides: 108 is the registered value for JPEG, and 32 is
    // MPEG-4 video.
    MediaAttr::setVideoMp4ObjTypeId(mpeg4, 32);
    EXPECT_FALSE(open(mpeg4));
    MediaAttr::setVideoMp4ObjTypeId(mpeg4, 108);
    EXPECT_TRUE(open(mpeg4));
    EXPECT_FALSE(open(format({64, 64}, CodecId::Mjpa)));
    // Too small, although a stream of 10 x 50 opens in the test of awkward sizes.
    EXPECT_FALSE(open(format({20, 20})));
    EXPECT_FALSE(open(format({-64, -64})));
}

TEST_F(JpegDecoder, RefusesAStreamWhoseFirstPictureItCannotDecode)
{
    const Still still({64, 32});
    const auto picture = [](const char* pixelFormat) {
        return readFile(makeClip(formatString("testsrc_64x32_%s.jpg", pixelFormat),
                                 formatString("-f lavfi -i testsrc=s=64x32 -frames:v 1 -pix_fmt %s", pixelFormat)));
    };
    // A picture counts against the stream only if its header can be read and shows an unsupported
    // layout. Data that ends before the frame header, or is no JPEG at all, proves nothing and
    // lets the stream open.
    const struct {
        const char* what;
        Bytes picture;
        bool isAccepted;
    } cases[] = {
        {"4:2:2", still.jpeg, true},
        {"4:2:0", Still({64, 32}, "420").jpeg, true},
        {"a field", still.asField(0), true},
        {"4:4:4", picture("yuvj444p"), false},
        {"grey", picture("gray"), false},
        {"4:4:0", picture("yuvj440p"), false},
        {"cut before its frame header", Bytes(still.jpeg.begin(), still.jpeg.begin() + 20), true},
        {"no picture", Bytes{'m', 'o', 'v', 'i', 'e'}, true},
    };
    for (const auto& [what, bytes, isAccepted] : cases) {
        SCOPED_TRACE(what);
        const auto withPicture = format({64, 32});
        MediaAttr::setVideoDataBuffer(withPicture, makeObject<DataBlob>(bytes).get());
        EXPECT_EQ(open(withPicture), isAccepted);
        // What the probe lets through, the decoder decodes, and what it refuses, the decoder would refuse.
        if (bytes.size() > 100 && open(format({64, 32}))) {
            // The size check above leaves out the two pictures of 20 and 5 bytes, which the probe
            // accepts although they hold nothing to decode.
            EXPECT_EQ(send(bytes) == DecoderStatus::Ok, isAccepted);
        }
    }
}

} // namespace
} // namespace Tollerwyn::Video
