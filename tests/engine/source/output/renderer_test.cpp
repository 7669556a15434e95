/*
 * Checks font choice, picture placement, frame rate kinds, and a renderer driven through an output
 * worker. The Rendering fixture joins a worker to a scripted model and transport; draw takes a
 * request from the worker, puts the test's frame into it and copies the result out as a bitmap.
 * The model paints a second in the grey of its number, so one pixel tells which frame was drawn,
 * and litArea tells where. The renderer keeps its last picture between draws, so the order of the
 * expectations within a test matters.
 */
#include "engine/source/output/frame_handler.h"
#include "engine/source/output/host_fonts.h"
#include "engine/source/output/output_worker.h"
#include "engine/source/output/time_code_overlay.h"
#include "host/graphics/bitmap.h"
#include "host/graphics/graphics_service.h"
#include "tests/engine/source/output/scripted_playback.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tollerwyn::Video {
namespace {

struct NamedFont final : Implements<IHostFont> {
    explicit NamedFont(const char16_t* fontName) : name(fontName) {}
    const char16_t* getName() override { return name; }
    IHostSizedFont* createSized(double, uint32_t) override { return nullptr; }
    const char16_t* name;
};

struct InstalledFonts final : Implements<IHostGraphics, IHostFontCollection> {
    IHostFontCollection* getFonts() override { return this; }
    int32_t count() override { return static_cast<int32_t>(fonts.size()); }
    IHostFont* fontAt(int32_t index) override { return fonts.at(index).get(); }
    std::vector<IPtr<NamedFont>> fonts;
};

TEST(Fonts, TheFirstCandidateWinsWhereverItIsInstalled)
{
    const auto host = makeObject<InstalledFonts>();
    EXPECT_FALSE(findFont(host.get(), false));
    for (const char16_t* name : {u"Other", u"consolas", u"Arial", u"Arial Unicode MS"})
        host->fonts.push_back(makeObject<NamedFont>(name));
    // Index 3 is taken though Arial stands before it at 2, so the place in the collection does not
    // decide.
    EXPECT_EQ(findFont(host.get(), false), host->fontAt(3));
    EXPECT_EQ(findFont(host.get(), true), host->fontAt(0));
}

TEST(Placement, APictureKeepsItsShape)
{
    EXPECT_EQ(fitPicture({1440, 1080}, {1920, 1080}), (RectF{240, 0, 1440, 1080}));
    // The height 1000 * 9 / 16 = 562.5 rounds to 563, and the top (1000 - 562.5) / 2 = 218.75
    // rounds to 219.
    EXPECT_EQ(fitPicture({16, 9}, {1000, 1000}), (RectF{0, 219, 1000, 563}));
    // The exact shape would be 561.94 high, or 562 when rounded. The expected 563 is the target's
    // own 562.5 rounded: a shape this close fills the target.
    EXPECT_EQ(fitPicture({16, 9}, {999, 562.5}), (RectF{0, 0, 999, 563}));
    EXPECT_EQ(fitPicture({0, 0}, {64, 48}), (RectF{0, 0, 64, 48}));
}

TEST(TimeCodeOverlay, OnlyRatesWithATimeCodeHaveAKind)
{
    // 24000 / 1001 is about 23.97602, so a rate 0.0005 away still counts as this one, while 23.98,
    // 0.004 away, does not.
    EXPECT_EQ(frameRateKind(23.9765, false), FrameRateKind::Fps23_98);
    EXPECT_EQ(frameRateKind(23.98, false), FrameRateKind::Unknown);
    EXPECT_EQ(frameRateKind(30000 / 1001.0, true), FrameRateKind::Fps29_97Drop);
    EXPECT_EQ(frameRateKind(30000 / 1001.0, false), FrameRateKind::Fps29_97);
    EXPECT_EQ(frameRateKind(25, true), FrameRateKind::Unknown);
}

/// A renderer in an output worker, on the host's graphics.
struct Rendering : testing::Test {
    static constexpr uint64_t kOutputId = 3;

    Rendering()
    {
        worker->setFormat(PixelFormat::Bgra, {80, 30});
        worker->setOutputId(kOutputId);
        worker->setSampleSource(&transport);
        worker->setRenderer(VideoFrameRenderer::create(graphics, findFont(graphics.get(), false), model.get()));
        model->attach(kOutputId, *worker);
    }

    Host::Bitmap draw(const FrameRef& frame)
    {
        Tollerwyn::Test::Picture picture(PixelRow::Bgra, worker->getSize());
        DrawRequest request = worker->renderFrameAt(0, FrameLookup::Position, OutputOffset::Ignore).value();
        request.context.frame = frame;
        EXPECT_TRUE(worker->drawAndCopy(request, picture.planes()));
        Host::Bitmap bitmap(worker->getSize());
        // Copies all rows in one piece, so Picture and Bitmap must lay out their rows alike.
        std::memcpy(bitmap.row(0), picture.bytes[0].data(), picture.bytes[0].size());
        return bitmap;
    }

    // The 40 wide picture stands in the middle of 80, so (40, 15) lies inside it. The time goes
    // into the second member, which the model reads; the position stays 0.
    int greyAt(double time, bool running = false) { return Host::redOf(draw({0, time, 0, 1, running}).at(40, 15)); }

    IPtr<Host::GraphicsService> graphics = makeObject<Host::GraphicsService>();
    IPtr<ScriptedModel> model = makeObject<ScriptedModel>();
    ScriptedTransport transport;
    // Declared last, so this reference is dropped first, while the transport that the worker
    // points to still exists.
    IPtr<OutputWorker> worker = makeObject<OutputWorker>();
};

/// The smallest rectangle around all that is not black.
Rect litArea(const Host::Bitmap& picture)
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
    for (int32_t y = 0; y < picture.size().height; ++y) {
        for (int32_t x = 0; x < picture.size().width; ++x) {
            if (Host::redOf(picture.at(x, y)) == 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = y + 1;
        }
    }
    // Right and bottom lie one past the last lit pixel, so right is 0 just when nothing was lit.
    return right == 0 ? Rect{} : Rect{left, top, right - left, bottom - top};
}

TEST_F(Rendering, ShowsTheFrameBlackInAGapAndTheLastPictureOnAMiss)
{
    EXPECT_EQ(greyAt(-1), 0);
    EXPECT_EQ(litArea(draw({0, 90.5, 0, 1})), (Rect{20, 0, 40, 30}));
    // 90.9 lies in the same second as 90.5, so the picture at hand still holds and the stream is
    // not asked again.
    const int lookups = model->lookups;
    EXPECT_EQ(greyAt(90.9), 90);
    EXPECT_EQ(model->lookups, lookups);
    // A time that is not found leaves the 90 standing, whereas 7.5 is found as a gap and is drawn
    // black.
    EXPECT_EQ(greyAt(-1), 90);
    EXPECT_EQ(greyAt(7.5), 0);

    model->textures.removeStreams(kOutputId);
    worker->disconnect();
    EXPECT_EQ(graphics->liveTextures(), 0);
    EXPECT_TRUE(model->listeners.isEmpty());
}

TEST_F(Rendering, ARendererGivenAfterAttachmentDrawsFromTheSameStream)
{
    EXPECT_EQ(greyAt(12.5), 12);
    worker->setRenderer(VideoFrameRenderer::create(graphics, nullptr, model.get()));
    EXPECT_EQ(greyAt(13.5), 13);
}

TEST_F(Rendering, OnlyPlayTakesTheNextFrameEarlyAndItNeverGoesBack)
{
    EXPECT_EQ(greyAt(50.997), 50);
    EXPECT_EQ(greyAt(50.997), 50);
    EXPECT_EQ(greyAt(50.995, true), 50);
    // Frame 51 is 3 ms away here and was 5 ms away in the line before, so the limit lies between
    // the two.
    EXPECT_EQ(greyAt(50.997, true), 51);
    EXPECT_EQ(greyAt(50.998, true), 51);
}

TEST_F(Rendering, HandlersOutsideTheTableAreNotStored)
{
    const IPtr<VideoFrameRenderer> renderer = worker->getRenderer();
    // Setting null takes the frame handler out and returns it. The picture then stays black until
    // the handler is stored under a valid id.
    const IPtr<IDrawHandler> frames = renderer->addDrawHandler(kFrameDrawHandlerId, nullptr);
    for (const int32_t id : {-1, -2, kDrawHandlerCount, INT32_MAX})
        EXPECT_FALSE(renderer->addDrawHandler(id, frames));
    EXPECT_EQ(greyAt(90), 0);
    renderer->addDrawHandler(kDrawHandlerCount - 1, frames);
    EXPECT_EQ(greyAt(90), 90);
}

TEST_F(Rendering, TheTimeCodeFollowsTheModel)
{
    worker->setFormat(PixelFormat::Bgra, {1000, 500});
    const auto drawAt = [&](PointF position, double time = 3723.5) {
        // Second 7.5 is a gap, so the picture is black and litArea finds the time code alone. The
        // code's own time comes from the position.
        model->setTimeCode(true, &position);
        return draw({time, 7.5, 0, 1});
    };
    const Rect centred = litArea(drawAt({0.5, 0.1}));
    EXPECT_EQ(centred.y, 50);
    EXPECT_EQ(centred.height, 33);
    const int middle = centred.x + centred.width / 2;
    EXPECT_NEAR(middle, 500, 2);
    const Rect corner = litArea(drawAt({0.9, 0.9}));
    EXPECT_EQ(corner.x + corner.width, 900);
    EXPECT_EQ(corner.y + corner.height, 450);

    const auto looksAlike = [&](double time) {
        const Host::Bitmap a = drawAt({0.5, 0.5}), b = drawAt({0.5, 0.5}, time);
        return std::equal(a.row(0), a.row(500), b.row(0));
    };
    // At 25 frames a second, .50 and .49 both fall in frame 12 (12.5 and 12.25), while .53 falls
    // in frame 13 (13.25).
    EXPECT_TRUE(looksAlike(3723.49));
    EXPECT_FALSE(looksAlike(3723.53));
    model->setFrameRate(12, false);
    EXPECT_EQ(litArea(drawAt({0.5, 0.5})), Rect{});
}

TEST_F(Rendering, TheWorkerAsksItsSourceAsTold)
{
    worker->setMilliSecondOffset(40);
    EXPECT_DOUBLE_EQ(worker->renderFrameAt(10, FrameLookup::Position, OutputOffset::Add)->context.frame.position,
                     10.04);
    // A lookup by position goes through at(), which leaves askedTime alone; a lookup by system
    // time goes through now(), which records it.
    EXPECT_EQ(transport.askedTime, 0);
    EXPECT_EQ(worker->renderFrameAt(10, FrameLookup::SystemTime, OutputOffset::Ignore)->context.offsetSeconds, 0);
    EXPECT_EQ(transport.askedTime, 10);
    worker->setSampleSource(nullptr);
    EXPECT_FALSE(worker->renderFrameAt(10, FrameLookup::Position, OutputOffset::Add));
}

TEST_F(Rendering, TheWorkerFillsVideoLayoutsOrSaysThatItCannot)
{
    DrawRequest request = worker->renderFrameAt(255.5, FrameLookup::Position, OutputOffset::Ignore).value();
    for (const Size size : {Size{80, 30}, Size{80, 31}}) {
        worker->setFormat(PixelFormat::Uyvy, size);
        Tollerwyn::Test::Picture picture(PixelRow::Uyvy, size);
        ASSERT_TRUE(worker->drawAndCopy(request, picture.planes()));
        // Row 15 crosses the picture. Luma is the second byte of each pair, so byte 1 is pixel 0
        // in the black border and byte 81 is pixel 40 in the white of second 255.
        const uint8_t* row = &picture.bytes[0][15 * picture.planes()[0].rowBytes];
        EXPECT_EQ(row[1], 16);
        EXPECT_NEAR(row[81], 235, 1);
    }
    worker->setRenderer(VideoFrameRenderer::create(nullptr, nullptr, model.get()));
    Tollerwyn::Test::Picture picture(PixelRow::Uyvy, worker->getSize());
    EXPECT_FALSE(worker->drawAndCopy(request, picture.planes()));
}

} // namespace
} // namespace Tollerwyn::Video
