/*
 * Drives the thumbnail manager, its caches and the frame factory as a host would, and checks
 * pictures by the frame number that can be read from them. A request fills the memory cache with a
 * range of frames, while a build writes a record file of small pictures on a grid of twelve
 * frames; a lookup tries memory first, then the record. The manager works on a thread of its own,
 * so the tests wait for its events, and hold that thread inside a listener where order matters.
 * The last tests do without the fixture and use an uninitialised manager or the command line.
 */
#include "host/thumbnails/stream_thumbnails.h"
#include "host/thumbnails/thumbnail_maker.h"
#include "host/thumbnails/thumbnail_service.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/support/player_rig.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <tuple>

namespace Tollerwyn::Test {
namespace {

using namespace Host;
using Stage = RecordFile::Stage;
using Ids = std::vector<uint32_t>;

// The numbers expected below rest on its 50 frames. At a step of twelve a record of it holds
// frames 0, 12, 24, 36 and 48, and the last frame, 49, besides: six pictures.
const NumberedClip kUsualClip = seekableClip();

// Below zero, so it equals no frame's number, and an absent picture shows up as a failed
// comparison rather than as an exception.
constexpr int kNoPicture = -3;

int numberIn(const std::optional<Bitmap>& picture)
{
    return picture ? frameNumberOf(*picture) : kNoPicture;
}

/// The first picture of a file as ffmpeg sees it.
Bitmap decodePicture(const std::filesystem::path& path, Size size)
{
    const TemporaryDirectory folder;
    outputOf("ffmpeg -v error -i " + shellWord(path) + " -frames:v 1 -pix_fmt bgra -f rawvideo " +
             shellWord(folder / "raw"));
    const std::vector<uint8_t> bytes = readFile(folder / "raw");
    Bitmap picture(size);
    // The copy below takes all rows in one go, which fits only a buffer of exactly this many
    // bytes: 640 by 360 at four bytes a pixel makes 921600.
    if (bytes.size() != size_t{picture.rowBytes()} * size.height)
        throw std::runtime_error("the picture has another size");
    std::memcpy(picture.row(0), bytes.data(), bytes.size());
    return picture;
}

struct OpenFile {
    OpenFile(const Application& application, const std::filesystem::path& path) : file(application, path) {}

    // The order of these members matters, as each is initialised from the one before it: the
    // stream comes from the file, the thumbnails from the stream, the cache from the thumbnails.
    // They are destroyed in reverse.
    MediaFile file;
    VideoStream video = file.video();
    StreamThumbnails thumbnails{video};
    IStreamThumbnailCache& cache = thumbnails.cache();
};

/// A listener of the plain kind, that keeps the thread which calls it until it is opened.
struct Gate final : Implements<IThumbnailCacheListener> {
    // Both notices end in the same wait, so a test need not know which of them the manager sends
    // first.
    void thumbnailsChanged(IUnknown*, uint32_t) override { workFinished(); }
    void workFinished() override
    {
        // Set before the wait, so that the test can tell when the thread is inside. It is not
        // reset: after the first visit waitForVisitor answers at once, and after the opening later
        // visits pass straight through.
        isHolding = true;
        EXPECT_TRUE(waitUntil([&] { return isOpen.load(); }));
    }
    bool waitForVisitor() const
    {
        return waitUntil([&] { return isHolding.load(); });
    }

    std::atomic<bool> isHolding = false;
    std::atomic<bool> isOpen = false;
};

/// A host's own object of the interface, which must never be taken for one of the module's.
struct ForeignCache final : Implements<IStreamThumbnailCache> {
    IThumbnailBitmap* getFrame(int32_t) override { return nullptr; }
    bool openForReading() override { return false; }
    bool isBusy() override { return false; }
    bool requestBuild(uint32_t) override { return false; }
    bool close() override { return true; }
    Result discard() override { return Result::False; }
    bool setStorage(IThumbnailCacheFile*) override { return false; }
    bool setBitmapAllocator(IThumbnailBitmapAllocator*) override { return false; }
};

class Thumbnails : public testing::Test {
protected:
    // This body runs before the members are destroyed. A test that an assertion ended early may
    // have left the manager's thread in the gate, and the service could not end while its thread
    // is held there.
    ~Thumbnails() override { gate.isOpen = true; }

    Result request(uint32_t id, const OpenFile& source, int32_t first, int32_t last, int32_t step = 1,
                   ThumbnailRect rect = {0, 0, 128, 72})
    {
        // The manager writes the rounded rectangle back through this pointer. It gets the address
        // of the parameter, a copy, so the caller's rectangle stays as it was.
        return service.requester().requestThumbnails(id, source.video.handle.get(), first, last, step, &rect);
    }
    bool waitForRequest(uint32_t id)
    {
        return waitUntil([&] { return std::ranges::count(service.events().finishedRequests, id) > 0; });
    }
    void fetch(const OpenFile& source, int32_t first, int32_t last, int32_t step = 1,
               ThumbnailRect rect = {0, 0, 128, 72})
    {
        // A new id for each fetch, since waitForRequest looks through all events so far and would
        // take an earlier finish of the same id for this one.
        const uint32_t id = manager.createRequest();
        ASSERT_EQ(request(id, source, first, last, step, rect), Result::Ok);
        ASSERT_TRUE(waitForRequest(id));
    }
    /// Answers whether the record had to be built.
    bool openRecord(const OpenFile& source)
    {
        // A new object for each opening, so that its stage tells of this opening alone: None means
        // that the file was usable as it stood and no build was begun.
        const auto record = makeObject<RecordFile>(recordPath);
        service.openRecord(source.cache, *record);
        record->commit();
        return record->stage() != Stage::None;
    }
    static void expectRecordOf(const OpenFile& source)
    {
        // A lookup in the record goes down to the grid: frame 35 gives 24. Frame 49 gives 48,
        // although the record also has a picture of 49 itself.
        for (int frame = 0; frame < source.video.frameCount; ++frame)
            ASSERT_EQ(numberIn(source.thumbnails.picture(frame)), frame / 12 * 12) << frame;
    }

    // Members are destroyed from the last to the first, so the service goes while the clip, the
    // application and the gate that its thread may be using still exist. The folder goes last,
    // after whatever has a record open in it.
    const TemporaryDirectory folder;
    const std::filesystem::path recordPath = folder / "clip.v2cache";
    Gate gate;
    const Application application;
    const OpenFile clip{application, makeClip(kUsualClip)};
    const ThumbnailService service{application};
    IThumbnailCacheManager& manager = service.manager();
};

TEST_F(Thumbnails, TheFactoryGivesTheAskedFrameOnAWalkWithJumps)
{
    // The factory rounds an odd size up to even numbers, 101 by 57 to 102 by 58, whereas the
    // rectangle of a request is rounded down.
    const ThumbnailMaker maker(application, clip.video, {101, 57});
    // The generator starts from a fixed seed, so a failing walk can be repeated exactly.
    EXPECT_EQ(maker.picture(3).value().size(), (Size{102, 58}));
    std::mt19937 random(1);
    for (const bool active : {false, true, false}) {
        EXPECT_EQ(maker.factory().setActive(active), okIf(active));
        for (int step = 0, frame = 0; step < 120; ++step, ++frame) {
            // One step in eight jumps to somewhere from -1 to 50, which takes in the frame on
            // either side of the clip's 0 to 49. The cast comes before the subtraction, as an
            // unsigned 0 less 1 would wrap. Without a jump the walk may also run on past the end,
            // where no picture is due.
            if (random() % 8 == 0)
                frame = static_cast<int>(random() % 52) - 1;
            ASSERT_EQ(numberIn(maker.picture(frame)), frame >= 0 && frame < 50 ? frame : kNoPicture) << frame;
        }
    }

    // Opened anew while it reads ahead, at the clip's own size.
    maker.factory().setActive(true);
    ASSERT_TRUE(maker.picture(20) && maker.picture(21));
    // The manager is not a stream, so this is refused. The proper open that follows must drop what
    // was read ahead, or picture 21 could come back at 102 by 58.
    EXPECT_EQ(maker.factory().open(&manager, &clip.video.displaySize), Result::Unexpected);
    ASSERT_EQ(maker.factory().open(clip.video.handle.get(), &clip.video.displaySize), Result::Ok);
    EXPECT_EQ(maker.picture(21).value().size(), clip.video.displaySize);
    EXPECT_EQ(numberIn(maker.picture(22)), 22);
}

TEST_F(Thumbnails, EveryRoadHasFfmpegsColours)
{
    // Four bars, each 160 wide, make a picture of 640 by 360. Flat areas keep scaling and
    // compression from disturbing the colours that are compared.
    const std::string patches =
        "-f lavfi -i \"color=0xC03020:s=160x360[a];color=0x20B040:s=160x360[b];"
        "color=0x3050D0:s=160x360[c];color=0xE0D090:s=160x360[d];[a][b][c][d]hstack=4\" -frames:v 2 ";
    const std::string hdPatches = patches + "-vf scale=1280:720 ";
    // JPEG is BT.601 at full range at every size; the stream's own colours count where the file states none.
    std::vector<std::pair<std::filesystem::path, Size>> clips{
        {makeClip("patches.mov", patches + "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p"), {640, 360}},
        {makeClip("patches_hd.mov", hdPatches + "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p"), {1280, 720}},
    };
    // The clips that follow are added only if the usual clip has the default codec. The first two
    // name their matrix in the file, with write_colr switched on; the full-range ones have it
    // switched off, so that only the stream tells.
    if (kUsualClip.codec == NumberedClip().codec) {
        for (const char* matrix : {" -colorspace bt709", " -colorspace smpte170m"})
            clips.emplace_back(makeClip("patches.mp4", patches + kUsualClip.codec + matrix + " -movflags +write_colr"),
                               Size{640, 360});
        for (const Size size : {Size{640, 360}, Size{1280, 720}}) {
            const std::string fullRange = " -vf scale=" + std::to_string(size.width) + ":" +
                                          std::to_string(size.height) +
                                          ":out_range=pc:out_color_matrix=bt709 -pix_fmt yuvj420p -colorspace bt709 "
                                          "-movflags -write_colr";
            clips.emplace_back(makeClip("patches_full.mp4", patches + kUsualClip.codec + fullRange), size);
        }
    }
    for (const auto& [path, size] : clips) {
        const OpenFile source(application, path);
        const Bitmap expected = decodePicture(path, size);
        const auto expectColours = [&, &path = path, &size = size](const char* road,
                                                                   const std::optional<Bitmap>& picture) {
            ASSERT_TRUE(picture) << road;
            // Odd eighths of the width are the middles of the bars: 80, 240, 400 and 560 of 640,
            // or 20, 60, 100 and 140 of 160. Row 20 lies inside the lowest of the three pictures
            // too, which is 40 high.
            for (const int eighth : {1, 3, 5, 7}) {
                const Argb ours = picture->at(picture->size().width * eighth / 8, 20);
                const Argb theirs = expected.at(size.width * eighth / 8, size.height / 2);
                for (const auto channel : {redOf, greenOf, blueOf, alphaOf})
                    EXPECT_NEAR(channel(ours), channel(theirs), 5) << road << " of " << path;
            }
        };
        expectColours("factory", ThumbnailMaker(application, source.video, {160, 90}).picture(0));
        // The header has length, rate and size but nothing of the colours. The record of the clip
        // before, if alike in those, would pass for this clip's own and show the wrong matrix.
        std::filesystem::remove(recordPath);
        openRecord(source);
        expectColours("record", source.thumbnails.picture(0));
        // The record now answers for frame 0. Once this request has put the frame into memory, the
        // same lookup takes it from there, which is the third road.
        fetch(source, 0, 0);
        expectColours("memory", source.thumbnails.picture(0));
    }
}

TEST_F(Thumbnails, ARangeGoesIntoTheMemoryCacheWhichComesBeforeTheRecord)
{
    openRecord(clip);
    // The rectangle is rounded down to 2, 4, 130, 76, hence 128 by 72. Odd frames then come from
    // memory under their own number; even ones fall back to the record, so that 26 gives 24 at 70
    // by 40.
    fetch(clip, 1, 49, 2, {3, 5, 131, 77});
    for (int frame = 0; frame < 50; ++frame) {
        const auto picture = clip.thumbnails.picture(frame);
        EXPECT_EQ(numberIn(picture), frame % 2 == 1 ? frame : frame / 12 * 12);
        EXPECT_EQ(picture.value().size(), frame % 2 == 1 ? (Size{128, 72}) : (Size{70, 40}));
    }

    // What is there at that height is not made again; what is lower is.
    const uint32_t id = manager.createRequest();
    // Pictures 72 high are there already and 36 are asked for, so the request is accepted but
    // reports no finish. The next one asks for 90, more than 72, and makes frame 1 anew.
    EXPECT_EQ(request(id, clip, 1, 9, 2, {0, 0, 64, 36}), Result::Ok);
    fetch(clip, 1, 1, 1, {0, 0, 160, 90});
    EXPECT_EQ(std::ranges::count(service.events().finishedRequests, id), 0);
    EXPECT_EQ(clip.thumbnails.picture(1).value().size(), (Size{160, 90}));

    // Refused in turn: an id that createRequest did not give, a step of zero, a right edge left of
    // the left one, a width of 1 that rounds down to nothing, and a cache of 4096 megabytes, which
    // is 2^32 bytes and one more than 32 bits can count.
    for (const Result refused :
         {request(id + 9, clip, 0, 0), request(id, clip, 0, 9, 0), request(id, clip, 0, 0, 1, {8, 0, 4, 8}),
          request(id, clip, 0, 0, 1, {2, 0, 3, 8}), manager.setMemoryCacheSize(4096)})
        EXPECT_EQ(refused, Result::False);
    ForeignCache foreign;
    ThumbnailRect rect{0, 0, 64, 36};
    EXPECT_EQ(service.requester().requestThumbnails(id, &foreign, 0, 9, 1, &rect), Result::False);

    // However far a range reaches, only the clip's own frames on its grid are made.
    fetch(clip, INT32_MIN, INT32_MAX, 2);
    // The grid starts at the first frame of the range, and INT32_MIN is even, so the even frames
    // are made. Their size tells them from the record's pictures, which have the same numbers
    // here.
    for (const int frame : {0, 24, 48}) {
        const auto picture = clip.thumbnails.picture(frame);
        EXPECT_EQ(numberIn(picture), frame);
        EXPECT_EQ(picture.value().size(), (Size{128, 72}));
    }

    // A ring of a megabyte holds four of these.
    ASSERT_EQ(manager.setMemoryCacheSize(1), Result::Ok);
    // A picture takes 320 * 180 * 4 = 230400 bytes, and 1048576 has room for four. Of the eleven
    // made, 8 to 11 remain; 1 and 7 have been pushed out and fall back to the record's frame 0.
    fetch(clip, 1, 11, 1, {0, 0, 320, 180});
    for (const int frame : {1, 7, 9, 11})
        EXPECT_EQ(numberIn(clip.thumbnails.picture(frame)), frame > 7 ? frame : 0);
    clip.cache.close();
    EXPECT_FALSE(clip.thumbnails.picture(11));
}

TEST_F(Thumbnails, RequestsFinishNewestFirstWithoutDuplicatesOrCancelledWork)
{
    manager.addListener(&gate);
    Ids ids;
    for (int count = 0; count < 4; ++count)
        ids.push_back(manager.createRequest());
    ASSERT_EQ(ids, (Ids{1, 2, 3, 4}));
    // The first request brings the thread into the gate, and the wait makes sure of it before the
    // others are sent. Those then queue up behind it, as the thread cannot take them.
    for (const uint32_t id : ids) {
        ASSERT_EQ(request(id, clip, static_cast<int32_t>(id), static_cast<int32_t>(id)), Result::Ok);
        ASSERT_TRUE(gate.waitForVisitor());
    }
    EXPECT_EQ(request(4, clip, 4, 4), Result::False);
    // An id that still waits is refused a second time, but a cancelled one is free again. Number 3
    // comes back as the newest request and for frame 30, so it runs before 4 and 2, and its old
    // frame 3 is not made.
    manager.cancelRequest(3);
    EXPECT_EQ(request(3, clip, 30, 30), Result::Ok);

    gate.isOpen = true;
    ASSERT_TRUE(waitForRequest(2));
    EXPECT_EQ(service.events().finishedRequests, (Ids{1, 3, 4, 2}));
    EXPECT_EQ(numberIn(clip.thumbnails.picture(30)), 30);
    EXPECT_FALSE(clip.thumbnails.picture(3));
}

TEST_F(Thumbnails, ARecordHasItsFormatAndIsUsedAgain)
{
    NumberedClip large = kUsualClip;
    large.width = 1920;
    large.height = 1080;
    large.frames = 100;
    EXPECT_TRUE(openRecord({application, makeClip(large)}));
    const std::vector<uint8_t> bytes = readFile(recordPath);
    // The header takes 68 bytes and a picture 280 * 40 = 11200. Frames 0 to 96 in steps of twelve
    // are nine pictures and frame 99 is the tenth: 68 + 10 * 11200 = 112068.
    ASSERT_EQ(bytes.size(), 112068u);
    // The fields are 32 bits wide, and the frame rate fills two of them: 0 and 0x40390000 are the
    // low and high halves of 25.0 as a double.
    const uint32_t header[] = {0x50656C6B, 0x56696443, 666, 100, 0,  0,  0x40390000, 1920, 0,
                               1080,       0,          3,   0,   12, 70, 40,         280};
    EXPECT_EQ(std::memcmp(bytes.data(), "\x6B\x6C\x65\x50\x43\x64\x69\x56\x9A\x02\0\0", 12), 0);
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
    // The tenth picture starts after the header and nine others. The 1 at the end picks the green
    // byte of a pixel of four.
    EXPECT_EQ(readFrameNumber(70, 40, [&](int x, int y) { return bytes[68 + 9 * 11200 + y * 280 + x * 4 + 1]; }), 99);

    const OpenFile again(application, makeClip(large));
    EXPECT_FALSE(openRecord(again));
    expectRecordOf(again);
    EXPECT_TRUE(again.cache.close() && again.cache.openForReading());
    EXPECT_EQ(numberIn(again.thumbnails.picture(99)), 96);
    // One entry for all that was done so far: the build reported its single run of ten pictures,
    // and the openings after it wrote nothing.
    EXPECT_EQ(service.events().framesWritten, Ids{99});

    ASSERT_TRUE(again.cache.requestBuild(45));
    ASSERT_TRUE(waitUntil([&] { return again.cache.openForReading(); }));
    EXPECT_EQ(again.thumbnails.picture(0).value().size(), (Size{80, 45}));
    expectRecordOf(again);
}

TEST_F(Thumbnails, ADamagedOrForeignRecordIsRebuilt)
{
    openRecord(clip);
    clip.cache.close();
    const std::vector<uint8_t> good = readFile(recordPath);
    const auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[offset], &value, sizeof value);
        return bytes;
    };
    const auto cutTo = [&](size_t size) { return std::vector(good.data(), good.data() + size); };
    // Each case spoils one property that has to be checked before the pictures are used. The
    // offsets are those of the header's fields, so 20 is the low half of the rate. A stride of 276
    // is less than 70 * 4. The wrapping one, 0x20000118, gives 11200 again when multiplied by 40
    // in 32 bits, so only a wider product shows that it is wrong.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {{"empty", {}},
                                                                  {"half a header", cutTo(30)},
                                                                  {"header only", cutTo(68)},
                                                                  {"a byte short", cutTo(good.size() - 1)},
                                                                  {"magic", with(0, 0)},
                                                                  {"length", with(12, 49)},
                                                                  {"rate", with(20, 1)},
                                                                  {"display width", with(28, 322)},
                                                                  {"format", with(44, 9)},
                                                                  {"no step", with(52, 0)},
                                                                  {"negative width", with(56, -70u)},
                                                                  {"height", with(60, 1u << 30)},
                                                                  {"short stride", with(64, 276)},
                                                                  {"long stride", with(64, 284)},
                                                                  {"wrapping stride", with(64, 0x20000118)}};
    for (const auto& [damage, bytes] : cases) {
        SCOPED_TRACE(damage);
        writeFile(recordPath, bytes);
        EXPECT_TRUE(openRecord(clip));
        clip.cache.close();
        ASSERT_TRUE(readFile(recordPath) == good);
    }

    writeFile(recordPath, with(8, 667));
    EXPECT_FALSE(openRecord(clip)) << "the version takes no part";
    // Picture 48 is the fifth and starts at 68 + 4 * 11200, so just 100 of its bytes remain. The
    // header was read before the cut, so the lookup itself has to notice.
    std::filesystem::resize_file(recordPath, 68 + 4 * 11200 + 100);
    EXPECT_FALSE(clip.thumbnails.picture(48)) << "cut off while it is open";
}

TEST_F(Thumbnails, NothingDisturbsABuildThatWaitsOrRuns)
{
    NumberedClip longer = kUsualClip;
    longer.frames = 150;
    const OpenFile running(application, makeClip(longer));
    openRecord(running);
    manager.addListener(&gate);
    ASSERT_TRUE(running.cache.requestBuild(40));
    ASSERT_TRUE(gate.waitForVisitor());
    const auto waiting = makeObject<RecordFile>(folder / "waiting.v2cache");
    const auto other = makeObject<RecordFile>(folder / "other.v2cache");
    // This queues a build for the second clip behind the one that is held, without a call to
    // requestBuild.
    ASSERT_TRUE(clip.cache.setStorage(waiting.get()));

    // Asking again for the running build is accepted but changes nothing, not even the height,
    // whereas another storage is refused. The same goes for a build that waits, except that it
    // does not count as busy.
    EXPECT_TRUE(running.cache.isBusy() && running.cache.requestBuild(60));
    EXPECT_FALSE(running.thumbnails.picture(0) || running.cache.openForReading() ||
                 running.cache.setStorage(other.get()));
    EXPECT_FALSE(clip.cache.isBusy() || clip.cache.setStorage(other.get()));
    EXPECT_TRUE(clip.cache.setStorage(waiting.get()));

    gate.isOpen = true;
    ASSERT_TRUE(waitUntil([&] { return service.events().readyRecords.size() == 3; }));
    // A run has up to ten pictures and reports its last frame. For 150 frames that is 0 to 108,
    // then 120, 132, 144 and 149. The pair stands twice, for the first build and the one repeat,
    // so the request for 60 added none; 49 is the second clip.
    EXPECT_EQ(service.events().framesWritten, (Ids{108, 149, 108, 149, 49}));
    for (const OpenFile* source : {&running, &clip}) {
        ASSERT_TRUE(source->cache.openForReading());
        expectRecordOf(*source);
    }
}

TEST_F(Thumbnails, ACancelledBuildHasEndedWhenTheCancelComesThroughAndLeavesTheRecordThatWasThere)
{
    openRecord(clip);
    const std::vector<uint8_t> earlier = readFile(recordPath);
    NumberedClip longer = kUsualClip;
    longer.frames = 360;
    // 360 frames make 31 pictures, thirty on the grid and the last frame, written in runs of 10,
    // 10, 10 and 1.
    const OpenFile inFourRuns(application, makeClip(longer));
    longer.frames = 100;
    const OpenFile inOneRun(application, makeClip(longer));
    // After its first run, a third of the way, the one build has more runs to write, and the other has written all.
    for (const OpenFile* source : {&inFourRuns, &inOneRun}) {
        const auto record = makeObject<RecordFile>(recordPath);
        Gate held;
        manager.addListener(&held);
        // Opens the gate only when the cancel is under way, so the exception cannot come through
        // before the held thread has moved on. Declared after the record and the gate, it is
        // joined before either is destroyed.
        const std::jthread opener([&] {
            EXPECT_TRUE(waitUntil([&] { return record->stage() == Stage::Cancelling; }));
            held.isOpen = true;
        });
        struct Cancel {};
        EXPECT_THROW(service.openRecord(source->cache, *record,
                                        [](uint32_t frame) {
                                            if (frame > 0)
                                                throw Cancel{};
                                        }),
                     Cancel);
        EXPECT_EQ(record->stage(), Stage::Discarded);
        manager.removeListener(&held);
        held.isOpen = true;
        EXPECT_TRUE(readFile(recordPath) == earlier);
    }
    // The one entry is the earlier record: the builds that were given up have left no file beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(Thumbnails, AFullDiskDiscardsTheBuild)
{
    struct SmallDisk final : RecordFile {
        using RecordFile::RecordFile;
        Result write(const void* buffer, int64_t size, int64_t* bytesWritten) override
        {
            // The room stays below zero once it is used up, so from then on only half of every
            // write reaches the file. The rooms end within the header, before two pictures are
            // whole (22468 bytes), and one byte short of the complete record.
            room -= size;
            return RecordFile::write(buffer, room < 0 ? size / 2 : size, bytesWritten);
        }
        int64_t room = 0;
    };
    for (const int64_t room : {30, 20000, 68 + 6 * 11200 - 1}) {
        const auto record = makeObject<SmallDisk>(recordPath);
        record->room = room;
        EXPECT_THROW(service.openRecord(clip.cache, *record), std::runtime_error);
        EXPECT_EQ(record->stage(), Stage::Discarded);
        EXPECT_FALSE(clip.cache.openForReading() || clip.thumbnails.picture(0) || std::filesystem::exists(recordPath));
    }
    EXPECT_TRUE(service.events().readyRecords.empty());
}

/// A JPEG clip of 150 frames, of which those from `first` to `last` are no pictures.
std::filesystem::path damagedClip(const std::filesystem::path& path, int first, int last)
{
    std::vector<uint8_t> bytes = readFile(makeJpegClip(0, 150));
    constexpr uint8_t kFrameHeader[] = {0xFF, 0xC0, 0x00, 0x11};
    auto next = bytes.begin();
    // Counts frames by the occurrences of the pattern and wipes the bytes right behind it from
    // `first` on. The pattern itself stays, and the next search starts after it, so no frame is
    // counted twice.
    for (int frame = 0; frame <= last; ++frame) {
        next = std::search(next, bytes.end(), std::begin(kFrameHeader), std::end(kFrameHeader));
        next += std::min(std::ssize(kFrameHeader), bytes.end() - next);
        if (frame >= first)
            std::fill_n(next, 15, 0);
    }
    writeFile(path, bytes);
    return path;
}

TEST_F(Thumbnails, AMissingFrameIsBlackButAFailedRunDiscardsTheBuild)
{
    const OpenFile oneMissing(application, damagedClip(folder / "one.mov", 24, 24));
    openRecord(oneMissing);
    EXPECT_EQ(numberIn(oneMissing.thumbnails.picture(24)), kBlack);
    EXPECT_EQ(numberIn(oneMissing.thumbnails.picture(36)), 36);

    // Of the 150 frames the second run has 120, 132, 144 and 149, and all four are missing here.
    // Above, frame 24 was one of six or more good neighbours in its run and was written as black.
    const OpenFile endMissing(application, damagedClip(folder / "end.mov", 120, 149));
    const auto record = makeObject<RecordFile>(folder / "end.v2cache");
    EXPECT_THROW(service.openRecord(endMissing.cache, *record), std::runtime_error);
    EXPECT_EQ(record->stage(), Stage::Discarded);
    EXPECT_FALSE(endMissing.cache.openForReading());
    EXPECT_EQ(service.events().readyRecords, (std::vector<const IStreamThumbnailCache*>{&oneMissing.cache}));
}

TEST_F(Thumbnails, ACacheOutlivesItsStreamAndItsManager)
{
    // The stream is a temporary that is gone after this line, while the cache stays. Its request
    // is accepted but does not finish, and a record can be opened though none can be built.
    const StreamThumbnails orphan(clip.file.video());
    ThumbnailRect rect{3, 5, 11, 9};
    EXPECT_EQ(service.requester().requestThumbnails(manager.createRequest(), &orphan.cache(), 0, 9, 1, &rect),
              Result::Ok);
    EXPECT_EQ((Ids{rect.left, rect.top, rect.right, rect.bottom}), (Ids{2, 4, 10, 8}));

    openRecord(clip);
    EXPECT_TRUE(orphan.cache().setStorage(makeObject<RecordFile>(recordPath).get()));
    EXPECT_FALSE(orphan.cache().requestBuild(40));

    const auto component = service.component().as<IHostedComponent>();
    EXPECT_EQ(component->initialize(nullptr), Result::False);
    // Ending the manager stops new work, yet a record that is already open can still be read.
    component->terminate();
    EXPECT_THROW(application.start(ClassId::kThumbnailCacheManager), std::runtime_error);
    EXPECT_FALSE(clip.cache.requestBuild(40));
    expectRecordOf(clip);
    EXPECT_TRUE(service.events().finishedRequests.empty());
}

TEST_F(Thumbnails, WorkWaitsForTheTransportAndAResetCancelsItMeanwhile)
{
    const Player player(application, 25);
    const auto device = player.component().as<IDeviceClass>();
    const Screen screen(player);
    Transport& transport = application.context().transport();
    fetch(clip, 5, 5);
    transport.start();
    const uint32_t id = manager.createRequest();
    // Picture 5 is in memory already, so such a request is soon done with as long as work goes on,
    // and its id is accepted again. A refusal means that the id is still pending: the work has
    // begun to wait for the transport.
    ASSERT_TRUE(waitUntil([&] { return request(id, clip, 5, 5) == Result::False; }));

    const auto record = makeObject<RecordFile>(recordPath);
    ASSERT_TRUE(clip.cache.setStorage(record.get()));
    // An inactive factory does not wait, and this is many times the work of the build.
    const ThumbnailMaker maker(application, clip.video, {128, 72});
    for (int frame = 49; frame >= 0; --frame)
        ASSERT_EQ(numberIn(maker.picture(frame)), frame);
    EXPECT_FALSE(std::filesystem::exists(recordPath)) << "a build takes the place of the record only when it is whole";
    EXPECT_FALSE(clip.cache.isBusy());

    EXPECT_TRUE(clip.thumbnails.picture(5));
    device->deviceReset();
    // Checked without waiting, since the reset must have cancelled the queued build by the time it
    // returns. It empties the memory cache too.
    EXPECT_EQ(record->stage(), Stage::Discarded);
    EXPECT_FALSE(clip.thumbnails.picture(5));

    ASSERT_TRUE(clip.cache.requestBuild(40));
    transport.stop();
    ASSERT_TRUE(waitUntil([&] { return clip.cache.openForReading(); }));
    expectRecordOf(clip);
}

TEST(ThumbnailsWithoutThreads, APlayerCanResetBesideAManagerThatWasNeverInitialised)
{
    const Application application;
    const auto manager = application.module().create<IThumbnailCacheManager>(ClassId::kThumbnailCacheManager);
    const Player player(application, 25);
    EXPECT_TRUE(player.component().as<IDeviceClass>()->deviceReset());
    EXPECT_EQ(player.control().suspend(true), Result::Ok);
    manager->clearMemoryCache();
    EXPECT_EQ(manager->getMemoryCacheSize(), 0u);
}

TEST(ThumbnailsCommand, WritesAStripFromTheFactoryAndFromARecord)
{
    const TemporaryDirectory folder;
    const std::string command = "thumbnails " + shellWord(makeJpegClip()) + " --out " + shellWord(folder / "strip.png");
    const auto numbersInStrip = [&](const std::string& options, int count, Size cell) {
        const CommandResult result = runHost(command + options);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        // Decoding throws if the strip has another size, so this also checks the number of cells
        // and their size.
        const Bitmap strip = decodePicture(folder / "strip.png", {cell.width * count, cell.height});
        std::vector<int> numbers;
        for (int left = 0; left < strip.size().width; left += cell.width)
            numbers.push_back(
                readFrameNumber(cell.width, cell.height, [&](int x, int y) { return greenOf(strip.at(left + x, y)); }));
        return numbers;
    };
    EXPECT_EQ(numbersInStrip("", 10, {160, 90}), (std::vector{0, 5, 10, 15, 20, 25, 30, 35, 40, 45}));
    // Ten cells lie 5 frames apart. Three over the same 50 frames lie about 16 apart, and the
    // record's grid takes 16 down to 12 and 33 down to 24.
    EXPECT_EQ(numbersInStrip(" --count 3 --cache " + shellWord(folder / "clip.v2cache"), 3, {70, 40}),
              (std::vector{0, 12, 24}));

    const CommandResult unwritable = runHost(command + " --cache " + shellWord(folder / "missing" / "clip.v2cache"));
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.errors.find("cannot write"), std::string::npos) << unwritable.errors;
}

TEST(ThumbnailsCommand, GivesTheDecodersVerdictWithARecordAsWithout)
{
    const TemporaryDirectory folder;
    const std::filesystem::path record = folder / "clip.v2cache";
    const std::string strip = " --out " + shellWord(folder / "strip.png");
    ASSERT_EQ(
        runHost("thumbnails " + shellWord(makeJpegClip(0, 30)) + strip + " --cache " + shellWord(record)).exitCode, 0);
    const std::vector<uint8_t> earlier = readFile(record);
    // No picture from frame 24 on: a record holds black for them.
    const std::filesystem::path damaged = folder / "damaged.mov";
    writeDamagedJpegClip(damaged, 24, 26);
    const std::string command = "thumbnails " + shellWord(damaged) + strip;
    const CommandResult without = runHost(command);
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_NE(without.errors.find(": frame 25 cannot be decoded"), std::string::npos) << without.errors;

    const CommandResult built = runHost(command + " --cache " + shellWord(record));
    // Exit code and message are compared together, so a build that fails has to report the very
    // error that the decoder gives without a record.
    EXPECT_EQ(std::tie(built.exitCode, built.errors), std::tie(without.exitCode, without.errors));
    EXPECT_TRUE(readFile(record) == earlier) << "a command that fails keeps the record that was there";
    // A record of it, made by a command that needed only its first frame, is found.
    ASSERT_EQ(runHost(command + " --count 1 --cache " + shellWord(record)).exitCode, 0);
    const CommandResult found = runHost(command + " --cache " + shellWord(record));
    EXPECT_EQ(std::tie(found.exitCode, found.errors), std::tie(without.exitCode, without.errors));
}

} // namespace
} // namespace Tollerwyn::Test
