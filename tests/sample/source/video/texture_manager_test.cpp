/*
 * Checks the manager that turns media frames into textures for each output, and the helpers that
 * lock, wrap and copy planes. A query goes through a stream, found by source slot and output key;
 * it is answered from the textures kept there, or the source reads a frame, which is uploaded into
 * a texture made by that output. The fake source numbers its frames by the second and lists its
 * reads, so a test sees both which picture it got and whether it was read anew. The fake outputs
 * count their textures and can be told to fail.
 */
#include "core/source/common/frame_lock.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/pixel_format_table.h"
#include "core/source/common/sample_timing.h"
#include "sample/source/video/plane_lock.h"
#include "sample/source/video/texture_sample.h"
#include "sample/source/video/texture_transfer.h"
#include "sample/source/video/video_texture_manager.h"

#include <gmock/gmock.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <thread>

namespace Tollerwyn::Video {
namespace {

using Graphics::PlaneAccess;
using testing::ElementsAre;

constexpr uint64_t kWindow = 1;
constexpr uint64_t kCard = 2;

/// Plane 0 holds the number in every byte; chroma is grey.
IPtr<IMediaSample> numberedFrame(int number, const FrameRequest::Fields& fields)
{
    FrameRequest request(fields);
    // The number is also the sample's time, which a later test reads back as 126.
    auto frame = makeObject<MemoryBlockAllocator>()->allocateDecodedFrame(
        createSampleTiming(number, number, 1, true).get(), &request);
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame.get());
    const FrameLock lock(image);
    for (uint32_t i = 0; i < image->planeCount(); ++i)
        std::memset(image->writePlane(i).data, i == 0 ? number : 128, image->writePlane(i).size);
    return frame;
}

/// One frame a second from 0 on, nothing before 0, and a gap from 200 on.
struct Source final : IFrameSource {
    SourceFrame read(const FrameRef& request, uint32_t timeoutMs, std::span<const double>) override
    {
        const double second = std::floor(request.secondPosition);
        reads.push_back(static_cast<int>(second));
        lastTimeout = timeoutMs;
        if (second < 0)
            return {};
        // From 200 on the answer stays valid but carries no sample: the source knows there is no
        // picture, unlike before 0, where nothing was found.
        return {true, second < 200 ? numberedFrame(reads.back(), fields) : nullptr, {0, second, 0, second + 1}};
    }

    FrameRequest::Fields fields{.pixelFormat = PixelFormat::Bgra, .codedSize = {16, 4}};
    std::vector<int> reads;
    uint32_t lastTimeout = 0;
};

/// An output with its graphics device.
struct Output final : ITextureStreamOwner, ITextureFactory {
    class Texture;

    ITextureFactory* getTextureFactory() override { return this; }
    Result createTexture(const TextureDesc& description, IPtr<IPlaneImage>& texture) override;
    Result describeTexture(Size size, PixelRow row, TextureDesc& description) override
    {
        description = {.width = size.width, .height = size.height, .row = onlyRow.value_or(row)};
        return Result::Ok;
    }

    // When set, the device offers this row format whatever is asked of it, so the manager has to
    // convert.
    std::optional<PixelRow> onlyRow;
    bool creates = true;
    // When false, an upload fails and leaves the old bytes, so a recycled texture would still show
    // its earlier frame.
    bool uploads = true;
    int made = 0;
    std::atomic<int> alive = 0;
};

class Output::Texture final : public Implements<IPlaneImage> {
public:
    Texture(Output& output, const TextureDesc& description)
        : output_(output), description_(description), bytes_(description.height * kRowBytes)
    {
        ++output_.made;
        ++output_.alive;
    }
    ~Texture() override { --output_.alive; }

    Result map(uint8_t**, uint64_t*, uint32_t, uint32_t) override { return Result::NotImplemented; }
    Result unmap(uint32_t, uint32_t) override { return Result::NotImplemented; }
    Result describe(TextureDesc* description) override { return *description = description_, Result::Ok; }
    int32_t planeCount() override { return 1; }
    Result unlockPlanes() override { return Result::Ok; }
    Result setColourCode(const TextureColorCode* code) override { return code_ = *code, Result::Ok; }
    Result getColourCode(TextureColorCode* code) override { return *code = code_, Result::Ok; }

    Result lockPlanes(TexturePlane* planes, int32_t, bool) override
    {
        const uint32_t elementBytes = pixelLayout(description_.row).elementBytes(0);
        *planes = {0, elementBytes, kRowBytes, bytes_.data(), description_.width, description_.height};
        return Result::Ok;
    }

    Result uploadPlanes(const TexturePlane* planes, int32_t, const Rect* area) override
    {
        for (int32_t y = 0; y < area->height && output_.uploads; ++y)
            std::memcpy(&bytes_[y * kRowBytes], planes->data + y * planes->rowBytes,
                        area->width * planes->bytesPerElement);
        return okIf(output_.uploads);
    }

private:
    // Wider than the largest row used here, 32 pixels of 4 bytes or 128 bytes, so a copy that
    // ignores the row length puts the last row in the wrong place.
    static constexpr size_t kRowBytes = 256;

    Output& output_;
    const TextureDesc description_;
    std::vector<uint8_t> bytes_;
    TextureColorCode code_;
};

Result Output::createTexture(const TextureDesc& description, IPtr<IPlaneImage>& texture)
{
    texture = creates ? makeObject<Texture>(*this, description) : nullptr;
    return okIf(creates);
}

IPtr<IPlaneImage> textureOf(ITextureSample& sample)
{
    // The sample's lock only lends the texture, so a reference is taken before it is given back.
    IPtr<IPlaneImage> texture(sample.lockTexture());
    sample.unlockTexture();
    return texture;
}

/// The first four bytes of the last row.
std::vector<int> bytesOf(IPlaneImage& texture)
{
    const PlaneLock lock(texture, PlaneAccess::Read);
    const uint8_t* row = lock.planes()[0].row(lock.planes()[0].height - 1);
    return {row, row + 4};
}

class TextureManagerTest : public testing::Test {
protected:
    TextureManagerTest()
    {
        // The manager gets plain addresses of the source and the outputs, so they are declared
        // before it and outlive it.
        manager->setSource(0, &source, false);
        manager->attachStream(0, kWindow, &window);
        manager->attachStream(0, kCard, &card);
    }

    ~TextureManagerTest() override
    {
        // With the manager gone and the test's own references too, a texture still alive has
        // leaked.
        manager.reset();
        EXPECT_EQ(window.alive + card.alive, 0);
    }

    TextureSampleRef ask(double time, uint64_t key = kWindow)
    {
        return manager->getStream(0, key)->query({.secondPosition = time}, device);
    }

    /// The number in the picture, or -1 without one.
    int shown(double time, uint64_t key = kWindow)
    {
        const TextureSampleRef answer = ask(time, key);
        return answer.sample ? bytesOf(*textureOf(*answer.sample))[0] : -1;
    }

    Source source;
    Output window;
    Output card;
    uint64_t device = newDeviceHandle();
    std::unique_ptr<IVideoTextureManager> manager = VideoTextureManager::create();
};

TEST_F(TextureManagerTest, KeepsTheTwoMostRecentlyUsedFramesAndRecyclesTheirTextures)
{
    for (const double time : {1.0, 2.0, 1.999, 3.0, 1.5, 2.0, 4.0, 5.0})
        EXPECT_EQ(shown(time), static_cast<int>(time));
    // 1.999 and 1.5 fall into frame 1 and renew it, so 3 pushes out 2 and not 1, and 2 has to be
    // read again; it then pushes out 3.
    EXPECT_THAT(source.reads, ElementsAre(1, 2, 3, 2, 4, 5));
    // Two frames, two textures: the frame that goes gives its texture to the one that comes.
    EXPECT_EQ(window.made, 2);
}

TEST_F(TextureManagerTest, NeverOverwritesATextureThatSomebodyStillHolds)
{
    // One is held through its sample, the other by its bare texture; both kinds of holding must
    // keep the memory from reuse.
    const IPtr<ITextureSample> sample = ask(1).sample;
    const IPtr<IPlaneImage> texture = textureOf(*ask(2).sample);
    for (int time = 3; time < 9; ++time)
        EXPECT_EQ(shown(time), time);
    // What is held must outlast the manager as well, and only that: of all the textures made, two
    // stay alive.
    manager.reset();
    EXPECT_EQ(bytesOf(*textureOf(*sample))[0], 1);
    EXPECT_EQ(bytesOf(*texture)[0], 2);
    EXPECT_EQ(window.alive, 2);
}

TEST_F(TextureManagerTest, OutputsShareWhatWasReadLastButNotEachOthersFailures)
{
    EXPECT_EQ(shown(1), 1);
    // Frame 1 was the last one read, so the card uploads it into a texture of its own without a
    // second read.
    EXPECT_EQ(shown(1, kCard), 1);
    EXPECT_NE(textureOf(*ask(1).sample), textureOf(*ask(1, kCard).sample));

    ask(2);
    ask(3);
    EXPECT_EQ(shown(2, kCard), 2);

    // A gap is shared like a frame: one read of 200 answers both outputs.
    EXPECT_TRUE(ask(200).valid);
    EXPECT_TRUE(ask(200, kCard).valid);
    EXPECT_EQ(shown(200, kCard), -1);

    window.uploads = false;
    EXPECT_EQ(shown(4), -1) << "the recycled texture still holds an older frame";
    EXPECT_EQ(shown(4, kCard), 4);
    // The window kept nothing of its failure, so the card reads the frame itself.
    EXPECT_THAT(source.reads, ElementsAre(1, 2, 3, 2, 200, 4, 4));
}

TEST_F(TextureManagerTest, AFrameThatWasNotFoundIsAskedForAgain)
{
    EXPECT_FALSE(ask(-1).valid);
    EXPECT_FALSE(ask(-1).valid);
    EXPECT_THAT(source.reads, ElementsAre(-1, -1));
}

TEST_F(TextureManagerTest, ForgetsItsTexturesWhenTheyNoLongerApply)
{
    const auto newDevice = [&] { device = newDeviceHandle(); };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"flush", [&] { manager->flushSource(0); }},
        {"attached again", [&] { manager->attachStream(0, kWindow, &window); }},
        {"other source", [&] { manager->setSource(0, nullptr, true), manager->setSource(0, &source, false); }},
        {"other device", newDevice},
        {"other device after sizing", [&] { manager->setOutputDelays(0, 0, kWindow, 0), newDevice(); }},
        {"other size",
         [&] {
             // A change of size is noticed only when a frame of that size arrives, hence the read
             // of 2, which puts the kept frame 1 out as well.
             source.fields.codedSize = {32, 4}, ask(2);
         }},
    };
    for (const auto& [name, change] : changes) {
        ask(1);
        // Setting the source it already has is no change, so the kept frame must survive it.
        manager->setSource(0, &source, true);
        source.reads.clear();
        ask(1);
        EXPECT_TRUE(source.reads.empty()) << name;
        change();
        EXPECT_EQ(shown(1), 1) << name;
        // Contains rather than an exact list, as the change of size has read 2 as well.
        EXPECT_THAT(source.reads, testing::Contains(1)) << name;
        EXPECT_LE(window.alive, 2) << name;
    }
}

TEST_F(TextureManagerTest, AnOutputThatLagsKeepsAFrameMoreForEachSixtiethOfASecond)
{
    // Two frames plus the delay in sixtieths, rounded up: 0.04 s is 2.4 sixtieths, so 3 more and 5
    // in all; 0.025 s is 1.5, so 4. A negative delay counts as none.
    for (const auto& [delay, capacity] : {std::pair{0.05, 5}, {0.04, 5}, {0.025, 4}, {0.0, 2}, {-1.0, 2}}) {
        manager->setOutputDelays(0, 1, kWindow, delay);
        manager->flushSource(0);
        for (int time = 0; time < 10; ++time)
            ask(time);
        source.reads.clear();
        // Goes back from the newest until the source is asked. With 5 kept, 9 to 5 come from the
        // cache and 4 is read, and 9 - 4 = 5.
        for (int time = 9; source.reads.empty(); --time)
            ask(time);
        EXPECT_EQ(9 - source.reads[0], capacity) << delay;
    }
}

TEST_F(TextureManagerTest, WaitsForAFrameAsLongAsTheTransportAllows)
{
    // A running frame of no reference time was looked up by its place, as a card's preroll is.
    const struct {
        double rate;
        bool running;
        double referenceTime;
        bool rendering;
        // While running with a reference time it is half a frame's duration, 1000 / 25 / 2 = 20
        // ms, or 16 at 30 a second. Otherwise it is two seconds, also for a rate that gives no
        // duration, and a render has no limit.
        uint32_t timeout;
    } cases[] = {{30, true, 1, false, 16},
                 {25, true, 1, false, 20},
                 {25, false, 1, false, 2000},
                 {25, true, 0, false, 2000},
                 {25, true, 1, true, IFrameSource::kNoTimeout},
                 {0, true, 1, false, 2000},
                 {NAN, true, 1, false, 2000}};
    for (const auto& c : cases) {
        manager->setRate(c.rate);
        // Position -1 is never found and never kept, so each query reaches the source and sets a
        // fresh timeout.
        manager->getStream(0, kWindow)
            ->query({.secondPosition = -1, .referenceTime = c.referenceTime, .running = c.running, .tag = c.rendering},
                    device);
        EXPECT_EQ(source.lastTimeout, c.timeout) << c.rate << " from " << c.referenceTime;
    }
}

TEST_F(TextureManagerTest, NoChangeWaitsForAReadThatWaitsForItsFrameAndTheFrameOfASourceThatWentIsNotKept)
{
    struct Blocking final : IFrameSource {
        SourceFrame read(const FrameRef&, uint32_t, std::span<const double>) override
        {
            // Waiting gives the mutex up, which lets isReading and release in while the read is
            // under way.
            std::unique_lock lock(mutex);
            reading = true;
            changed.notify_all();
            // A change that waited for it fails the test after a while, rather than hanging it.
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
            return {true, numberedFrame(7, {.pixelFormat = PixelFormat::Bgra, .codedSize = {16, 4}}), {0, 0, 0, 1}};
        }
        bool isReading()
        {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(60), [&] { return reading; });
        }
        void release()
        {
            const std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool reading = false, released = false;
    } slow;
    manager->setSource(0, &slow, true);
    std::future<TextureSampleRef> waiting = std::async(std::launch::async, [&] { return ask(0.5); });
    // The changes below prove something only once the query is inside the read.
    ASSERT_TRUE(slow.isReading());
    manager->setRate(50);
    manager->setOutputDelays(0, 0.1, kCard, 0.1);
    Output other;
    EXPECT_TRUE(manager->attachStream(0, 3, &other));
    manager->setSource(0, &source, true);
    // A change that waited for the read could return only after it gave up at 10 seconds; a query
    // still unfinished shows that none did.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "a change waited for it";
    slow.release();
    // Frame 7 came from a source since replaced, so it is neither answered nor kept; the next
    // query gets 0 from the new one.
    EXPECT_FALSE(waiting.get().valid);
    EXPECT_EQ(shown(0.5), 0);
}

TEST_F(TextureManagerTest, ConvertsFramesIntoWhatTheDeviceOffers)
{
    source.fields = {.pixelFormat = PixelFormat::Planar420,
                     .codedSize = {16, 4},
                     .displaySize = {24, 2},
                     .cleanAperture = {2, 0, 12, 2},
                     .colorCodes = {.matrix = ColorMatrixCode::Bt601}};
    const IPtr<ITextureSample> sample = ask(126).sample;
    ASSERT_TRUE(sample);
    // Luma 126 and grey chroma 128 alternate: the planes were packed into a single one.
    EXPECT_THAT(bytesOf(*textureOf(*sample)), ElementsAre(126, 128, 126, 128));
    TextureColorCode code;
    textureOf(*sample)->getColourCode(&code);
    EXPECT_EQ(code, TextureColorCode{.matrix = TextureColorCode::Matrix::Bt601});
    Size displaySize;
    Rect region;
    int64_t time = 0;
    EXPECT_TRUE(sample->getDisplaySize(&displaySize) && sample->getPresentationTime(&time));
    sample->getRegion(&region);
    EXPECT_EQ(displaySize, source.fields.displaySize);
    EXPECT_EQ(region, source.fields.cleanAperture);
    EXPECT_EQ(time, 126);

    card.onlyRow = PixelRow::Bgra;
    // Limited range luma stretched to full: 110 * 255 / 219 is 128. With grey chroma all colour
    // channels equal it, give or take a rounding.
    constexpr int kFullRange = (126 - 16) * 255 / 219;
    EXPECT_NEAR(shown(126, kCard), kFullRange, 1);
}

TEST_F(TextureManagerTest, RecoversWhenTheDeviceMakesTexturesAgain)
{
    // A stopped output asks for the same frame again, and must get it once the device can make it.
    int time = 1;
    for (bool* works : {&window.creates, &window.uploads}) {
        *works = false;
        // The frame is found but cannot be shown: the answer is valid, has no sample, and must not
        // be kept for the next query.
        const TextureSampleRef answer = ask(time);
        EXPECT_TRUE(answer.valid && !answer.sample);
        *works = true;
        EXPECT_EQ(shown(time), time);
        EXPECT_EQ(shown(time + 1), time + 1);
        // Skips both frames now kept, so the second round has to load again, this time with
        // textures to recycle.
        time += 2;
    }
}

TEST_F(TextureManagerTest, AStreamMayBeQueriedWhileAndAfterItIsTakenAway)
{
    EXPECT_FALSE(manager->attachStream(7, kWindow, &window));
    const IPtr<ITextureStream> stream = manager->getStream(0, kWindow);
    // Attaching the same key again gives the same stream, so a renderer's pointer to it stays
    // good.
    EXPECT_EQ(manager->attachStream(0, kWindow, &window), stream);
    EXPECT_TRUE(manager->removeStreams(kCard));
    EXPECT_FALSE(manager->detachStream(0, kCard));

    std::thread renderer([&] {
        // Cycles through 0.5 to 99.5, short of the gap, and ends only when an answer is invalid,
        // as it has to be once the source is removed.
        for (int i = 0; stream->query({.secondPosition = i % 100 + 0.5}, device).valid; ++i) {
        }
    });
    for (int i = 0; i < 50; ++i) {
        manager->setOutputDelays(0, 1, kWindow, i * 0.001);
        manager->flushSource(0);
    }
    EXPECT_TRUE(manager->removeSource(0));
    // The thread may still be querying, so the stream has to work without its manager.
    manager.reset();
    renderer.join();
}

TEST(ImageTexture, LetsARendererWriteStraightIntoAFrame)
{
    const IPtr<IMediaSample> frame = numberedFrame(5, {.pixelFormat = PixelFormat::Nv12, .codedSize = {16, 4}});
    const IPtr<ITextureSample> sample = wrapFrameAsTextureSample(frame.get());
    ASSERT_TRUE(sample);
    const IPtr<IPlaneImage> texture = textureOf(*sample);
    {
        const PlaneLock lock(*texture, PlaneAccess::Write);
        ASSERT_EQ(lock.planes().count, 2U);
        // Half of 16 by 4 each way: NV12 counts a pair of chroma bytes as one element.
        EXPECT_EQ(lock.planes()[1].size(), (Size{8, 2}));
        *lock.planes()[1].data = 77;
        // One lock at a time: a second is refused while the first is held.
        EXPECT_EQ(PlaneLock(*texture, PlaneAccess::Read).result(), Result::False);
    }
    EXPECT_EQ(texture->unlockPlanes(), Result::False);
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame.get());
    const FrameLock lock(image);
    EXPECT_EQ(*image->readPlane(1).data, 77);
    EXPECT_FALSE(wrapFrameAsTextureSample(nullptr));
}

TEST(TextureTransfer, TellsATextureHowItsNumbersBecomeColours)
{
    using enum TextureColorCode::Matrix;
    // Each input stands beside its expected code, whose first member is false where full range is
    // given and true for the marked limited one. BT.470 BG shares its matrix with BT.601, and the
    // sRGB transfer adds nothing to the code.
    const std::pair<ColorCodes, TextureColorCode> cases[] = {
        {{}, {}},
        {{ColorPrimaries::Bt2020, ColorTransfer::PerceptualQuantizer, ColorMatrixCode::Bt2020, ColorRange::Full},
         {false, Bt2020, TextureColorCode::Transfer::PerceptualQuantizer}},
        {{.transfer = ColorTransfer::Srgb, .matrix = ColorMatrixCode::Bt470Bg, .range = ColorRange::FullMarked},
         {false, Bt601}},
        {{.matrix = ColorMatrixCode::Bt601, .range = ColorRange::LimitedMarked}, {true, Bt601}},
    };
    for (const auto& [codes, expected] : cases)
        EXPECT_EQ(textureColorCodeFor(codes), expected) << static_cast<int>(codes.transfer);
}

TEST(TextureTransfer, CopiesAFrameIntoTexturesOutsideThePool)
{
    Output output;
    TextureDesc description;
    const IPtr<IMediaSample> frame = numberedFrame(5, {.pixelFormat = PixelFormat::Bgra, .codedSize = {16, 4}});
    const IPtr<IPlaneImage> first = makeTextureForImage(output, frame.get(), description);
    IPtr<IPlaneImage> second;
    // makeTextureForImage has filled in the description, so both textures are made to one size and
    // format.
    output.createTexture(description, second);
    ASSERT_TRUE(copyFramePlanes(second.get(), first.get(), description.size()));
    EXPECT_THAT(bytesOf(*second), ElementsAre(5, 5, 5, 5));
}

} // namespace
} // namespace Tollerwyn::Video
