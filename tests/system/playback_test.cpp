/*
 * Drives a whole player, with its transport, tracks, views and device interfaces, and checks which
 * frame each view ends up showing. The clips are numbered from a chosen first number, so one
 * number read from the picture tells both the clip and the frame in it. With the transport
 * stopped, a test locates and waits for the still. With it running, the Playing fixture sends the
 * ticks itself and compares each picture with the time it was drawn for. The later tests cover
 * decode counts, edits, rendering on request, several players side by side and the player's
 * answers outside its normal life.
 */
#include "morvelt/prores_codec.h"
#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/player_rig.h"
#include "tests/support/render_target.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Tollerwyn::Test {
namespace {

using namespace Host;

// The second clip counts from 100, so a number of 100 or more proves that the edit has arrived.
TEST(Playback, StillsSurviveTogglingSuspendingAndEditing)
{
    PlayerRig rig;
    const VideoStream other = rig.open(makeJpegClip(100));
    const auto track = rig.addClip(makeJpegClip());
    rig.transport().locate(0.2);
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(5));

    screen.output().setEnabled(false);
    // Located while the output is off. When it is switched on again it must draw frame 10, not
    // bring back the 5 it showed last.
    rig.transport().locate(0.4);
    screen.output().setEnabled(true);
    EXPECT_TRUE(screen.comesToShow(10));
    EXPECT_EQ(screen.locate(1.6).number, 40);

    for (const bool stopClock : {false, true}) {
        rig.control().suspend(stopClock);
        // The last value is where in the clip the track starts. The playhead is still at 1.6 s,
        // which is frame 40, so the first round shows 100 + 40 and the second, 0.2 s or five
        // frames further in, shows 145.
        track->setClips({{other.handle, 0, 2, stopClock ? 0.2 : 0.0}});
        EXPECT_EQ(rig.control().refreshRegistrant(track.get()), Result::Ok);
        rig.control().resume();
        EXPECT_TRUE(screen.comesToShow(stopClock ? 145 : 140));
    }
    // One frame after the start, with the five frames of the edit still in force: 100 + 5 + 1.
    EXPECT_EQ(screen.locate(0.04).number, 106);

    // The slot of 25 a second that holds this time starts at the frame before.
    EXPECT_EQ(screen.locate(0.1).number, 107);
    // At 5 a second a slot lasts 0.2 s, so the one that holds 0.1 s starts at 0 and the picture
    // becomes 100 + 5. The place itself has not moved.
    rig.control().setFrameRate(5, false);
    EXPECT_TRUE(screen.comesToShow(105));

    // A refresh for a track that is no longer registered must not bring it back.
    rig.control().removeRegistrant(track.get());
    rig.control().refreshRegistrant(track.get());
    EXPECT_TRUE(screen.comesToShow(kBlack));
}

TEST(Playback, AStillIsTheFrameUnderThePlayheadWhateverTheOffsetsAndTheMode)
{
    PlayerRig rig;
    rig.addClip(makeJpegClip());
    Screen screen(*rig.player), other(*rig.player);
    int frame = 0;
    // Normal comes twice, so that the way back from scrubbing is covered too.
    for (const auto mode : {PlaybackMode::Normal, PlaybackMode::Scrubbing, PlaybackMode::Normal}) {
        rig.control().setMode(mode);
        for (const auto& [offset, otherOffset] : {std::pair{0, 0}, {20, 20}, {0, 40}, {250, 100}, {-80, 0}}) {
            screen.setOffset(offset);
            other.setOffset(otherOffset);
            // Steps of 17 through 50 frames give a new frame in each of the 15 rounds (17, 34, 1,
            // 18 and so on), so a picture left from an earlier round cannot pass for the right
            // one.
            frame = (frame + 17) % 50;
            // A view that has not drawn yet, or whose pictures a change of offset trimmed, may be given the picture of
            // the place before while its own frame is decoded, as in a drag: what counts is the frame it comes to.
            screen.locate(frame / 25.0);
            EXPECT_TRUE(screen.comesToShow(frame)) << offset << ", " << otherOffset;
            EXPECT_TRUE(other.comesToShow(frame)) << offset << ", " << otherOffset;
        }
    }
    // At half speed the transport's 1.6 s are 0.8 s of the track, which is frame 20.
    rig.control().setSpeed(0.5);
    screen.locate(1.6, 0.5);
    EXPECT_TRUE(screen.comesToShow(20));
}

TEST(Playback, OutputsAsFarApartAsTheirOffsetsAllowShowEveryStillAndKeepTheirTexturesWithinBounds)
{
    PlayerRig rig;
    rig.addClip(makeJpegClip(0, 100));
    Screen screen(*rig.player), early(*rig.player);
    // Asks for far more than the player grants. The attribute read back tells what it granted, and
    // the bound on textures is worked out from that.
    early.setOffset(-1'000'000);
    AttributeValue offset;
    early.output().getAttribute("MilliSecondOffset", &offset);
    const int64_t smallest = offset.asInteger();
    EXPECT_GT(smallest, -1'000'000);
    EXPECT_LT(smallest, -250);

    // The output that lags keeps a texture for each sixtieth of a second between the two and two more, the other two.
    const auto kept = static_cast<long>(4 + std::ceil(static_cast<double>(-smallest) * 0.06));
    std::vector<long> textures;
    // Steps of 37 through 100 frames do not repeat within the 40 rounds, so each still has to be
    // fetched anew.
    for (int i = 0, frame = 0; i < 40; ++i) {
        frame = (frame + 37) % 100;
        // Stopped, an output shows the frame under the playhead: its offset applies only while the transport runs.
        // Right after the change of offset, the picture of the place before may be drawn while the frame comes.
        screen.locate(frame / 25.0);
        EXPECT_TRUE(screen.comesToShow(frame)) << frame;
        EXPECT_TRUE(early.comesToShow(frame)) << frame;
        textures.push_back(rig.application.context().graphics().liveTextures());
    }
    // Measured from the first still on, so textures that the player needs anyway do not count. The
    // bound turns milliseconds into sixtieths of a second: a granted offset of -500 would allow 30
    // + 4 more.
    EXPECT_LE(textures.back() - textures.front(), kept) << testing::PrintToString(textures);
    // The count must also have settled. One that still grew by a texture now and then could stay
    // within the bound for 40 stills and yet never stop.
    EXPECT_EQ(textures.back(), textures[textures.size() - 5]) << testing::PrintToString(textures);
}

// The tracks are added in the order of layers 1, 5 and 0, so it is the layer number and not the
// order of adding that decides which one is seen.
TEST(Playback, LayersShowTheirMediaAtEachCutAndBlackInTheGap)
{
    PlayerRig rig;
    const auto top = rig.open(makeJpegClip(100)).handle, middle = rig.open(makeJpegClip(200)).handle;
    // At half the project's rate, each of its frames is shown twice.
    const auto bottom = rig.open(makeJpegClip(300, 50, "25/2")).handle;
    // From 0.2 s to 0.8 s, starting 0.4 s into the clip. At frame 10 it is five frames into the
    // track, so it shows 200 + 5 + 10 = 215. Before that the top layer hides it.
    rig.addTrack({{middle, 0.2, 0.8, 0.4}}, 1);
    rig.addTrack({{top, 0, 0.4}, {top, 2, 2.4, 1}}, 5);
    rig.addTrack({{bottom, 1, 3}}, 0);
    rig.transport().locate(9);
    Screen screen(*rig.player);

    // Frames 9 and 10 lie on either side of the end of the top clip, 19 and 20 of the middle one,
    // and 24 and 25 of the gap. The bottom clip moves on every second frame: frame 49 is 24 frames
    // after its start and shows 300 + 12. At 60 it comes out from under the top layer with 317, as
    // its count went on while it was hidden.
    const std::pair<int, int> cuts[] = {{0, 100},     {9, 109},  {10, 215}, {19, 224}, {20, kBlack},
                                        {24, kBlack}, {25, 300}, {26, 300}, {27, 301}, {49, 312},
                                        {50, 125},    {59, 134}, {60, 317}, {74, 324}, {75, kBlack}};
    for (const auto& [frame, number] : cuts)
        EXPECT_EQ(screen.locate(frame / 25.0).number, number) << "at frame " << frame;
}

TEST(Playback, ANarrowPictureIsCentredBetweenBlackBars)
{
    PlayerRig rig;
    rig.addClip(makeClip("white.mov", "-f lavfi -i color=white:s=1440x1080:d=0.2 -c:v mjpeg -pix_fmt yuvj420p"));
    Screen screen(*rig.player, {1920, 1080});
    ASSERT_TRUE(screen.locate(0.04).frameTime);
    const Bitmap picture = screen.picture();
    // At full height the picture is 1440 wide, which leaves (1920 - 1440) / 2 = 240 columns on
    // each side. The columns checked are the last of each bar and the first and last of the
    // picture, in the top and bottom rows.
    for (const int y : {0, 1079}) {
        for (const int x : {0, 239, 1680, 1919})
            EXPECT_EQ(picture.at(x, y), kOpaqueBlack) << x << ", " << y;
        // White has been through JPEG and a colour conversion, so it need not come out as exactly
        // 255.
        for (const int x : {240, 1679})
            EXPECT_GT(greenOf(picture.at(x, y)), 250) << x << ", " << y;
    }
}

TEST(Playback, TheTimeCodeIsDrawnOnlyWhenAskedForAndCountsFrames)
{
    PlayerRig rig;
    Screen screen(*rig.player);
    const auto pixelsAt = [&](double position) {
        screen.locate(position);
        const Bitmap picture = screen.picture();
        return std::vector(picture.row(0), picture.row(picture.size().height));
    };
    // No track is loaded, so the picture is black and whatever is drawn later is the time code
    // alone.
    EXPECT_EQ(screen.locate(1).number, kBlack);
    rig.player->preferences().setTimeCode(true);
    // 3723.5 s is 1:02:03 and a half. At 25 a second the half falls within frame 12, which runs
    // from .48 to .52, so the first comparison stays in that frame and the second is in the next.
    const auto frame12 = pixelsAt(3723.5);
    EXPECT_TRUE(pixelsAt(3723.48) == frame12);
    EXPECT_TRUE(pixelsAt(3723.52) != frame12);
}

TEST(Playback, AClipThatCannotBeOpenedIsBlackAndTheOthersPlay)
{
    PlayerRig rig;
    const auto good = rig.open(makeJpegClip(100)).handle;
    const MediaFile unknownCodec(rig.application, makeClip({.name = "numbered.mov", .codec = "-c:v png", .frames = 5}));
    const MediaFile soundOnly(rig.application, makeClip("sound.mp4", "-f lavfi -i sine=d=0.2"));
    const auto undecodable = adopt(unknownCodec.info().getVideoStream(0));
    const auto pictureless = adopt(soundOnly.info().getStreamHandle());
    // Each bad clip lasts five frames, and frames 6, 11 and 16 fall one in each. The good clip
    // surrounds them.
    const auto track = rig.addTrack(
        {{good, 0, 0.2}, {undecodable, 0.2, 0.4}, {pictureless, 0.4, 0.6}, {nullptr, 0.6, 0.8}, {good, 0.8, 2}});
    {
        Screen screen(*rig.player);
        for (const int frame : {6, 11, 16}) {
            // A good frame in between makes sure that the black is drawn anew for each bad clip,
            // and is not left over from the one before.
            EXPECT_EQ(screen.locate(0.16).number, 104);
            EXPECT_EQ(screen.locate(frame / 25.0).number, kBlack) << frame;
        }
        rig.transport().start();
        rig.transport().stop();
        // 25 frames after the start of the last clip at 0.8 s. The bad clips, and the short run
        // before, have not stopped the player from playing.
        EXPECT_EQ(screen.locate(1.8).number, 125);
    }
    rig.player.reset();
}

/// Plays under a transport whose ticks the test sends, so that it knows where the playhead is at any time.
class Playing : public testing::Test {
protected:
    static constexpr double kRate = 25;

    /// The clip over and over, for as long as a test may wait.
    void loop(const std::filesystem::path& path)
    {
        const VideoStream video = rig.open(path);
        // Kept for expectToFollowTheClock, which needs the length of a round to turn the number in
        // a picture into a count that goes on.
        frameCount = static_cast<int>(video.frameCount);
        std::vector<Clip> clips;
        for (double start = 0; start < 300; start += video.duration())
            clips.push_back({video.handle, start, start + video.duration()});
        rig.addTrack(std::move(clips));
    }

    // The transport must be told the place before it starts. After that timerAtZero is the timer's
    // reading at which the transport would have been at 0: started at 31 with the timer at 100, it
    // is 69.
    void startAt(double position)
    {
        rig.transport().locate(position);
        rig.transport().start();
        timerAtZero = Platform::millisecondTimerSeconds() - position;
    }

    template <class Condition>
    bool playUntil(Condition condition)
    {
        // The transport gets a tick each time the condition is tried, so time goes on only while
        // the test waits here. The two values belong together: the transport's time, and the
        // timer's reading at that moment.
        return waitUntil([&] {
            const double now = Platform::millisecondTimerSeconds();
            rig.transport().tick(now - timerAtZero, now);
            return condition();
        });
    }

    /// Plays until 20 frames have been shown exactly when they were due. A loaded machine may be late with others, and
    /// then repeats an earlier one; none may come early or go back. Answers how far ahead pictures were drawn at most.
    double expectToFollowTheClock(Screen& screen, double speed = 1, double leastLead = 0)
    {
        // Within 4 ms of its end, a frame may already give way to the next.
        constexpr double kEarly = 0.0041 * kRate;
        // A set, so that a frame shown at several blanks counts once towards the 20.
        std::set<int> punctual;
        double lead = 0;
        int last = -1;
        EXPECT_TRUE(playUntil([&] {
            for (const Shown& shown : screen.takeHistory()) {
                const double position = (shown.transport.referenceTime - timerAtZero) * speed;
                // Passes over pictures drawn while stopped, or for a place from before the last
                // start or change of speed, since their position does not fit the present clock.
                if (!shown.transport.running || std::abs(shown.transport.position - position) > 1e-6)
                    continue;
                const double due = position * kRate;
                // How long before the moment it was meant for the picture was put up.
                lead = std::max(lead, shown.transport.referenceTime - shown.presentedAt);
                // Counted on from the clip's first round.
                const int frame =
                    static_cast<int>(std::floor((due + kEarly - shown.number) / frameCount)) * frameCount +
                    shown.number;
                // Due at 123 in rounds of 50, the number 22 counts as frame 122 and is a late one,
                // while 23 is frame 123 and punctual. A number ahead of its time, such as 25,
                // falls back a whole round to 75 and so lands in the other branch, where it fails
                // unless it repeats the last frame.
                if (shown.number >= 0 && frame > due - 1) {
                    EXPECT_GE(frame, last);
                    punctual.insert(last = frame);
                } else if (!punctual.empty()) {
                    // A late picture may only repeat the last punctual one. Before the first
                    // punctual frame there is nothing to compare with, so late ones are let pass.
                    EXPECT_EQ(shown.number, last % frameCount) << "due: " << due;
                }
            }
            // With a least lead given, the play goes on until some picture was that early, so a
            // new offset has time to take effect.
            return punctual.size() >= 20 && lead >= leastLead;
        }));
        return lead;
    }

    // With manual ticks nothing but playUntil moves the transport's time on.
    PlayerRig rig{kRate, {.ticks = Transport::Ticks::Manual}};
    int frameCount = 0;
    double timerAtZero = 0;
};

TEST_F(Playing, TheNumbersFollowTheClockAtAnySpeedAndAfterALocate)
{
    loop(makeJpegClip());
    Screen screen(*rig.player);
    startAt(0.4);
    expectToFollowTheClock(screen);
    // Located while it runs, without a stop in between.
    startAt(31);
    expectToFollowTheClock(screen);

    rig.transport().stop();
    rig.control().setSpeed(2);
    // The transport's 3 s are 6 s of the track at double speed. The expected position is worked
    // out the same way, by multiplying with the speed.
    startAt(3);
    expectToFollowTheClock(screen, 2);
    rig.transport().stop();
    // Stopped again, the speed still counts: 0.2 * 2 * 25 = 10.
    EXPECT_EQ(screen.locate(0.2, 2).number, 10);
}

TEST_F(Playing, AnOffsetShowsEachFrameThatMuchEarlier)
{
    loop(makeJpegClip());
    Screen screen(*rig.player);
    startAt(0);
    // A picture is drawn for the blank after the coming one.
    constexpr double kTwoBlanks = 2.0 / 60 + 0.004;
    EXPECT_LT(expectToFollowTheClock(screen), kTwoBlanks);
    screen.setOffset(40);
    // Checked from both sides: the play ends only once a picture led by at least 40 ms, and none
    // may lead by more than that and the two blanks.
    EXPECT_LT(expectToFollowTheClock(screen, 1, 0.040), 0.040 + kTwoBlanks);
}

TEST_F(Playing, GoesOnAfterScrubbingEditingAndSuspending)
{
    loop(makeJpegClip());
    Screen screen(*rig.player);
    screen.setOffset(100);
    startAt(0);
    expectToFollowTheClock(screen);
    // The transport is not stopped or located from here on, and timerAtZero stays the same. After
    // each interruption the pictures must be those of a run that was never interrupted.
    rig.control().setMode(PlaybackMode::Scrubbing);
    rig.addTrack({});
    rig.control().setMode(PlaybackMode::Normal);
    expectToFollowTheClock(screen);
    rig.control().suspend(true);
    rig.control().resume();
    expectToFollowTheClock(screen);
}

/// A ProRes codec that writes nothing, and notes which samples it is given.
class CountingCodec final : public Implements<IHostProResCodec> {
public:
    /// Playback asks for 10 bits, in blocks of six pixels.
    int32_t rowBytes(uint32_t width, PixelFormat format, uint32_t) override
    {
        // Six pixels take 16 bytes, and a block begun counts as whole: a width of 320 needs 54
        // blocks, or 864 bytes. Any other format is answered with -1.
        return format == PixelFormat::V210 ? static_cast<int32_t>((width + 5) / 6 * 16) : -1;
    }
    int32_t initialize(uint32_t, uint32_t) override { return 0; }
    void end() override {}

    int32_t decode(const uint8_t* source, uint32_t size, IVideoFrame*, uint32_t, uint32_t) override
    {
        const std::lock_guard lock(mutex);
        // Keeps a copy of the whole sample, as its bytes are what tells one frame from another: a
        // frame decoded twice leaves two equal entries.
        samples.emplace_back(source, source + size);
        return 1;
    }

    std::mutex mutex;
    std::vector<std::string> samples;
};

/// A player of 30 numbered frames in ProRes, whose decodes the codec counts.
struct CountedPlayer {
    // Declared before the rig, whose class factory hands it out, so it exists first and goes last.
    // The factory also holds on to this object's address, so a CountedPlayer must stay where it
    // was made.
    const IPtr<CountingCodec> codec = makeObject<CountingCodec>();
    PlayerRig rig{25, {.ticks = Transport::Ticks::Manual, .addClasses = [this](ClassRegistry& classes) {
                           classes.add(IHostProResCodec::kCategory, IHostProResCodec::kClassName,
                                       [this] { return IPtr<IUnknown>(codec); });
                       }}};

    CountedPlayer()
    {
        rig.addClip(makeClip({.name = "numbered.mov", .codec = "-c:v prores -pix_fmt yuv422p10le", .frames = 30}));
    }
    // Returns a copy made under the lock, so the caller can count in peace while decodes may still
    // add to the list.
    std::vector<std::string> samples()
    {
        const std::lock_guard lock(codec->mutex);
        return codec->samples;
    }
};

TEST(Playback, TwoOutputsCostOneDecodePerFrameAndLeaveNoTexture)
{
    CountedPlayer counted;
    PlayerRig& rig = counted.rig;
    // Past the clip's end, so that no frame is decoded before the count: the decode of a still is left to finish, and
    // one that ended after the count had begun would leave its frames in the window unseen.
    rig.transport().locate(6);
    {
        Screen first(*rig.player), second(*rig.player);
        // The offset gives the two outputs different delays, and still one decode must serve both.
        second.setOffset(40);
        // From here on nothing makes the player forget its frames.
        first.locate(7);
        EXPECT_TRUE(counted.samples().empty());
        for (int frame = 0; frame < 30; ++frame) {
            const Shown shown = first.locate(frame / 25.0);
            ASSERT_TRUE(shown.frameTime);
            // Waits for the second view before the next locate. Otherwise it could miss a frame,
            // and the test would no longer show that both views were served by the one decode.
            ASSERT_TRUE(waitUntil([&] { return second.latest() && second.latest()->frameTime == shown.frameTime; }));
        }
        // Shows that the counter does count textures, without which the 0 at the end would prove
        // little.
        EXPECT_GT(rig.application.context().graphics().liveTextures(), 1);
        // Closing a view changes the outputs' delays, after which the player decodes afresh.
        const std::vector<std::string> samples = counted.samples();
        // Thirty different samples mean that no frame was left out, and thirty in all that none
        // was decoded twice.
        EXPECT_EQ(std::set(samples.begin(), samples.end()).size(), 30U);
        EXPECT_EQ(samples.size(), 30U);
    }
    // The application lives on, so the textures must go with the player and not with the graphics
    // device.
    rig.player.reset();
    EXPECT_EQ(rig.application.context().graphics().liveTextures(), 0);
}

TEST(Playback, AnEditTakesEffectAtItsCommit)
{
    PlayerRig rig;
    const auto below = rig.addClip(makeJpegClip());
    // On layer 1, so it covers the clip below once it is in the playlist. Its numbers start at
    // 100.
    const auto above = makeObject<Track>(std::vector<Clip>{{rig.open(makeJpegClip(100)).handle, 0, 1}}, 1);
    auto edit = adopt(rig.player->device().createPlaylistEdit());
    {
        Screen screen(*rig.player);
        // Neither a null track nor a commit without changes is accepted.
        EXPECT_FALSE(edit->addSource(0, nullptr) || edit->commit());
        edit->addSource(0, above.get());
        // The track has been added to the edit, but without a commit the view still shows the clip
        // below.
        EXPECT_EQ(screen.locate(0.4).number, 10);
        EXPECT_TRUE(edit->commit());
        EXPECT_TRUE(screen.comesToShow(110));

        edit->clear();
        edit->discard();
        // Comes after the discard, so it is the only change waiting when the edit is released.
        edit->removeSource(0, above.get());
        edit->setCommitOnRelease(true);
        // The assignment lets go of the old edit, which commits the removal as it was told to, and
        // the clip below comes back.
        edit = adopt(rig.player->device().createPlaylistEdit());
        EXPECT_TRUE(screen.comesToShow(10));
    }
    // An edit may outlive its player. It must still answer, and its commit then reports failure.
    edit->clear();
    rig.player.reset();
    EXPECT_FALSE(edit->commit());
}

TEST(Playback, RendersEachFrameOnRequestAndThenGivesTheWindowBack)
{
    PlayerRig rig;
    const auto track = rig.addClip(makeJpegClip());
    // Held by the test itself, as it is used again after the player has ended.
    const IPtr<IExportVideoSource> source(rig.player->device().getPlaybackModel()->getRenderControl());
    const auto target = makeObject<RenderTarget>(Size{320, 180});
    const auto render = [&](int64_t frame) {
        const MediaTime time{frame, 25};
        // -1 stands for a read that was refused, as against a picture that was rendered.
        return source->read(&time, target.get()) ? frameNumberOf(target->picture()) : -1;
    };
    const MediaTimeRange range{0, 50, 25};
    const ExportVideoDescription description = target->description();
    {
        Screen screen(*rig.player);
        EXPECT_EQ(screen.locate(0.4).number, 10);
        // Refused as long as the player neither is in the mode for it nor has been prepared.
        EXPECT_EQ(render(0), -1);

        rig.control().setMode(PlaybackMode::RenderOnRequest);
        source->prepare(&range, &description);
        EXPECT_FALSE(screen.output().isEnabled());
        // While rendering, the host's edits are turned away.
        EXPECT_EQ(rig.control().refreshRegistrant(track.get()), Result::False);
        // One after another, then with gaps, then back to 5: the order of the requests must not
        // matter.
        for (const int frame : {0, 1, 2, 3, 11, 19, 27, 28, 49, 5})
            EXPECT_EQ(render(frame), frame);
        // Nothing that the host does meanwhile may reach the rendered pictures.
        rig.transport().locate(0.8);
        // Neither this offset nor the locate before it may shift a rendered frame. The next read
        // names its own time, and must get just that.
        screen.setOffset(40);
        EXPECT_EQ(render(30), 30);
        rig.control().suspend(true);
        EXPECT_EQ(render(40), 40);
        rig.control().resume();
        // The clip's last frame is 49, so this one lies just past its end.
        EXPECT_EQ(render(50), kBlack);

        source->finish(nullptr);
        rig.control().setMode(PlaybackMode::Normal);
        // The window comes back at the place located during the rendering, 0.8 s or frame 20, and
        // not at the 10 it showed before.
        EXPECT_TRUE(screen.comesToShow(20));
        // Left unfinished on purpose: the player ends with a render still prepared, and after that
        // a read must fail and finish() must still return.
        source->prepare(&range, &description);
    }
    rig.player.reset();
    EXPECT_EQ(render(1), -1);
    source->finish(nullptr);
}

TEST(Player, KeepsMakingViewsAfterAnotherPlayerEnds)
{
    PlayerRig rig;
    rig.addClip(makeJpegClip());
    rig.transport().locate(0.4);
    std::optional<Player> other(std::in_place, rig.application, 25);
    // The first round runs beside the other player and the second after its end, each with a new
    // view.
    for (const bool otherEnds : {false, true}) {
        if (otherEnds)
            other.reset();
        Screen screen(*rig.player);
        EXPECT_TRUE(screen.comesToShow(10));
    }
    Screen first(*rig.player);
    // Made while a view of the first player is open, which must not disturb that view's picture.
    const Player third(rig.application, 25);
    EXPECT_TRUE(first.comesToShow(10));
}

TEST(Player, PlaysOnWhileAnotherRendersOnRequestOrClosesItsView)
{
    PlayerRig rig;
    rig.addClip(makeJpegClip());
    Screen screen(*rig.player);
    ASSERT_TRUE(screen.comesToShow(0));
    Player other(rig.application, 25);
    const VideoStream video = rig.open(makeJpegClip(100));
    const auto track = makeObject<Track>(std::vector<Clip>{{video.handle, 0, video.duration()}});
    other.addTrack(*track);

    IExportVideoSource& source = *other.device().getPlaybackModel()->getRenderControl();
    const auto target = makeObject<RenderTarget>(Size{64, 36});
    const ExportVideoDescription description = target->description();
    const MediaTimeRange range{0, 3, 25};
    source.prepare(&range, &description);
    // The end of the range is not part of it, so this reads frames 0, 1 and 2.
    for (MediaTime time{0, 25}; time.value < range.end; ++time.value)
        EXPECT_TRUE(source.read(&time, target.get()));
    source.finish(nullptr);
    rig.transport().locate(0.4);
    EXPECT_TRUE(screen.comesToShow(10));

    std::optional<Screen> otherScreen(std::in_place, other);
    // Both players follow the application's one transport, so the other one is at 0.4 s too and
    // shows frame 10 of its own clip.
    EXPECT_TRUE(otherScreen->comesToShow(110));
    // Closes only the other player's view. The first must go on drawing for the next locate.
    otherScreen.reset();
    rig.transport().locate(0.8);
    EXPECT_TRUE(screen.comesToShow(20));
}

TEST(Player, AnswersBeforeAndAfterItIsInitialised)
{
    const Application application;
    const auto control = application.module().create<IPlayerControl>(ClassId::kVideoPlayer);
    const auto component = query<IHostedComponent>(control);
    const auto state = query<IPersistentState>(control);
    const auto saved = makeObject<NumberAttributes>();
    IEmbeddedView* view = nullptr;
    // The player does not offer this interface, so the query has to come back empty.
    EXPECT_FALSE(query<IAttributesListener>(control));
    EXPECT_EQ(control->setSpeed(2), Result::False);
    EXPECT_EQ(state->saveState(saved.get()), Result::False);
    EXPECT_EQ(control->rescanOutputs(), 0U);
    EXPECT_EQ(query<IViewFactory>(control)->createView(kVideoViewName, nullptr, &view), Result::NotImplemented);
    // A missing context is refused and does not count as the one initialisation allowed, so the
    // next call can still succeed.
    EXPECT_EQ(component->initialize(nullptr), Result::False);

    ASSERT_EQ(component->initialize(application.context().asUnknown()), Result::Ok);
    EXPECT_EQ(component->initialize(application.context().asUnknown()), Result::False);
    EXPECT_EQ(query<IViewFactory>(control)->createView("Other", nullptr, &view), Result::NotImplemented);
    for (const double rate : {0.0, -25.0, HUGE_VAL, std::nan(""), 30.0})
        EXPECT_EQ(control->setFrameRate(rate, false), Result::False) << rate;

    // Nothing has been saved in it yet, and a missing entry leaves the speed at 1.
    state->loadState(saved.get());
    EXPECT_EQ(control->getSpeed(), 1.0);
    control->setSpeed(1.5);
    state->saveState(saved.get());
    EXPECT_EQ(doubleOf(*saved, "Speed"), 1.5);
    saved->put("Speed", 0.96);
    state->loadState(saved.get());
    EXPECT_EQ(control->getSpeed(), 0.96);
    // The speed may also be stored as a whole number.
    saved->put("Speed", int64_t{2});
    state->loadState(saved.get());
    EXPECT_EQ(control->getSpeed(), 2.0);
    // A speed that is not positive and finite changes nothing, also when it is loaded.
    for (const double speed : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
        EXPECT_EQ(control->setSpeed(speed), Result::False) << speed;
        saved->put("Speed", speed);
        state->loadState(saved.get());
        EXPECT_EQ(control->getSpeed(), 2.0) << speed;
    }

    const auto preferences = makeObject<Preferences>();
    IPlaybackModel& model = *query<IVideoDevice>(control)->getPlaybackModel();
    EXPECT_TRUE(query<IAttributesHost>(control)->attachAttributes(preferences.get()));
    // One set of attributes at a time: a second attach is refused, even of the same object.
    EXPECT_FALSE(query<IAttributesHost>(control)->attachAttributes(preferences.get()));
    EXPECT_EQ(query<IAttributesContainer>(control)->getAttributes(), preferences->getAttributes());
    EXPECT_TRUE(model.isTimeCodeShown());
    // The change must reach the player through what was attached before, without a new attach.
    // Both numbers are exact in binary, so they can be compared with == after any change of
    // precision.
    preferences->setTimeCode(false, {0.25, 0.75});
    PointF position;
    model.getTimeCodePosition(&position);
    EXPECT_TRUE(!model.isTimeCodeShown() && position.x == 0.25 && position.y == 0.75);

    // It is released while it plays, and without being terminated.
    adopt(control->outputAt(0))->setEnabled(true);
    // What was made last is released first, so the player goes while the transport runs and before
    // the application does.
    application.context().transport().start();
}

} // namespace
} // namespace Tollerwyn::Test
