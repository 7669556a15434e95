/*
 * Runs the bridges to host plug-ins against one scripted reader and one scripted decoder. The
 * fixture registers both with a test host, so files, samples and frames travel through the same
 * managers as with real plug-ins: the reader supplies numbered samples, and the decoder writes
 * each number into the frame it makes. Tests change the public fields of the two to provoke
 * failures, then look at the frames, the call log and the reference counts. When a fixture ends,
 * it checks that no bridge kept a reference, a lock or a plug-in instance.
 */
#include "core/source/common/frame_lock.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/frameworks/audio/audio_access_stream.h"
#include "engine/source/frameworks/plugin/contiguous_sample_block.h"
#include "engine/source/frameworks/plugin/plugin_decoder_framework.h"
#include "engine/source/frameworks/plugin/plugin_parameters.h"
#include "engine/source/frameworks/plugin/plugin_reader_framework.h"
#include "engine/source/frameworks/plugin/plugin_video_stream.h"
#include "morvelt/decoder_plugin.h"
#include "tests/support/clips.h"
#include "tests/support/opened_clip.h"

#include <gtest/gtest.h>

#include <deque>
#include <latch>
#include <thread>

namespace Tollerwyn::Video {
namespace {

using namespace Test;

/// Bytes of a scripted file.
struct Buffers final : Implements<IBufferList> {
    explicit Buffers(std::vector<std::vector<uint8_t>> runs) : bytes(std::move(runs))
    {
        // The blocks point into the inner vectors of bytes, which must not be resized afterwards.
        // The sizes are separate copies, so a test can state a false one.
        for (auto& run : bytes)
            blocks.push_back({run.data(), run.size()});
    }

    Result lockBuffers(const MemoryBlock** buffers, uint64_t* count) override
    {
        // Counts the locks that are still open. It has to be back at 0 when the test ends.
        ++locks;
        *buffers = blocks.data();
        *count = blocks.size();
        return Result::Ok;
    }
    void unlockBuffers() override { --locks; }

    std::vector<std::vector<uint8_t>> bytes;
    std::vector<MemoryBlock> blocks;
    int locks = 0;
};

IPtr<Buffers> buffersOf(std::vector<std::vector<uint8_t>> runs)
{
    return makeObject<Buffers>(std::move(runs));
}

template <class T>
bool isOnlyOwner(const IPtr<T>& object)
{
    // The added reference is dropped at once, and release returns how many are left: 1 means that
    // just the given pointer holds the object.
    return retained(object)->release() == 1;
}

// Answers an out parameter with a new reference, which the receiver owns and must release.
template <class Interface, class Object>
Result store(Interface** out, Object* object)
{
    *out = retained(object);
    return Result::Ok;
}

/// A reader plug-in and the one file that it finds under any name: twelve pictures in groups of four, each a byte that
/// is its number. The same samples are its sound.
struct ScriptedReader final : Implements<IAVReaderPlugin, IHostAVReader, IHostVideoTrack, IHostAudioTrack,
                                         IHostSampleTable, IHostSampleReader> {
    ScriptedReader()
    {
        // The table gets thirteen entries for twelve samples, while readSample refuses index 12.
        for (uint8_t index = 0; index <= 12; ++index) {
            // The last number leads back to the first sample of the group: entry 6 is {160, 5,
            // -2}, and 6 - 2 gives sample 4.
            table.push_back({100 + 10 * index, 5, static_cast<int16_t>(-(index % 4))});
            // Two bytes are one picture sample and also exactly one frame of the 16-bit mono
            // sound.
            samples.push_back(buffersOf({{index, 0}}));
        }
    }

    // The tests open names that end in "mp4", so the comparison with this must ignore case.
    std::string extension = "MP4";
    bool opens = true;
    bool hasPacketReader = true;
    bool uniform = false;
    int64_t packetsPerRead = 0;
    VideoFormatDescriptor picture{.formatId = HostVideoFormat::kHevc, .codedSize = {16, 16}};
    // The length counts in the rate's units and not in samples: 300 * 1001 / 30000 gives 10.01
    // seconds.
    VideoTrackRecord video{.rateNumerator = 30000,
                           .rateDenominator = 1001,
                           .length = 300,
                           .sampleCount = 12,
                           .dependency = 1,
                           .displaySize = {16, 16}};
    AudioFormatDescriptor sound{.formatId = HostAudioFormat::kPcm,
                                .rateNumerator = 48000,
                                .framesPerPacket = 1,
                                .bytesPerFrame = 2,
                                .channels = 1,
                                .bitsPerSample = 16,
                                .flags = AudioFormatDescriptor::kSigned};
    std::vector<SampleTableEntry> table;
    std::vector<IPtr<Buffers>> samples;

    Result getFileType(uint32_t index, uint32_t*, ITextReceiver*, ITextReceiver* receiver, ITextReceiver*) override
    {
        const TextSpan text{extension.data(), extension.size()};
        // The answer False for index 1 ends the list of file types.
        return index == 0 ? receiver->setText(&text) : Result::False;
    }
    Result accepts(const TextSpan*, const TextSpan*) override { return Result::Ok; }
    Result createReader(IHostAVReader** reader) override { return store(reader, this); }

    // Builds new parameters from the fields as they are now, so a test can change picture or video
    // and simply describe the track again.
    IPtr<IVideoTrackParams> describeVideo(IPluginParameterFactory& factory) const
    {
        IPtr<IVideoFormat> format;
        IPtr<IVideoTrackParams> params;
        factory.createVideoFormat(&picture, nullptr, 0, format.put());
        factory.createVideoTrackParams(&video, format.get(), params.put());
        return params;
    }

    Result open(IPluginParameterFactory* factory, const TextSpan*, IMediaTrackList* videoTracks,
                IMediaTrackList* audioTracks) override
    {
        const AudioTrackRecord track{.packetCount = 12};
        IPtr<IAudioFormat> format;
        IPtr<IAudioTrackParams> params;
        factory->createAudioFormat(&sound, nullptr, 0, format.put());
        factory->createAudioTrackParams(&track, format.get(), params.put());
        audioTracks->append(params.get());
        videoTracks->append(describeVideo(*factory).get());
        // Both track lists are already filled at this point, so a refused open is told by its
        // result and not by empty lists.
        return okIf(opens);
    }
    Result prepare() override { return Result::Ok; }
    Result getVideoTrack(IHostVideoTrack** track, uint32_t) override { return store(track, this); }
    Result getAudioTrack(IHostAudioTrack** track, uint32_t) override { return store(track, this); }
    Result getSampleTable(IHostSampleTable** out) override { return store(out, this); }
    Result getSampleReader(IHostSampleReader** reader) override { return store(reader, this); }
    // Sound is read through this reader and pictures through getSampleReader, so a test can break
    // the sound alone.
    Result getPacketReader(IHostSampleReader** reader) override
    {
        return hasPacketReader ? store(reader, this) : Result::Failed;
    }
    const SampleTableEntry* entries() override { return table.data(); }
    bool isUniform() override { return uniform; }

    Result readSample(uint64_t index, IBufferList** sample, SampleReadInfo* info) override
    {
        info->count = packetsPerRead;
        // Past the last sample the answer is False, which means the end and not an error.
        return index < 12 ? store(sample, samples[index].get()) : Result::False;
    }
};

/// A decoder plug-in whose frames begin with their sample's first byte.
struct ScriptedPluginDecoder final : Implements<IVideoDecoderPlugin, IVideoDecoderHandle> {
    /// What `decode` answers, once, for a sample.
    std::map<int, Result> refusals;
    // When set, it takes the place of whatever sample is being prepared.
    IPtr<IBufferList> replacement;
    // Keeps the newest picture back until another sample or the end of the stream arrives, as a
    // decoder that reorders pictures would.
    bool holdsBack = true;
    bool givesNoFrame = false;
    uint32_t flags = 0;
    /// A number for each sample, with K for a key frame and a minus for an unwanted one; F flush; E end of stream.
    std::string calls;
    // Compared by address with the reader's bytes, to show that a sample came through without a
    // copy.
    const uint8_t* lastData = nullptr;
    IPtr<IFrameAllocator> allocator;
    std::deque<std::pair<uint8_t, int64_t>> waiting;
    // Keeps a reference to each frame made, so that the fixture can check at the end that nobody
    // else still holds one.
    std::vector<IPtr<IVideoFrame>> frames;
    bool hasEnded = false;

    Result accept(IVideoFormat* format, IFrameAllocator*, void**, uint32_t) override
    {
        return okIf(format->record()->formatId == HostVideoFormat::kHevc);
    }
    Result open(ICpuInfo*, IFrameAllocator* given, IVideoFormat*, uint32_t openFlags,
                IVideoDecoderHandle** handle) override
    {
        allocator = IPtr(given);
        flags = openFlags;
        return store(handle, this);
    }

    Result prepare(IBufferList*, PluginSampleRecord*, IBufferList** out) override
    {
        // NotImplemented tells the bridge to go on with the sample that it already has.
        return replacement ? store(out, replacement.get()) : Result::NotImplemented;
    }

    Result decode(IBufferList* sample, PluginSampleRecord* record) override
    {
        const MemoryBlock* buffers = nullptr;
        uint64_t count = 0;
        sample->lockBuffers(&buffers, &count);
        lastData = buffers->data;
        sample->unlockBuffers();
        calls += (record->flags & PluginSampleRecord::kFrameNotWanted ? "-" : "") + std::to_string(*lastData) +
                 (record->flags & PluginSampleRecord::kKeyFrame ? "K " : " ");
        // The entry is removed as it is used, so the same sample is accepted when it is sent
        // again.
        if (const auto refusal = refusals.extract(*lastData)) {
            // A sample that was not taken calls for room, so the picture held back is released to
            // fetch. With refusal 5, picture 4 comes out and 5 can be sent once more.
            hasEnded = refusal.mapped() == PluginResult::kNotTaken && !waiting.empty();
            return refusal.mapped();
        }
        // Without holding back, the decoder acts as if the stream ended after each sample, and its
        // frame can be fetched at once.
        hasEnded = !holdsBack;
        waiting.emplace_back(*lastData, record->presentationTime);
        return Result::Ok;
    }

    Result fetch(IVideoFrame** frame, PluginFrameRecord* record) override
    {
        // One picture must stay behind unless the stream has ended. That is why the call logs for
        // frame 5 also contain sample 6.
        if (waiting.size() <= (hasEnded ? 0u : 1u))
            return PluginResult::kNoFrameReady;
        const auto [number, time] = waiting.front();
        waiting.pop_front();
        // Claims success but leaves the frame unset, after the picture has already left the queue.
        if (givesNoFrame)
            return Result::Ok;
        const Size size{16, 16};
        const FrameInfo info{.cleanAperture = Rect::of(size), .displaySize = size};
        FramePlanes planes;
        allocator->allocateFrame(PixelRow::Nv12, &size, 0, FrameAccess::ReadWrite, frame);
        (*frame)->setInfo(&info);
        (*frame)->lock(&planes, true);
        // The first byte of the picture carries the sample's number, which numberOf reads back.
        planes.planes[0].data[0] = number;
        frames.emplace_back(*frame);
        record->presentationTime = time;
        return (*frame)->unlock();
    }

    Result endOfStream(uint32_t) override
    {
        calls += "E ";
        // Lets fetch give out the last picture as well, which it would otherwise hold back.
        hasEnded = true;
        return Result::Ok;
    }
    Result flush(void*, uint32_t) override
    {
        calls += "F ";
        // The mark hasEnded stays as it is here. With nothing waiting fetch finds no frame anyway,
        // and the next accepted sample sets it anew.
        waiting.clear();
        return Result::Ok;
    }
};

// Reads the number that the scripted decoder wrote into a frame, or gives -1 when there is no
// frame to lock.
int numberOf(const IPtr<IMediaSample>& frame)
{
    const auto image = getSampleMemoryBuffer(frame.get());
    const FrameLock lock(image);
    return lock ? image->readPlane(0).data[0] : -1;
}

/// A host with the two scripted plug-ins, behind classes that make nothing or the wrong thing.
class PluginBridges : public testing::Test {
protected:
    ~PluginBridges() override
    {
        // The services go first, because they hold the bridges and these hold the plug-ins. The
        // reference to the registry outlives them, so that its instances can still be counted.
        services.reset();
        EXPECT_EQ(registry->liveInstances(), 0);
        registry.reset();
        EXPECT_TRUE(isOnlyOwner(reader) && isOnlyOwner(decoder));
        for (const auto& sample : reader->samples)
            EXPECT_TRUE(isOnlyOwner(sample) && sample->locks == 0);
        for (const auto& frame : decoder->frames)
            EXPECT_TRUE(isOnlyOwner(frame));
    }

    void addClasses(Host::ClassRegistry& classes)
    {
        registry = IPtr(&classes);
        // Both categories get the same three classes, so each one contains a class that makes null
        // and one whose object lacks the interface. The bridges have to pass over them.
        for (const char* category : {IAVReaderPlugin::kCategory, IVideoDecoderPlugin::kCategory}) {
            classes.add(category, "Nothing", [] { return nullptr; });
            // The class hands out the same object each time, so the tests can steer and inspect
            // what the bridge uses.
            classes.add(category, "Reader", [this] { return IPtr(reader->asUnknown()); });
            classes.add(category, "Decoder", [this] { return IPtr(decoder->asUnknown()); });
        }
    }

    static IPtr<IReaderHandle> open(MediaFile& file)
    {
        return findService<ReaderFrameworkManager>()->openReader(&file);
    }

    const IPtr<ScriptedReader> reader = makeObject<ScriptedReader>();
    const IPtr<ScriptedPluginDecoder> decoder = makeObject<ScriptedPluginDecoder>();
    IPtr<Host::ClassRegistry> registry;
    // Stands last because the host calls addClasses, which assigns the registry and hands out the
    // reader and decoder above. These have to exist before the services and outlive them.
    std::optional<MediaServices> services{
        Host::Context::Options{.addClasses = [this](auto& classes) { addClasses(classes); }}};
};

TEST_F(PluginBridges, AReaderWinsForWhatItDeclaresAndTheBuiltInOneTakesOverWhenItFails)
{
    const auto readerOf = [](const std::filesystem::path& path) {
        MediaFile file(path);
        const auto info = readerMediaInfo(open(file).get());
        return std::string(info ? MediaAttr::getVideoVendorSDKName(info) : "none");
    };
    // A real clip, so that the built-in reader has something to open once the plug-in fails.
    const auto mp4 = makeClip(NumberedClip{});
    {
        // The first probes fill the class list, and may come from several threads.
        std::vector<std::jthread> threads;
        // The extension "mp" is just the beginning of the declared one and must not match.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] { EXPECT_EQ(readerOf("undeclared.mp"), "none"); });
    }
    // The threads are joined at the end of the block above. Four probes at once have left a single
    // reader instance, not one for each thread.
    EXPECT_EQ(registry->liveInstances(), 1);
    EXPECT_EQ(readerOf(mp4), "VideoPlugin");
    reader->opens = false;
    EXPECT_NE(readerOf(mp4), "VideoPlugin");
    // An open file without the plug-in's name means that another reader took over, and not merely
    // that the plug-in failed.
    EXPECT_NE(readerOf(mp4), "none");
}

TEST_F(PluginBridges, ADecoderCanAskForAResendOrAnEarlierKeyFrameAndIsResetAfterAFailure)
{
    const struct {
        std::map<int, Result> refusals;
        int frame;
        // Frame 5 belongs to the group that starts at sample 4, so 4 goes in first as unwanted.
        // When 4 asks for an earlier key frame, decoding goes back to sample 0, and 0 to 4 are all
        // unwanted.
        const char* calls;
    } cases[] = {
        {{}, 5, "F -4K 5 6 "},
        {{{5, PluginResult::kNotTaken}}, 5, "F -4K 5 5 6 "},
        {{{4, PluginResult::kNeedsKeyFrame}}, 5, "F -4K -0K -1 -2 -3 -4K 5 6 "},
        // What it holds from before the sample that failed is drained before the reset.
        {{{5, Result::Failed}}, -1, "F -4K 5 E F "},
    };
    for (const auto& [refusals, frame, calls] : cases) {
        OpenedClip clip("a.mp4");
        decoder->refusals = refusals;
        // The decoder is shared by all rows, so the log is emptied once the clip is open.
        decoder->calls.clear();
        EXPECT_EQ(numberOf(clip.frame(5)), frame);
        EXPECT_EQ(decoder->calls, calls);
        // Whatever happened to frame 5, the stream must go on. Frame 11 is the last one and comes
        // out just after the end of the stream is announced.
        EXPECT_EQ(numberOf(clip.frame(11)), 11);
        EXPECT_EQ(decoder->lastData, reader->samples[11]->bytes[0].data()) << "the sample was copied";
    }
}

TEST_F(PluginBridges, ADecoderMayReplaceASampleAndAMissingFrameIsNoSuccess)
{
    MediaFile file("a.mp4");
    // Each getter on the way gives an owned reference, so each step is adopted before the next
    // call.
    const auto format = adopt(adopt(adopt(open(file)->getReader())->getVideoStream(0))->getMediaInfo());
    const auto output = createMediaAttributes();
    const auto create = [&] {
        return findService<VideoDecoderFrameworkManager>()->createDecoder(format.get(), output.get(), nullptr);
    };
    MediaAttr::setImgDisplaySize(output, {5, 5});
    MediaAttr::setVideoPixelFormat(output, PixelFormat::V210);
    EXPECT_EQ(MediaAttr::getVideoPixelFormat(adopt(create()->getMediaInfo())), PixelFormat::None);
    // A quarter of the 16x16 picture sets kShownSmall: 4x4 does and 5x5 does not. V210 likewise
    // asks for no eight-bit frames, while Bgra below does.
    EXPECT_EQ(decoder->flags, 0u);
    MediaAttr::setImgDisplaySize(output, {4, 4});
    MediaAttr::setVideoPixelFormat(output, PixelFormat::Bgra);
    const auto bridge = create();
    EXPECT_EQ(MediaAttr::getVideoPixelFormat(adopt(bridge->getMediaInfo())), PixelFormat::Nv12);
    EXPECT_EQ(decoder->flags, IVideoDecoderPlugin::kShownSmall | IVideoDecoderPlugin::kEightBitFrames);

    const auto input = adopt(bridge->getSampleInput());
    const auto bytes = asContiguousBlock(reader->samples[0].get());
    // A sample without timing is refused before it reaches the plug-in. The log further down
    // starts with sample 7 and so shows no earlier call.
    EXPECT_EQ(input->processSample(makeImageFrame(nullptr, bytes.get()).take()), DecoderStatus::BadSample);
    decoder->replacement = reader->samples[7];
    decoder->holdsBack = false;
    decoder->givesNoFrame = true;
    EXPECT_EQ(input->processSample(makeImageFrame(createSampleTiming(0, 0, 1, true).get(), bytes.get()).take()),
              DecoderStatus::Ok);
    // The input carried sample 0, but the plug-in saw the 7 of its replacement.
    EXPECT_EQ(decoder->calls, "-7K ");
    // The decoder would otherwise still hold sample 7 when the fixture checks its owners.
    decoder->replacement.reset();
    DecoderStatus status = DecoderStatus::Ok;
    EXPECT_EQ(adopt(bridge->getFrameOutput())->fetchFrame(&status), nullptr);
    // The plug-in reports success without a frame, and the bridge must turn this into NotProduced
    // and not pass on an empty success.
    EXPECT_EQ(status, DecoderStatus::NotProduced);
}

TEST_F(PluginBridges, GivingBackAFrameDropsOnlyTheReferenceThatTheDecoderHolds)
{
    MediaFile file("a.mp4");
    const auto format = adopt(adopt(adopt(open(file)->getReader())->getVideoStream(0))->getMediaInfo());
    const auto bridge = findService<VideoDecoderFrameworkManager>()->createDecoder(
        format.get(), createMediaAttributes().get(), nullptr);
    ASSERT_TRUE(bridge);
    const auto input = adopt(bridge->getSampleInput());
    const auto output = adopt(bridge->getFrameOutput());
    // Each sample then yields its frame at once, so fetch can pair one input with one output.
    decoder->holdsBack = false;
    const auto fetch = [&](int number) {
        const auto bytes = asContiguousBlock(reader->samples[number].get());
        EXPECT_EQ(
            input->processSample(makeImageFrame(createSampleTiming(number, number, 1, true).get(), bytes.get()).take()),
            DecoderStatus::Ok);
        DecoderStatus status = DecoderStatus::Failed;
        return adopt(output->fetchFrame(&status));
    };
    const auto referencesOf = [](IMediaSample* frame) {
        // The count cannot be read directly, but adding a reference and dropping it again returns
        // it unchanged.
        frame->addRef();
        return frame->release();
    };
    const auto first = fetch(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(referencesOf(first.get()), 2u) << "the caller's and the decoder's";
    const auto second = fetch(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(referencesOf(first.get()), 1u) << "the decoder let go of it for the next";
    // The decoder holds no reference to the first frame any more: taking one would take the caller's.
    output->releaseFrame(first.get());
    EXPECT_EQ(referencesOf(first.get()), 1u);
    EXPECT_EQ(numberOf(first), 0);
    output->releaseFrame(second.get());
    // The first call used up the reference that the bridge held. The second finds none and must
    // leave the caller's alone.
    output->releaseFrame(second.get());
    EXPECT_EQ(referencesOf(second.get()), 1u);
}

TEST_F(PluginBridges, EverySampleOfAUniformTableHasItsOwnTime)
{
    reader->uniform = true;
    // A uniform table has just two entries, and the other times follow from their distance: sample
    // 11 is at 100 + 11 * 10 + 5 = 215.
    reader->table = {{100, 5}, {110, 5}};
    // Asks for the spare capacity to be dropped, since a read past the second entry could
    // otherwise still find the old entries.
    reader->table.shrink_to_fit();
    for (const uint32_t dependency : {0, 1}) {
        reader->video.dependency = dependency;
        OpenedClip clip("a.mp4");
        // The order jumps to the end, goes back, moves on by one and skips ahead, so times cannot
        // come from counting the samples decoded so far.
        const std::vector<int64_t> indices{11, 2, 3, 7};
        const auto frames = decodeFrames(clip.stream, indices);
        for (size_t i = 0; i < indices.size(); ++i) {
            EXPECT_EQ(numberOf(frames[i]), indices[i]);
            EXPECT_EQ(timesOf(frames[i].get()).presentationTime, 105 + 10 * indices[i]);
        }
    }
}

TEST_F(PluginBridges, ATrackNeedsAKnownCodecAndARate)
{
    PluginParameterFactory factory;
    const auto describe = [&] { return readPluginVideoFormat(*reader->describeVideo(factory)); };
    EXPECT_DOUBLE_EQ(MediaAttr::getMediaDuration(describe()).value(), 10.01);
    EXPECT_FALSE(describe()->contains(MediaKey::kImgColorRange));
    reader->picture.formatId = HostVideoFormat::kDnx;
    // A known format id without a usable code still describes the track, with an unknown codec. An
    // empty format id, at the end of this test, gives no description at all.
    EXPECT_EQ(MediaAttr::getVideoCodecID(describe()), CodecType::Unknown);
    reader->picture.formatId = HostVideoFormat::kH264;
    EXPECT_EQ(makeFormatDescriptor(describe()), nullptr) << "without its 'avcC' record";

    const VideoTrackRecord good = reader->video;
    // One term at a time becomes 0 and is then restored, so each of them alone must be enough to
    // refuse the track.
    for (uint32_t* term : {&reader->video.rateNumerator, &reader->video.rateDenominator}) {
        *term = 0;
        EXPECT_EQ(describe(), nullptr);
        reader->video = good;
    }
    IPtr<IVideoTrackParams> withoutFormat;
    factory.createVideoTrackParams(&good, nullptr, withoutFormat.put());
    EXPECT_EQ(readPluginVideoFormat(*withoutFormat), nullptr);
    reader->picture.formatId = {};
    EXPECT_EQ(describe(), nullptr);
}

TEST_F(PluginBridges, KeepsTheApertureInsideThePicture)
{
    PluginParameterFactory factory;
    // The third rectangle spans -4 to 8 across and 8 to 20 down. Cut to the 16x16 picture this
    // leaves 0 to 8 and 8 to 16. The fourth starts on the right edge and leaves nothing.
    const std::pair<Rect, Rect> apertures[] = {{{2, 4, 8, 8}, {2, 4, 8, 8}},
                                               {{0, 0, 32, 32}, {0, 0, 16, 16}},
                                               {{-4, 8, 12, 12}, {0, 8, 8, 8}},
                                               {{16, 0, 4, 4}, {}}};
    for (const auto& [stated, inside] : apertures) {
        reader->picture.cleanAperture = stated;
        // Starts with values that no row expects, so an empty aperture cannot be mistaken for one
        // that was not written.
        Rect aperture{-1, -1, -1, -1};
        EXPECT_EQ(MediaAttr::getCleanAperture(readPluginVideoFormat(*reader->describeVideo(factory)), aperture),
                  Result::Ok);
        EXPECT_EQ(aperture, inside) << stated.x << "," << stated.y << " " << stated.width << "x" << stated.height;
    }
}

TEST_F(PluginBridges, SoundEndsOrFailsWhateverSizesTheReaderGives)
{
    // Both are negative so that they cannot be confused with a count of frames. The first means
    // that no source was made, the second that reading failed.
    constexpr int kNoSource = -2, kFailed = -1;
    const struct {
        const char* name;
        void (*spoil)(ScriptedReader&);
        // The twelve samples hold one frame each. Larger claims must not yield more than the bytes
        // that are there: an inflated packet size still gives 12 frames, and an inflated packet
        // count gives one frame and then the end.
        int frames;
    } cases[] = {
        {"a count of 0 is one packet", [](ScriptedReader&) {}, 12},
        {"inflated count", [](ScriptedReader& r) { r.packetsPerRead = INT64_MAX; }, 1},
        {"inflated packets", [](ScriptedReader& r) { r.sound.framesPerPacket = UINT32_MAX; }, 12},
        {"inflated frames", [](ScriptedReader& r) { r.sound.bytesPerFrame = 64; }, kFailed},
        {"empty packets", [](ScriptedReader& r) { r.sound.framesPerPacket = 0; }, kNoSource},
        {"empty frames", [](ScriptedReader& r) { r.sound.bytesPerFrame = 0; }, kNoSource},
        {"no rate", [](ScriptedReader& r) { r.sound.rateDenominator = 0; }, kNoSource},
        {"unknown codec", [](ScriptedReader& r) { r.sound.formatId = HostAudioFormat::kCompressed; }, kNoSource},
        {"no packet reader", [](ScriptedReader& r) { r.hasPacketReader = false; }, kFailed},
    };
    const AudioFormatDescriptor good = reader->sound;
    MediaFile file("a.mp4");
    for (const auto& [name, spoil, expected] : cases) {
        // The sound and the packet count are restored for each row, but hasPacketReader is not, so
        // the row that clears it has to be the last.
        reader->sound = good;
        reader->packetsPerRead = 0;
        spoil(*reader);
        const auto factory = query<IAudioSampleSourceFactory>(createAudioAccessStream(&file, open(file).get(), 0));
        const auto source = adopt(factory ? factory->createSampleSource(false) : nullptr);
        int total = source ? 0 : kNoSource;
        // Holds one frame of the largest size in the table, the 64 bytes of the inflated row.
        uint8_t buffer[64];
        // A read of 0 ends the sound and a negative one is a failure, which makes the total
        // negative and so ends the loop.
        for (int frames = 0; total >= 0 && (frames = source->read(1, buffer)) != 0;)
            total = frames < 0 ? kFailed : total + frames;
        EXPECT_EQ(total, expected) << name;
    }
}

/// The framework that a factory serves for a kind, as the managers probe it.
template <class Kind>
IPtr<IFrameworkProbe> probeOf(const IPtr<IFrameworkFactory>& factory)
{
    IPtr<Kind> framework;
    // The factory hands out an untyped pointer for the requested id, so the slot of the smart
    // pointer is passed as one and owns what arrives.
    factory->createFramework(Kind::iid, reinterpret_cast<void**>(framework.put()));
    return query<IFrameworkProbe>(framework);
}

TEST(PluginClassLists, AreFilledOnceWhenTheFirstProbesComeAtOnce)
{
    const auto reader = makeObject<ScriptedReader>();
    const auto decoder = makeObject<ScriptedPluginDecoder>();
    IPtr<Host::ClassRegistry> registry;
    const auto host = makeObject<Host::Context>(Host::Context::Options{.addClasses = [&](auto& classes) {
        registry = IPtr(&classes);
        classes.add(IAVReaderPlugin::kCategory, "Reader", [&] { return IPtr(reader->asUnknown()); });
        classes.add(IVideoDecoderPlugin::kCategory, "Decoder", [&] { return IPtr(decoder->asUnknown()); });
    }});
    const auto context = makeHostAccess(host->asUnknown());
    const auto container = createMediaAttributes();
    MediaAttr::setVideoContainerFormat(container, "mp4");
    const auto picture = createMediaAttributes();
    // The decoder accepts just the HEVC format id, so the described picture has to map to it.
    MediaAttr::setVideoCodecID(picture, CodecType::Hevc);
    MediaAttr::setVideoCodecFourCC(picture, CodecId::Hvc1);
    {
        const struct {
            IPtr<IFrameworkProbe> framework;
            IPtr<IMediaAttributes> format;
        } probes[] = {{probeOf<IReaderFramework>(createPluginReaderFrameworkFactory()), container},
                      {probeOf<IVideoDecoderFramework>(createPluginDecoderFrameworkFactory()), picture}};
        constexpr int kThreadsEach = 4;
        // Counts the four threads of each of the two kinds. None of them probes before the eighth
        // has arrived, which makes the first probes coincide.
        std::latch start(2 * kThreadsEach);
        std::vector<std::jthread> threads;
        for (const auto& [framework, format] : probes) {
            ASSERT_TRUE(framework);
            for (int i = 0; i < kThreadsEach; ++i) {
                // The two pointers are captured by value because the names they come from end with
                // this pass of the loop, while the threads run on.
                threads.emplace_back([&, probe = framework.get(), attributes = format.get()] {
                    start.arrive_and_wait();
                    int32_t score = 0;
                    EXPECT_EQ(probe->probe(context.get(), &score, attributes, nullptr), Result::Ok);
                    EXPECT_EQ(score, ProbeScore::kHostPlugIn);
                });
            }
        }
        // Joins the threads, so that the count below is taken after the last probe.
        threads.clear();
        // Eight probes have made one reader and one decoder.
        EXPECT_EQ(registry->liveInstances(), 2);
    }
    // The frameworks ended with the block above and must have released their plug-in instances.
    EXPECT_EQ(registry->liveInstances(), 0);
}

TEST(ContiguousSampleBlock, CopiesOnlySeveralBuffersAndRefusesASecondLock)
{
    const auto one = buffersOf({{1, 2}});
    const auto three = buffersOf({{1, 2, 3}, {}, {4, 5}});
    // A single buffer is passed on at its own address, without a copy.
    EXPECT_EQ(LockedBufferView(asContiguousBlock(one.get()).get()).data, one->bytes[0].data());
    const auto joined = asContiguousBlock(three.get());
    {
        const LockedBufferView view(joined.get());
        EXPECT_EQ(std::vector(view.data, view.data + view.size), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        // The view still holds the lock here, and the block refuses a second one.
        EXPECT_EQ(joined->lock(), Result::False);
    }
    // A blob is made from a single buffer, and several are refused instead of joined.
    EXPECT_EQ(blobFromBuffers(*three), nullptr);
    EXPECT_EQ(blobFromBuffers(*one)->size(), 2u);

    // Added to the 3 bytes of the first buffer, this size wraps around to 2, so a plain sum would
    // look small and valid.
    three->blocks[2].size = UINT64_MAX;
    EXPECT_EQ(asContiguousBlock(three.get())->lock(), Result::False);
    // The refused lock must still give back the buffers that it had locked to add up their sizes.
    EXPECT_EQ(three->locks, 0);
}

} // namespace
} // namespace Tollerwyn::Video
