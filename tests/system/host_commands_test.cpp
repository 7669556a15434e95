/*
 * Runs the host program's commands on small clips and checks the exit code, the printed text and
 * the files left behind. The clips come from makeClip, given encoder options, or from Mp4 helpers
 * that build boxes directly; two helpers then damage a few bytes of a finished clip. Paths go
 * through shellWord into one argument string, runHost or runShell returns a CommandResult, and the
 * tests search its output and errors. Exit code 0 stands for success, 1 for a file that cannot be
 * read as asked, and 2 for a command line that is refused. Most tests loop over a table, so new
 * behaviour is usually covered by adding a row.
 */
#include "platform/media_foundation_writer.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/support/mp4_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <regex>

// The host's command line as its users meet it: what it says of files that it cannot read, what it refuses to do, and
// how its messages read.

namespace Tollerwyn::Test {
namespace {

// At 25 frames per second, 0.4 s gives the 10 frames that many expected lines below count on. Both
// sides are even, as yuv420p needs. The trailing space lets these pieces be joined with "+".
const std::string kPicture = "-f lavfi -i testsrc2=s=64x36:r=25:d=0.4 ";
// This is an output option only after the last "-i"; ahead of another "-i" it would apply to that
// input. So the pieces are joined as picture, sound, then this.
const std::string kYuv = "-pix_fmt yuv420p ";
// The sound is as long as the picture, and the sine source has one channel, hence "1 channel,
// 48000 Hz, 0.400 s" in the expected lines.
const std::string kSound = "-f lavfi -i sine=r=48000:d=0.4 ";

/// What the host printed, with the line breaks of any system as "\n".
CommandResult runHostForText(const std::string& arguments)
{
    CommandResult result = runHost(arguments);
    std::erase(result.output, '\r');
    std::erase(result.errors, '\r');
    return result;
}

/// The last line of a text that ends with a line break.
std::string lastLine(const std::string& text)
{
    // In "a\nbc\n" the last character that is not a line break is at 3 and the break before it at
    // 1, so the result is the 2 characters from 2 on, "bc". An empty text gives an empty line:
    // both searches return npos, and the length npos + 1 wraps to 0.
    const size_t end = text.find_last_not_of('\n');
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

/// An H.264 clip whose chunk table claims more chunks than the file can hold.
std::filesystem::path makeClipWithDamagedChunkTable(const std::filesystem::path& folder)
{
    std::vector<uint8_t> bytes = readFile(makeClip("chunks.mp4", kPicture + kYuv + "-c:v libx264 -g 5"));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The clip has only a video track, so the first chunk table found is that of the video.
    const size_t table = text.find("stco");
    EXPECT_NE(table, std::string_view::npos);
    // The match is at the box's type. Four bytes of type and four of version and flags come before
    // the entry count, hence the 8. Four bytes of 0xFF make the count 4294967295, while the
    // entries and the size of the box stay as they were.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(table + 8), 4, uint8_t{0xFF});
    writeFile(folder / "damaged chunks.mp4", bytes);
    return folder / "damaged chunks.mp4";
}

/// The clip with the sample descriptions of its sound track, the second, counted as none.
std::filesystem::path withoutSoundDescription(const std::filesystem::path& clip, const std::filesystem::path& folder)
{
    std::vector<uint8_t> bytes = readFile(clip);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The inner search finds the video track's table. The outer one starts 4 characters later,
    // past that name, as it would otherwise find the same table again.
    const size_t table = text.find("stsd", text.find("stsd") + 4);
    EXPECT_NE(table, std::string_view::npos);
    // The entry count lies 8 bytes after the start of the type, as in the chunk table. With a
    // count of 0 the description's bytes remain in the file, but nothing refers to them.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(table + 8), 4, uint8_t{0});
    writeFile(folder / "undescribed sound.mp4", bytes);
    return folder / "undescribed sound.mp4";
}

/// An initialisation segment of AAC, whose samples would all come in fragments, delayed by an empty edit of 43 ms.
std::filesystem::path makeInitialisationSegment(const std::filesystem::path& folder)
{
    // The edit list holds two entries. The first lasts 26 units of movie time and has media time
    // -1, which marks an empty edit; the second starts the media at 0. Both play at normal speed,
    // 0x10000 being 1.0 in 16.16 fixed point.
    const Mp4::Track sound{.handler = "soun",
                           .entry = Mp4::aacEntry("\x11\x90"),
                           .tables = Mp4::oneChunk(0, 1, 1024),
                           .edits = Mp4::words("elst", {0, 2, 26, -1, 0x10000, 0, 0, 0x10000})};
    std::string bytes = Mp4::file({sound});
    // An "mvex" box inside the movie box announces that fragments may follow, and its "trex" gives
    // the defaults for track 1. Without it the file would be an ordinary one with no samples.
    const std::string extension = Mp4::box("mvex", Mp4::words("trex", {0, 1, 1, 0, 0, 0}));
    // The size of a box stands in the 4 bytes before its type, so this is where the movie box
    // begins.
    const size_t movie = bytes.rfind("moov") - 4;
    // The extension is appended to the end of the file, which puts it inside the movie box only
    // because that box comes last and its size is raised to match. A movie box of 500 bytes with
    // an extension of 40 must say 540; left at 500, the extension would be read as a separate box
    // after it.
    bytes.replace(movie, 4, Mp4::numbers(4, {std::ssize(bytes) - static_cast<int64_t>(movie) + std::ssize(extension)}));
    return Mp4::save(folder / "initialisation.mp4", bytes + extension);
}

// Each clip is described twice, as text and as JSON, and the two must agree. Clips that cannot be
// decoded or read still give exit code 0, because info has done its work when it names the reason.
// The audio command, by contrast, must fail on sound in fragments.
TEST(HostCommands, InfoSaysWhatEachTrackIsAndWhyItCannotBeRead)
{
    const TemporaryDirectory folder;
    struct Case {
        std::filesystem::path clip;
        std::string line; ///< What the text shows of the first track that it names.
        // Chooses where the JSON is looked up: "audio" means the first element of an array, and
        // anything else the single "video" object. Rows about sound must therefore set it.
        const char* track = "video";
    };
    // Frame counts and lengths follow from the options. The partly fragmented clip has key frames
    // at 0 and 5 because of "-g 5"; the first 5 frames are in the movie box, so 5 frames and 5/25
    // = 0.200 s are readable, and the other 5 are in fragments. With "empty_moov" no frame is in
    // the movie box, so the whole track is called fragmented. The clip of 0.04 s has a single
    // frame and checks the singular "1 frame".
    const Case cases[] = {
        {makeClip("av1.mp4", kPicture + kYuv + "-c:v libaom-av1 -cpu-used 8"),
         "Video:    AV1, which this system does not decode"},
        {makeClip("vp9.mp4", kPicture + kYuv + "-c:v libvpx-vp9 -deadline realtime"),
         "Video:    VP9, which this system does not decode"},
        {makeClip("hev1.mp4", kPicture + kYuv + "-c:v libx265 -tag:v hev1 -x265-params log-level=error"),
         "Video:    HEVC tagged 'hev1', which this system does not read; it reads HEVC tagged 'hvc1'"},
        {makeClip("hvc1.mp4", kPicture + kYuv + "-c:v libx265 -tag:v hvc1 -x265-params log-level=error"),
         "Video:    HEVC, 64x36, 25 frames/s, 10 frames, 0.400 s"},
        {makeClip("fragmented.mp4", kPicture + kYuv + "-c:v libx264 -movflags frag_keyframe+empty_moov"),
         "Video:    fragmented MP4, which this system does not read"},
        {makeClip("encrypted.mp4", kPicture + kYuv +
                                       "-c:v libx264 -encryption_scheme cenc-aes-ctr "
                                       "-encryption_key 00112233445566778899aabbccddeeff "
                                       "-encryption_kid 00112233445566778899aabbccddeeff"),
         "Video:    encrypted video, which this system does not decode"},
        {makeClip("partly fragmented.mp4", kPicture + kYuv + "-c:v libx264 -g 5 -movflags frag_keyframe"),
         "Video:    H.264, 64x36, 25 frames/s, 5 frames, 0.200 s; the rest is in fragments, which this system does not "
         "read"},
        {makeClipWithDamagedChunkTable(folder.path()), "Video:    H.264, whose track is damaged or incomplete"},
        {makeClip("one frame.mov", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.04 " + kSound +
                                       "-pix_fmt yuv420p -c:v libx264 -c:a pcm_s24le -shortest"),
         "Video:    H.264, 64x36, 25 frames/s, 1 frame, 0.040 s"},
        {makeClip("mp3 sound.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a libmp3lame"),
         "Audio 0:  MP3, which this system does not decode", "audio"},
        {makeClip("mp2 sound.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a mp2"),
         "Audio 0:  MP2, which this system does not decode", "audio"},
        {makeClip("mp2 sound.mov", kPicture + kSound + kYuv + "-c:v libx264 -c:a mp2"),
         "Audio 0:  MP2, which this system does not decode", "audio"},
        {withoutSoundDescription(makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"), folder.path()),
         "Audio 0:  a track whose coding cannot be told, which this system cannot read", "audio"},
        {makeInitialisationSegment(folder.path()), "Audio 0:  fragmented MP4, which this system does not read",
         "audio"},
        {makeClip("opus sound.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a libopus"),
         "Audio 0:  Opus, which this system does not decode", "audio"},
        {makeClip("aac sound.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"),
         "Audio 0:  AAC decoded to 32-bit float, 1 channel, 48000 Hz, 0.400 s", "audio"},
        {makeClip("float sound.mov", kPicture + kSound + kYuv + "-c:v libx264 -c:a pcm_f32le"),
         "Audio 0:  PCM, 32-bit float, 1 channel, 48000 Hz, 0.400 s", "audio"},
        {makeClip("dts sound.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a dca -strict -2"),
         "Audio 0:  DTS, which this system does not decode", "audio"},
        {makeClip("fragmented sound.mp4", kSound + "-c:a aac -movflags frag_keyframe+empty_moov"),
         "Audio 0:  fragmented MP4, which this system does not read", "audio"},
        // Audio object type 42, behind the escape of five ones.
        {Mp4::save(
             folder / "xhe.mp4",
             Mp4::file({{.handler = "soun", .entry = Mp4::aacEntry("\xF9\x46"), .tables = Mp4::oneChunk(1, 4, 1024)}})),
         "Audio 0:  xHE-AAC, which this system does not decode", "audio"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.clip.filename().string());
        const CommandResult text = runHostForText("info " + shellWord(test.clip));
        ASSERT_EQ(text.exitCode, 0) << text.errors;
        // The added line break makes the expected text reach the end of its line, so extra words
        // after it, such as a note about fragments, fail the test.
        EXPECT_NE(text.output.find(test.line + "\n"), std::string::npos) << text.output;

        // The JSON gives the same reason, where the track would be.
        const CommandResult json = runHost("info --json " + shellWord(test.clip));
        ASSERT_EQ(json.exitCode, 0) << json.errors;
        // The output is parsed as it came, since a JSON parser skips carriage returns between
        // tokens as white space.
        auto info = nlohmann::json::parse(json.output);
        auto track = std::string(test.track) == "audio" ? info["audio"][0] : info["video"];
        // A track that cannot be read carries a "reason"; one that can is compared by its codec
        // instead.
        const char* key = track.contains("reason") ? "reason" : "codec";
        // The search goes from the JSON value into the text line, as the line says more: "HEVC"
        // need only occur in "Video:    HEVC, 64x36, ...". When the key is missing the value
        // becomes "?", which no expected line contains, so the check fails.
        EXPECT_NE(test.line.find(track.value(key, "?")), std::string::npos) << track;
    }

    // The file's kind is what it holds.
    for (const auto& [clip, kind] : {std::pair{makeClip("sound only.m4a", kSound + "-c:a aac"), "Audio"},
                                     {makeClip("av.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"), "Video"},
                                     {makeClip("picture only.mp4", kPicture + kYuv + "-c:v libx264"), "Video"}}) {
        const CommandResult json = runHost("info --json " + shellWord(clip));
        ASSERT_EQ(json.exitCode, 0) << json.errors;
        EXPECT_EQ(nlohmann::json::parse(json.output)["file"]["MediaType"], kind) << clip;
    }

    // Asked for, sound that lies in fragments is refused with the reason that info gives.
    for (const auto& fragmented :
         {makeClip("fragmented sound.mp4", kSound + "-c:a aac -movflags frag_keyframe+empty_moov"),
          makeInitialisationSegment(folder.path())}) {
        // The command line itself is in order, so the exit code is 1 and not 2, and the refusal
        // must come without a WAV file being left behind.
        const CommandResult sound = runHost("audio " + shellWord(fragmented) + " --out " + shellWord(folder / "f.wav"));
        EXPECT_EQ(sound.exitCode, 1);
        EXPECT_NE(sound.errors.find("audio stream 0 cannot be read: fragmented MP4, which this system does not read"),
                  std::string::npos)
            << sound.errors;
        EXPECT_FALSE(std::filesystem::exists(folder / "f.wav"));
    }
}

// Three spellings of the input are tried with four commands, twelve runs in all. Some outputs also
// have the wrong ending, such as "in.mp4" for the audio command, yet the message must be that the
// output is the input file, so that reason has to win over the one about the name.
TEST(HostCommands, NeverWritesOverItsInput)
{
    const TemporaryDirectory folder;
    const auto input = folder / "in.mp4";
    // The commands work on a copy, so one that did write would spoil only this test's folder and
    // not the clip that makeClip returned.
    std::filesystem::copy_file(makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"), input);
    std::filesystem::create_directory(folder / "sub");
    // A hard link is a second name for the same file. Neither comparing nor normalising the paths
    // would show that it is the input; the host has to compare the files themselves.
    std::filesystem::create_hard_link(input, folder / "linked.mp4");
    const std::vector<uint8_t> before = readFile(input);
    const std::string in = shellWord(input);
    // The second spelling passes through "sub", which is why that folder is created above. It
    // differs as text but leads to the same path once "sub/.." is resolved.
    const std::string spellings[] = {in, shellWord(folder / "sub/../in.mp4"), shellWord(folder / "linked.mp4")};
    for (const std::string& output : spellings) {
        for (const std::string& arguments :
             {"thumbnails " + in + " --out " + output, "audio " + in + " --out " + output,
              "export " + in + " --out " + output,
              "thumbnails " + in + " --out " + shellWord(folder / "x.png") + " --cache " + output}) {
            SCOPED_TRACE(arguments);
            const CommandResult result = runHost(arguments);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_NE(result.errors.find("is the input file"), std::string::npos) << result.errors;
            EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
            // This stops the test at the first change, because the runs after it would start from
            // an input that is already damaged.
            ASSERT_EQ(readFile(input), before);
        }
    }
}

/// The names in a folder and the bytes of its files, to see that a command left it as it was.
std::map<std::filesystem::path, std::vector<uint8_t>> contentsOf(const std::filesystem::path& folder)
{
    // The map sorts by path, so two snapshots compare equal whatever order the folder is walked
    // in. A folder gets an entry without bytes, which means that one added by a command shows up
    // even when it is empty.
    std::map<std::filesystem::path, std::vector<uint8_t>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        contents[entry.path()] = entry.is_regular_file() ? readFile(entry.path()) : std::vector<uint8_t>();
    return contents;
}

// Each row gives a command line, its exit code and a part of the message that tells this complaint
// from the others. All must fail with exactly one line of errors and leave the folder untouched.
TEST(HostCommands, SayWhatIsWrongInOneLine)
{
    const TemporaryDirectory folder;
    const std::string clip = shellWord(makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"));
    const std::string av1 = shellWord(makeClip("av1.mp4", kPicture + kYuv + "-c:v libaom-av1 -cpu-used 8"));
    const std::string mp3 =
        shellWord(makeClip("mp3 sound.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a libmp3lame"));
    // Neither "new" nor "folder" inside it exists, so a command that created its output folder
    // before checking its arguments would be caught by the snapshot.
    const std::string newFolder = shellWord(folder / "new" / "folder");
    const std::string out = shellWord(folder / "out.mp4");
    const std::string wav = shellWord(folder / "out.wav");
    const std::string strip = " --out " + shellWord(folder / "strip.png");
    writeFile(folder / "notes.txt", std::vector<uint8_t>{'n', 'o', 't', 'e', 's', '\n'});
    // These are copies of a clip that reads well under its own name, which leaves the name as the
    // only reason for a refusal.
    for (const char* name : {"renamed.m4v", "renamed.3gp", "renamed"})
        std::filesystem::copy_file(makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"),
                                   folder / name);
    const std::string readNames = "which this system does not read: it reads names that end in .mov, .mp4, .m4a,";
    // Many rows sit just past a limit: 16386 is the first even side above 16384, 999 is one below
    // the lowest bit rate, and "--from 0.2 --to 0.2" is an empty range. The frame number of twenty
    // nines is beyond 64 bits, whose largest value is about 1.8e19. "1,,2" has an empty item
    // between its commas, so the message quotes "". Where a mode is matched by its beginning,
    // "1080p2" fits four names and is refused, as is "1080p" with eight.
    const struct {
        std::string arguments;
        int exitCode;
        std::string says;
    } cases[] = {
        {"", 2, "name a command: info, play, still, thumbnails, audio or export"},
        {"frob " + clip, 2, "there is no command \"frob\"; the commands are info,"},
        {"info \"\"", 2, "no file was named"},
        {"info", 2, "FILE is required"},
        {"still " + clip + " --frame 1", 2, "--out is required (see morvelt-host still --help)"},
        {"info " + shellWord(folder / "missing.mp4"), 1, "missing.mp4: no such file"},
        {"still " + av1 + " --frame 0 --out " + newFolder, 1, "AV1, which this system does not decode"},
        {"export " + av1 + " --out " + out, 1, "AV1, which this system does not decode"},
        // Ranges, times and sizes that cannot be.
        {"export " + clip + " --from 3 --to 1 --out " + out, 2, "--to: must be after --from (see morvelt-host export"},
        {"play " + clip + " --headless --from 0.2 --to 0.2", 2, "--to: must be after --from"},
        {"play " + clip + " --headless --from nan", 2, "--from: \"nan\" is not a time in seconds"},
        {"play " + clip + " --headless --to inf", 2, "--to: \"inf\" is not a time in seconds"},
        {"export " + clip + " --from -inf --out " + out, 2, "--from: \"-inf\" is not a time in seconds"},
        {"play " + clip + " --headless --from \"\"", 2, "--from: \"\" is not a time in seconds"},
        {"play " + clip + " --headless --from -1e99", 2, "--from: must be within 1e9 seconds of 0"},
        {"audio " + clip + " --from 1e99 --out " + wav, 2, "--from: must be within 1e9 seconds of 0"},
        {"export " + clip + " --size 64x35 --out " + out, 2, "--size: must be like 1280x720, with both sides even"},
        {"export " + clip + " --size 100000x100000 --out " + out, 2,
         "--size: must be like 1280x720, with both sides even and no more than 16384"},
        {"export " + clip + " --size 16386x16 --out " + out, 2, "no more than 16384"},
        {"export " + clip + " --size +64x36 --out " + out, 2, "--size: must be like 1280x720"},
        // An empty value is no value, whatever the option.
        {"audio " + clip + " --stream \"\" --out " + wav, 2, "--stream: must not be empty"},
        {"play " + clip + " --output simulated-card --mode \"\"", 2, "--mode: must not be empty"},
        // Words that do not belong, as they were given; a name that looks like an option.
        {"audio " + clip + " --out " + wav + " --to 3", 2, "The following arguments were not expected: --to 3 ("},
        {"info -dash.mp4", 2,
         "FILE is required; a name that begins with \"-\" goes last, after \"--\", as in info -- -dash.mp4"},
        {"info -- " + clip + " --json", 2, "were not expected: -- --json; options go before \"--\""},
        // A number is a whole one, in its range.
        {"export " + clip + " --bitrate \"\" --out " + out, 2, "--bitrate: must not be empty"},
        {"export " + clip + " --bitrate 1e6 --out " + out, 2, "--bitrate: \"1e6\" is not a whole number"},
        {"export " + clip + " --bitrate 999 --out " + out, 2,
         "--bitrate: must be a whole number from 1000 to 2147483647"},
        {"thumbnails " + clip + strip + " --count \"\"", 2, "--count: must not be empty"},
        {"thumbnails " + clip + strip + " --height 2.5", 2, "--height: \"2.5\" is not a whole number"},
        {"audio " + clip + " --stream abc --out " + wav, 2, "--stream: \"abc\" is not a whole number"},
        {"audio " + clip + " --stream -1 --out " + wav, 2, "--stream: must not be negative"},
        // Only the card has modes.
        {"play " + clip + " --output window --mode bogus", 2, "--mode: only --output simulated-card has modes"},
        // Only WAV is written, under a name that says so.
        {"audio " + clip + " --out " + shellWord(folder / "out.mp3"), 2, "--out: must name a .wav file"},
        {"audio " + clip + " --out " + shellWord(folder / "out"), 2, "--out: must name a .wav file"},
        {"still " + clip + " --frame \"\" --out " + newFolder, 2, "--frame: must not be empty"},
        {"still " + clip + " --frame 1,,2 --out " + newFolder, 2, "--frame: \"\" is not a frame number"},
        {"still " + clip + " --frame 1,x --out " + newFolder, 2, "--frame: \"x\" is not a frame number"},
        {"still " + clip + " --frame 99999999999999999999 --out " + newFolder, 2,
         "--frame: 99999999999999999999 is more frames than a file can hold"},
        {"still " + clip + " --frame 1 --out \"\"", 2, "--out: must not be empty"},
        {"audio " + clip + " --out \"\"", 2, "--out: must not be empty"},
        {"play " + clip + " --output simulated-card --mode 1080p99", 2,
         "the card has no mode \"1080p99\"; the nearest are \"1080p29.97 - 8-Bit Y'CbCr BT709, 1920x1080\" and "
         "\"1080p29.97 - 8-Bit RGB BT709, 1920x1080\", and --mode list lists all "},
        // A beginning of the names of several modes could mean any of them.
        {"play " + clip + " --output simulated-card --mode 1080p", 2,
         "--mode: \"1080p\" begins the names of 8 modes: 1080p23.98, 1080p24, 1080p25, 1080p29.97, 1080p30, 1080p50, "
         "1080p59.94 and 1080p60"},
        {"play " + clip + " --output simulated-card --mode 1080p2", 2,
         "begins the names of 4 modes: 1080p23.98, 1080p24, 1080p25 and 1080p29.97"},
        // The record has a size of its own, and is built only where a record was.
        {"thumbnails " + clip + strip + " --cache " + shellWord(folder / "c.v2cache") + " --height 40", 2,
         "--height excludes --cache"},
        {"thumbnails " + clip + strip + " --cache " + shellWord(folder / "notes.txt"), 2,
         "notes.txt is not a thumbnail record, and would be lost"},
        // What the system cannot read, it says why.
        {"export " + mp3 + " --out " + out, 1,
         "audio stream 0 cannot be decoded: MP3, which this system does not decode"},
        {"audio " + mp3 + " --out " + wav, 1,
         "audio stream 0 cannot be decoded: MP3, which this system does not decode"},
        {"info " + shellWord(folder / "renamed.m4v"), 1, "renamed.m4v: has a name ending in .m4v, " + readNames},
        {"info " + shellWord(folder / "renamed.3gp"), 1, "renamed.3gp: has a name ending in .3gp, " + readNames},
        {"info " + shellWord(folder / "renamed"), 1, "renamed: has a name without an ending, " + readNames},
    };
    // Taken once all the files above are in place, since a file added later would look like
    // something that a command left.
    const auto before = contentsOf(folder.path());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.arguments);
        const CommandResult result = runHost(test.arguments);
        EXPECT_EQ(result.exitCode, test.exitCode);
        EXPECT_NE(result.errors.find(test.says), std::string::npos) << result.errors;
        // One line break means one line of message. Carriage returns do not change the count, so
        // plain runHost is enough here.
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
        // A command that failed leaves nothing, not even a folder that it made.
        EXPECT_TRUE(contentsOf(folder.path()) == before);
    }
}

// A parser that takes a leading zero for octal would read "010" as 8. The colon and space in the
// expected text keep a number such as 110 from matching.
TEST(HostCommands, ReadNumbersInDecimal)
{
    const TemporaryDirectory folder;
    const CommandResult result = runHost("thumbnails " + shellWord(makeClip(seekableClip())) + " --count 010 --out " +
                                         shellWord(folder / "strip.png"));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.output.find(": 10 thumbnails"), std::string::npos) << result.output;
}

// The hint for a name that looks like an option gives a command line that works, options and all.
TEST(HostCommands, HintAtACommandLineThatWorksForANameThatLooksLikeAnOption)
{
    const TemporaryDirectory folder;
    std::filesystem::copy_file(makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"),
                               folder / "-dash.mp4");
    // The command runs inside the folder so that the file can be given by its bare name. With a
    // folder in front, the name would no longer begin with "-" and would not look like an option.
    const std::string inFolder = "cd " + shellWord(folder.path()) + " && " + hostCommand() + " ";
    const CommandResult refused = runShell(inFolder + "audio -dash.mp4 --out \"a b.wav\"");
    EXPECT_EQ(refused.exitCode, 2);
    const std::string_view asIn = "as in ", seeHelp = " (see ";
    const size_t hint = refused.errors.find(asIn);
    ASSERT_NE(hint, std::string::npos) << refused.errors;
    const size_t end = refused.errors.find(seeHelp, hint);
    // The suggestion lies between "as in ", which is 6 characters long, and " (see ". Should the
    // second be missing, end is npos and the rest of the message is taken, so the comparison below
    // fails and shows it.
    const std::string suggested = refused.errors.substr(hint + asIn.size(), end - hint - asIn.size());
    // The options have moved ahead of "--", and the name with a space, given in double quotes, is
    // quoted again. Without the quotes the shell would split it in two and the command run next
    // would fail.
    EXPECT_EQ(suggested, "audio --out 'a b.wav' -- -dash.mp4");
    const CommandResult suggestion = runShell(inFolder + suggested);
    EXPECT_EQ(suggestion.exitCode, 0) << suggestion.errors;
    EXPECT_TRUE(std::filesystem::exists(folder / "a b.wav"));

    // After "--" each word is a name, so "--out" there does not count as the option, and the
    // command reports it as absent.
    const CommandResult late = runShell(inFolder + "audio -- -dash.mp4 --out a.wav");
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_NE(late.errors.find("--out is required; options go before \"--\""), std::string::npos) << late.errors;
}

// A request for help wins over a bad size, an unknown option, an empty value and missing required
// options, whether it comes after the mistake or before it. The result counts as success, with the
// help in the output and nothing in the errors.
TEST(HostCommands, GiveTheirHelpWhateverElseIsWrong)
{
    const std::string clip = shellWord(makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac"));
    const struct {
        std::string command;
        std::string rest;
    } cases[] = {{"export", clip + " --size 3x3 --help"},
                 {"export", "--bogus --help"},
                 {"audio", clip + " --stream \"\" -h"},
                 {"still", "-h --out \"\" --frame x"}};
    for (const auto& [command, rest] : cases) {
        SCOPED_TRACE(command + " " + rest);
        const CommandResult result = runHostForText(command + " " + rest);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_NE(result.output.find("Usage: morvelt-host " + command + " "), std::string::npos) << result.output;
        EXPECT_EQ(result.errors, "");
    }
    // After "--" it is a name.
    const CommandResult named = runHostForText("info -- --help");
    // The command line is valid, as it names a file; what fails is reading that file, hence 1 and
    // not 2.
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_NE(named.errors.find("--help: "), std::string::npos) << named.errors;
}

/// A small clip that every system's decoder seeks in.
std::string seekableAt(const std::string& rate)
{
    // Starts from the settings of seekableClip and changes only the size, the number of frames and
    // the rate. The rate is text so that fractions such as "30000/1001" stay exact.
    NumberedClip clip = seekableClip();
    clip.width = 64;
    clip.height = 36;
    clip.frames = 10;
    clip.rate = rate;
    return shellWord(makeClip(clip));
}

// Tells whether the system has a synchronous H.264 encoder. The query gives an output type but no
// input type, so encoders are not narrowed down by what they accept.
bool canExport()
{
    const MFT_REGISTER_TYPE_INFO h264{MFMediaType_Video, MFVideoFormat_H264};
    return !Platform::listTransforms(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_SYNCMFT, nullptr, &h264).empty();
}

// Commands that succeed must end with one line that sums up their result and the time taken.
// Exports are also expected to say when the sound was mixed down or resampled, and to say nothing
// of it when it was not.
TEST(HostCommands, EndLongWorkWithWhatWasDone)
{
    const TemporaryDirectory folder;
    const std::string clip = seekableAt("25");
    const auto soundClip = makeClip("in.mp4", kPicture + kSound + kYuv + "-c:v libx264 -c:a aac");
    const std::string sound = shellWord(soundClip);
    // This has no ending, so that each row can add its own; the shell joins an ending to a quoted
    // word before it. Many rows share "out.mp4" or the folder "out", so later commands must also
    // succeed where an earlier one has written.
    const std::string out = shellWord(folder / "out");
    // The options go into the file name too, so each shape of sound has a clip of its own.
    const auto pcm = [](const std::string& shape) {
        return shellWord(
            makeClip("pcm " + shape + ".mov", kPicture + kSound + kYuv + "-c:v libx264 -c:a pcm_s16le " + shape));
    };
    const struct {
        std::string arguments;
        std::string summary; ///< A pattern for the last line.
        // Left empty, it means that the output must not mention time code at all. Rows that set it
        // ask for frame 1, yet expect a time code of zero.
        std::string timeCode = {};
    } cases[] = {
        {"thumbnails " + clip + " --count 4 --height 18 --out " + out + ".png",
         "Wrote .*out\\.png: 4 thumbnails of 32x18"},
        {"still " + clip + " --frame 2,0,9 --out " + out, "Wrote 3 pictures to .*out"},
        {"audio " + sound + " --out " + out + ".wav", "Wrote .*out\\.wav: 0\\.400 s of sound, 1 channel at 48000 Hz"},
        {"export " + sound + " --out " + out + ".mp4",
         "Wrote .*out\\.mp4: 10 frames of H\\.264 at 64x36, with AAC sound"},
        // A sound track that says nothing of its coding holds nothing that the export would lose.
        {"export " + shellWord(withoutSoundDescription(soundClip, folder.path())) + " --out " + out + ".mp4",
         "Wrote .*out\\.mp4: 10 frames of H\\.264 at 64x36, without sound"},
        // What an AAC encoder cannot take is said to have changed.
        {"export " + pcm("-ac 16") + " --out " + out + ".mp4",
         "Wrote .*out\\.mp4: 10 frames of H\\.264 at 64x36, with AAC sound mixed from 16 channels to 2"},
        {"export " + pcm("-ar 384000") + " --out " + out + ".mp4",
         "Wrote .*: 10 frames of H\\.264 at 64x36, with AAC sound at 48000 Hz from 384000 Hz"},
        {"export " + pcm("-ac 6 -ar 8000") + " --out " + out + ".mp4",
         "Wrote .*: 10 frames of H\\.264 at 64x36, with AAC sound mixed from 6 channels to 2 and at 48000 Hz from "
         "8000 Hz"},
        {"export " + pcm("-ac 2 -ar 44100") + " --out " + out + ".mp4",
         "Wrote .*: 10 frames of H\\.264 at 64x36, with AAC sound"},
        {"still " + seekableAt("30000/1001") + " --frame 1 --timecode --out " + out, "Wrote 1 picture to .*out",
         "Time code: drop-frame, 00:00:00;00\n"},
        {"still " + seekableAt("60000/1001") + " --frame 1 --timecode --out " + out, "Wrote 1 picture to .*out",
         "Time code: non-drop-frame, 00:00:00:00\n"},
        {"still " + seekableAt("12") + " --frame 1 --timecode --out " + out, "Wrote 1 picture to .*out",
         "Time code: none: this system counts time code only at 23.976,"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.arguments);
        // Only the export rows need the encoder. Skipping them one by one, and not the whole test,
        // keeps the others running on a system without it.
        if (test.arguments.starts_with("export") && !canExport())
            continue;
        const CommandResult result = runHostForText(test.arguments);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        // The pattern has to match the whole line, up to an ending such as ", in 0.3 s". That is
        // how the row at 44100 Hz shows that its sound was kept: words about mixing or another
        // rate after "with AAC sound" would not match.
        EXPECT_TRUE(std::regex_match(lastLine(result.output), std::regex(test.summary + ", in [0-9]+\\.[0-9] s")))
            << result.output;
        if (test.timeCode.empty())
            EXPECT_EQ(result.output.find("Time code"), std::string::npos) << result.output;
        else
            EXPECT_TRUE(result.output.starts_with(test.timeCode)) << result.output;
    }
}

} // namespace
} // namespace Tollerwyn::Test
