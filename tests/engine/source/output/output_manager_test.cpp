/*
 * Tests the output manager, its outputs and the surfaces that show frames in a window. The Outputs
 * fixture wires them to a host, a window, a transport and a scripted model. Notices from the
 * manager reach a Watcher, which writes them as words into one string, so a test compares their
 * order as text. Pictures end in the fixture's present method, which keeps their size and frame
 * number. Tests either wait until a frame is shown or report the blanks themselves through
 * onVsync.
 */
#include "engine/source/output/output_manager.h"

#include "engine/source/module/services/service_params.h"
#include "engine/source/output/environment.h"
#include "engine/source/output/g2d_provider.h"
#include "engine/source/output/video_output.h"
#include "engine/source/output/window/drawing_surface.h"
#include "host/context.h"
#include "host/window.h"
#include "platform/clock.h"
#include "platform/shared_library.h"
#include "tests/engine/source/output/scripted_playback.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>

namespace Tollerwyn::Video {
namespace {

using Tollerwyn::Test::waitUntil;

/// Notes what the manager tells, in a line.
struct Watcher final : IOutputManagerWatcher {
    void outputEnabled(IVideoOutputLink&, size_t count) override { heard += " on" + std::to_string(count); }
    void outputDisabled(IVideoOutputLink&, size_t count) override { heard += " off" + std::to_string(count); }
    void outputAdded(uint64_t id, IVideoOutputLink& output) override
    {
        // The model gets the new output's sink under the id that outputRemoved later uses to drop
        // its streams, so both notices must carry the same id.
        heard += " added";
        if (const IPtr<IOutputSink> sink = query<IVideoOutputSinkHost>(&output)->getSink())
            model->attach(id, *sink);
    }
    void outputRemoved(uint64_t id, IVideoOutputLink&) override
    {
        heard += " removed";
        model->textures.removeStreams(id);
    }
    void outputsChanged() override { heard += " changed"; }
    void outputOffsetChanged(IVideoOutputProperties&) override { heard += " offset"; }
    // Empties the string as well, so each call returns just what was heard since the one before.
    std::string take() { return std::exchange(heard, {}); }

    IPtr<ScriptedModel> model = makeObject<ScriptedModel>();
    std::string heard;
};

/// A manager in a domain of its own, with a window for its views.
struct Outputs : testing::Test, Host::PresentSink {
    Outputs()
    {
        // The provider must be registered before the domain starts, because the next line asks the
        // started domain for it.
        ServiceParams::kGraphicsProvider.add(domain.getEntryMap(), [](Core::Registry*) { return createG2DProvider(); });
        provider = startDomainContext(domain).getGraphicsProvider();
        provider->setGraphicsContext(Platform::currentModuleHandle());
        hostAccess = makeHostAccess(host->asUnknown());
        provider->attachHost(hostAccess);
        host->graphics().setPresentSink(window.handle(), this);
        startManager();
    }

    // Stands apart from the constructor so that a test which has ended its manager can make
    // another with the same watcher, model and transport.
    void startManager()
    {
        manager = createOutputManager(DomainContextSlot(&domain));
        manager->setWatcher(&watcher);
        manager->setPlaybackModel(watcher.model);
        manager->setFrameProvider(&transport);
    }

    void present(HWND, const Host::Bitmap& picture, std::optional<int64_t> frameTime) override
    {
        shownSize = picture.size();
        // A picture without a frame time counts as frame -1, which is also the value before the
        // first present.
        shownFrame = frameTime.value_or(-1);
        ++presents;
        // The single values are atomic, but the vector needs the lock, as a test may take it while
        // another thread presents.
        const std::lock_guard lock(historyMutex);
        history.push_back(shownFrame);
    }

    /// The frames presented since the last call, each once, in order.
    std::vector<int64_t> takeFrames()
    {
        const std::lock_guard lock(historyMutex);
        std::vector<int64_t> frames = std::exchange(history, {});
        // Removes a frame only where it follows itself: 10, 10, 11, 10 becomes 10, 11, 10. A step
        // back therefore stays visible to the test.
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        return frames;
    }

    // Returns a view that is attached to the window at 80 by 30 and whose output is enabled. The
    // size is set before the window is attached, and enabling comes last.
    IPtr<IEmbeddedView> showView()
    {
        IPtr<IEmbeddedView> view = manager->createDefaultView();
        const ViewRect rect{0, 0, 80, 30};
        view->sizeChanged(&rect);
        EXPECT_EQ(view->attached(window.handle(), kPlatformTypeHwnd), Result::Ok);
        manager->findOutputByView(view.get())->setEnabled(true);
        return view;
    }

    bool comesToShow(int64_t frame)
    {
        return waitUntil([&] { return shownFrame == frame; });
    }

    IPtr<Host::Context> host =
        makeObject<Host::Context>(Host::Context::Options{.ticks = Host::Transport::Ticks::Manual});
    Host::Window window{{80, 30}};
    Core::Registry domain;
    IGraphicsProvider* provider;
    IPtr<IHostAccess> hostAccess;
    ScriptedTransport transport;
    Watcher watcher;
    // Declared after the transport and the watcher, whose addresses it is given, so it is
    // destroyed before them.
    std::unique_ptr<IOutputManager> manager;
    std::atomic<Size> shownSize;
    std::atomic<int64_t> shownFrame = -1;
    std::atomic<int> presents = 0;
    std::mutex historyMutex;
    std::vector<int64_t> history;
};

TEST(OutputIds, AreNeverThatOfTheRenderOutput)
{
    // Makes outputs until an id lies beyond the reserved one, so the count has to pass the place
    // where it could collide.
    for (uint64_t id = 0; id <= kRenderOutputId;) {
        id = makeObject<VideoOutput>()->getId();
        ASSERT_NE(id, kRenderOutputId);
    }
}

TEST_F(Outputs, TellOfTheirChangesInOrder)
{
    const auto first = makeObject<VideoOutput>();
    const auto second = makeObject<VideoOutput>();
    const Uid key{"00000000-0000-0000-0000-000000000001"};
    second->addMode({.key = key});
    for (const auto& output : {first, second}) {
        manager->addOutput(output.get());
        output->setEnabled(true);
    }
    // The output is enabled already, so this changes nothing and no notice may follow.
    EXPECT_EQ(second->setEnabled(true), Result::False);
    EXPECT_EQ(watcher.take(), " added on1 changed added on2 changed");

    Watcher late;
    // A listener that comes late is first told of the outputs that are enabled already. This is
    // where the leading on1 and on2 in its list come from.
    manager->addListener(&late);
    // Choosing a mode on an enabled output turns it off and on again around the change, hence
    // off1, changed and on2.
    EXPECT_TRUE(second->selectMode(&key));
    // Mode 0 is the one just chosen, and index 1 lies beyond the single mode. Neither may cause a
    // notice.
    EXPECT_EQ(second->selectModeAt(0), Result::False);
    EXPECT_EQ(second->selectModeAt(1), Result::False);
    EXPECT_EQ(watcher.take(), " off1 changed on2");
    manager->removeOutput(first.get());
    manager->shutdown();
    // After the shutdown the output no longer reports to the manager, so neither list below ends
    // with another on.
    second->setEnabled(true);
    EXPECT_EQ(watcher.take(), " off1 removed off0 removed");
    EXPECT_EQ(late.take(), " on1 on2 off1 on2 off1 off0");
}

TEST_F(Outputs, KeepTheirOffsetInWholeMilliseconds)
{
    const auto output = makeObject<VideoOutput>();
    manager->addOutput(output.get());
    // Offsets are held between -500 and 250. Six values are set, but 250 after 300 and -20000
    // after -500 leave the kept value as it was, so just four changes are announced below.
    for (const auto& [given, kept] :
         {std::pair{40, 40}, {-40, -40}, {300, 250}, {250, 250}, {-500, -500}, {-20000, -500}}) {
        AttributeValue value(given);
        output->setAttribute("MilliSecondOffset", &value);
        output->getAttribute("MilliSecondOffset", &value);
        EXPECT_EQ(value.asInteger(), kept);
    }
    // Not a number can't be clamped to the range, so it is refused and announces nothing.
    EXPECT_FALSE(output->setMilliSecondOffset(NAN));
    EXPECT_EQ(watcher.take(), " added offset changed offset changed offset changed offset changed");
}

TEST_F(Outputs, MayComeAndGoOnADriversThread)
{
    struct Enabler final : Implements<IOutputObserver> {
        void outputAdded(IVideoOutputProperties* output) override { output->trySetEnabled(true); }
        void outputRemoved(IVideoOutputProperties*) override {}
    };
    // Notices come on two threads in this test, and the watcher's string has no lock.
    manager->setWatcher(nullptr);
    const auto observer = makeObject<Enabler>();
    std::jthread driver([&] {
        for (int i = 0; i < 300; ++i) {
            const auto card = makeObject<VideoOutput>();
            manager->addOutput(card.get());
            manager->removeOutput(card.get());
        }
    });
    for (int i = 0; i < 300; ++i) {
        manager->addObserver(observer.get());
        // The other thread may have removed its output by now, so finding none is a normal case
        // here.
        if (const auto card = manager->getOutputSettingsAt(0))
            card->setEnabled(!card->isEnabled());
        manager->removeObserver(observer.get());
    }
    driver.join();
    Watcher late;
    // A new listener is told of each output that still counts as enabled. Hearing nothing
    // therefore means that the count is back at zero.
    manager->addListener(&late);
    manager->removeListener(&late);
    EXPECT_EQ(late.take(), "") << "an output that has gone still counts as enabled";
}

TEST_F(Outputs, TellOfEnablingOutsideTheirLockAndInTheOrderOfTheChanges)
{
    // While it hears a notice, it has another thread change the listeners or an output.
    struct Listener final : IOutputEnableListener {
        void outputEnabled(IVideoOutputLink&, size_t count) override { hear(count); }
        void outputDisabled(IVideoOutputLink&, size_t count) override { hear(count); }
        void hear(size_t count)
        {
            counts.push_back(count);
            // Taken out before it runs, so that it happens during one notice and not again in
            // those that follow.
            if (std::function<void()> during = std::exchange(duringNotice, nullptr)) {
                // The future is kept in a member because the destructor of one from std::async
                // waits for its task. A local one would make each notice wait, even when
                // waitsForOther is false.
                other = std::async(std::launch::async, during);
                // If the manager held its lock while it tells, the other thread could not get on.
                // The wait would then run out and otherReturned would stay false.
                if (waitsForOther)
                    otherReturned = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            }
        }
        std::vector<size_t> counts;
        std::function<void()> duringNotice;
        bool waitsForOther = true;
        std::future<void> other;
        bool otherReturned = false;
    };
    Listener listener;
    Watcher other;
    // The watcher notes changes on any thread, and it is not meant to be shared.
    manager->setWatcher(nullptr);
    manager->addListener(&listener);
    const auto first = makeObject<VideoOutput>(), second = makeObject<VideoOutput>();
    manager->addOutput(first.get());
    manager->addOutput(second.get());
    first->setEnabled(true);
    listener.duringNotice = [&] {
        manager->addListener(&other);
        manager->removeListener(&other);
    };
    first->setEnabled(false);
    EXPECT_TRUE(listener.otherReturned);
    // The only enabled output has just been turned off, so there was nothing to tell the newcomer.
    EXPECT_EQ(other.take(), "");

    // The second output is told of after the notice that is out, although its list changed first.
    listener.duringNotice = [&] { second->setEnabled(true); };
    // The notice for the second output can only follow the one that is out, so hear must return
    // without waiting for the other thread.
    listener.waitsForOther = false;
    first->setEnabled(true);
    listener.other.wait();
    // The first output goes on, off and on again, which gives 1, 0 and 1. The 2 is the second
    // output, told last.
    EXPECT_EQ(listener.counts, (std::vector<size_t>{1, 0, 1, 2}));
    manager->removeListener(&listener);
}

TEST_F(Outputs, AViewThatCannotBeMadeLeavesNothing)
{
    ViewResult result;
    EXPECT_FALSE(manager->createView({.kind = OutputKind::DeckLink}, &result));
    EXPECT_EQ(result.result, Result::InvalidArgument);
    // From here on the provider has no host, so even a default view fails, and with another result
    // than a kind that has no view.
    provider->detachHost(hostAccess.get());
    EXPECT_FALSE(manager->createView({}, &result));
    EXPECT_EQ(result.result, Result::Failed);
    EXPECT_EQ(manager->getOutputCount(), 0U);
}

TEST_F(Outputs, AViewShowsTheFrameThatIsDue)
{
    const IPtr<IEmbeddedView> view = showView();
    EXPECT_EQ(view->attached(window.handle(), "HWNDX"), Result::InvalidArgument);
    // With this answer to a hit test, Windows passes the mouse on to the window below, here the
    // parent that embeds the view.
    EXPECT_EQ(SendMessageW(GetWindow(window.handle(), GW_CHILD), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    transport.locate(33.5);
    // A position between two frames shows the earlier one, so 33.5 gives frame 33.
    ASSERT_TRUE(comesToShow(33));
    EXPECT_TRUE(waitUntil([&] { return std::abs(transport.askedTime - Platform::millisecondTimerSeconds()) < 0.1; }));
    EXPECT_EQ(manager->getViewSize(), watcher.model->frameSize);

    // A disabled view takes no new frames, but still fills its window.
    manager->findOutputByView(view.get())->setEnabled(false);
    transport.locate(34.5);
    // The rectangle holds edges, not a size: 110 - 10 gives a width of 100.
    const ViewRect rect{10, 0, 110, 50};
    view->sizeChanged(&rect);
    EXPECT_TRUE(waitUntil([&] { return shownSize.load() == Size{100, 50}; }));
    // The transport already stands at 34.5, so the old number shows that the resize drew the frame
    // that was there before.
    EXPECT_EQ(shownFrame, 33);
    manager->findOutputByView(view.get())->setEnabled(true);
    EXPECT_TRUE(comesToShow(34));

    view->detached();
    // Detaching destroys the child window and also takes the output out of the manager.
    EXPECT_FALSE(GetWindow(window.handle(), GW_CHILD));
    EXPECT_EQ(manager->getOutputCount(), 0U);
}

TEST_F(Outputs, ASurfacePresentsOnlyNews)
{
    const auto surface = makeObject<DrawingSurface>(Size{80, 30}, &host->graphics());
    const IPtr<IEmbeddedView> view = surface->createPlugView();
    // The test plays the part of the display and calls onVsync itself, so each present can be
    // counted.
    surface->setVsync(false);
    surface->setSampleSource(&transport);
    surface->setMilliSecondOffset(40);
    view->attached(window.handle(), kPlatformTypeHwnd);
    const auto presentsInThreeBlanks = [&] {
        for (int i = 0; i < 3; ++i)
            surface->onVsync(9.99, 10.0);
        // Returns the count and sets it back to zero, so each check below stands alone.
        return presents.exchange(0);
    };

    transport.active = false;
    EXPECT_EQ(presentsInThreeBlanks(), 0);
    transport.active = true;
    // A transport that stands still has one picture to show. The second and third blank bring no
    // news.
    EXPECT_EQ(presentsInThreeBlanks(), 1);
    // The blank is at 10.0 and the offset is 40 milliseconds, so the surface asks for the time
    // 10.04.
    EXPECT_DOUBLE_EQ(transport.askedTime, 10.04);
    surface->invalidate();
    EXPECT_EQ(presentsInThreeBlanks(), 1);
    // Play after a still also presents the frame of the coming blank.
    transport.locate(1, true);
    EXPECT_EQ(presentsInThreeBlanks(), 4);
    transport.state.running = false;
    // The stop is news once more, and after that the still picture stays.
    EXPECT_EQ(presentsInThreeBlanks(), 1);
    view->attached(window.handle(), kPlatformTypeHwnd);
    EXPECT_EQ(presentsInThreeBlanks(), 1) << "a new window is empty";
}

/// Stands on a frame of the scripted model until it starts, and then runs at a number of its frames a second.
struct StartingTransport final : IFrameProvider {
    // The serial grows with each stop and start, so a jump can be told from play that simply goes
    // on.
    void stopAt(double frame)
    {
        const std::lock_guard lock(mutex);
        state = {frame, frame, 0, state.serial + 1, false};
    }

    void start(double time, double framesPerSecond)
    {
        const std::lock_guard lock(mutex);
        state = {state.position, state.position, time, state.serial + 1, true};
        rate = framesPerSecond;
    }

    FrameRef now(double systemTime) override
    {
        const std::lock_guard lock(mutex);
        FrameRef frame = state;
        if (frame.running) {
            // Counts on from where it stood at the start. From position 10 at time 100 with 25
            // frames a second, the time 100.04 gives position 11.
            frame.position = frame.secondPosition = state.position + (systemTime - state.referenceTime) * rate;
            frame.referenceTime = systemTime;
        }
        return frame;
    }
    FrameRef at(double position) override { return {position, position, 0, state.serial, false}; }
    bool isRunning() override { return state.running; }
    bool isActive() override { return true; }
    void addListener(ITimeEventListener*) override {}
    void removeListener(ITimeEventListener*) override {}

    std::mutex mutex;
    FrameRef state;
    double rate = 0;
};

// A picture is drawn for the blank after the coming one. The first blanks after a start must not be left to the still.
TEST_F(Outputs, ASurfaceStartedFromAStopPresentsEveryFrameFromTheFirst)
{
    StartingTransport starting;
    manager->setFrameProvider(&starting);
    const IPtr<IEmbeddedView> view = showView();
    const IPtr<IOutputSink> surface = query<IVideoOutputSinkHost>(manager->findOutputByView(view.get()))->getSink();
    surface->setVsync(false);
    // Throws away what was presented while the view was set up, so the first comparison begins
    // with the still.
    takeFrames();
    // Blanks at 60 Hz; each is reported a millisecond after it.
    constexpr double kBlank = 1.0 / 60;
    double blank = 100;
    // The time runs on from one call to the next and is not set back between the rates, so a blank
    // is never reported twice.
    const auto reportBlanks = [&](int count) {
        for (int i = 0; i < count; ++i, blank += kBlank)
            static_cast<DrawingSurface*>(surface.get())->onVsync(blank + 0.001, blank + 2 * kBlank);
    };
    for (const double rate : {25.0, 30000 / 1001.0, 50.0, 60000 / 1001.0}) {
        SCOPED_TRACE(rate);
        starting.stopAt(10);
        // Puts frame 10 on the screen as a still. takeFrames later joins it with the first frame
        // of the play, which is 10 too.
        reportBlanks(3);
        // Just after a report: the still stays for the next blank, and at 50 frames a second and more the frame after
        // it is due at the blank after that.
        starting.start(blank - kBlank + 0.002, rate);
        reportBlanks(30);
        // The last of the 30 reports asks for a time 32 blanks less 2 milliseconds after the
        // start. At 25 frames a second that is 13.28 frames, so 14 are expected, from 10 to 23.
        std::vector<int64_t> frames(static_cast<size_t>(std::floor((32 * kBlank - 0.002) * rate)) + 1);
        std::iota(frames.begin(), frames.end(), 10);
        // All four rates lie below the 60 blanks a second, so no frame has to be left out, and a
        // gap in the list is an error.
        EXPECT_EQ(takeFrames(), frames);
    }
}

TEST_F(Outputs, ASurfaceWithoutAWindowAnswersNeutrally)
{
    const ColorCodes neutral{ColorPrimaries::Unspecified, ColorTransfer::Unspecified, ColorMatrixCode::Unspecified,
                             ColorRange::Limited};
    const ColorCodes codes{ColorPrimaries::Bt709, ColorTransfer::Bt709, ColorMatrixCode::Bt709};
    const auto windowless = makeObject<DrawingSurface>(Size{80, 30}, nullptr);
    const auto closed = makeObject<DrawingSurface>(Size{80, 30}, &host->graphics());
    // The view is made and released at once. The surface then has no view and, as the loop checks,
    // does not make a second one.
    closed->createPlugView().reset();
    for (const auto& surface : {windowless, closed}) {
        const auto output = makeObject<VideoOutput>(surface.get());
        EXPECT_EQ(output->setEnabled(true), Result::Ok);
        EXPECT_FALSE(surface->createPlugView() || surface->getPlugView() || surface->getTextureFactory());
        EXPECT_FALSE(surface->setVsync(false));
        EXPECT_FALSE(surface->setColourDescription(&codes));
        EXPECT_EQ(surface->getColourDescription(), neutral);
        // These calls have no result to check. They must simply return when there is no window to
        // present to.
        surface->setSampleSource(&transport);
        surface->onVsync(0, 0.01);
        surface->invalidate();
    }
}

TEST_F(Outputs, ABusyWindowPresentsLaterAndDrawsInLogicalUnits)
{
    struct Client final : Implements<IUnknown>, ISurfaceViewClient {
        void draw(IHostDrawTarget&, SizeF size, double) override
        {
            sizes.push_back(size);
            // Asks for another present from inside the first draw, when the target is busy. The
            // target may neither draw again within this call nor forget the request.
            if (sizes.size() == 1)
                target->requestPresent();
        }
        std::unique_ptr<WindowRenderTarget> target;
        std::vector<SizeF> sizes;
    };
    const auto client = makeObject<Client>();
    client->target = WindowRenderTarget::create({0, 0, 200, 100}, *client, &host->graphics(), {.drivenByVsync = false});
    const IPtr<IEmbeddedView> view = client->target->createPlugView(*client);
    query<IViewContentScale>(view)->setContentScale(2);
    view->attached(window.handle(), kPlatformTypeHwnd);
    client->target->requestPresent();
    // The first present is done when the call returns. The one asked for during the draw is still
    // to come.
    EXPECT_EQ(presents, 1);
    // The condition also handles the window's events each time it is tried, so the delayed present
    // can arrive while the test waits.
    EXPECT_TRUE(waitUntil([&] { return window.waitForEvents({}).empty() && presents == 2; }));
    // At a scale of 2, the 200 by 100 pixels of the window are 100 by 50 logical units, in both
    // draws.
    EXPECT_EQ(client->sizes, (std::vector<SizeF>{{100, 50}, {100, 50}}));
}

TEST_F(Outputs, ViewOutputAndManagerMayEndInAnyOrderDuringPlay)
{
    // The steps are 0 to detach the view, 1 to release it, 2 to release the output and 3 to end
    // the manager. The loop goes through all 24 orders, so step 1 may meet a view that is still
    // attached.
    std::array order{0, 1, 2, 3};
    int64_t frame = 10;
    do {
        IPtr<IEmbeddedView> view = showView();
        IPtr<IVideoOutputSettings> output = manager->findOutputByView(view.get());
        transport.locate(static_cast<double>(++frame), true);
        ASSERT_TRUE(comesToShow(frame));
        for (const int step : order) {
            // The width depends on the step, so each resize differs from the one before and is a
            // real change.
            const ViewRect rect{0, 0, 60 + step, 30};
            const int lookups = watcher.model->lookups;
            if (view)
                view->sizeChanged(&rect);
            if (!manager) {
                // Without a manager, a view that is still there must not ask the model for
                // pictures when its size changes.
                EXPECT_EQ(watcher.model->lookups, lookups);
            }
            // Turns the output back on only if it could be turned off, so one that was already
            // disabled stays so.
            if (output && output->setEnabled(false) == Result::Ok)
                output->setEnabled(true);

            if (step == 0 && view)
                view->detached();
            if (step == 1)
                view.reset();
            if (step == 2)
                output.reset();
            if (step == 3) {
                manager->shutdown();
                manager.reset();
                EXPECT_TRUE(watcher.model->listeners.isEmpty()) << "a renderer outlives the manager";
            }
        }
        // Whatever the order was, no texture and no child window may be left once all four steps
        // are done.
        EXPECT_EQ(host->graphics().liveTextures(), 0);
        EXPECT_FALSE(GetWindow(window.handle(), GW_CHILD));
        // The next round needs a manager again. After the last order, next_permutation reports
        // false and the loop ends.
        startManager();
    } while (std::ranges::next_permutation(order).found);
}

} // namespace
} // namespace Tollerwyn::Video
