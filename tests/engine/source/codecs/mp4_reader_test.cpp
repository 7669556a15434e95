/*
 * Checks what the MP4 reader says of a file's tracks and which samples it gives back. Real clips
 * are made with ffmpeg and compared with what ffprobe or ffmpeg prints; other files are put
 * together box by box, so that a single table, size or edit can take an unusual or damaged value.
 * Either way a path goes through openFile() to a reader, from there to a video or audio stream,
 * and from the stream to its format, samples or packets. The fixture for built files saves the
 * bytes under a new name for each open.
 */
#include "base/log.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/media_info.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/sample_timing.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/mp4/mp4_reader.h"
#include "engine/source/frameworks/mpeg4/es_descriptor.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/log_journal.h"
#include "tests/support/media_file.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/read_everything.h"
#include "tests/support/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <thread>

namespace Tollerwyn::Video {
namespace {

using namespace MediaAttr;
using namespace Tollerwyn::Test;
using namespace Tollerwyn::Test::Mp4;

// The file object is a temporary here, so what the reader needs of it has to outlast this call
// without help from the caller. A null reader stands for a file that was refused.
IPtr<IMediaReader> openFile(const std::filesystem::path& path)
{
    return Mp4Reader::open(*makeObject<MediaFile>(path));
}

std::string textOf(std::span<const uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The adopted buffer and its locked view live until the end of the full expression, so the bytes
// are copied while the lock is held. A result without a sample becomes a word, which fails a
// comparison instead of a read through null.
std::string textOf(const StreamSampleResult& result)
{
    return result.sample ? textOf(LockedBufferView(adopt(result.sample->getBuffer()).get()).bytes()) : "nothing";
}

/// Each packet, or each chunk of PCM, from the stream's position on.
std::vector<std::string> readPackets(IAudioPacketStream& stream, StreamStatus expectedEnd = StreamStatus::End)
{
    // A block's planes are taken before the loop tests the status, so data that comes together
    // with the final status still counts. The block may be null, which the inner loop's condition
    // allows for. The stream is not rewound: a second call goes on from where the first one ended.
    std::vector<std::string> packets;
    StreamStatus status = StreamStatus::Ok;
    while (status == StreamStatus::Ok) {
        const auto block = adopt(stream.read(&status));
        for (uint32_t plane = 0; block && plane < block->planeCount(); ++plane)
            packets.push_back(textOf(adopt(block->lockPlane(plane))->bytes()));
    }
    EXPECT_EQ(status, expectedEnd);
    return packets;
}

/// What ffprobe says of one stream, with spaces between the values.
std::istringstream probe(const std::filesystem::path& path, const std::string& stream, const std::string& entries)
{
    // Edit lists are ignored, so times come out as the tables hold them. The output is bare
    // values, one to a line, in ffprobe's own order of fields. Turning ':' and '/' into spaces
    // splits 16:9 into 16 and 9, and 24000/1001 into 24000 and 1001, so that a chain of >> reads
    // them as separate numbers.
    std::string text = outputOf("ffprobe -v error -ignore_editlist 1 -of default=nw=1:nk=1 -select_streams " + stream +
                                " -show_entries " + entries + " " + shellWord(path));
    std::ranges::replace_if(
        text, [](char c) { return c == ':' || c == '/'; }, ' ');
    return std::istringstream(text);
}

struct ProbedPacket {
    int64_t pts, dts, duration;
    bool isKey;
    std::string bytes;
};

// ffprobe gives the position and size of a packet, and the bytes are then cut from a copy of the
// whole file in memory. The list of entries and the chain of >> have to name the same fields in
// the same order. Reading stops at the first value that does not parse, which is also how the end
// of the output is met.
std::vector<ProbedPacket> probePackets(const std::filesystem::path& path, const std::string& stream)
{
    const std::string file = textOf(readFile(path));
    auto values = probe(path, stream, "packet=pts,dts,duration,size,pos,flags");
    std::vector<ProbedPacket> packets;
    std::string flags;
    for (int64_t pts, dts, duration, size, offset; values >> pts >> dts >> duration >> size >> offset >> flags;)
        packets.push_back({pts, dts, duration, flags[0] == 'K', file.substr(offset, size)});
    return packets;
}

struct RealClip {
    std::string name;
    std::string options;
    CodecId id;
    std::string rate = "25";
};

class Mp4RealClip : public testing::TestWithParam<RealClip> {};

// Encodes one short clip for a row of kRealClips and holds the reader's account of it against
// ffprobe's: the properties of the track first, then the times, key flag and bytes of all 14
// samples.
TEST_P(Mp4RealClip, AgreesWithFfprobe)
{
    const auto path = makeClip({.name = GetParam().name,
                                .codec = GetParam().options,
                                .width = 256,
                                .height = 144,
                                .frames = 14,
                                .rate = GetParam().rate});
    // The track reader outlives the file's reader here.
    const auto stream = adopt(openFile(path)->getVideoStream(0));
    const auto format = adopt(stream->getMediaInfo());
    ASSERT_TRUE(format);

    Size size, expectedSize;
    AspectRatio aspect, expectedAspect;
    FrameRate rate;
    double numerator = 0, denominator = 1, duration = 0;
    probe(path, "v:0", "stream=width,height,display_aspect_ratio,r_frame_rate,duration") >> expectedSize.width >>
        expectedSize.height >> expectedAspect.numerator >> expectedAspect.denominator >> numerator >> denominator >>
        duration;
    ASSERT_TRUE(allStored({getImgSize(format, size), getImageAspectRatio(format, aspect), getFrameRate(format, rate)}));
    EXPECT_EQ(size, expectedSize);
    EXPECT_EQ(aspect, expectedAspect);
    EXPECT_DOUBLE_EQ(1.0 * rate.numerator / rate.denominator, numerator / denominator);
    EXPECT_NEAR(*getMediaDuration(format), duration, 0.002);
    EXPECT_EQ(getVideoCodecFourCC(format), GetParam().id);
    EXPECT_EQ(getMediaFrameCount(format), 14);

    const auto packets = probePackets(path, "v:0");
    ASSERT_EQ(packets.size(), 14U);
    // From the last sample to the first, so that none can be found by going on from the one before
    // it. getSampleInfo() has to state the same times as readSample() does.
    for (int index = 13; index >= 0; --index) {
        const ProbedPacket& packet = packets[index];
        for (const auto& result : {stream->readSample(index), stream->getSampleInfo(index)}) {
            const SampleTimes times = timesOf(result.sample.get());
            EXPECT_EQ(std::tie(times.presentationTime, times.decodeTime, times.duration, times.isKeyFrame),
                      std::tie(packet.pts, packet.dts, packet.duration, packet.isKey));
        }
        EXPECT_TRUE(textOf(stream->readSample(index)) == packet.bytes) << index;
    }
    // Before the first sample, one past the last, and 2^32, which would turn into a valid 0 if the
    // index were cut to 32 bits.
    for (const int64_t index : {int64_t{-1}, int64_t{14}, int64_t{1} << 32})
        EXPECT_EQ(stream->readSample(index).status, StreamStatus::End);
}

// Between them the rows cover reordered pictures in short groups, a movie box ahead of the data, a
// path with a space and letters beyond ASCII, pixels that are not square, and several codecs. The
// second row's rate is no whole number of frames a second.
const RealClip kRealClips[] = {
    {"b-frames.mp4", "-c:v libx264 -pix_fmt yuv420p -bf 3 -b_strategy 0 -g 6", CodecId::Avc1},
    {"moov first é世.mp4", "-c:v libx264 -pix_fmt yuv420p -movflags +faststart", CodecId::Avc1, "24000/1001"},
    {"anamorphic.mov", "-c:v libx264 -pix_fmt yuv420p -aspect 8:3", CodecId::Avc1},
    {"hevc.mp4", "-c:v libx265 -pix_fmt yuv420p -tag:v hvc1 -x265-params log-level=none", CodecId::Hvc1},
    {"mpeg4.mp4", "-c:v mpeg4 -bf 2 -g 5", CodecId::Mp4v},
    {"prores.mov", "-c:v prores_ks -profile:v 2", CodecId::ProRes422},
    {"dnxhr.mov", "-c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p", CodecId::DnxHr},
    {"jpeg.mov", "-c:v mjpeg", CodecId::Jpeg},
};
INSTANTIATE_TEST_SUITE_P(Codecs, Mp4RealClip, testing::ValuesIn(kRealClips));

/// A copy of a file of ffmpeg's whose big-endian word at `offset` bytes after the first box of that type has gained
/// `change`.
std::filesystem::path patchedCopy(const std::filesystem::path& source, const std::filesystem::path& copy,
                                  const std::string& type, size_t offset, int64_t change)
{
    // The word's place is counted from the end of the four letters of the type, which have to
    // occur in the file. With 'ctts' and 8, the version word and the entry count are skipped and
    // the first entry begins.
    std::vector<uint8_t> bytes = readFile(source);
    const std::string text = textOf(bytes);
    const size_t at = text.find(type) + type.size() + offset;
    uint32_t word = 0;
    for (size_t index = at; index < at + 4; ++index)
        word = word << 8 | bytes[index];
    // The sum is formed in 64 bits and cut back to 32, so a change that carries past the top wraps
    // around. The loop below then writes the highest byte first: at index `at` the shift is 8 * 3
    // = 24.
    word = static_cast<uint32_t>(word + change);
    for (size_t index = at; index < at + 4; ++index)
        bytes[index] = static_cast<uint8_t>(word >> 8 * (at + 3 - index));
    writeFile(copy, bytes);
    return copy;
}

TEST(Mp4Reader, TakesTimeFromTheSamplesDurationsAsFfmpegDoes)
{
    const TemporaryDirectory folder;
    const std::string h264 = "-c:v libx264 -pix_fmt yuv420p -preset veryfast ";
    // Four seconds at 30 frames a second give 120 pictures. B-frames make the file carry a 'ctts'
    // table, which the cases below need in order to change one of its offsets.
    const auto reordered = makeClip("reordered.mp4", "-f lavfi -i testsrc2=s=64x36:r=30:d=4 " + h264 + "-bf 3 -g 30");
    const auto plain = makeClip("plain.mp4", "-f lavfi -i testsrc2=s=64x36:r=30:d=4 " + h264 + "-bf 0");
    const auto late = makeClip("late.mp4", "-itsoffset 10 -i " + shellWord(plain) + " -c copy");
    // Two seconds at 30 frames a second, then three at 10, of which the edit shows all but the first second.
    const auto varying = makeClip(
        "varying.mp4", "-f lavfi -i testsrc2=s=64x36:r=30:d=3 -vf \"setpts='if(lt(N,60),N/30,2+(N-60)/10)/TB'\" "
                       "-fps_mode passthrough -video_track_timescale 30000 " +
                           h264 + "-bf 0 -g 300");
    // A copy has to begin at a key frame, and with -g 300 none is forced among the 90 pictures
    // after the first, so the second that was cut off stays in the file and is hidden by the edit.
    const auto cut = makeClip("varying cut.mp4", "-ss 1 -i " + shellWord(varying) + " -c copy");
    // Its movie box ends in the middle of a reordered group, whose last picture is in the first fragment.
    const auto fragmented = makeClip("partly fragmented.mp4", "-f lavfi -i testsrc2=s=64x36:r=30000/1001:d=1 " + h264 +
                                                                  "-bf 3 -b_strategy 0 -g 30 -frag_duration 120000");
    // A copy from an open group's intra picture whose edit reaches past a gap in the pictures that it shows: the gap
    // lasts no frames.
    const auto groups = makeClip("groups.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=4 -c:v libx265 -tag:v hvc1 "
                                               "-pix_fmt yuv420p -x265-params "
                                               "log-level=none:keyint=27:min-keyint=27:open-gop=1:scenecut=0");
    const auto gap = makeClip("gap.mp4", "-ss 1.08 -i " + shellWord(groups) + " -c copy -t 2");
    // The fields after the type: the version word and the entry count of 'ctts', then its entries of two words; the
    // version word, the two times and the time scale of 'mdhd', then its duration.
    const struct {
        const char* name;
        std::filesystem::path path;
        bool isSteady;
        bool isWhole = true; ///< ffmpeg reads no more of it than this system does.
        /// ffmpeg's duration is that of the frames it shows; not where it keeps the edit's, as when it drops the
        /// offsets.
        bool lastsAsItsFrames = true;
    } cases[] = {
        {"a damaged composition offset", patchedCopy(reordered, folder / "offset.mp4", "ctts", 8 + 8 * 5 + 4, 1 << 24),
         true},
        {"an offset beyond any reordering",
         patchedCopy(reordered, folder / "far offset.mp4", "ctts", 8 + 8 * 5 + 4, 1 << 29), true, true, false},
        {"a media header that spans the empty edit too",
         patchedCopy(late, folder / "media header.mp4", "mdhd", 16, 10 * 15360), true},
        {"a varying rate under an edit", cut, false},
        {"a partly fragmented file", fragmented, true, false},
        {"a trim whose edit reaches past a gap", gap, true, false},
    };
    // In the first two rows 8 + 8 * 5 + 4 passes the version word, the entry count, five entries
    // of two words and the sixth entry's count, so the change lands on the sixth entry's offset.
    // In the third, 16 passes the version word, two times and the time scale of 'mdhd', and 10 *
    // 15360 adds ten seconds at 15,360 ticks a second.
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        const auto format = adopt(adopt(openFile(file.path)->getVideoStream(0))->getMediaInfo());
        ASSERT_TRUE(format);
        FrameRate rate;
        ASSERT_EQ(getFrameRate(format, rate), Result::Ok);
        // What ffmpeg shows, from the edit's start on, and where it puts the first frame.
        double numerator = 0, denominator = 1, start = 0, duration = 0;
        // Unlike probe(), this lets ffprobe apply the edit list, since the start and the duration
        // of what is shown are wanted here. `tr` splits the rate into two numbers.
        std::istringstream(outputOf("ffprobe -v error -of default=nw=1:nk=1 -select_streams v:0 -show_entries "
                                    "stream=r_frame_rate,start_time,duration " +
                                    shellWord(file.path) + " | tr / ' '")) >>
            numerator >> denominator >> start >> duration;
        // framecrc writes one line for each picture that comes out, beginning with the stream's
        // number 0, and its header lines begin with '#', so grep counts pictures alone.
        const int64_t shown = std::stoll(
            outputOf("ffmpeg -v error -i " + shellWord(file.path) + " -map 0:v -f framecrc - | grep -c '^0,'"));
        const double frame = 1 / rate.rate;
        if (file.isSteady) {
            EXPECT_DOUBLE_EQ(rate.rate, numerator / denominator);
        }
        // Frames held through an empty edit count for the reader but not for ffmpeg, so the start
        // is added in frames: for the clip that is ten seconds late, about 120 + 10 * 30 = 420.
        if (file.isWhole) {
            // ffmpeg leaves out the picture that the damaged offset shows after the end.
            EXPECT_NEAR(static_cast<double>(*getMediaFrameCount(format)),
                        static_cast<double>(shown) + start * rate.rate, 1);
            EXPECT_TRUE(!file.lastsAsItsFrames || std::abs(*getMediaDuration(format) - (start + duration)) <= frame)
                << *getMediaDuration(format);
        }
        // Holds for all the files, also where ffmpeg's figures are not compared: count and
        // duration have to agree with each other to within one frame.
        EXPECT_NEAR(*getMediaDuration(format), static_cast<double>(*getMediaFrameCount(format)) * frame, frame);
    }

    // The picture whose offset is damaged keeps the time that the file states, after the edit's end, and no other
    // picture moves. Where an offset is beyond any reordering, all are dropped, and each picture is shown at its decode
    // time, as ffmpeg shows it.
    const auto timesIn = [](const std::filesystem::path& path) {
        const auto stream = adopt(openFile(path)->getVideoStream(0));
        std::vector<std::pair<int64_t, int64_t>> times;
        for (int64_t index = 0; index < 120; ++index) {
            const SampleTimes sample = timesOf(stream->getSampleInfo(index).sample.get());
            times.emplace_back(sample.decodeTime.value_or(-1), sample.presentationTime.value_or(-1));
        }
        return times;
    };
    auto stated = timesIn(reordered);
    ASSERT_NE(stated[5].first, stated[5].second);
    stated[5].second += 1 << 24;
    EXPECT_EQ(timesIn(folder / "offset.mp4"), stated);
    // Installed before the file is opened, so that the warning is caught whenever the reader gives
    // it.
    const JournalInstalled warnings(LogLevel::Warning);
    for (const auto& [decoded, shown] : timesIn(folder / "far offset.mp4"))
        EXPECT_EQ(shown, decoded);
    EXPECT_THAT(warnings.journal->functions(), testing::Contains("dropImplausibleOffsets"));
}

// Reads a file with one video and two audio tracks, mono at 44.1 kHz and stereo at 48 kHz, and
// goes over each stream by block layout, by bytes from the start, and by bytes from the fifth
// packet.
TEST(Mp4Reader, ReadsEachOfTwoAacTracks)
{
    const auto path = makeClip("two.mov", "-f lavfi -i testsrc2=s=64x36:d=1 -f lavfi -i sine=r=44100:d=1 -f lavfi -i "
                                          "anoisesrc=d=1 -map 0 -map 1 -map 2 -c:v mjpeg -c:a aac -ac:a:1 2");
    const auto reader = openFile(path);
    EXPECT_EQ(getAudioStreamCount(adopt(reader->getMediaInfo())), 2);
    EXPECT_FALSE(adopt(reader->getAudioStream(2)));
    for (const int track : {0, 1}) {
        const auto stream = adopt(reader->getAudioStream(track));
        const auto format = adopt(stream->getMediaInfo());
        const int rate = track == 0 ? 44100 : 48000;
        EXPECT_EQ(getAudioChannels(format), track + 1);
        EXPECT_EQ(getAudioSampleRate(format), rate);
        // One second of sound, so the count equals the rate. The 1024 frames of priming are stated
        // separately and are not part of it.
        EXPECT_EQ(getMediaFrameCount(format), rate);
        EXPECT_EQ(getAudioPrimingSamplesDelay(format), 1024U);

        std::vector<std::string> expected;
        std::vector<int64_t> expectedDurations;
        for (const ProbedPacket& packet : probePackets(path, "a:" + std::to_string(track))) {
            expected.push_back(packet.bytes);
            expectedDurations.push_back(packet.duration);
        }
        std::vector<int64_t> durations;
        // This first pass leaves the stream at its end, so setPosition(0) is needed before the
        // bytes are read. A block may be null, and then an empty layout takes its place.
        for (StreamStatus status = StreamStatus::Ok; status == StreamStatus::Ok;) {
            const auto block = adopt(stream->read(&status));
            for (const PlaneLayout& packet : block ? block->planeLayout() : std::vector<PlaneLayout>())
                durations.push_back(packet.frames);
        }
        EXPECT_EQ(durations, expectedDurations);
        EXPECT_EQ(stream->setPosition(0), 0);
        EXPECT_TRUE(readPackets(*stream) == expected);
        // Reading on after the end is a different answer from reaching it: no packets, and
        // OutOfRange in place of End.
        EXPECT_TRUE(readPackets(*stream, StreamStatus::OutOfRange).empty());
        // Positions here count packets. One before the first and one past the last are refused,
        // and the answer is then the position still in force, 4, from which the next read goes on.
        EXPECT_EQ(stream->setPosition(4), 4);
        EXPECT_EQ(stream->setPosition(-1), 4);
        EXPECT_EQ(stream->setPosition(std::ssize(expected)), 4);
        EXPECT_TRUE(readPackets(*stream) == std::vector(expected.begin() + 4, expected.end()));
    }
}

class Mp4BuiltFile : public testing::Test {
protected:
    // The counter gives each file a name of its own, so a reader that is still open keeps its file
    // when the next one is saved.
    IPtr<IMediaReader> open(const std::string& bytes)
    {
        return openFile(save(folder_ / (std::to_string(++count_) + ".mov"), bytes));
    }

    // Null where the file opens but the track is left out, so tests of refusal can look at the
    // result alone. The file itself has to open.
    IPtr<IMediaAttributes> videoFormat(const Track& track, const std::string& data = "data")
    {
        const auto stream = adopt(open(file({track}, data))->getVideoStream(0));
        return adopt(stream ? stream->getMediaInfo() : nullptr);
    }

    IPtr<IAudioPacketStream> sound(Track track, const std::string& data = "data")
    {
        track.handler = "soun";
        return adopt(open(file({track}, data))->getAudioStream(0));
    }

    TemporaryDirectory folder_;
    int count_ = 0;
};

TEST_F(Mp4BuiltFile, ReadsEveryFormOfTheTables)
{
    // Chunks of 2, 2 and 1 samples, out of order in the file.
    const std::string data = "DDDDEEEEE.ABBCCC.FF";
    // Chunks 1 and 2 hold two samples and chunk 3 one. Durations of 10, 10, 20, 20 and 20 give
    // decode times 0, 10, 20, 40 and 60; the offsets 25 and then -10 turn them into 25, 0, 10, 30
    // and 50. Sync samples are numbered from 1, so 1 and 4 are A and EEEEE.
    const std::string common = words("stsc", {0, 2, 1, 2, 1, 3, 1, 1}) + words("stts", {0, 2, 2, 10, 3, 20}) +
                               words("ctts", {0, 2, 1, 25, 4, -10}) + words("stss", {0, 2, 1, 4});
    // Offsets count from the start of the file, 8 bytes before the data: 18 is the A at position
    // 10 of the string, 8 the first D and 25 the first F. CCC belongs to no sample.
    const std::string offsets = words("stco", {0, 3, 18, 8, 25});
    const std::string sizes = words("stsz", {0, 0, 5, 1, 2, 4, 5, 2});
    // The compact 'stz2' holds the sizes in 4 bits each, so 1, 2, 4, 5 and 2 fill two and a half
    // bytes and the last half byte is padding; the same table is tried with 16 bits each.
    for (const std::string& tables :
         {sizes + offsets, sizes + box("co64", numbers(4, {0, 3}) + numbers(8, {18, 8, 25})),
          offsets + box("stz2", numbers(4, {0, 4, 5}) + "\x12\x45\x20"),
          offsets + box("stz2", numbers(4, {0, 16, 5}) + numbers(2, {1, 2, 4, 5, 2}))}) {
        const auto stream = adopt(open(file({{.tables = common + tables}}, data))->getVideoStream(0));
        std::ostringstream samples;
        for (int index = 0; index < 5; ++index) {
            const auto result = stream->readSample(index);
            const SampleTimes times = timesOf(result.sample.get());
            samples << textOf(result) << " " << *times.decodeTime << " " << *times.presentationTime
                    << (*times.isKeyFrame ? " key, " : ", ");
        }
        EXPECT_EQ(samples.str(), "A 0 25 key, BB 10 0, DDDD 20 10, EEEEE 40 30 key, FF 60 50, ");
    }
}

TEST_F(Mp4BuiltFile, ShowsEachOfSamplesThatShareATimeInItsOwnPlaceAndOrder)
{
    // Decoded 20 apart. Three share 20, before 130: they split the room between. Two share 130 at the end: the second
    // is shown a duration later.
    const std::string offsets = words("ctts", {0, 6, 1, 0, 1, 0, 1, -20, 1, -40, 1, 50, 1, 30});
    const JournalInstalled notes(LogLevel::Info);
    const auto stream = adopt(open(file({{.tables = oneChunk(6, 1, 20) + offsets}}, "abcdef"))->getVideoStream(0));
    ASSERT_TRUE(stream);
    std::vector<std::optional<int64_t>> times;
    for (int index = 0; index < 6; ++index)
        times.push_back(timesOf(stream->getSampleInfo(index).sample.get()).presentationTime);
    // The stated times are 0, 20, 20, 20, 130 and 130. The room from 20 to 130 is split in three,
    // 110 / 3 = 36.67, which puts the second and third at 56 and 93 with the fraction dropped. The
    // last has nothing after it and moves by its duration, 130 + 20.
    EXPECT_EQ(times, (std::vector<std::optional<int64_t>>{0, 20, 56, 93, 130, 150}));
    EXPECT_THAT(notes.journal->functions(), testing::Contains("separateSharedTimes"));
}

// Covers three ways to write a box: a size of 0 that reaches to the end of the file, a size of 1
// with the true one in 64 bits behind the type, and version 1 headers.
TEST_F(Mp4BuiltFile, ReadsLargeAndOpenEndedBoxesAndLongHeaders)
{
    // The first four bytes of the built box are its size; they are cut off and 0 is put in their
    // place, so this box has to come last in the file.
    const std::string movie =
        numbers(4, {0}) + movieBox({{.tables = oneChunk(1, 4, 96000), .headerVersion = 1}}).substr(4);
    // The 64-bit size counts the whole box: 4 + 4 + 8 bytes of header and 3 of content are 19.
    const auto reader = open(box("mdat", "data") + numbers(4, {1}) + "free" + numbers(8, {19}) + "abc" + movie);
    ASSERT_TRUE(reader);
    const auto format = buildStreamMediaInfo(adopt(reader->getMediaInfo()));
    Size display;
    getImgDisplaySize(format, display);
    EXPECT_EQ(display, (Size{768, 576}));
    // One sample of 96,000 ticks at 48,000 a second lasts 2 s, so the rate is half a frame a
    // second.
    EXPECT_EQ(getMediaDuration(format), 2.0);
    EXPECT_EQ(Getter<double>{MediaKey::kMediaFrameRate}(format), 0.5);
}

// Gives the reader one set of 20 pictures and damages or bunches the boxes that state their
// timing. Whatever the row, the count stays 20, and rate and duration have to fit the intervals at
// which the pictures are meant to be shown.
TEST_F(Mp4BuiltFile, RateCountAndDurationAgreeWhereTimingBoxesAreDamagedOrBunched)
{
    // Twenty samples of 0.1 s at 48 kHz, where each box that is not damaged says 2 s.
    const auto offsets = [](int step) {
        // One entry for each sample, with an offset that grows by `step`. If decode times are 9
        // ticks apart and the step is 4800 - 9, sample 3 is decoded at 27 and shown at 27 + 14,373
        // = 14,400, three times 4800.
        std::string entries;
        for (int sample = 0; sample < 20; ++sample)
            entries += numbers(4, {1, sample * step});
        return box("ctts", numbers(4, {0, 20}) + entries);
    };
    const std::string chunk =
        words("stsc", {0, 1, 1, 20, 1}) + words("stco", {0, 1, kDataOffset}) + words("stsz", {0, 1, 20});
    const struct {
        const char* name;
        std::string times;
        int64_t mediaDuration;
        // In the movie's ticks, 600 a second, while the media duration is in the track's 48,000:
        // 1200 is 2 s, and 400 is the 20 / 30 s of the pictures shown in steps.
        int64_t headerDuration;
        double rate;
        double duration;
    } cases[] = {
        {"whole", words("stts", {0, 1, 20, 4800}), 96000, 1200, 10, 2},
        {"no media duration", words("stts", {0, 1, 20, 4800}), 0, 1200, 10, 2},
        {"a sample's duration", words("stts", {0, 2, 19, 4800, 1, 0x7FFFFFF0}), 96000, 1200, 10, 2},
        {"the media header", words("stts", {0, 1, 20, 4800}), 1, 1200, 10, 2},
        {"the track header", words("stts", {0, 1, 20, 4800}), 96000, 0x7FFFFFF0, 10, 2},
        {"no track duration", words("stts", {0, 1, 20, 4800}), 96000, 0, 10, 2},
        // Decode times 9 ticks apart, presentation times 0.1 s apart; the media header measures the former.
        {"bunched", words("stts", {0, 1, 20, 9}) + offsets(4800 - 9), 180, 1200, 10, 2},
        {"bunched, shown in steps", words("stts", {0, 1, 20, 9}) + offsets(1600 - 9), 180, 400, 30, 20 / 30.0},
        {"a presentation offset", words("stts", {0, 1, 20, 4800}) + offsets(0x7FFFFF), 96000, 1200, 10, 2},
        // Decode steps far closer than the presentation times, which both headers state; offsets grow to 2 s.
        {"decode steps closer than the pictures", words("stts", {0, 1, 20, 64}) + offsets(4800 - 64), 96000, 1200, 10,
         2},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto format = videoFormat({.tables = expected.times + chunk,
                                         .headerDuration = expected.headerDuration,
                                         .mediaDuration = expected.mediaDuration},
                                        std::string(20, 'x'));
        ASSERT_TRUE(format);
        EXPECT_EQ(getMediaFrameCount(format), 20);
        EXPECT_DOUBLE_EQ(*Getter<double>{MediaKey::kMediaFrameRate}(format), expected.rate);
        EXPECT_DOUBLE_EQ(*getMediaDuration(format), expected.duration);
    }

    // One sample: its damaged duration against both headers, which say 0.04 s.
    const auto single =
        videoFormat({.tables = oneChunk(1, 4, 0x7FFFFFF0), .headerDuration = 24, .mediaDuration = 1920});
    // With a single sample there is no neighbour to measure against, so the headers decide: 24 /
    // 600 and 1920 / 48,000 are both 0.04 s, a rate of 25.
    ASSERT_TRUE(single);
    EXPECT_DOUBLE_EQ(*Getter<double>{MediaKey::kMediaFrameRate}(single), 25);
    EXPECT_DOUBLE_EQ(*getMediaDuration(single), 0.04);
}

TEST_F(Mp4BuiltFile, ShowsWhatTheEditShowsOfDecodeTimesBunchedAroundAPause)
{
    // Twelve pictures in groups of four decoded 9 ms apart, 132 ms from group to group, as 30 frames a second; shown
    // 33 ms apart from 100 ms, with a pause of two seconds after the sixth. The edit leaves out the first picture.
    // So the usual duration is far from the mean one, but no duration is damaged.
    std::string durations, offsets;
    for (int64_t sample = 0, decoded = 0; sample < 12; ++sample) {
        const int64_t duration = sample % 4 == 3 ? 105 : 9;
        durations += numbers(4, {1, duration});
        // The offset is the wanted time less the decode time: sample 6 is shown at 100 + 198 +
        // 2000 = 2298 and decoded at 132 + 18 = 150, so its entry holds 2148.
        offsets += numbers(4, {1, 100 + 33 * sample + (sample >= 6 ? 2000 : 0) - decoded});
        decoded += duration;
    }
    const std::string tables = box("stts", numbers(4, {0, 12}) + durations) +
                               box("ctts", numbers(4, {0, 12}) + offsets) + words("stsc", {0, 1, 1, 12, 1}) +
                               words("stco", {0, 1, kDataOffset}) + words("stsz", {0, 1, 12});
    // The edit starts at 133, the second picture's time, and lasts 1418 / 600 s = 2363 ms. That
    // reaches 2496, where the last picture ends: 100 + 33 * 11 + 2000 + 33.
    const auto format = videoFormat({.tables = tables,
                                     .edits = words("elst", {0, 1, 1418, 133, 0x10000}),
                                     .timeScale = 1000,
                                     .headerDuration = 1418,
                                     .mediaDuration = 2496},
                                    std::string(12, 'x'));
    ASSERT_TRUE(format);
    EXPECT_EQ(getMediaFrameCount(format), 11);
    ShownSamples shown;
    ASSERT_EQ(getVideoShownSamples(format, shown), Result::Ok);
    EXPECT_EQ(shown.shownFrom, 133);
}

TEST_F(Mp4BuiltFile, ShowsWhatTheEditShowsOfACutWhoseMediaHeaderSpansLessThanItsSamples)
{
    // Stream-copy cuts that start at a sync sample, shown first at `from`: the samples decoded after it are shown
    // before it, outside the edit of 33 ms (20 of the movie's ticks). Both headers state about the edit's span, less
    // than one sample lasts; none of the durations is damaged.
    const struct {
        const char* name;
        std::string times;
        int64_t samples;
        int64_t from;
    } cases[] = {
        {"33 ms each", words("stts", {0, 3, 1, 33, 1, 34, 1, 33}) + words("ctts", {0, 2, 1, 100, 2, 0}), 3, 100},
        {"decode times bunched",
         words("stts", {0, 2, 3, 9, 1, 105}) + words("ctts", {0, 4, 1, 167, 1, 91, 1, 49, 1, 106}), 4, 167},
    };
    // In the first row samples are decoded at 0, 33 and 67 and shown at 100, 33 and 67; in the
    // second they are decoded at 0, 9, 18 and 27 and shown at 167, 100, 67 and 133. An edit of 20
    // / 600 s from the first sample's time leaves that one alone in view.
    for (const auto& [name, times, samples, from] : cases) {
        SCOPED_TRACE(name);
        const std::string tables = times + words("stsc", {0, 1, 1, samples, 1}) + words("stco", {0, 1, kDataOffset}) +
                                   words("stsz", {0, 1, samples});
        const auto format = videoFormat({.tables = tables,
                                         .edits = words("elst", {0, 1, 20, from, 0x10000}),
                                         .timeScale = 1000,
                                         .headerDuration = 20,
                                         .mediaDuration = 33},
                                        std::string(static_cast<size_t>(samples), 'x'));
        ASSERT_TRUE(format);
        EXPECT_EQ(getMediaFrameCount(format), 1);
        ShownSamples shown;
        EXPECT_EQ(getVideoShownSamples(format, shown), Result::Ok);
        EXPECT_EQ(shown.shownFrom, from);
    }
}

TEST_F(Mp4BuiltFile, DerivesApertureAndDisplaySize)
{
    const Rect whole{0, 0, 720, 576};
    const std::string square = words("pasp", {1, 1});
    const struct {
        // Display widths come out even: 720 * 10 / 11 = 654.5 gives 654, and 720 * 131 / 144 = 655
        // gives 656. A ratio with a zero is not applied. 4 << 28 to 3 << 28 still means 4:3,
        // though 720 times the first term does not fit 32 bits. A 'pasp' too short for both terms
        // counts as absent, and the track header's 768 is used.
        std::string boxes;
        // The usable 'clap' is 1407 / 2 = 703.5 wide and moved by -8 / 2 = -4: its left edge is
        // (720 - 703.5) / 2 - 4 = 4.25, so 4, and its top (576 - 570) / 2 + 1 = 4. With 12:11
        // pixels 704 becomes 768. The next is moved by 9, which puts its right edge at 8 + 9 + 704
        // = 721, outside the picture, so the whole picture is kept.
        Rect aperture;
        Size display;
    } cases[] = {
        {words("pasp", {10, 11}), whole, {654, 576}},
        {words("pasp", {131, 144}), whole, {656, 576}},
        {words("pasp", {0, 11}), whole, {720, 576}},
        {words("pasp", {4 << 28, 3 << 28}), whole, {960, 576}},
        {words("pasp", {4}) + words("free", {}), whole, {768, 576}},
        {words("clap", {1407, 2, 570, 1, -8, 2, 1, 1}) + words("pasp", {12, 11}), {4, 4, 704, 570}, {768, 570}},
        {words("clap", {704, 1, 576, 1, 9, 1, 0, 1}) + square, whole, {720, 576}},
        {words("clap", {-1, 1, 576, 1, INT32_MAX, 1, 0, 0}) + square, whole, {720, 576}},
    };
    for (const auto& expected : cases) {
        const auto format = videoFormat({.entry = videoEntry("apch", 720, 576, expected.boxes)});
        Rect aperture;
        Size display;
        getCleanAperture(format, aperture);
        getImgDisplaySize(format, display);
        EXPECT_TRUE(aperture == expected.aperture && display == expected.display) << &expected - cases;
    }
}

TEST_F(Mp4BuiltFile, CountsTheFramesThatTheEditListShows)
{
    // Ten pictures at 25 a second, one every 1,920 ticks; the movie counts 600 to the second, 24 to the frame, and
    // its track lasts two seconds.
    const struct {
        std::string edits;
        // An edit of 120 movie ticks shows 120 / 24 = 5 pictures; from 2 * 1920 it ends before 7 *
        // 1920. An edit of no length runs to the last picture, which leaves 10 - 2 = 8. An empty
        // edit of 240 ticks adds 10 held frames to the 10 pictures.
        int64_t frames;
        // Empty where the reader has nothing to state, since all the samples are shown from the
        // start: the edit list is missing, covers them all, or is not taken.
        std::optional<ShownSamples> shown;
    } cases[] = {
        {"", 10, {}},
        {words("elst", {0, 1, 240, 0, 0x10000}), 10, {}},
        {words("elst", {0, 1, 120, 2 * 1920, 0x10000}), 5, ShownSamples{10, 2 * 1920, 7 * 1920, 0}},
        {words("elst", {0, 1, 0, 2 * 1920, 0x10000}), 8, ShownSamples{10, 2 * 1920, INT64_MAX, 0}},
        {words("elst", {0, 2, 240, -1, 0x10000, 240, 0, 0x10000}), 20, ShownSamples{10, 0, 10 * 1920, 10}},
        // A later edit that shows media is not read, nor is a delay longer than the track, nor an edit of nothing.
        {words("elst", {0, 2, 120, 0, 0x10000, 120, 1920, 0x10000}), 10, {}},
        {words("elst", {0, 2, 1300, -1, 0x10000, 240, 0, 0x10000}), 10, {}},
        {words("elst", {0, 1, 240, 20 * 1920, 0x10000}), 10, {}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(&expected - cases);
        const auto format = videoFormat(
            {.entry = videoEntry("jpeg", 720, 576), .tables = oneChunk(10, 4, 1920), .edits = expected.edits},
            std::string(40, 'x'));
        ASSERT_TRUE(format);
        EXPECT_EQ(getMediaFrameCount(format), expected.frames);
        ShownSamples shown;
        const bool isStated = getVideoShownSamples(format, shown) == Result::Ok;
        EXPECT_EQ(isStated, expected.shown.has_value());
        if (isStated && expected.shown) {
            EXPECT_EQ(std::tuple(shown.sampleCount, shown.shownFrom, shown.shownUntil, shown.heldFrames),
                      std::tuple(expected.shown->sampleCount, expected.shown->shownFrom, expected.shown->shownUntil,
                                 expected.shown->heldFrames));
            EXPECT_DOUBLE_EQ(*getMediaDuration(format), expected.frames / 25.0);
        }
    }
}

// Rows walk along the limits on a picture's size. A width of 16,384 is accepted and one of 16,385
// is not; 16,384 x 16,384 is refused too, although 16,384 x 8192 is kept, so the area counts as
// well as the sides.
TEST_F(Mp4BuiltFile, LeavesOutTracksWhoseSizesNoStreamHas)
{
    const struct {
        Size entry;
        Size header;
        std::string boxes;
        // Stretching is judged by the width it leads to: 720 * 10 = 7200 is kept, while 720 * 23 =
        // 16,560 and 8192 * 3 = 24,576 are over the limit.
        bool isKept;
    } cases[] = {
        {{16384, 8192}, {16384, 8192}, "", true},
        {{65520, 65520}, {768, 576}, "", false},
        {{16385, 16}, {768, 576}, "", false},
        {{16384, 16384}, {768, 576}, "", false},
        {{720, 576}, {65535, 576}, "", false},
        {{720, 576}, {768, 16400}, "", false},
        {{720, 576}, {768, 576}, words("pasp", {8, 1}), true},
        {{720, 576}, {768, 576}, words("pasp", {16385, 1}), false},
        // However stretched, pixels are refused only for the size at which they are shown.
        {{720, 576}, {768, 576}, words("pasp", {1, 9}), true},
        {{720, 576}, {768, 576}, words("pasp", {10, 1}), true},
        {{720, 576}, {768, 576}, words("pasp", {23, 1}), false},
        {{8192, 16}, {768, 576}, words("pasp", {3, 1}), false},
        // A clean aperture outside the picture is not taken, so it cannot stretch the picture either.
        {{720, 576}, {768, 576}, words("clap", {65535, 1, 65535, 1, 0, 1, 0, 1}) + words("pasp", {4, 1}), true},
    };
    const Tollerwyn::Test::JournalInstalled installed(LogLevel::Warning);
    for (const auto& expected : cases) {
        SCOPED_TRACE(&expected - cases);
        // The journal is shared by all the rows; without clearing it, a warning from an earlier
        // row would be taken for this one's.
        installed.journal->clear();
        const Track track{.entry = videoEntry("apch", expected.entry.width, expected.entry.height, expected.boxes),
                          .displayWidth = expected.header.width,
                          .displayHeight = expected.header.height};
        const auto reader = open(file({track}));
        ASSERT_TRUE(reader);
        EXPECT_EQ(getVideoStreamCount(adopt(reader->getMediaInfo())), 1);
        const auto stream = adopt(reader->getVideoStream(0));
        EXPECT_EQ(stream && adopt(stream->getMediaInfo()), expected.isKept);
        const std::string warnings = installed.journal->text();
        EXPECT_EQ(warnings.starts_with("A video track is left out"), !expected.isKept) << warnings;
    }
}

// The size and colours have to be taken from the video stream itself where it states them. Several
// rows therefore write a wrong size into the sample entry and expect the true one back.
TEST_F(Mp4BuiltFile, TakesThePicturesSizeAndColoursFromTheStream)
{
    constexpr std::array<uint8_t, 4> kUsualUhd{9, 1, 9, 1};
    // 66 and 50 are not multiples of 16, the side of a macroblock, so H.264 codes a larger picture
    // and the reader has to apply the stream's cropping to get the size.
    const auto clip = [](const std::string& name, const std::string& options) {
        return textOf(readFile(makeClip(name, "-f lavfi -i testsrc=s=66x50:d=0.2 " + options)));
    };
    // Sample entries put the picture's size after 24 bytes of fields.
    const auto withEntrySize = [](std::string bytes, int width, int height, const std::string& code = "avc1") {
        // The search starts at the movie box, since the same four letters can also stand among the
        // brands at the head of the file. After the 4 letters and 24 bytes come width and height,
        // 16 bits each, which makes the 4 bytes replaced.
        const size_t entry = bytes.find(code, bytes.find("moov")) + 4 + 24;
        bytes.replace(entry, 4, numbers(2, {width, height}));
        return bytes;
    };
    const auto hevc = [&](const std::string& name, const std::string& pixels, const std::string& parameters = "") {
        // Coded as 72 x 56, which an entry may wrongly state.
        return withEntrySize(
            clip(name, "-pix_fmt " + pixels + " -c:v libx265 -tag:v hvc1 -x265-params log-level=error" + parameters),
            72, 56, "hvc1");
    };
    // ffmpeg states no colours in MPEG-4 video: its visual object is given a video signal of BT.709 at full range.
    const std::string mpeg4 = withEntrySize(clip("mpeg4.mp4", "-c:v mpeg4"), 66, 58, "mp4v");
    const std::string mpeg4Coloured = [&] {
        const ByteReader::Bytes file(reinterpret_cast<const uint8_t*>(mpeg4.data()), mpeg4.size());
        const auto sizeAt = [&](size_t at) { return static_cast<size_t>(ByteReader(file.subspan(at)).u32()); };
        const size_t entry = mpeg4.find("mp4v", mpeg4.find("moov")) - 4;
        const size_t esds = mpeg4.find("esds", entry) - 4;
        std::optional<EsDescriptor> descriptor = EsDescriptor::parse(file.subspan(esds + 12, sizeAt(esds) - 12));
        if (!descriptor)
            return std::string();
        std::string info = textOf(descriptor->decoderSpecificInfo);
        // The new bytes are 7 in place of 3, so the lengths around them no longer fit. The
        // descriptor is therefore written out again by serialize(), and the boxes that enclose it
        // are rebuilt.
        info.replace(info.find("\xB5\x89\x13"), 3, "\xB5\x89\x1D\xC0\x40\x40\x5F");
        descriptor->decoderSpecificInfo.assign(info.begin(), info.end());
        // The entry is not a box of boxes, so the whole of it is written again.
        const std::string boxes = mpeg4.substr(entry + 8, esds - entry - 8) +
                                  box("esds", std::string(4, '\0') + textOf(descriptor->serialize())) +
                                  mpeg4.substr(esds + sizeAt(esds), entry + sizeAt(entry) - esds - sizeAt(esds));
        return replaceBoxes(mpeg4, {{"stsd", numbers(4, {0, 1}) + box("mp4v", boxes)}});
    }();
    const std::string stretched = clip("stretched.mov", "-vf setsar=2/1 -pix_fmt yuv420p -c:v libx264");
    const std::string uhd = textOf(readFile(
        makeClip("tagged_in_stream.mp4", "-f lavfi -i testsrc=s=3840x2160:d=0.1 -pix_fmt yuv420p -c:v libx264 -preset "
                                         "ultrafast -x264-params fullrange=on:colorprim=bt470bg:transfer=smpte170m:"
                                         "colormatrix=smpte170m")));
    const struct {
        const char* name;
        std::string bytes;
        Size coded;
        Size display;
        // Empty where the colours are not checked. In the values that are given, the last byte is
        // 0 for the clips that state full range.
        std::optional<std::array<uint8_t, 4>> colours;
    } cases[] = {
        // Cropped in pairs of samples, in single samples, and in pairs of lines for fields.
        {"4:2:0", clip("420.mp4", "-pix_fmt yuv420p -c:v libx264"), {66, 50}, {66, 50}, {}},
        {"4:2:2", clip("422.mp4", "-pix_fmt yuv422p -c:v libx264"), {66, 50}, {66, 50}, {}},
        {"4:4:4", clip("444.mp4", "-pix_fmt yuv444p -c:v libx264"), {66, 50}, {66, 50}, {}},
        {"grey", clip("grey.mp4", "-pix_fmt gray -c:v libx264"), {66, 50}, {66, 50}, {}},
        {"fields",
         clip("fields.mp4", "-vf scale=66:52,setsar=1 -pix_fmt yuv420p -c:v libx264 -flags +ildct+ilme"),
         {66, 52},
         {66, 52},
         {}},
        {"pixels of 2:1", stretched, {66, 50}, {132, 50}, {}},
        {"entry too tall", withEntrySize(stretched, 66, 58), {66, 50}, {132, 50}, {}},
        {"entry of one line", withEntrySize(stretched, 66, 1), {66, 50}, {132, 50}, {}},
        {"colours in the stream", uhd, {3840, 2160}, {3840, 2160}, std::array<uint8_t, 4>{5, 6, 6, 0}},
        {"no colours in the stream",
         clip("uhd.mp4", "-vf scale=3840:2160,setsar=1 -pix_fmt yuv420p -c:v libx264 -preset "
                         "ultrafast"),
         {3840, 2160},
         {3840, 2160},
         kUsualUhd},
        // HEVC's window counts in samples of chroma; a stream of more than one sub-layer has a level for each.
        {"HEVC 4:2:0", hevc("hevc420.mp4", "yuv420p"), {66, 50}, {66, 50}, {}},
        {"HEVC 4:2:2, two sub-layers",
         hevc("hevc422.mp4", "yuv422p", ":temporal-layers=1:bframes=3:b-adapt=0"),
         {66, 50},
         {66, 50},
         {}},
        {"HEVC grey", hevc("hevcgrey.mp4", "gray"), {66, 50}, {66, 50}, {}},
        {"HEVC colours in the stream",
         hevc("hevc2020.mp4", "yuv420p", ":range=full:colorprim=bt2020:transfer=bt2020-10:colormatrix=bt2020nc"),
         {66, 50},
         {66, 50},
         std::array<uint8_t, 4>{9, 14, 9, 0}},
        {"MPEG-4 video", mpeg4, {66, 50}, {66, 50}, {}},
        {"MPEG-4 video, colours in the stream", mpeg4Coloured, {66, 50}, {66, 50}, std::array<uint8_t, 4>{1, 1, 1, 0}},
        // H.263 names its size in each picture's header.
        {"H.263",
         withEntrySize(textOf(readFile(makeClip("h263.mov", "-f lavfi -i testsrc=s=176x144:d=0.2 -c:v h263"))), 180,
                       150, "h263"),
         {176, 144},
         {176, 144},
         {}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto reader = open(expected.bytes);
        ASSERT_TRUE(reader);
        const auto stream = adopt(reader->getVideoStream(0));
        const auto format = adopt(stream ? stream->getMediaInfo() : nullptr);
        ASSERT_TRUE(format);
        Size coded;
        Size display;
        getImgSize(format, coded);
        getImgDisplaySize(format, display);
        EXPECT_EQ(coded, expected.coded);
        EXPECT_EQ(display, expected.display);
        if (expected.colours) {
            ColorCodes codes;
            getImgColor(format, codes);
            using Codes = std::array<uint8_t, 4>;
            // bit_cast compiles only if ColorCodes has the size of these four bytes, so the
            // comparison covers the whole of it.
            EXPECT_EQ(std::bit_cast<Codes>(codes), *expected.colours);
        }
    }
}

TEST_F(Mp4BuiltFile, DerivesColourCodes)
{
    // The number is in 16.16 fixed point: 2 + 13,107 / 65,536 is 2.2.
    const std::string gamma = box("gama", numbers(2, {2, 13107}));
    const struct {
        std::string boxes;
        std::array<uint8_t, 4> expected;
        // Stated means by a 'colr' box that can be used: a gamma on its own leaves all four codes
        // at 1 and marks them as unstated. Beside a transfer code of 2 the gamma supplies the
        // transfer, 4; beside one of 16 it changes nothing. The byte 0x80 after the codes counts
        // for 'nclx' and not for 'nclc'.
        bool isStated;
    } cases[] = {
        {box("colr", "nclx" + numbers(2, {9, 16, 9}) + "\x80") + gamma, {9, 16, 9, 0}, true},
        {box("colr", "nclc" + numbers(2, {1, 2, 6}) + "\x80") + gamma, {1, 4, 6, 1}, true},
        {box("colr", "prof" + numbers(2, {9, 16, 9})), {1, 1, 1, 1}, false},
        {numbers(4, {4}) + "colr", {1, 1, 1, 1}, false},
        {gamma, {1, 1, 1, 1}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        ColorCodes codes;
        const auto format = videoFormat({.entry = videoEntry("apch", 1920, 1080, row.boxes)});
        getImgColor(format, codes);
        EXPECT_EQ(std::bit_cast<decltype(row.expected)>(codes), row.expected);
        EXPECT_EQ(getImgColorUnstated(format).value_or(false), !row.isStated);
    }
}

TEST_F(Mp4BuiltFile, NamesMpegVideoByItsCodeOrObjectType)
{
    const auto withObjectType = [](uint8_t type) {
        // Cuts off the 36 bytes of the sound entry and keeps its 'esds' box. In that box the
        // object type is byte 19: 12 bytes of box header and version, 5 of the outer descriptor,
        // and 2 that open the inner one come before it.
        std::string esds = aacEntry("info").substr(36);
        esds[19] = static_cast<char>(type);
        return videoEntry("mp4v", 16, 16, esds);
    };
    const struct {
        std::string entry;
        CodecType type;
        CodecId id;
    } cases[] = {
        {withObjectType(0x20), CodecType::Mpeg4, CodecId::Mp4v},
        {withObjectType(0x61), CodecType::Mpeg2, CodecId::Mpeg2},
        {withObjectType(0x65), CodecType::Mpeg2Hd422, CodecId::M22h},
        {withObjectType(0x6A), CodecType::Mpeg2, CodecId::Mpeg1},
        {videoEntry("m2v1", 16, 16), CodecType::Mpeg2, CodecId::Mpeg2},
        {videoEntry("xdvc", 16, 16), CodecType::Mpeg2, CodecId::Mpeg2},
        {videoEntry("xd5c", 16, 16), CodecType::Mpeg2Hd422, CodecId::M22h},
    };
    for (const auto& [entry, type, id] : cases) {
        SCOPED_TRACE(entry.substr(4, 4));
        const auto format = videoFormat({.entry = entry});
        ASSERT_TRUE(format);
        EXPECT_EQ(std::pair(getVideoCodecID(format).value(), getVideoCodecFourCC(format).value()), std::pair(type, id));
    }
}

TEST_F(Mp4BuiltFile, PublishesCodecRecords)
{
    EXPECT_EQ(
        textOf(bytesOf(getVideoAvcCAtom(videoFormat({.entry = videoEntry("avc1", 16, 16, box("avcC", "sets"))})))),
        "sets");
    const std::string esds = aacEntry("info").substr(36);
    const auto mpeg = videoFormat({.entry = videoEntry("mp4v", 16, 16, esds)});
    EXPECT_EQ(textOf(bytesOf(getVideoEsdsAtom(mpeg))), "info");
    EXPECT_EQ(getVideoMp4ObjTypeId(mpeg), 0x40);
    EXPECT_EQ(
        textOf(bytesOf(getVideoDataBuffer(videoFormat({.entry = videoEntry("hvc1", 16, 16, box("hvcC", "record"))})))),
        "record");
    EXPECT_EQ(getVideoDataBuffer(videoFormat({.entry = videoEntry("hvc1", 16, 16)})), nullptr);
    const std::string frame = "head" + std::string(76, '-');
    EXPECT_EQ(textOf(bytesOf(getVideoDataBuffer(videoFormat({.entry = videoEntry("AVdn", 16, 16)}, frame + "more")))),
              frame);

    // The start of the first JPEG picture, as far as its header can reach, or the whole of a shorter one.
    const std::string picture = "\xFF\xD8" + std::string(5000, '-');
    // The sample is 2 + 5000 bytes long, and of these the first 4096 are published. The picture
    // after it has 4 bytes and is given whole.
    const Track jpeg{.entry = videoEntry("jpeg", 720, 576), .tables = oneChunk(1, 5002, 1920)};
    EXPECT_EQ(textOf(bytesOf(getVideoDataBuffer(videoFormat(jpeg, picture)))), picture.substr(0, 4096));
    EXPECT_EQ(textOf(bytesOf(getVideoDataBuffer(videoFormat({.entry = videoEntry("mjpa", 720, 576)})))), "data");
}

TEST_F(Mp4BuiltFile, ReadsTheRecoveryPointOfASyncSampleFromAllTheUnitsBeforeItsFirstSlice)
{
    // The first nine bits of 0x09 0xC4 are 0000 10011. Four zeros announce five bits, here with
    // the value 19, and an Exp-Golomb code stands for one less, so 18.
    const std::string recovery = numbers(1, {6, 2, 0x09, 0xC4}); // The refresh is complete 18 frames on.
    const std::string slice = numbers(4, {2}) + numbers(1, {0x41, 0xC0});
    const auto unit = [](const std::string& bytes) { return numbers(4, {std::ssize(bytes)}) + bytes; };
    // A message of user data as long as 5000 bytes comes first.
    const std::string userData = numbers(1, {5}) + std::string(19, '\xFF') + numbers(1, {155}) + std::string(5000, 'x');
    const std::string avcC = numbers(1, {1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x1F, 1, 0, 2, 0x68, 0xEE});
    // As some slow-motion recordings hold their units: one length around a prefix unit, and each unit behind a start
    // code. The first read of the head ends inside the slice, or inside the long message, which is then read again.
    const std::string prefix = numbers(1, {0x6E, 0xC0, 0x80, 0x0F}) + numbers(4, {1});
    const std::string behindPrefix = prefix + "\x06" + recovery + "\x80" + numbers(4, {1}) + "\x41\xC0";
    const struct {
        std::string sample;
        // 18 where the message is found before the first slice, however many bytes or units come
        // first, and 0 where there is none. The last sample is unreadable because its length says
        // 9 and 6 bytes follow.
        int64_t frames;
    } cases[] = {
        {unit("\x06" + recovery + "\x80") + slice, 18},
        {unit(behindPrefix), 18},
        {unit(behindPrefix + std::string(9000, 's')), 18},
        {unit(prefix + "\x06" + userData + recovery + "\x80" + numbers(3, {1}) + "\x41\xC0"), 18},
        {unit("\x06" + userData + recovery + "\x80") + slice, 18},
        {unit("\x06" + userData + "\x80") + unit("\x06" + recovery + "\x80") + slice, 18},
        {unit("\x06" + userData + "\x80") + slice, 0},
        {unit(numbers(1, {0x65, 0xAA})), 0},
        {numbers(4, {9}) + "\x06" + recovery + "\x80", IRecoveryPoints::kUnreadable},
    };
    for (const auto& [sample, frames] : cases) {
        const auto size = std::ssize(sample);
        const auto stream = adopt(open(file({{.entry = videoEntry("avc1", 16, 16, box("avcC", avcC)),
                                              .tables = oneChunk(2, size, 1) + words("stss", {0, 1, 1})}},
                                            sample + sample))
                                      ->getVideoStream(0));
        const auto points = query<IRecoveryPoints>(stream.get());
        ASSERT_TRUE(points);
        EXPECT_EQ(points->recoveryFrames(0), frames) << size;
    }
}

// Eight tracks that cannot be played come before one that can: codec records missing or empty, a
// width of 0, no samples, no duration, sample counts that the chunks do not bear out, and no time
// scale. They count among the file's video streams, while the list and the stream indices hold the
// last one alone.
TEST_F(Mp4BuiltFile, CountsButDoesNotListUnusableVideoTracks)
{
    const std::vector<Track> tracks = {
        {.entry = videoEntry("hev1", 16, 16)},
        {.entry = videoEntry("avc1", 16, 16, box("avcC", ""))},
        {.entry = videoEntry("jpeg", 0, 16)},
        {.tables = oneChunk(0, 4, 1)},
        {.tables = oneChunk(1, 4, 0)},
        {.tables = words("stsz", {0, 0, 0xFFFFFFFF, 4}) + oneChunk(1, 4, 1)},
        {.tables = words("stsz", {0, 4, 2}) + oneChunk(1, 4, 1)},
        {.timeScale = 0},
        {},
    };
    const auto reader = open(file(tracks));
    const auto info = adopt(reader->getMediaInfo());
    EXPECT_EQ(getVideoStreamCount(info), std::ssize(tracks));
    EXPECT_EQ(getAttributeObject(MediaKey::kVideoTrackList, info)->count(), 1U);
    // The stream that plays is the track that the info describes, not the unreadable one before it.
    const auto stream = adopt(reader->getVideoStream(0));
    ASSERT_TRUE(stream);
    Size size;
    ASSERT_TRUE(allStored({getImgSize(adopt(stream->getMediaInfo()), size)}));
    EXPECT_EQ(size, (Size{720, 576}));
    EXPECT_FALSE(adopt(reader->getVideoStream(1)));
    EXPECT_FALSE(buildStreamMediaInfo(adopt(open(box("mdat", "data") + movieBox({{}}, 0))->getMediaInfo())));
}

TEST_F(Mp4BuiltFile, ReadsEachFormOfPcm)
{
    using enum AudioSampleFormat;
    // Frames in a packet, bytes in a packet of one channel, bytes in a frame and bytes in a
    // sample. For 3 bytes in stereo that is 1, 3, 6 and 2.
    const auto version1 = [](int bytes) { return numbers(4, {1, bytes, 2 * bytes, 2}); };
    const auto enda = [](int little) { return box("wave", box("enda", numbers(2, {little}))); };
    // The rate is stored as the 8 bytes of a double. Two channels of `bits` make bits / 4 bytes in
    // a frame, 6 for 24 bits.
    const auto lpcm = [](int bits, int flags) {
        return soundEntry("lpcm", 2, 3, 16,
                          numbers(4, {72}) + numbers(8, {std::bit_cast<int64_t>(48000.0)}) +
                              numbers(4, {2, 0x7F000000, bits, flags, bits / 4, 1}));
    };
    const auto pcmC = [](int little, int bits) { return box("pcmC", numbers(1, {0, 0, 0, 0, little, bits})); };
    const struct {
        std::string entry;
        int bits;
        AudioSampleFormat format;
        bool isBigEndian;
    } cases[] = {
        {soundEntry("twos", 0, 2, 16), 16, Signed, true},
        {soundEntry("twos", 0, 2, 8), 8, Signed, true},
        {soundEntry("sowt", 1, 2, 16, version1(2)), 16, Signed, false},
        {soundEntry("in24", 1, 2, 16, version1(3)), 24, Signed, true},
        {soundEntry("in32", 1, 2, 16, version1(4) + enda(1)), 32, Signed, false},
        // An 'enda' too short for its number is none: the bytes after it are not its value.
        {soundEntry("sowt", 1, 2, 16, version1(2) + box("wave", box("enda", "") + box("frma", "sowt"))), 16, Signed,
         false},
        {soundEntry("fl32", 1, 2, 16, version1(4) + enda(0)), 32, Float, true},
        {lpcm(24, 0x0C), 24, Signed, false},
        {lpcm(64, 0x0B), 64, Float, true},
        {lpcm(8, 0x08), 8, Unsigned, false},
        {soundEntry("ipcm", 0, 2, 16, pcmC(1, 24)), 24, Signed, false},
        {soundEntry("fpcm", 0, 2, 16, pcmC(0, 32)), 32, Float, true},
    };
    std::string data(200, 0);
    // Counting up makes the 200 bytes all differ, so a read from a wrong place cannot match.
    std::generate(data.begin(), data.end(), [n = 0]() mutable { return ++n; });
    // Two chunks of three frames, with the old sample size of 1 and durations that are not one frame.
    const std::string tables = words("stco", {0, 2, kDataOffset + 100, kDataOffset}) + words("stsz", {0, 1, 6}) +
                               words("stts", {0, 1, 6, 2}) + words("stsc", {0, 1, 1, 3, 1});
    for (const auto& expected : cases) {
        SCOPED_TRACE(&expected - cases);
        const auto stream = sound({.entry = expected.entry, .tables = tables}, data);
        ASSERT_TRUE(stream);
        const auto format = adopt(stream->getMediaInfo());
        const int frame = expected.bits / 4;
        EXPECT_EQ(std::tuple(*getAudioChannels(format), *getAudioSampleRate(format), *getAudioSampleSize(format),
                             *getAudioFrameSize(format), *getAudioSampleFormat(format), *getMediaFrameCount(format)),
                  std::tuple(2, 48000.F, expected.bits, frame, expected.format, 6));
        EXPECT_EQ(getAudioByteOrder(format) == AudioByteOrder::BigEndian, expected.isBigEndian);
        // The first chunk lies at 100 in the data and the second at 0, three frames in each, and a
        // chunk comes out as one packet.
        EXPECT_EQ(readPackets(*stream), (std::vector{data.substr(100, 3 * frame), data.substr(0, 3 * frame)}));
        // Frame 4 is the second of the second chunk, so reading goes on one frame into it with the
        // two that are left.
        stream->setPosition(4);
        EXPECT_EQ(readPackets(*stream), std::vector{data.substr(frame, 2 * frame)});
    }
    // Entries that leave the shape of a frame unknown or impossible give no stream, among them no
    // channels, samples of 4 bits, packets of 0 frames, 'fl32' without its 'enda' and 'ipcm'
    // without its 'pcmC'.
    for (const std::string& entry :
         {soundEntry("twos", 0, 0, 16), soundEntry("twos", 0, 2, 4),
          soundEntry("in24", 1, 2, 16, numbers(4, {0, 3, 6, 2})), soundEntry("fl32", 1, 2, 16, version1(4)),
          soundEntry("ipcm", 0, 2, 16), lpcm(16, 0), aacEntry("\x09\x90")})
        EXPECT_FALSE(sound({.entry = entry, .tables = tables}, data));

    // More frames than 32 bits count: 4097 packets of 2^20 frames each.
    const auto longest = sound(
        {.entry = soundEntry("twos", 1, 1, 16, numbers(4, {1 << 20, 1, 1, 1})), .tables = oneChunk(4097, 1, 1 << 20)},
        std::string(5000, 0));
    EXPECT_EQ(getMediaFrameCount(adopt(longest->getMediaInfo())), int64_t{4097} << 20);
}

TEST_F(Mp4BuiltFile, ReadsIsoPcmSamplesByTheirSizes)
{
    // Stereo 16-bit frames of 4 bytes. The samples of the first chunk hold 2 and 3 frames, that of the second 1.
    const std::string entry = soundEntry("ipcm", 0, 2, 16, box("pcmC", numbers(1, {0, 0, 0, 0, 1, 16})));
    std::string data(40, 0);
    std::generate(data.begin(), data.end(), [n = 'A']() mutable { return n++; });
    // The time table gives each sample a duration of 1, but the sizes rule: 8, 12 and 4 bytes at 4
    // bytes a frame are 2, 3 and 1 frames, 6 in all.
    const std::string runs = words("stts", {0, 1, 3, 1}) + words("stsc", {0, 2, 1, 2, 1, 2, 1, 1});
    // The first chunk ends after 20 bytes and the second starts at 24, so the 4 bytes between must
    // not appear in what is read.
    const std::string offsets = words("stco", {0, 2, kDataOffset, kDataOffset + 24});
    const auto stream = sound({.entry = entry, .tables = words("stsz", {0, 0, 3, 8, 12, 4}) + runs + offsets}, data);
    ASSERT_TRUE(stream);
    EXPECT_EQ(getMediaFrameCount(adopt(stream->getMediaInfo())), 6);
    EXPECT_EQ(readPackets(*stream), (std::vector{data.substr(0, 20), data.substr(24, 4)}));
    // Frame 3 is byte 12, where the second sample's second frame begins: the position counts
    // frames, not samples.
    EXPECT_EQ(stream->setPosition(3), 3);
    EXPECT_EQ(readPackets(*stream), (std::vector{data.substr(12, 8), data.substr(24, 4)}));

    // Every sample the same size.
    const auto common = sound({.entry = entry, .tables = words("stsz", {0, 4800, 2}) + oneChunk(2, 1, 1200).substr(20)},
                              std::string(9600, 0));
    ASSERT_TRUE(common);
    EXPECT_EQ(getMediaFrameCount(adopt(common->getMediaInfo())), 2400);
}

TEST_F(Mp4BuiltFile, ReadsEveryPcmCodingInSamplesOfManyFrames)
{
    // Stereo frames, in three samples of five frames and one of two, in one chunk.
    const auto version1 = [](int bytes) { return numbers(4, {1, bytes, 2 * bytes, 2}); };
    const auto lpcm = soundEntry("lpcm", 2, 3, 16,
                                 numbers(4, {72}) + numbers(8, {std::bit_cast<int64_t>(48000.0)}) +
                                     numbers(4, {2, 0x7F000000, 24, 0x0C, 6, 1}));
    const std::pair<std::string, int> cases[] = {
        {soundEntry("twos", 0, 2, 16), 4},
        {soundEntry("sowt", 0, 2, 16), 4},
        {soundEntry("in24", 0, 2, 24), 6},
        {soundEntry("in24", 1, 2, 16, version1(3)), 6},
        {soundEntry("in32", 1, 2, 16, version1(4)), 8},
        {lpcm, 6},
    };
    for (const auto& [entry, frame] : cases) {
        SCOPED_TRACE(entry.substr(4, 4));
        std::string data(17 * frame, 0);
        std::generate(data.begin(), data.end(), [n = 0]() mutable { return ++n; });
        const std::string sizes = words("stsz", {0, 0, 4, 5 * frame, 5 * frame, 5 * frame, 2 * frame});
        const std::string tables = sizes + words("stts", {0, 2, 3, 5, 1, 2}) + words("stsc", {0, 1, 1, 4, 1}) +
                                   words("stco", {0, 1, kDataOffset});
        const auto stream = sound({.entry = entry, .tables = tables}, data);
        ASSERT_TRUE(stream);
        EXPECT_EQ(getMediaFrameCount(adopt(stream->getMediaInfo())), 17);
        EXPECT_EQ(readPackets(*stream), std::vector{data});
        // Frame 6 is the second of the second sample, so the rest begins inside a sample.
        EXPECT_EQ(stream->setPosition(6), 6);
        EXPECT_EQ(readPackets(*stream), std::vector{data.substr(6 * frame)});

        // Every sample the same size.
        const auto common = sound({.entry = entry, .tables = oneChunk(3, 5 * frame, 5)}, data);
        ASSERT_TRUE(common);
        EXPECT_EQ(getMediaFrameCount(adopt(common->getMediaInfo())), 15);
    }
}

TEST_F(Mp4BuiltFile, DescribesAacByItsConfiguration)
{
    const struct {
        std::string config;
        float rate;
        int channels;
        uint32_t framesPerPacket;
        // The track has one packet, so this is the number of frames it yields at `rate`: 2048 in
        // the HE-AAC rows, where the output runs at twice the core's rate while the packet length
        // stays 1024.
        int64_t frameCount;
    } cases[] = {
        {"\x12\x0C", 44100, 1, 960, 960},                                               // Short frames.
        {"\x11\xB8", 48000, 8, 1024, 1024},                                             // Layout 7 is 7.1.
        {"\x11\x80", 48000, 2, 1024, 1024},                                             // Channels from the entry.
        {numbers(1, {0x2B, 0x11, 0x88, 0x00}), 48000, 2, 1024, 2048},                   // HE-AAC.
        {numbers(1, {0xEB, 0x09, 0x88, 0x00}), 48000, 2, 1024, 2048},                   // HE-AAC v2 over a mono core.
        {numbers(1, {0x13, 0x08, 0x56, 0xE5, 0x9D, 0x48, 0x80}), 48000, 2, 1024, 2048}, // The same, trailing.
    };
    for (const auto& expected : cases) {
        const auto format = adopt(sound({.entry = aacEntry(expected.config)})->getMediaInfo());
        EXPECT_EQ(std::tuple(*getAudioSampleRate(format), *getAudioChannels(format), *getAudioFramesPerPacket(format),
                             *getMediaFrameCount(format)),
                  std::tuple(expected.rate, expected.channels, expected.framesPerPacket, expected.frameCount));
    }
    const auto format = adopt(sound({.entry = aacEntry("\x11\x90")})->getMediaInfo());
    // The configuration comes back inside its descriptors, so their lengths have to add up: 17 is
    // 2 + 11 + 4, and 25 is 3 + 2 + 17 + 3.
    EXPECT_EQ(textOf(bytesOf(getAudioMagicCookie(format))),
              numbers(1, {3, 25, 0, 0, 0, 4, 17, 0x40, 0x15}) + std::string(11, 0) + "\x05\x02\x11\x90\x06\x01\x02");
}

TEST_F(Mp4BuiltFile, TakesPrimingAndSilenceFromTheEditList)
{
    constexpr int64_t kPackets = 4'200'000; // More frames than 32 bits count.
    constexpr int64_t kFrames = 1024 * kPackets;
    const std::string data(kPackets, 0);
    const std::pair<std::string, std::tuple<uint32_t, uint32_t, int64_t>> cases[] = {
        {words("elst", {0, 1, 300, -1, 0}), {0, 0, kFrames}},
        {words("elst", {0, 3, 300, -1, 0, 600, 2112, 0, 600, 0, 0}), {2112, 24000, 72000}},
        {box("elst", numbers(4, {1 << 24, 1}) + numbers(8, {INT64_MAX, 2112}) + numbers(4, {0})),
         {2112, 0, kFrames - 2112}},
    };
    // Lengths are in the movie's 600 ticks a second, starts in the track's frames. In the second
    // row the empty edit gives 300 / 600 s = 24,000 frames of silence, and the next shows 48,000
    // frames from 2112, together 72,000; the edit after that is not read. An empty edit with
    // nothing behind it is not taken, and a length of INT64_MAX ends with the track.
    for (const auto& [edits, expected] : cases) {
        const Track track{.entry = aacEntry("\x11\x90"), .tables = oneChunk(kPackets, 1, 1024), .edits = edits};
        const auto format = adopt(sound(track, data)->getMediaInfo());
        EXPECT_EQ(std::tuple(*getAudioPrimingSamplesDelay(format), *getAudioSilencePrefix(format),
                             *getMediaFrameCount(format)),
                  expected);
    }
    // Without the movie's time scale, the edits have no length in frames.
    const Track timeless{.handler = "soun",
                         .entry = aacEntry("\x11\x90"),
                         .tables = oneChunk(4, 1, 1024),
                         .edits = words("elst", {0, 1, 300, 0, 0})};
    EXPECT_FALSE(adopt(open(box("mdat", "data") + movieBox({timeless}, 0))->getAudioStream(0)));
}

/// The file with those boxes added at the end of its movie box, which must be its last.
std::string withMovieBoxes(std::string file, const std::string& boxes)
{
    // The box starts 4 bytes before its type, at its size. The new size runs from there to the end
    // of the file plus the added boxes, which is right as long as nothing follows the movie box.
    const size_t movie = file.rfind("moov") - 4;
    const std::string size = numbers(4, {std::ssize(file) - static_cast<int64_t>(movie) + std::ssize(boxes)});
    return file.replace(movie, 4, size) + boxes;
}

/// The metadata in which an encoder states its priming, end padding and the length between, in hexadecimal.
std::string encoderPaddingTag(const std::string& priming, const std::string& padding,
                              const std::string& length = "0000000000000000")
{
    const std::string text = " 00000000 " + priming + " " + padding + " " + length + " 00000000";
    const std::string item =
        box("----", box("mean", std::string(4, '\0') + "com.apple.iTunes") +
                        box("name", std::string(4, '\0') + "iTunSMPB") + box("data", numbers(4, {1, 0}) + text));
    return box("meta", std::string(4, '\0') + box("hdlr", std::string(8, '\0') + "mdirappl" + std::string(9, '\0')) +
                           box("ilst", item));
}

TEST_F(Mp4BuiltFile, CountsTheSoundThatTheTrackHolds)
{
    // Ten packets at 48 kHz; the movie's time scale is 600.
    constexpr int64_t kFrames = 10 * 1024;
    const std::string tenPackets = oneChunk(10, 1, 1024);
    const struct {
        std::string tables;
        std::string edits;
        std::string movieBoxes;
        std::tuple<uint32_t, uint32_t, int64_t> expected; // Priming, silence and frames.
    } cases[] = {
        // An initialisation segment, whose samples are all in fragments, with an empty edit of 0.5 s.
        {oneChunk(0, 1, 1024), words("elst", {0, 2, 300, -1, 0, 600, 0, 0}), box("mvex", ""), {0, 0, 0}},
        // An edit of no length reaches to the end, as it does for pictures; after an empty edit too.
        {tenPackets, words("elst", {0, 1, 0, 2112, 0x10000}), "", {2112, 0, kFrames - 2112}},
        {tenPackets,
         words("elst", {0, 2, 300, -1, 0x10000, 0, 1024, 0x10000}),
         "",
         {1024, 24000, kFrames - 1024 + 24000}},
        // Without an edit list, the encoder's tag says what to drop at either end.
        {tenPackets, "", box("udta", encoderPaddingTag("00000800", "00000064")), {2048, 0, kFrames - 2148}},
        {tenPackets, "", box("udta", encoderPaddingTag("00000800", "000FFFFF")), {2048, 0, 0}},
        {tenPackets, "", box("udta", encoderPaddingTag("000FFFFF", "00000000")), {0, 0, kFrames}},
        {tenPackets, "", box("udta", encoderPaddingTag("0000080G", "00000000")), {0, 0, kFrames}},
        // The edit list rules over the tag.
        {tenPackets,
         words("elst", {0, 1, 60, 1024, 0x10000}),
         box("udta", encoderPaddingTag("00000800", "00000000")),
         {1024, 0, 4800}},
    };
    // 0x800 and 0x64 are 2048 frames of priming and 100 of padding, 2148 off the 10,240. Padding
    // longer than the track leaves 0 frames, but priming longer than the track, or a figure that
    // is not hexadecimal, makes the reader ignore the tag. In the last row 60 / 600 s is 4800
    // frames, and the priming is the edit's 1024, not the tag's 2048.
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const Track track{.handler = "soun", .entry = aacEntry("\x11\x90"), .tables = test.tables, .edits = test.edits};
        const auto stream =
            adopt(open(withMovieBoxes(file({track}, std::string(10, 0)), test.movieBoxes))->getAudioStream(0));
        ASSERT_TRUE(stream);
        const auto format = adopt(stream->getMediaInfo());
        EXPECT_EQ(std::tuple(*getAudioPrimingSamplesDelay(format), *getAudioSilencePrefix(format),
                             *getMediaFrameCount(format)),
                  test.expected);
    }
}

// A tag in the movie's own user data does not say which track it means, so the reader has to
// choose one; the rows settle how.
TEST_F(Mp4BuiltFile, TakesAnEncodersTagAsOfOneAacTrack)
{
    const auto aac = [](int packets, const std::string& userData = "") {
        return Track{.handler = "soun",
                     .entry = aacEntry("\x11\x90"),
                     .tables = oneChunk(packets, 1, 1024),
                     .userData = userData};
    };
    const Track pcm{.handler = "soun", .entry = soundEntry("twos", 0, 2, 16), .tables = oneChunk(10, 1, 1)};
    // Priming of 2,048 frames and padding of 100: the length between fits 12 packets.
    const auto movieTag = [](const std::string& length) {
        return box("udta", encoderPaddingTag("00000800", "00000064", length));
    };
    // 0x279C is 10,140, which is 12 * 1024 - 2048 - 100: the length that the track of 12 packets
    // has and the one of 10 has not.
    const std::string fitsTwelvePackets = movieTag("000000000000279C");
    const std::string noLength = movieTag("0000000000000000");
    const std::string ownTag = box("udta", encoderPaddingTag("00000400", "00000000"));
    const struct {
        std::vector<Track> tracks;
        std::string movieBoxes;
        std::vector<std::pair<uint32_t, int64_t>> expected; // Priming and frames of each.
    } cases[] = {
        {{aac(10), aac(12)}, fitsTwelvePackets, {{0, 10240}, {2048, 12288 - 2148}}},
        {{aac(10), aac(12)}, noLength, {{2048, 10240 - 2148}, {0, 12288}}},
        // The only AAC track takes the tag whatever length it states.
        {{aac(10)}, fitsTwelvePackets, {{2048, 10240 - 2148}}},
        // PCM adds no frames that a tag could speak of.
        {{pcm, aac(10)}, noLength, {{0, 10}, {2048, 10240 - 2148}}},
        {{pcm}, noLength, {{0, 10}}},
        // A track's own tag rules over the movie's.
        {{aac(10, ownTag), aac(12)}, noLength, {{1024, 10240 - 1024}, {0, 12288}}},
        {{aac(10), aac(12, ownTag)}, noLength, {{2048, 10240 - 2148}, {1024, 12288 - 1024}}},
    };
    // With a length, the tag goes to the AAC track that it fits. A length of 0 fits none, and the
    // first AAC track takes the tag; if that track has one of its own, the movie's goes unused and
    // is not passed on to the next.
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const auto reader = open(withMovieBoxes(file(test.tracks, std::string(100, 0)), test.movieBoxes));
        std::vector<std::pair<uint32_t, int64_t>> read;
        for (uint32_t index = 0; index < test.tracks.size(); ++index) {
            const auto stream = adopt(reader->getAudioStream(index));
            ASSERT_TRUE(stream);
            const auto format = adopt(stream->getMediaInfo());
            read.emplace_back(getAudioPrimingSamplesDelay(format).value_or(0), *getMediaFrameCount(format));
        }
        EXPECT_EQ(read, test.expected);
    }
}

TEST_F(Mp4BuiltFile, DropsTheEncodersPrimingThatItsTagStatesAsFfmpegDoes)
{
    // 8000 * 3.072 is 24,576 frames, or 24 packets of 1024. No edit list is written, since one
    // would rule over the tag.
    const auto path = makeClip("gapless.m4a", "-f lavfi -i sine=r=8000:d=3.072 -c:a aac -use_editlist 0");
    const auto tagged =
        save(folder_ / "tagged.m4a",
             replaceBoxes(textOf(readFile(path)), {{"udta", encoderPaddingTag("00000800", "00000000")}}));
    const auto format = adopt(adopt(openFile(tagged)->getAudioStream(0))->getMediaInfo());
    // Raw 16-bit mono, so two bytes are one frame and the length of the output is twice what
    // ffmpeg keeps.
    const std::string decoded = outputOf("ffmpeg -v error -i " + shellWord(tagged) + " -f s16le -ac 1 -");
    EXPECT_EQ(getAudioPrimingSamplesDelay(format), 2048U);
    EXPECT_EQ(getMediaFrameCount(format), std::ssize(decoded) / 2);
}

TEST_F(Mp4BuiltFile, KeepsATrackWhoseBoxesAreDamaged)
{
    // The sound first and no user data, so that the picture's track ends the movie box.
    const auto path = makeClip("picture last.mp4", "-f lavfi -i testsrc2=s=64x36:r=30:d=1 -f lavfi -i sine=d=1 -map 1 "
                                                   "-map 0 -c:v libx264 -pix_fmt yuv420p -c:a aac");
    // With the user data gone, a search from the end of the file meets the video track's boxes
    // first.
    const std::string whole = replaceBoxes(textOf(readFile(path)), {{"udta", ""}});
    // Each damage is to the size of the last box of a type: set to 0, or made larger or smaller.
    const auto damaged = [&](const std::string& type, std::optional<int64_t> change) {
        const size_t offset = whole.rfind(type) - 4;
        int64_t size = 0;
        for (const char byte : whole.substr(offset, 4))
            size = size << 8 | static_cast<uint8_t>(byte);
        const std::string name = type + (change ? std::to_string(*change) : " of no size") + ".mp4";
        return save(folder_ / name, std::string(whole).replace(offset, 4, numbers(4, {change ? size + *change : 0})));
    };
    // A size of 0 inside a box is read as the rest of its parent, which the decoder's configuration may need, and
    // what follows as its children. A container a little short of its last child reaches to that child's end, and one
    // that overruns its parent ends with it; but an edit list too long for its parent does not make that any longer.
    for (const auto& file : {damaged("edts", {}), damaged("avcC", {}), damaged("moov", -16), damaged("trak", -16),
                             damaged("mdia", -16), damaged("mdia", 16), damaged("elst", 16)}) {
        SCOPED_TRACE(file.filename().string());
        int64_t frames = 0;
        // ffprobe is asked about the damaged file, not the whole one, so the reader has to recover
        // as many pictures as ffmpeg does.
        probe(file, "v:0", "stream=nb_frames") >> frames;
        const auto stream = adopt(openFile(file)->getVideoStream(0));
        ASSERT_TRUE(stream);
        EXPECT_EQ(getMediaFrameCount(adopt(stream->getMediaInfo())), frames);
    }
}

TEST_F(Mp4BuiltFile, RefusesRunsThatAreLargerThanTheFile)
{
    // In 32 bits, both would add up to 4 bytes.
    const Track aac{.entry = aacEntry("\x11\x90"),
                    .tables = words("stsz", {0, 0, 2, 0xFFFFFFFF, 5}) + oneChunk(2, 1, 1024)};
    const Track pcm{.entry = soundEntry("twos", 1, 2, 16, numbers(4, {1, 2, 0x40000001, 2})),
                    .tables = oneChunk(4, 1, 1)};
    // 0xFFFFFFFF + 5 and 4 * 0x40000001 are both 2^32 + 4, far beyond the 4 bytes of data. The
    // read has to fail without a packet, not hand out 4 bytes.
    for (const Track& track : {aac, pcm})
        EXPECT_TRUE(readPackets(*sound(track), StreamStatus::Failed).empty());
}

TEST_F(Mp4BuiltFile, ReadsTheSoundBeforeAPacketThatIsMissing)
{
    // The third of a chunk's packets lies beyond the end of a file that was cut short, or is left out of the times.
    // The tables found first are those that count.
    for (const std::string& tables : {words("stsz", {0, 0, 3, 1, 1, 1000}) + oneChunk(3, 1, 1024),
                                      words("stts", {0, 1, 2, 1024}) + oneChunk(3, 1, 1024)}) {
        // The track's data is the word "data", one byte to a packet, so the first two packets are
        // d and a. They have to come out before the failure is reported.
        const auto stream = sound({.entry = aacEntry("\x11\x90"), .tables = tables});
        ASSERT_TRUE(stream);
        EXPECT_EQ(readPackets(*stream, StreamStatus::Failed), (std::vector<std::string>{"d", "a"}));
    }
}

/// A host whose path call fails, having filled the whole buffer or nothing of it.
class FailingPath final : public Implements<IMediaSource> {
public:
    explicit FailingPath(char16_t fill) : fill_(fill) {}

    Result getPath(char16_t* path) override
    {
        // A full buffer has no terminating zero, so a caller that looks at the path in spite of
        // the failed result would run past its end.
        std::fill_n(path, fill_ != 0 ? kPathBufferUnits : 0, fill_);
        return Result::Failed;
    }
    Result getStreamFileText(char16_t* text) override { return getPath(text); }

private:
    char16_t fill_;
};

TEST_F(Mp4BuiltFile, RefusesWhatIsNoMovie)
{
    EXPECT_FALSE(openFile(folder_ / "missing.mp4"));
    EXPECT_FALSE(openFile(folder_.path()));
    for (const char16_t fill : {u'\0', u'a'})
        EXPECT_FALSE(Mp4Reader::open(*makeObject<FailingPath>(fill)));
    // The broken forms are an empty file, plain text, a movie box that lacks its last byte, and a
    // leading box whose 64-bit size is negative when read as signed.
    const std::string whole = file({{}});
    for (const std::string& bytes : {std::string(), std::string("Just some text.\n"), whole.substr(0, whole.size() - 1),
                                     numbers(4, {1}) + "free" + numbers(8, {-8}) + whole})
        EXPECT_FALSE(open(bytes));
}

TEST_F(Mp4BuiltFile, ReadsADamagedFileAsFarAsItIsSound)
{
    // The movie box is put before the data, so cutting off the end of the file takes samples away
    // and leaves the tables whole.
    const auto path = makeClip({.codec = "-c:v libx264 -pix_fmt yuv420p -c:a aac -movflags +faststart",
                                .width = 64,
                                .height = 32,
                                .frames = 5,
                                .sound = "sine"});
    const std::string whole = textOf(readFile(path));
    const uint64_t allBytes = readEverything(*open(whole));
    const uint64_t bytesLeft = readEverything(*open(whole.substr(0, whole.size() - 500)));
    EXPECT_GT(bytesLeft, allBytes / 2);
    EXPECT_LE(bytesLeft, allBytes - 500);

    // Every word of the movie box, made huge.
    for (size_t offset = whole.find("moov") - 4; offset < whole.find("mdat"); offset += 4) {
        // Opening may be refused, and no result is compared: what is asked is that opening and
        // reading both come to an end with any of these sizes, counts or offsets.
        if (const auto reader = open(std::string(whole).replace(offset, 4, "\xFF\xFF\xFF\xF0")))
            readEverything(*reader);
    }
}

TEST_F(Mp4BuiltFile, GivesEachTrackThatWasCutShortItsOwnExtent)
{
    // The movie, then 30 pictures of 4 bytes, then all of the sound in one chunk of 0.1 s: cut in the pictures, the
    // sound is gone while most pictures are there.
    const auto movie = [](int64_t dataStart, bool reordered, const std::string& edits) {
        std::string offsets;
        for (int sample = 0; sample < 30 && reordered; ++sample) {
            // Decoded as I P B B P B B ..., each P shown after the two B that follow it.
            const int shown = sample == 0 ? 0 : sample % 3 == 1 ? sample + 2 : sample - 1;
            // Samples 0 to 6 are shown as 0, 3, 1, 2, 6, 4 and 5. Sample 1 is therefore moved by
            // (3 - 1) * 1600 = 3200 ticks, and sample 2 by -1600.
            offsets += numbers(4, {1, (shown - sample) * 1600});
        }
        // 30 pictures of 4 bytes fill 120 bytes, which is where the sound begins; 1600 ticks of
        // 48,000 are 1/30 s.
        const std::string video = words("stsz", {0, 4, 30}) + words("stts", {0, 1, 30, 1600}) +
                                  words("stsc", {0, 1, 1, 30, 1}) + words("stco", {0, 1, dataStart}) +
                                  (reordered ? box("ctts", numbers(4, {0, 30}) + offsets) : "");
        const std::string sound = words("stsz", {0, 2, 4800}) + words("stts", {0, 1, 4800, 1}) +
                                  words("stsc", {0, 1, 1, 4800, 1}) + words("stco", {0, 1, dataStart + 120});
        return movieBox({{.tables = video, .edits = edits},
                         {.handler = "soun", .entry = soundEntry("twos", 0, 1, 16), .tables = sound}});
    };
    // An edit that hides the first three pictures.
    const std::string edits = words("elst", {0, 1, 540, 3 * 1600, 0x10000});
    const struct {
        int64_t bytesKept;
        bool reordered;
        std::string edits;
        int64_t frameCount;
        // Pictures that can be shown without a gap from the start. In the reordered row samples 0
        // to 26 are there, but the picture shown at 26 is sample 27, so the run ends after 26
        // pictures. With the edit, 3 of the 27 are hidden and 24 are left. Nothing is stated where
        // no picture is missing.
        std::optional<int64_t> frames;
        // 4800 of the 9600 bytes are 2400 frames of 16-bit mono, 0.05 s.
        std::optional<double> soundSeconds;
        // For the file as a whole the track that ends first decides, so it is 0 when the sound is
        // gone, whatever pictures are there.
        double allSeconds;
    } cases[] = {
        {27 * 4 + 1, false, "", 30, 27, 0.0, 0.0},
        {27 * 4 + 1, true, "", 30, 26, 0.0, 0.0},
        {27 * 4 + 1, false, edits, 27, 24, 0.0, 0.0},
        {120 + 4800, false, "", 30, std::nullopt, 0.05, 0.05},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(&expected - cases);
        // The movie's length does not depend on the offset written into it, which fills 32 bits
        // whatever its value, so a first build with 0 measures it. The 8 bytes are the header of
        // 'mdat'.
        const int64_t dataStart = std::ssize(movie(0, expected.reordered, expected.edits)) + 8;
        const std::string whole =
            movie(dataStart, expected.reordered, expected.edits) + box("mdat", std::string(120 + 9600, 'x'));
        const auto reader = open(whole.substr(0, dataStart + expected.bytesKept));
        ASSERT_TRUE(reader);
        const auto info = adopt(reader->getMediaInfo());
        EXPECT_EQ(getAudioReadableDuration(info), expected.soundSeconds);
        EXPECT_EQ(getMediaReadableDuration(info), expected.allSeconds);
        const auto stream = adopt(reader->getVideoStream(0));
        ASSERT_TRUE(stream);
        const auto format = adopt(stream->getMediaInfo());
        EXPECT_EQ(getMediaFrameCount(format), expected.frameCount);
        EXPECT_EQ(getMediaReadableFrameCount(format), expected.frames);
    }
    EXPECT_FALSE(getMediaReadableFrameCount(videoFormat({})));
}

TEST(Mp4Reader, OpensAndReadsOneFileOnManyThreadsAtOnce)
{
    const auto path = makeClip({.name = "threads.mp4",
                                .codec = "-c:v libx264 -pix_fmt yuv420p -bf 2 -c:a aac",
                                .width = 64,
                                .height = 32,
                                .frames = 30,
                                .sound = "sine"});
    const uint64_t expected = readEverything(*openFile(path));
    ASSERT_GT(expected, 0U);
    // Sized in advance, so that the references held by the threads stay valid.
    std::vector<uint64_t> bytes(4);
    {
        // Leaving this block joins the threads, so the counts are complete when they are compared.
        std::vector<std::jthread> threads;
        for (uint64_t& read : bytes)
            threads.emplace_back([&] { read = readEverything(*openFile(path)); });
    }
    EXPECT_EQ(bytes, std::vector<uint64_t>(4, expected));
}

} // namespace
} // namespace Tollerwyn::Video
