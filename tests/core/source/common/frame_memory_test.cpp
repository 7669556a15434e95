#include "core/source/common/allocated_image.h"
#include "core/source/common/forwarding_image.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/memory_frame.h"
#include "core/source/common/sample_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace Tollerwyn::Video {
namespace {

std::atomic<int> liveBlocks;

/// The heap, counted, and without room for more than a megabyte.
constexpr MemoryRoutines kCountingRoutines{
    [](uint64_t size, uint64_t alignment) -> void* {
        if (size > 1 << 20)
            return nullptr;
        ++liveBlocks;
        return alignedMemoryRoutines().allocate(size, alignment);
    },
    [](void* data, uint64_t alignment) {
        --liveBlocks;
        alignedMemoryRoutines().free(data, alignment);
    },
};

IPtr<IVideoImage> allocateImage(const FrameRequest::Fields& fields)
{
    FrameRequest request(fields);
    return allocateFrameForImage(&request, createPlainAllocator().get());
}

TEST(MemoryPool, KeepsTheLargestBlocksAndServesTheBestFit)
{
    auto pool = createMemoryAllocator(2, {64}, kCountingRoutines);
    const MemoryBlock blocks[] = {pool->allocate(300, 0), pool->allocate(100, 64), pool->allocate(200, 16)};
    for (const MemoryBlock& block : blocks) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data) % 64, 0u);
        EXPECT_FALSE(pool->free({block.data, 1}));
        EXPECT_TRUE(pool->free(block));
        EXPECT_FALSE(pool->free(block));
    }
    EXPECT_EQ(liveBlocks, 2);
    EXPECT_EQ(AllocatedBlock(pool.get(), 50, 0).data(), blocks[2].data);
    EXPECT_EQ(AllocatedBlock(pool.get(), 201, 0).data(), blocks[0].data);
    pool.reset();
    EXPECT_EQ(liveBlocks, 0);
}

TEST(MemoryPool, KeepsNoMoreIdleBytesThanItMayButAlwaysOneBlock)
{
    const struct {
        uint64_t blockSize;
        int kept;
    } cases[] = {{300, 3}, {400, 2}, {1500, 1}};
    for (const auto& [blockSize, kept] : cases) {
        SCOPED_TRACE(blockSize);
        auto pool = createMemoryAllocator(4, {64}, kCountingRoutines, 1000);
        std::vector<AllocatedBlock> blocks;
        for (int i = 0; i < 4; ++i)
            blocks.emplace_back(pool.get(), blockSize, 0);
        blocks.clear();
        EXPECT_EQ(liveBlocks, kept);
        EXPECT_TRUE(AllocatedBlock(pool.get(), blockSize, 0));
        EXPECT_EQ(liveBlocks, kept);
        pool.reset();
        EXPECT_EQ(liveBlocks, 0);
    }
}

TEST(MemoryPool, RefusesWhatItCannotServe)
{
    EXPECT_EQ(createMemoryAllocator(4, {64, 3}), nullptr);
    EXPECT_EQ(createMemoryAllocator(0, {64}, {}), nullptr);
    for (const uint64_t maxBlocks : {0, 4}) {
        const auto allocator = createMemoryAllocator(maxBlocks, {64, 16384}, kCountingRoutines);
        for (const auto& [size, alignment] :
             {std::pair<uint64_t, uint32_t>{0, 0}, {8, 3}, {8, 128}, {2 << 20, 0}, {UINT64_MAX, 0}}) {
            const MemoryBlock block = allocator->allocate(size, alignment);
            EXPECT_TRUE(block.data == nullptr && block.size == 0) << size << " " << alignment;
        }
        // A pool that could not get a block has nothing of it to take back.
        if (maxBlocks > 0) {
            EXPECT_FALSE(allocator->free({}));
        }
        EXPECT_EQ(AllocatedBlock(allocator.get(), 1, 0).size(), maxBlocks ? 16384u : 1u);
    }
}

TEST(MemoryPool, NeverLendsABlockTwice)
{
    const auto pool = createMemoryAllocator(2, {64});
    const auto churn = [&](uint8_t mark) {
        for (int i = 0; i < 2000; ++i) {
            const AllocatedBlock block(pool.get(), 64 + i % 3, 0);
            std::fill_n(block.data(), 64, mark);
            ASSERT_EQ(std::count(block.data(), block.data() + 64, mark), 64);
        }
    };
    std::jthread first(churn, 1), second(churn, 2), third(churn, 3);
}

TEST(AllocatedImage, LaysItsPlanesOutOneAfterTheOther)
{
    const struct {
        FrameRequest::Fields request;
        std::vector<std::pair<uint32_t, uint64_t>> rowBytesAndRows;
    } cases[] = {
        {{.pixelFormat = PixelFormat::Planar420, .codedSize = {1920, 1080}, .alignment = 32},
         {{1920, 1080}, {960, 540}, {960, 540}}},
        {{.pixelFormat = PixelFormat::Nv12, .codedSize = {854, 481}, .alignment = 16}, {{864, 481}, {864, 240}}},
        {{.pixelFormat = PixelFormat::V210, .codedSize = {1280, 2}, .alignment = 16}, {{214 * 16, 2}}},
        {{.pixelFormat = PixelFormat::Uyvy, .codedSize = {10, 2}, .alignment = 4, .leastRowBytes = 50}, {{50, 2}}},
    };
    for (const auto& [request, planes] : cases) {
        const auto image = allocateImage(request);
        ASSERT_EQ(image->planeCount(), planes.size());
        uint8_t* next = image->writePlane(0).data;
        for (uint32_t i = 0; i < planes.size(); ++i) {
            const MemoryBlock plane = image->writePlane(i);
            EXPECT_EQ(image->rowBytes(i), planes[i].first);
            EXPECT_EQ(plane.size, planes[i].first * planes[i].second);
            EXPECT_EQ(plane.data, next);
            next = std::fill_n(plane.data, plane.size, 0);
        }
        EXPECT_EQ(image->readPlane(image->planeCount()).data, nullptr);
        EXPECT_EQ(image->displayInfo().aperture, Rect::of(request.codedSize));
        EXPECT_EQ(image->displayInfo().displaySize, request.codedSize);
    }
}

TEST(AllocatedImage, RefusesSizesThatWouldWrap)
{
    for (const Size size : {Size{0, 16}, {16, -16}, {65536, 16385}, {INT32_MAX, 1}, {INT32_MAX, INT32_MAX}})
        EXPECT_EQ(allocateImage({.pixelFormat = PixelFormat::Bgra, .codedSize = size}), nullptr) << size.width;
    EXPECT_EQ(allocateImage({.pixelFormat = PixelFormat::Nv12, .codedSize = {65536, 50000}}), nullptr);
    EXPECT_EQ(allocateImage({.codedSize = {2, 2}, .leastRowBytes = uint64_t{1} << 63}), nullptr);
}

/// An image that offers only its pixels, and so can be cropped.
class BareImage final : public ForwardingImage {
public:
    using ForwardingImage::ForwardingImage;
    DisplayInfo displayInfo() override { return {}; }
    ColorCodes colorCodes() override { return {}; }

private:
    void* findInterface(const Uid& id) override { return id == IImageSource::iid ? this : nullptr; }
};

TEST(CroppedImage, ShowsARegionOnlyIfItIsInsideTheImage)
{
    const auto pixels = allocateImage({.codedSize = {64, 48}});
    const auto timing = createSampleTiming(7, 6, 1, true);
    const auto own = makeImageFrameForSource(timing.get(), pixels.get());
    EXPECT_EQ(createCroppedImage(own.get(), {1, 1, 2, 2}, {}, {}), own);

    const auto bare = makeImageFrameForSource(timing.get(), makeObject<BareImage>(pixels).get());
    const Rect whole{0, 0, 64, 48};
    const std::pair<Rect, Rect> cases[] = {
        {{4, 8, 60, 40}, {4, 8, 60, 40}},
        {{5, 8, 60, 40}, whole},
        {{-2, 0, 8, 8}, whole},
        {{INT32_MAX, 0, 8, 8}, whole},
    };
    for (const auto& [region, shown] : cases) {
        const auto cropped = createCroppedImage(bare.get(), region, {100, 0}, {.range = ColorRange::Full});
        const auto image = getSampleMemoryBuffer(cropped.get());
        EXPECT_EQ(image->displayInfo().aperture, shown);
        EXPECT_EQ(image->displayInfo().displaySize, whole.size());
        EXPECT_TRUE(image->colorCodes().isFullRange());
        EXPECT_EQ(image->readPlane(0).data, pixels->readPlane(0).data);
        EXPECT_EQ(timesOf(cropped.get()).presentationTime, 7);
    }
}

TEST(MemoryFrame, ShowsItsConsumerWhatItsProducerWrote)
{
    auto allocator = makeObject<MemoryFrameAllocator>(ColorCodes{});
    const Size size{1280, 720};
    IPtr<IVideoFrame> frame;
    ASSERT_EQ(allocator->allocateFrame(PixelRow::Nv12, &size, 128, FrameAccess::Write, frame.put()), Result::Ok);
    FramePlanes planes;
    EXPECT_EQ(frame->lock(&planes, false), Result::InvalidArgument);
    ASSERT_EQ(frame->lock(&planes, true), Result::Ok);
    frame->unlock();
    EXPECT_EQ(planes.count, 2u);
    EXPECT_EQ(planes.planes[1].width, 640u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(planes.planes[1].data) % 128, 0u);

    FrameInfo info{.cleanAperture = {0, 8, 1280, 704}, .displaySize = size};
    frame->setInfo(&info);
    auto image = query<IVideoImage>(frame.get(), IVideoImage::secondIid);
    EXPECT_EQ(image->readPlane(1).data, planes.planes[1].data);
    EXPECT_EQ(image->displayInfo().aperture, info.cleanAperture);
    EXPECT_EQ(image->colorCodes().matrix, ColorMatrixCode::Bt709) << "by its size";
    info.colorCodes.matrix = ColorMatrixCode::Bt2020;
    frame->setInfo(&info);
    EXPECT_EQ(image->colorCodes(), info.colorCodes);
    info = {.cleanAperture = {0, INT32_MAX, 1280, 704}};
    frame->setInfo(&info);
    EXPECT_EQ(image->displayInfo().aperture, Rect::of(size));
    EXPECT_EQ(image->displayInfo().displaySize, size);
    EXPECT_EQ(image->colorCodes().matrix, ColorMatrixCode::Bt709) << "by the size it is shown at";

    // The block goes back to the pool, and the next frame outlives the allocator.
    image.reset();
    ASSERT_EQ(allocator->allocateFrame(PixelRow::Nv12, &size, 64, FrameAccess::Read, frame.put()), Result::Ok);
    allocator.reset();
    EXPECT_EQ(query<IVideoImage>(frame)->readPlane(0).data, planes.planes[0].data);
}

TEST(MemoryFrame, IsRefusedWithAReason)
{
    MemoryFrameAllocator allocator({});
    const auto allocate = [&](PixelRow row, Size size, uint32_t alignment = 0) {
        IPtr<IVideoFrame> frame;
        const Result result = allocator.allocateFrame(row, &size, alignment, FrameAccess::ReadWrite, frame.put());
        EXPECT_EQ(frame != nullptr, result == Result::Ok);
        return result;
    };
    EXPECT_EQ(allocate(PixelRow::Nv12, {0, 16}), Result::InvalidArgument);
    EXPECT_EQ(allocate(PixelRow::Planar444, {16, 16}), Result::NotImplemented);
    EXPECT_EQ(allocate(PixelRow::Bgra, {1 << 16, 1 << 16}), Result::Failed);
    EXPECT_EQ(allocate(PixelRow::Bgra, {16, 16}, 100), Result::Failed);
    EXPECT_EQ(allocate(PixelRow::Bgra, {16, 16}, 16), Result::Ok);
}

TEST(SampleBuffer, HasTheSizeAskedForWhileItIsLocked)
{
    MemoryBlockAllocator allocator;
    allocator.ensureSamplePool();
    EXPECT_EQ(allocator.allocateSampleBuffer(0), nullptr);

    MemoryBlockRequest request(100);
    const auto sample = adopt(allocator.allocateBuffer(createSampleTiming({.duration = 3}).get(), nullptr, &request));
    EXPECT_EQ(timesOf(sample.get()).duration, 3);
    EXPECT_EQ(timesOf(sample.get()).decodeTime, std::nullopt);
    EXPECT_EQ(getSampleMemoryBuffer(sample.get()), nullptr);

    const auto buffer = adopt(sample->getBuffer());
    PlanarBufferImage block(25, buffer);
    EXPECT_EQ(block.lockPlane(1), nullptr);
    EXPECT_EQ(block.planeLayout().at(0).bytes, 100u);
    auto view = adopt(block.lockPlane(0));
    EXPECT_EQ(view->size, 100u);
    EXPECT_EQ(buffer->capacity().data, view->data);
    view.reset();
    EXPECT_EQ(buffer->data().data, nullptr);
}

} // namespace
} // namespace Tollerwyn::Video
