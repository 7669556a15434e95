#include "core/source/common/media_attr.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/mp4_builder.h"
#include "tests/support/mp4_tables.h"
#include "tests/support/opened_clip.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>

// Valid files in many shapes, made from a few encodes whose tables are rewritten and which are cut as ffmpeg cuts them:
// every frame must be the picture that ffmpeg decodes in its place, and there must be as many as ffmpeg decodes when
// told to show all. The shapes are picked at random from a seed; MORVELT_SHAPES_SEED picks another seed, MORVELT_SHAPES
// how many, MORVELT_SHAPES_ONLY one of them (by its number in the output), so that a failure can be made again, and
// MORVELT_SHAPES_KEEP a folder that keeps the files. scripts/fuzz valid_shapes runs it with new seeds.

namespace Tollerwyn::Video {
namespace {

using namespace Test;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Encode {
    const char* name;
    NumberedClip clip;
    bool isH264 = true;
};

std::string h264(const std::string& options)
{
    return "-c:v libx264 -preset veryfast -pix_fmt yuv420p -x264-params scenecut=0:b-adapt=0:" + options;
}

NumberedClip numbered(const std::string& codec)
{
    return {.codec = codec, .width = kWidth, .height = kHeight, .frames = 90, .rate = "30"};
}

const Encode kEncodes[] = {
    {"H.264 without B", numbered(h264("keyint=30:bframes=0"))},
    {"H.264 3 B", numbered(h264("keyint=30:bframes=3:b-pyramid=normal"))},
    {"H.264 16 B", numbered(h264("keyint=60:bframes=16:b-pyramid=normal"))},
    {"H.264 open groups", numbered(h264("keyint=27:min-keyint=27:open-gop=1:bframes=3:b-pyramid=normal"))},
    {"H.264 intra refresh", numbered(h264("intra-refresh=1:keyint=30:bframes=0"))},
    {"H.264 intra refresh with B", numbered(h264("intra-refresh=1:keyint=30:bframes=3"))},
    {"HEVC 8 B",
     numbered("-c:v libx265 -preset ultrafast -pix_fmt yuv420p -tag:v hvc1 -x265-params "
              "log-level=0:keyint=48:bframes=8:b-pyramid=1:b-adapt=0:rc-lookahead=16:scenecut=0"),
     false},
    {"MPEG-4", numbered("-c:v mpeg4 -q:v 4 -g 12 -bf 2"), false},
};

/// How the decode times are rewritten; every presentation time stays.
enum class DecodeSteps { AsWritten, OneTick, SixtyFourTicks, Bunched };

/// A stream-copy cut, as ffmpeg makes it with -ss and -frames:v: `samples` samples in decode order from a sync sample
/// on, under an edit list that shows them from a few frames after it.
struct Cut {
    int syncSample; ///< Which sync sample the cut starts at; the last if there are fewer.
    int framesAfter;
    int samples;
};

struct Shape {
    const Encode* encode;
    std::optional<Cut> cut;
    double pauseAt = -1;   ///< Where in presentation order the pictures stop for two seconds, as a share; below 0 none.
    int64_t timeScale = 0; ///< Of the track; 0 keeps ffmpeg's.
    DecodeSteps steps = DecodeSteps::AsWritten;
    bool edits = true;
    /// Each sample one length-prefixed prefix unit whose length covers the sample, with the picture's own units behind
    /// start codes inside it, as slow-motion phone cameras write them. H.264 only.
    bool prefixUnits = false;
};

std::string describe(const Shape& shape)
{
    static const char* const kSteps[] = {"", ", decode steps of 1 tick", ", decode steps of 64 ticks",
                                         ", decode times bunched in fours"};
    std::ostringstream text;
    text << shape.encode->name;
    if (shape.cut)
        text << ", cut of " << shape.cut->samples << " samples shown from " << shape.cut->framesAfter
             << " frames after sync sample " << shape.cut->syncSample;
    if (shape.pauseAt >= 0)
        text << ", pause at " << std::lround(shape.pauseAt * 100) << " % of its frames";
    if (shape.timeScale)
        text << ", " << shape.timeScale << " ticks a second";
    text << kSteps[static_cast<int>(shape.steps)] << (shape.edits ? "" : ", no edit list")
         << (shape.prefixUnits ? ", prefix units" : "");
    return text.str();
}

// The table of rewrites that the picker chooses from.
const int64_t kTimeScales[] = {0, 600, 1000, 15360, 90000};
const DecodeSteps kDecodeSteps[] = {DecodeSteps::AsWritten, DecodeSteps::OneTick, DecodeSteps::SixtyFourTicks,
                                    DecodeSteps::Bunched};

Shape pickShape(std::mt19937& random)
{
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const auto any = [&](const auto& table) {
        return table[std::uniform_int_distribution<size_t>(0, std::size(table) - 1)(random)];
    };
    Shape shape{.encode = &kEncodes[std::uniform_int_distribution<size_t>(0, std::size(kEncodes) - 1)(random)]};
    if (chance(0.4)) {
        const int samples = std::uniform_int_distribution(1, 12)(random);
        shape.cut = Cut{.syncSample = std::uniform_int_distribution(0, 3)(random),
                        .framesAfter = std::uniform_int_distribution(0, (samples - 1) / 2)(random),
                        .samples = samples};
    }
    if (chance(0.3))
        shape.pauseAt = std::uniform_int_distribution(1, 9)(random) / 10.0;
    shape.timeScale = any(kTimeScales);
    shape.steps = any(kDecodeSteps);
    shape.edits = chance(0.75);
    shape.prefixUnits = shape.encode->isH264 && chance(0.4);
    return shape;
}

/// Shows the pictures from the share `at` of them on two seconds later, and states a presentation that long more.
void pause(Mp4::TrackTimes& times, double at)
{
    std::vector<int64_t> shown = times.presentationTimes;
    if (shown.size() < 2)
        return;
    std::ranges::sort(shown);
    const auto index =
        std::clamp<size_t>(static_cast<size_t>(std::lround(at * std::ssize(shown))), 1, shown.size() - 1);
    const int64_t gap = 2 * times.mediaScale, movieGap = 2 * times.movieScale;
    for (int64_t& time : times.presentationTimes)
        time += time >= shown[index] ? gap : 0;
    times.mediaDuration += gap;
    times.trackDuration += movieGap;
    times.movieDuration += movieGap;
    if (!times.edits.empty())
        times.edits.back().duration += movieGap;
}

void rescale(Mp4::TrackTimes& times, int64_t scale)
{
    const auto to = [&](int64_t time) {
        return static_cast<int64_t>(std::llround(static_cast<long double>(time) * scale / times.mediaScale));
    };
    for (auto* list : {&times.decodeTimes, &times.presentationTimes})
        std::ranges::transform(*list, list->begin(), to);
    times.lastDuration = std::max<int64_t>(1, to(times.lastDuration));
    times.mediaDuration = to(times.mediaDuration);
    for (Mp4::Edit& edit : times.edits)
        edit.mediaTime = edit.mediaTime < 0 ? edit.mediaTime : to(edit.mediaTime);
    times.mediaScale = scale;
}

/// The usual distance of two presentation times.
int64_t frameDuration(const Mp4::TrackTimes& times)
{
    std::vector<int64_t> shown = times.presentationTimes;
    std::ranges::sort(shown);
    std::adjacent_difference(shown.begin(), shown.end(), shown.begin());
    if (shown.size() < 2)
        return times.lastDuration;
    shown.erase(shown.begin());
    std::ranges::nth_element(shown, shown.begin() + std::ssize(shown) / 2);
    return std::max<int64_t>(1, shown[shown.size() / 2]);
}

/// New decode times, never later than those that ffmpeg wrote, so that the offsets stay positive.
void redecode(Mp4::TrackTimes& times, DecodeSteps steps)
{
    const int64_t frame = frameDuration(times);
    // 64 ticks is an eighth of a frame at 30 frames a second in 15,360; in coarser time scales half a frame.
    const int64_t step = steps == DecodeSteps::OneTick ? 1 : std::clamp<int64_t>(frame / 2, 1, 64);
    const auto decoded = [&](int64_t sample) {
        return steps == DecodeSteps::Bunched ? sample / 4 * 4 * frame + sample % 4 * 9 : sample * step;
    };
    const auto count = std::ssize(times.decodeTimes);
    for (int64_t sample = 0; sample < count; ++sample)
        times.decodeTimes[static_cast<size_t>(sample)] = decoded(sample);
    times.lastDuration = steps == DecodeSteps::Bunched ? (count + 3) / 4 * 4 * frame - decoded(count - 1) : step;
}

std::string inPrefixUnit(const std::string& sample)
{
    std::string units = "\x6E\xC0\x80\x0F";
    for (size_t at = 0; at + 4 <= sample.size();) {
        const auto size =
            static_cast<size_t>(static_cast<uint8_t>(sample[at]) << 24 | static_cast<uint8_t>(sample[at + 1]) << 16 |
                                static_cast<uint8_t>(sample[at + 2]) << 8 | static_cast<uint8_t>(sample[at + 3]));
        units += std::string("\0\0\0\1", 4) + sample.substr(at + 4, size);
        at += 4 + size;
    }
    return Mp4::numbers(4, {std::ssize(units)}) + units;
}

/// A shape that is not valid as ffmpeg made it.
struct NotValid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::filesystem::path cutOf(const std::filesystem::path& clip, const Cut& cut)
{
    std::istringstream probed(outputOf("ffprobe -v error -select_streams v -show_entries packet=pts_time,flags -of "
                                       "csv=p=0 " +
                                       shellWord(clip) + " | grep K | cut -d, -f1 | sort -g"));
    std::vector<double> syncTimes;
    for (double time = 0; probed >> time;)
        syncTimes.push_back(time);
    if (syncTimes.empty())
        throw std::runtime_error("no sync samples");
    // Never before the sync sample, or ffmpeg starts at the one before.
    const double from = syncTimes[std::min<size_t>(cut.syncSample, syncTimes.size() - 1)] + cut.framesAfter / 30.0;
    std::ostringstream arguments;
    arguments << std::fixed << std::setprecision(6) << "-ss " << from << " -i " << shellWord(clip)
              << " -c copy -frames:v " << cut.samples;
    return makeClip("cut.mp4", arguments.str());
}

/// The file of a shape, and the one that ffmpeg decodes for it: the same but for the prefix units, which it does not
/// read.
struct ShapeFiles {
    std::filesystem::path read, reference;
};

ShapeFiles makeShape(const Shape& shape, const std::filesystem::path& folder)
{
    std::filesystem::path source = makeClip(shape.encode->clip);
    if (shape.cut)
        source = cutOf(source, *shape.cut);
    const std::vector<uint8_t> bytes = readFile(source);
    const std::string file(bytes.begin(), bytes.end());
    Mp4::VideoTrack track = Mp4::readVideoTrack(file);
    // ffmpeg writes an edit of no or of negative length where no sample that it copied is shown from the cut's start
    // on, as where the few samples after the sync sample are pictures shown before it.
    const auto isEmpty = [](const Mp4::Edit& edit) { return edit.duration == 0 || edit.duration >= int64_t{1} << 31; };
    if (shape.cut && std::ranges::any_of(track.times.edits, isEmpty))
        throw NotValid("ffmpeg's cut has an edit of no length");
    if (shape.pauseAt >= 0)
        pause(track.times, shape.pauseAt);
    if (shape.timeScale)
        rescale(track.times, shape.timeScale);
    if (shape.steps != DecodeSteps::AsWritten)
        redecode(track.times, shape.steps);
    if (!shape.edits)
        track.times.edits.clear();
    const auto reference = Mp4::save(folder / "reference.mp4", Mp4::withVideoTrack(file, track));
    if (!shape.prefixUnits)
        return {reference, reference};
    std::ranges::transform(track.samples, track.samples.begin(), inPrefixUnit);
    return {Mp4::save(folder / "prefix units.mp4", Mp4::withVideoTrack(file, track)), reference};
}

/// The first number of each line of ffprobe's output that starts with one.
std::vector<std::pair<int64_t, std::string>> probed(const std::filesystem::path& path, const std::string& options)
{
    std::istringstream lines(
        outputOf("ffprobe -v error -select_streams v " + options + " -of csv=p=0 " + shellWord(path)));
    std::vector<std::pair<int64_t, std::string>> found;
    for (std::string line; std::getline(lines, line);) {
        size_t end = 0;
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            found.emplace_back(std::stoll(line, &end), line.substr(end));
    }
    return found;
}

/// How many samples the file shows before the first picture that ffmpeg decodes, even when told to show all: pictures
/// at the start of a cut that refer to samples from before it, and that its decoders leave out.
int64_t leadingPicturesLeftOut(const std::filesystem::path& path)
{
    const auto frames = probed(path, "-flags2 showall -show_entries frame=pts");
    if (frames.empty())
        return 0;
    const int64_t firstTime = frames.front().first;
    // Packets that ffmpeg marks as discarded lie outside the edit.
    return std::ranges::count_if(probed(path, "-show_entries packet=pts,flags"), [&](const auto& packet) {
        return packet.first < firstTime && packet.second.find('D') == std::string::npos;
    });
}

/// Every picture that ffmpeg decodes of a file in presentation order, also those that it leaves out unless told to show
/// all, and which of them it shows by itself.
struct FfmpegFrames {
    static constexpr size_t kBytes = kWidth * kHeight * 3 / 2;

    std::string pictures;
    std::vector<bool> isShown;
    int64_t firstShown = -1; ///< The first picture that it shows by itself; -1 for none.
    /// The frames that the file shows before ffmpeg's first picture, which it does not decode: the module counts them,
    /// and they show that first picture.
    int64_t leading = 0;

    explicit FfmpegFrames(const std::filesystem::path& path)
        : pictures(decoded(path, "-flags2 showall")), leading(leadingPicturesLeftOut(path))
    {
        const std::string shown = decoded(path, "");
        size_t next = 0;
        for (size_t at = 0; at < pictures.size(); at += kBytes) {
            isShown.push_back(shown.compare(next, kBytes, pictures, at, kBytes) == 0);
            next += isShown.back() ? kBytes : 0;
        }
        if (next != shown.size())
            throw std::runtime_error("ffmpeg shows pictures that it does not decode when told to show all");
        firstShown = std::distance(isShown.begin(), std::ranges::find(isShown, true));
        firstShown = firstShown < count() ? firstShown : -1;
    }

    int64_t count() const { return std::ssize(isShown); }
    /// The frames that the module counts.
    int64_t frames() const { return count() + (count() > 0 ? leading : 0); }
    std::vector<uint8_t> operator[](int64_t index) const
    {
        const auto* at = reinterpret_cast<const uint8_t*>(pictures.data()) + static_cast<size_t>(index) * kBytes;
        return {at, at + kBytes};
    }
    int numberOf(int64_t index) const
    {
        const size_t at = static_cast<size_t>(index) * kBytes;
        return readFrameNumber(kWidth, kHeight,
                               [&](int x, int y) { return static_cast<uint8_t>(pictures[at + y * kWidth + x]); });
    }

private:
    static std::string decoded(const std::filesystem::path& path, const std::string& options)
    {
        return outputOf("ffmpeg -v quiet " + options + " -i " + shellWord(path) +
                        " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt nv12 -");
    }
};

int64_t framesCountedByTheReader(const std::filesystem::path& path)
{
    MediaFile file(path);
    const auto handle = findService<ReaderFrameworkManager>()->openReader(&file);
    const auto reader = adopt(handle ? handle->getReader() : nullptr);
    const auto stream = adopt(reader ? reader->getVideoStream(0) : nullptr);
    const auto format = adopt(stream ? stream->getMediaInfo() : nullptr);
    return MediaAttr::getMediaFrameCount(format).value_or(-1);
}

/// What is wrong with the module's frame at an index of ffmpeg's, if anything. A frame that ffmpeg leaves out may be
/// missing; if not, those before the first picture that ffmpeg shows hold the first picture that the module finds
/// whole, which comes no later than ffmpeg's, and the others are what ffmpeg decodes when told to show all.
std::optional<std::string> faultOf(const FfmpegFrames& reference, int64_t index, IMediaSample* frame,
                                   int64_t firstWhole)
{
    const bool isLeftOut = !reference.isShown[static_cast<size_t>(index)];
    const bool isHeld = index < reference.firstShown;
    const int64_t firstNumber = reference.numberOf(reference.firstShown) - reference.firstShown;
    const int number = frameNumberOf(frame);
    if ((isLeftOut && !frame) || (isHeld && number == firstNumber + std::max(index, firstWhole)) ||
        (!isHeld && pixelsOf(frame) == reference[index]))
        return std::nullopt;
    std::ostringstream text;
    text << "frame " << index << " is " << (frame ? "picture " + std::to_string(number) : std::string("missing"))
         << ", ffmpeg's is " << (isHeld ? firstNumber + index : reference.numberOf(index))
         << (isLeftOut ? " (which ffmpeg shows only when told to show all)" : "");
    return text.str();
}

/// What is wrong with the module's frame, if anything: the leading frames that ffmpeg does not decode show its first
/// picture, and those after them are ffmpeg's frames from its first on.
std::optional<std::string> faultOfFrame(const FfmpegFrames& reference, int64_t index, IMediaSample* frame,
                                        int64_t firstWhole)
{
    if (index >= reference.leading)
        return faultOf(reference, index - reference.leading, frame, firstWhole);
    if (frame && pixelsOf(frame) == reference[0])
        return std::nullopt;
    return "frame " + std::to_string(index) + " is " +
           (frame ? "picture " + std::to_string(frameNumberOf(frame)) : std::string("missing")) +
           ", which ffmpeg leaves out; it must show ffmpeg's first, picture " + std::to_string(reference.numberOf(0));
}

/// The frames of some requests that are wrong: how many, the first, and a list.
struct Faults {
    int count = 0, asked = 0;
    std::string first, list;

    void add(int64_t index, const std::optional<std::string>& fault)
    {
        ++asked;
        if (!fault)
            return;
        first = count == 0 ? *fault : first;
        list += ++count <= 12 ? " " + std::to_string(index) : count == 13 ? " ..." : "";
    }
};

/// Reads every frame at once and some alone, and fails with the first wrong frame of each way. There must be as many
/// frames as ffmpeg decodes when told to show all, and the leading ones that it leaves out.
void expectFfmpegsFrames(const std::string& name, const ShapeFiles& files, uint32_t seed)
{
    const FfmpegFrames reference(files.reference);
    const int64_t frames = reference.frames();
    EXPECT_EQ(framesCountedByTheReader(files.read), frames) << name << ": the frames that the reader counts";
    OpenedClip clip(files.read);
    if (reference.firstShown < 0) {
        // A cut whose edit shows none of its samples, or none whole.
        EXPECT_TRUE(!clip.isOpen || !clip.frame(0)) << name << ": a frame where ffmpeg has none";
        return;
    }
    ASSERT_TRUE(clip.isOpen) << name;
    const int64_t firstWhole = std::clamp<int64_t>(frameNumberOf(clip.frame(reference.leading).get()) -
                                                       reference.numberOf(reference.firstShown) + reference.firstShown,
                                                   0, reference.firstShown);
    const auto check = [&](const std::vector<int64_t>& indices, Faults& faults) {
        const auto decoded = decodeFrames(clip.stream, indices);
        for (size_t i = 0; i < indices.size(); ++i)
            faults.add(indices[i], faultOfFrame(reference, indices[i], decoded[i].get(), firstWhole));
    };
    std::vector<int64_t> all(static_cast<size_t>(frames));
    std::iota(all.begin(), all.end(), 0);
    Faults atOnce, alone;
    check(all, atOnce);
    std::ranges::shuffle(all, std::mt19937(seed));
    all.resize(std::min<size_t>(all.size(), 8));
    for (const int64_t index : all)
        check({index}, alone);
    for (const auto& [way, faults] : {std::pair{"all at once", &atOnce}, {"each alone", &alone}}) {
        EXPECT_EQ(faults->count, 0) << name << ", " << way << ": " << faults->count << " of " << faults->asked
                                    << " frames wrong, the first " << faults->first << "; wrong:" << faults->list;
    }
    EXPECT_EQ(clip.frame(frames), nullptr) << name << ": a frame after ffmpeg's last";
}

void expectShape(const std::string& name, const Shape& shape, uint32_t seed)
{
    std::cout << name << ": " << describe(shape) << std::endl;
    const TemporaryDirectory temporary;
    const char* keep = std::getenv("MORVELT_SHAPES_KEEP");
    const std::filesystem::path folder = keep && *keep ? std::filesystem::path(keep) / name : temporary.path();
    try {
        std::filesystem::create_directories(folder);
        expectFfmpegsFrames(name + ": " + describe(shape), makeShape(shape, folder), seed);
    } catch (const NotValid& error) {
        std::cout << name << ": left out, " << error.what() << std::endl;
    } catch (const std::exception& error) {
        ADD_FAILURE() << name << ": " << describe(shape) << ": " << error.what();
    }
}

const Encode& encodeNamed(const std::string& name)
{
    return *std::ranges::find(kEncodes, name, &Encode::name);
}

// Shapes that earlier readings of the tables took for damage.
TEST(ValidShapes, KnownShapesGiveFfmpegsFrames)
{
    MediaServices services;
    const Shape shapes[] = {
        {.encode = &encodeNamed("HEVC 8 B"), .cut = Cut{.syncSample = 0, .framesAfter = 0, .samples = 3}},
        {.encode = &encodeNamed("H.264 3 B"), .timeScale = 15360, .steps = DecodeSteps::SixtyFourTicks},
        {.encode = &encodeNamed("H.264 3 B"), .steps = DecodeSteps::OneTick},
        {.encode = &encodeNamed("H.264 3 B"), .timeScale = 90000, .steps = DecodeSteps::Bunched, .prefixUnits = true},
        {.encode = &encodeNamed("H.264 intra refresh with B"), .pauseAt = 0.5, .timeScale = 600},
        // Bunched decode times, whose usual step is 9 ticks, beside a media header that spans far more than they do.
        {.encode = &encodeNamed("H.264 without B"),
         .cut = Cut{.syncSample = 1, .framesAfter = 1, .samples = 11},
         .pauseAt = 0.5,
         .steps = DecodeSteps::Bunched},
        {.encode = &encodeNamed("H.264 16 B"),
         .cut = Cut{.syncSample = 1, .framesAfter = 3, .samples = 8},
         .steps = DecodeSteps::Bunched},
        // Cuts whose first pictures refer to samples before them and are shown, for want of an edit or past a pause.
        {.encode = &encodeNamed("HEVC 8 B"),
         .cut = Cut{.syncSample = 1, .framesAfter = 3, .samples = 8},
         .timeScale = 90000,
         .edits = false},
        {.encode = &encodeNamed("MPEG-4"),
         .cut = Cut{.syncSample = 1, .framesAfter = 2, .samples = 7},
         .timeScale = 600,
         .edits = false},
        {.encode = &encodeNamed("HEVC 8 B"),
         .cut = Cut{.syncSample = 1, .framesAfter = 3, .samples = 7},
         .pauseAt = 0.2,
         .timeScale = 600,
         .steps = DecodeSteps::SixtyFourTicks},
        // Cuts whose media headers span less than one of their samples lasts.
        {.encode = &encodeNamed("H.264 intra refresh with B"),
         .cut = Cut{.syncSample = 3, .framesAfter = 0, .samples = 4},
         .timeScale = 1000,
         .steps = DecodeSteps::Bunched},
        {.encode = &encodeNamed("MPEG-4"),
         .cut = Cut{.syncSample = 3, .framesAfter = 0, .samples = 3},
         .timeScale = 1000},
    };
    for (size_t number = 0; number < std::size(shapes); ++number)
        expectShape("known shape " + std::to_string(number + 1), shapes[number], 1);
}

uint32_t fromEnvironment(const char* name, uint32_t otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? static_cast<uint32_t>(std::stoul(value)) : otherwise;
}

TEST(ValidShapes, SeededShapesGiveFfmpegsFrames)
{
    const uint32_t seed = fromEnvironment("MORVELT_SHAPES_SEED", 20261230);
    const uint32_t count = fromEnvironment("MORVELT_SHAPES", 24);
    const uint32_t only = fromEnvironment("MORVELT_SHAPES_ONLY", 0);
    std::cout << "Shapes of seed " << seed << std::endl;
    MediaServices services;
    std::mt19937 random(seed);
    for (uint32_t number = 1; number <= count; ++number) {
        const Shape shape = pickShape(random);
        if (only && number != only)
            continue;
        const std::string name = "seed " + std::to_string(seed) + " shape " + std::to_string(number);
        expectShape(name, shape, seed + number);
    }
}

} // namespace
} // namespace Tollerwyn::Video
