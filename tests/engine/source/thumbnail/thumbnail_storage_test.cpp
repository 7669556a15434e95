/*
 * Follows thumbnails through their storage: the ring in memory, the rows and header of a record,
 * the cache that reads a record back, and the copies into bitmaps and pixel buffers. Pictures and
 * blocks are mostly filled with a value that names their frame, so a thumbnail found under the
 * wrong key shows in its bytes. Memory cache entries are keyed by frame and by the address of a
 * source, for which a test passes its own this or a local variable. A record must first be opened
 * for reading before the cache gives frames from it.
 */
#include "core/source/common/image_frame.h"
#include "engine/source/thumbnail/cache.h"
#include "engine/source/thumbnail/memory_cache.h"
#include "engine/source/thumbnail/record.h"
#include "engine/source/thumbnail/thumbnail_frame.h"
#include "tests/support/memory_bitmap.h"
#include "tests/support/memory_stream.h"
#include "tests/support/picture_image.h"

#include <gtest/gtest.h>

#include <thread>

namespace Tollerwyn::Video::Thumbnail {
namespace {

using namespace Tollerwyn::Test;
using Bytes = std::vector<uint8_t>;

IPtr<IMediaSample> sampleOf(Picture picture)
{
    return makeImageFrameForSource(nullptr, makeObject<PictureImage>(std::move(picture)).get());
}

// Every byte has the level, alpha included, so a stored thumbnail can be compared with a plain run
// of that value.
IPtr<IMediaSample> flatSample(Size size, uint8_t level)
{
    Picture picture(PixelRow::Bgra, size);
    std::ranges::fill(picture.bytes[0], level);
    return sampleOf(picture);
}

TEST(ThumbnailMemoryCache, TheRingDropsWhatItOverwrites)
{
    ThumbnailMemoryCache cache;
    ASSERT_TRUE(cache.setSize(1));
    const auto keptFrames = [&] {
        std::vector<uint32_t> frames;
        for (uint32_t frame = 0; frame < 4; ++frame) {
            if (const auto found = cache.find(frame, this)) {
                // 320 by 240 pixels of four bytes make 307200.
                EXPECT_EQ(found->bytes, Bytes(307200, static_cast<uint8_t>(frame)));
                frames.push_back(frame);
            }
        }
        return frames;
    };
    for (uint8_t frame = 0; frame < 4; ++frame)
        ASSERT_TRUE(cache.write(flatSample({320, 240}, frame).get(), frame, this));
    // This picture needs 512 * 512 * 4 = 1048576 bytes, too much for a cache of size 1.
    EXPECT_FALSE(cache.write(flatSample({512, 512}, 9).get(), 0, this));
    EXPECT_FALSE(cache.write(nullptr, 0, this));
    // Besides 0 and 4096, the size that is already set is refused too; frames 2 and 3 outlast
    // these calls.
    for (const uint64_t megabytes : {0, 1, 4096})
        EXPECT_FALSE(cache.setSize(megabytes));
    EXPECT_EQ(keptFrames(), (std::vector<uint32_t>{2, 3}));

    // A size that does change empties the cache, even when it grows.
    EXPECT_TRUE(cache.setSize(2));
    EXPECT_TRUE(keptFrames().empty());
}

TEST(ThumbnailMemoryCache, KeepsSourcesApartAndGivesWayToATallerThumbnail)
{
    ThumbnailMemoryCache cache;
    // Both hold the same value, so only their addresses tell the sources apart. The loop below has
    // to take them by reference: a copy would not have the address that the later calls use.
    const int sources[2] = {};
    for (const int& source : sources)
        cache.write(flatSample({70, 40}, 1).get(), 5, &source);
    cache.invalidateSource(&sources[0]);
    EXPECT_FALSE(cache.find(5, &sources[0]) || cache.hasFrame(&sources[0], 5, 40));
    EXPECT_TRUE(cache.hasFrame(&sources[1], 5, 40));
    // Asking for 60 rows where 40 are stored is a miss that also drops the shorter thumbnail, so
    // the find after it comes back empty.
    EXPECT_FALSE(cache.hasFrame(&sources[1], 5, 60));
    EXPECT_FALSE(cache.find(5, &sources[1]));
}

TEST(ThumbnailMemoryCache, AReaderNeverSeesAnotherFramesBytes)
{
    ThumbnailMemoryCache cache;
    // Declared after the cache, so its destructor stops and joins the thread before the cache
    // goes, even when an assertion ends the test.
    const std::jthread writer([&](std::stop_token stop) {
        for (uint32_t turn = 0; !stop.stop_requested(); ++turn) {
            // Turns 0 to 15 ask for size 1 and turns 16 to 31 for size 2, so the cache is emptied
            // under the reader every 16 turns.
            cache.setSize(1 + turn / 16 % 2);
            cache.write(flatSample({320, 240}, turn % 8).get(), turn % 8, this);
        }
    });
    // Only hits count towards the hundred, as a frame may be missing at any moment.
    for (uint32_t turn = 0, hits = 0; hits < 100; ++turn) {
        if (const auto found = cache.find(turn % 8, this)) {
            // Compares the whole thumbnail, so one that is partly overwritten by another frame
            // fails as well.
            ASSERT_EQ(found->bytes, Bytes(307200, turn % 8));
            ++hits;
        }
        std::this_thread::yield();
    }
}

TEST(ThumbnailRecord, HasEveryTwelfthFrameAndTheLast)
{
    // Of 26 frames, 0, 12 and 24 fall on the step and 25 is added as the last; of 13, frame 12 is
    // both and stands once.
    const std::pair<int64_t, std::vector<int64_t>> cases[] = {
        {1, {0}}, {12, {0, 11}}, {13, {0, 12}}, {26, {0, 12, 24, 25}}};
    for (const auto& [count, frames] : cases)
        EXPECT_EQ(VidCHeader::create({count, 25, {4, 2}}, {{4, 2}, PixelFormat::Bgra, 12})->frames(), frames);
}

TEST(ThumbnailRecord, CutsALargerFrameAndStoresAnUnfitOneBlack)
{
    // Writes a thumbnail one pixel wide and two high, which is eight bytes.
    const auto block = [](const IPtr<IMediaSample>& frame) {
        MemoryStream stream;
        EXPECT_TRUE(writeThumbnailRows(stream, {1, 2}, frame.get()));
        return Bytes(stream.bytes.begin(), stream.bytes.end());
    };
    const Picture large = Picture::noise(PixelRow::Bgra, {3, 3});
    const Bytes& b = large.bytes[0];
    // A row of the 3 by 3 picture has 12 bytes, so b[12] begins the pixel below the first one.
    EXPECT_EQ(block(sampleOf(large)), (Bytes{b[0], b[1], b[2], b[3], b[12], b[13], b[14], b[15]}));
    // No frame, a frame with too few rows and one with another channel order each give opaque
    // black, so the block keeps its size.
    for (const auto& unfit : {IPtr<IMediaSample>(), flatSample({1, 1}, 7), sampleOf(Picture(PixelRow::Rgba, {1, 2}))})
        EXPECT_EQ(block(unfit), (Bytes{0, 0, 0, 255, 0, 0, 0, 255}));
}

/// A host's storage that holds one record in memory, and is always open.
struct MemoryStorage final : Implements<IThumbnailCacheFile> {
    explicit MemoryStorage(std::string record) : stream(std::move(record)) {}

    bool openForWriting(RecordOpenMode, const ThumbnailSpec*) override { return false; }
    // Rewinds, so that each opening reads the record from its header on.
    bool openForReading(RecordOpenMode) override { return stream.seek(0, SeekMode::FromStart, nullptr) == Result::Ok; }
    void close() override {}
    Result discard() override { return Result::False; }
    bool isOpen() override { return true; }
    // The storage keeps the stream; the caller gets a pointer to its member.
    IByteStream* getStream() override { return &stream; }

    MemoryStream stream;
};

struct BitmapAllocator final : Implements<IThumbnailBitmapAllocator> {
    // The fractions of the size are cut off, and the caller owns the new bitmap.
    IThumbnailBitmap* createBitmap(const SizeF* size) override
    {
        const Size whole{static_cast<int32_t>(size->width), static_cast<int32_t>(size->height)};
        return makeObject<MemoryBitmap>(whole, BitmapLayout::Bgra).take();
    }
};

/// A cache of the stream, over a storage that holds that record.
struct CacheOfRecord {
    CacheOfRecord(const StreamIdentity& stream, std::string record)
        : cache(makeObject<Cache>(nullptr, stream)), storage(makeObject<MemoryStorage>(std::move(record)))
    {
        cache->setBitmapAllocator(allocator.get());
        cache->setStorage(storage.get());
    }

    // Held here as well, so the allocator lives as long as this object whatever the cache itself
    // keeps.
    IPtr<BitmapAllocator> allocator = makeObject<BitmapAllocator>();
    IPtr<Cache> cache;
    IPtr<MemoryStorage> storage;
};

/// The header, and blocks whose first byte is the frame that they stand for.
std::string recordOf(const VidCHeader& header)
{
    MemoryStream bytes;
    EXPECT_TRUE(header.write(bytes));
    for (const int64_t frame : header.frames()) {
        bytes.bytes.push_back(static_cast<char>(frame));
        // One byte is already there, so the filler makes up the rest of byteCount(). Frame numbers
        // have to fit in that byte, which those below 100 do.
        bytes.bytes.resize(bytes.bytes.size() + header.thumbnail.byteCount() - 1, '\x7F');
    }
    return bytes.bytes;
}

const StreamIdentity kStream{100, 25, {320, 180}};
// At 40 rows the 320 by 180 display would be 71.1 pixels wide; recordSpec makes it 70, as checked
// below.
const VidCHeader kOwnHeader = *VidCHeader::create(kStream, recordSpec(kStream.displaySize, 40));

TEST(ThumbnailCache, KeepsOnlyAWholeRecordOfItsOwnKind)
{
    // Changes a copy of the header and then writes header and blocks from it, so the record agrees
    // with itself and differs only from what the cache expects.
    const auto with = [](auto change) {
        VidCHeader header = kOwnHeader;
        change(header);
        return recordOf(header);
    };
    const std::pair<const char*, std::string> foreign[] = {
        {"another step", with([](VidCHeader& h) { h.step = 6; })},
        {"another height", with([](VidCHeader& h) { h.thumbnail.size.height = 20; })},
        {"another width", with([](VidCHeader& h) {
             h.thumbnail = {{64, 40}, 256, PixelFormat::Bgra};
         })},
        {"another order of channels", with([](VidCHeader& h) { h.thumbnail.format = PixelFormat::Rgba; })},
        {"a byte too long", recordOf(kOwnHeader) + '\0'}};
    for (const auto& [difference, record] : foreign) {
        const CacheOfRecord source(kStream, record);
        EXPECT_FALSE(source.cache->openForReading()) << difference;
    }
    EXPECT_EQ(kOwnHeader.thumbnail.size, (Size{70, 40}));
    EXPECT_TRUE(CacheOfRecord(kStream, recordOf(kOwnHeader)).cache->openForReading());
}

TEST(ThumbnailCache, GivesTheLastThumbnailAtOrBeforeAFrameAndNoneBeforeTheFirst)
{
    const CacheOfRecord source(kStream, recordOf(kOwnHeader));
    ASSERT_TRUE(source.cache->openForReading());
    // getFrame gives a reference that adopt takes over. A byte lies between 0 and 255, so -1 can
    // stand for no bitmap.
    const auto firstByte = [&](int32_t frame) {
        const IPtr<IThumbnailBitmap> bitmap = adopt(source.cache->getFrame(frame));
        return bitmap ? static_cast<MemoryBitmap*>(bitmap.get())->bytes[0] : -1;
    };
    // Dividing -1 or -11 by the step of 12 truncates to 0, the first thumbnail's place, so
    // negative frames need a check of their own.
    for (const auto& [frame, shown] :
         {std::pair{0, 0}, {11, 0}, {12, 12}, {99, 96}, {-1, -1}, {-11, -1}, {-12, -1}, {INT32_MIN, -1}})
        EXPECT_EQ(firstByte(frame), shown) << frame;
}

TEST(ThumbnailBitmap, GetsItsChannelsInItsOwnOrder)
{
    // The pixel is 10, 20, 30, 40 in the order of its format. Alpha comes out as 255, an unknown
    // layout is filled like Bgra, and a format other than Bgra or Rgba gives opaque black.
    const std::tuple<PixelFormat, BitmapLayout, Bytes> cases[] = {
        {PixelFormat::Bgra, BitmapLayout::Argb, {255, 30, 20, 10}},
        {PixelFormat::Bgra, BitmapLayout::Rgba, {30, 20, 10, 255}},
        {PixelFormat::Bgra, BitmapLayout::Abgr, {255, 10, 20, 30}},
        {PixelFormat::Bgra, BitmapLayout{9}, {10, 20, 30, 255}},
        {PixelFormat::Rgba, BitmapLayout::Bgra, {30, 20, 10, 255}},
        {PixelFormat::Argb, BitmapLayout::Bgra, {0, 0, 0, 255}}};
    for (auto [format, layout, expected] : cases) {
        MemoryBitmap largerBitmap({2, 2}, layout);
        copyThumbnailToBitmap({{{1, 1}, 4, format}, {10, 20, 30, 40}}, largerBitmap);
        // The other three pixels of the 2 by 2 bitmap must stay zero.
        expected.resize(16);
        EXPECT_EQ(largerBitmap.bytes, expected);
        EXPECT_TRUE(largerBitmap.isChanged);
    }
}

TEST(ThumbnailFrame, CopiesItsTopLeftOnlyIntoABufferThatHoldsIt)
{
    const auto image = makeObject<PictureImage>(Picture::noise(PixelRow::Bgra, {4, 4}));
    const auto frame = createThumbnailFrame(*makeImageFrameForSource(nullptr, image.get()));
    Bytes pixels(24);
    const PixelBuffer buffer{pixels.data(), 24};
    const auto copy = [&](uint32_t rowBytes, ThumbnailRect rect, int32_t flags = 0) {
        return frame->copyPixels(&buffer, rowBytes, &rect, flags);
    };
    // In turn: a flag that is set, five columns from a picture of four, a stride below the 8 bytes
    // of a row, two rows of 13 bytes in a buffer of 24, a stride whose double wraps to 0 in 32
    // bits, and a rectangle with its bottom above its top.
    for (const Result refused : {copy(8, {0, 0, 2, 2}, 1), copy(20, {0, 0, 5, 1}), copy(7, {0, 0, 2, 2}),
                                 copy(13, {0, 0, 2, 2}), copy(0x80000000, {0, 0, 2, 2}), copy(8, {0, 2, 2, 0})})
        EXPECT_EQ(refused, Result::InvalidArgument);

    // Only the rectangle's size counts: this one lies outside the picture and still gets the top
    // left 2 by 2 pixels. Two rows of 12 bytes fill the buffer exactly.
    ASSERT_EQ(copy(12, {7, 7, 9, 9}), Result::Ok);
    Bytes expected(24);
    for (const int y : {0, 1})
        std::copy_n(&image->picture.bytes[0][16 * y], 8, &expected[12 * y]);
    EXPECT_EQ(pixels, expected);

    image->isLockable = false;
    EXPECT_EQ(copy(12, {0, 0, 2, 2}), Result::Failed);
}

} // namespace
} // namespace Tollerwyn::Video::Thumbnail
