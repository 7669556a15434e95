/*
 * Checks the buffers, samples and images that carry data between Media Foundation and the engine:
 * pooling, locking, lengths, times, plane layout and visible size. The factory makes the buffers
 * and samples, and an image is laid over a buffer as its FrameDescription says. The fixture holds
 * the framework for the length of each test.
 */
#include "core/source/common/frame_lock.h"
#include "core/source/common/memory_buffers.h"
#include "engine/source/codecs/media_foundation/framework_factory.h"
#include "engine/source/codecs/media_foundation/sample_factory.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video {
namespace {

using Platform::ComPtr;
using Platform::MediaBufferLock;

struct MediaFoundationSamples : testing::Test {
    IPtr<IVideoImage> imageOf(uint64_t bytes, const FrameDescription& description,
                              FrameLockMode mode = FrameLockMode::Read)
    {
        return createMediaFoundationVideoFrame(factory.createBuffer(bytes, 0, MemorySlot::Frames, true), description,
                                               mode);
    }

    // Declared before the factory, so it is made first and destroyed last.
    IPtr<IFrameworkFactory> running = createMediaFoundationFrameworkFactory();
    MediaFoundationSampleFactory factory;
};

TEST_F(MediaFoundationSamples, PooledBuffersAreReusedAndGuardTheirLockAndLength)
{
    factory.addBufferPool();
    const BYTE* block = nullptr;
    {
        const auto buffer = factory.createBuffer(4000, 0, MemorySlot::Buffers, false);
        const MediaBufferLock lock(buffer);
        block = lock.bytes().data();
        EXPECT_EQ(lock.bytes().size(), 4000u);
        // The pool rounds the request up, here from 4000 to 16384 bytes, while the length stays as
        // asked.
        EXPECT_EQ(lock.capacity().size(), 16384u);
        EXPECT_FALSE(MediaBufferLock(buffer));
        EXPECT_EQ(buffer->SetCurrentLength(16385), E_INVALIDARG);
    }
    // The first buffer is gone by now and 5000 bytes fit into its 16384, so the same block comes
    // back; the old pointer serves only as an address to compare.
    const auto buffer = factory.createBuffer(5000, 64, MemorySlot::Buffers, true);
    EXPECT_EQ(MediaBufferLock(buffer).capacity().data(), block);
    EXPECT_TRUE(MediaBufferLock(buffer).bytes().empty());
    // The temporary locks above ended with their statements, so there is no lock left to undo.
    EXPECT_EQ(buffer->Unlock(), MF_E_INVALIDREQUEST);
    EXPECT_FALSE(factory.createSample(4000, 128, MemorySlot::Buffers, true));
    EXPECT_FALSE(factory.createSample(0, 0, MemorySlot::Frames, true));
}

TEST_F(MediaFoundationSamples, ACompressedSampleReachesMediaFoundationWithItsTimesAndExactLength)
{
    MemoryBlockRequest request(777, 16);
    const auto sample =
        adopt(factory.allocateBuffer(createSampleTiming(-512, -1024, 256, true).get(), nullptr, &request));
    ASSERT_TRUE(sample);
    const auto buffer = adopt(sample->getBuffer());
    ASSERT_EQ(buffer->lock(), Result::Ok);
    EXPECT_EQ(buffer->data().size, 0u);
    EXPECT_EQ(buffer->capacity().size, 777u);
    // Has to come before the native view below, because a locked buffer refuses a second lock.
    buffer->unlock();

    IMFSample& native = *nativeSampleOf(sample.get());
    EXPECT_EQ(MediaBufferLock(native).bytes().size(), 777u);
    const SampleTimes times = readSampleTimes(native);
    EXPECT_EQ(std::tuple(times.presentationTime, times.duration, times.isKeyFrame), std::tuple(-512, 256, true));
    EXPECT_EQ(timesOf(sample.get()).decodeTime, -1024);
    EXPECT_FALSE(adopt(factory.allocateBuffer(createSampleTiming({.presentationTime = 0}).get(), nullptr, &request)));
}

TEST_F(MediaFoundationSamples, SeveralBuffersMakeOneBlockOfSoundButNoFrame)
{
    ComPtr<IMFSample> sample;
    ASSERT_EQ(MFCreateSample(sample.put()), S_OK);
    // The value is both length and content: one byte of 1, then two bytes of 2, which join to 1,
    // 2, 2.
    for (const uint8_t value : {1, 2}) {
        const auto buffer = factory.createBuffer(value, 0, MemorySlot::Buffers, false);
        std::ranges::fill(MediaBufferLock(buffer).bytes(), value);
        sample->AddBuffer(buffer.get());
    }
    EXPECT_FALSE(factory.wrapSample(sample, {}, FrameLockMode::Read));
    const auto block = createMediaFoundationSampleImage(sample, 3);
    const auto view = adopt(block->lockPlane(0));
    EXPECT_TRUE(std::ranges::equal(view->bytes(), std::array{1, 2, 2}));
}

TEST_F(MediaFoundationSamples, FramesLayOutTheirPlanesAndRefuseABufferThatIsTooSmall)
{
    // For 64 x 48, YUY2 has two bytes a pixel, so 128 * 48 = 6144; NV12 has 48 rows of luma and 24
    // of chroma at 64 bytes each; YV12 halves the chroma pitch as well, 32 * 24 = 768.
    const struct {
        GUID subtype;
        std::vector<std::pair<uint32_t, uint64_t>> pitchesAndSizes;
    } cases[] = {
        {MFVideoFormat_YUY2, {{128, 6144}}},
        {MFVideoFormat_NV12, {{64, 3072}, {64, 1536}}},
        {MFVideoFormat_YV12, {{64, 3072}, {32, 768}, {32, 768}}},
    };
    for (const auto& [subtype, planes] : cases) {
        const FrameDescription description{.codedSize = {64, 48}, .subtype = subtype};
        const auto image = imageOf(8192, description, FrameLockMode::Write);
        ASSERT_EQ(image->lock(), Result::Ok);
        // A repeated lock is not counted: the single unlock below takes the planes away again.
        EXPECT_EQ(image->lock(), Result::False);
        ASSERT_EQ(image->planeCount(), planes.size());
        uint64_t offset = 0;
        // The offset grows by the size of the plane just checked, before i moves on. After the
        // loop it is the total, 4608 for NV12, which is just enough for a lock; one byte less is
        // refused.
        for (uint32_t i = 0; i < planes.size(); offset += planes[i++].second) {
            EXPECT_EQ(std::pair(image->rowBytes(i), image->writePlane(i).size), planes[i]);
            EXPECT_EQ(image->writePlane(i).data, image->writePlane(0).data + offset);
        }
        EXPECT_FALSE(image->readPlane(0).data);
        EXPECT_EQ(image->unlock(), Result::Ok);
        EXPECT_FALSE(image->writePlane(0).data);

        EXPECT_TRUE(FrameLock(imageOf(offset, description).get()));
        EXPECT_FALSE(FrameLock(imageOf(offset - 1, description).get()));
    }
}

TEST_F(MediaFoundationSamples, AFramesSizeReachesTheFarCornerOfItsAperture)
{
    // A Rect is x, y, width and height. The size runs from the frame's origin to the aperture's
    // far corner: 8 + 48 = 56 and 4 + 40 = 44. An empty aperture shows the whole frame, and so
    // does one that sticks out, as 8 + 64 = 72 is more than 64.
    const struct {
        Rect given;
        Rect shown;
        Size size;
    } cases[] = {
        {{8, 4, 48, 40}, {8, 4, 48, 40}, {56, 44}},
        {{}, {0, 0, 64, 48}, {64, 48}},
        {{8, 4, 64, 40}, {0, 0, 64, 48}, {64, 48}},
    };
    for (const auto& [given, shown, size] : cases) {
        const auto image =
            imageOf(8192, {.codedSize = {64, 48}, .cleanAperture = given, .subtype = MFVideoFormat_NV12});
        EXPECT_EQ(image->displayInfo().aperture, shown);
        EXPECT_EQ(image->size(), size);
    }
}

} // namespace
} // namespace Tollerwyn::Video
