#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/support/mp4_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>

namespace Tollerwyn::Test {
namespace {

namespace Mp4 = Test::Mp4;

/// The bytes of a small file, changed in place.
struct Mutation {
    const char* name;
    std::function<void(std::string&)> change;
    bool keepsVideo;
    const char* infoSays = ""; ///< Part of what `info` prints.
};

/// Writes a big-endian number over the bytes that follow the first `type` after `from`.
void patch(std::string& file, const std::string& type, size_t offset, int width, int64_t value, size_t from = 0)
{
    const size_t at = file.find(type, from);
    ASSERT_NE(at, std::string::npos) << type;
    file.replace(at + type.size() + offset, width, Mp4::numbers(width, {value}));
}

/// Where the movie box begins: the file's other bytes may hold anything.
size_t movieStart(const std::string& file)
{
    return file.find("moov");
}

/// Sample entries put the picture's size after 24 bytes of fields.
void setEntrySize(std::string& file, const std::string& code, int width, int height)
{
    patch(file, code, 24, 2, width, movieStart(file));
    patch(file, code, 26, 2, height, movieStart(file));
}

/// The size in 'tkhd', which counts without 'pasp'.
void setHeaderSize(std::string& file, int64_t width, int64_t height)
{
    const size_t header = file.find("tkhd", movieStart(file));
    const auto size = static_cast<size_t>(static_cast<uint8_t>(file[header - 1]));
    file.replace(header + size - 12, 8, Mp4::numbers(4, {width << 16, height << 16}));
    file.replace(file.find("pasp", movieStart(file)), 4, "free");
}

/// The host's answer to a command on a file, and the most memory that it held at once, in KiB. A limit on the
/// address space would be simpler, but the sanitizers reserve terabytes of it.
std::pair<CommandResult, int64_t> runMeasured(const std::string& arguments)
{
    CommandResult result = runShell("/usr/bin/time -f 'peak %M' timeout 20 " + hostCommand() + " " + arguments);
    const size_t line = result.errors.rfind("peak ");
    return {result, line == std::string::npos ? -1 : std::stoll(result.errors.substr(line + 5))};
}

/// The frames over the rate are the duration, to a frame, wherever `info` gives all three.
void expectTimesAgree(const std::string& info)
{
    std::smatch found;
    if (!std::regex_search(info, found, std::regex(R"(, ([0-9.]+) frames/s, ([0-9]+) frames?, ([0-9.]+) s)")))
        return;
    const double rate = std::stod(found[1]);
    EXPECT_NEAR(std::stod(found[2]) / rate, std::stod(found[3]), 1 / rate) << info;
}

/// A clip that ffmpeg makes, and a picture that the tests build a file around.
class DamagedSizes : public testing::Test {
protected:
    static std::string h264Movie()
    {
        const auto path = makeClip("damaged_sizes.mov", "-f lavfi -i testsrc=s=64x48:d=1:r=10 -vf setsar=2/1 "
                                                        "-pix_fmt yuv420p -c:v libx264");
        const std::vector<uint8_t> bytes = readFile(path);
        return {bytes.begin(), bytes.end()};
    }

    /// One Photo-JPEG frame of 64 x 48 behind the sample entry that `boxes` end.
    static std::string jpegMovie(int width, int height, const std::string& boxes = "")
    {
        const auto path = makeClip("damaged_sizes.jpg", "-f lavfi -i testsrc=s=64x48 -frames:v 1 -pix_fmt yuvj422p");
        const std::vector<uint8_t> picture = readFile(path);
        const std::string data(picture.begin(), picture.end());
        return Mp4::file({{.entry = Mp4::videoEntry("jpeg", width, height, boxes),
                           .tables = Mp4::oneChunk(1, std::ssize(data), 1920)}},
                         data);
    }

    /// Each command answers or refuses the file, at once and in little memory.
    void expectAnswered(const std::string& name, const std::string& bytes, bool keepsVideo,
                        const std::string& infoSays = "")
    {
        SCOPED_TRACE(name);
        const std::string file = shellWord(Mp4::save(folder_ / (name + ".mov"), bytes));
        const std::string out = shellWord(folder_ / name);
        for (const std::string& command :
             {"info " + file, "still " + file + " --frame 0 --out " + out,
              "thumbnails " + file + " --out " + out + ".png", "play --headless " + file}) {
            SCOPED_TRACE(command);
            const auto start = std::chrono::steady_clock::now();
            const auto [result, peak] = runMeasured(command);
            EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.exitCode << " " << result.errors;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
            EXPECT_TRUE(peak > 0 && peak < 1024 * 1024) << peak << " KiB";
            if (command.starts_with("info")) {
                EXPECT_EQ(result.output.find(" frames/s") != std::string::npos, keepsVideo) << result.output;
                EXPECT_NE(result.output.find(infoSays), std::string::npos) << result.output;
                expectTimesAgree(result.output);
            }
        }
    }

    TemporaryDirectory folder_;
};

TEST_F(DamagedSizes, H264TracksAreAnsweredOrRefused)
{
    // Ten frames of 64 x 48 at 10 frames a second, whose pixels are twice as wide as high.
    const char* const whole = "64x48 shown as 128x48, 10 frames/s, 10 frames, 1.000 s";
    const char* const timed = "10 frames/s, 10 frames, 1.000 s";
    const auto set = [](const char* type, size_t offset, int64_t value) {
        return [=](std::string& file) { patch(file, type, offset, 4, value, movieStart(file)); };
    };
    const Mutation cases[] = {
        {"intact", [](std::string&) {}, true, whole},
        // The stream's own size wins over the sample entry's, whatever that says.
        {"entry_65520", [](std::string& file) { setEntrySize(file, "avc1", 65520, 65520); }, true, whole},
        {"entry_16385", [](std::string& file) { setEntrySize(file, "avc1", 16385, 48); }, true, whole},
        {"entry_64x56", [](std::string& file) { setEntrySize(file, "avc1", 64, 56); }, true, whole},
        {"entry_64x1", [](std::string& file) { setEntrySize(file, "avc1", 64, 1); }, true, whole},
        {"header_65535", [](std::string& file) { setHeaderSize(file, 65535, 65535); }, false},
        {"header_1280", [](std::string& file) { setHeaderSize(file, 1280, 720); }, true},
        {"pasp_16385", set("pasp", 0, 16385), false},
        {"pasp_10", set("pasp", 0, 10), true, "64x48 shown as 640x48"},
        {"pasp_zero", [](std::string& file) { patch(file, "pasp", 0, 8, 0, movieStart(file)); }, true},
        {"sample_sizes",
         [](std::string& file) {
             for (int sample = 0; sample < 10; ++sample)
                 patch(file, "stsz", 12 + 4 * sample, 4, 0x7FFFFFF0, movieStart(file));
         },
         true},
        // Each timing box in turn, made to say far too much or too little.
        {"sample_duration", set("stts", 12, 0x7FFFFFF0), true, timed},
        {"sample_duration_tick", set("stts", 12, 1), true},
        // An offset beyond any reordering drops them all, as ffmpeg does; the edit then leaves out the two pictures
        // decoded before it, as ffmpeg's decode does.
        {"presentation_offset", set("ctts", 12, 0x7FFFFFF0), true, "10 frames/s, 8 frames, 0.800 s"},
        {"media_time_scale_1", set("mdhd", 12, 1), true, timed},
        {"media_time_scale_huge", set("mdhd", 12, 0x7FFFFFF0), true, timed},
        {"media_duration", set("mdhd", 16, 0x7FFFFFF0), true, timed},
        {"track_duration", set("tkhd", 20, 0x7FFFFFF0), true, timed},
        {"movie_time_scale", set("mvhd", 12, 1), true, timed},
        // The pictures lie past the end of the file, as in one cut short.
        {"chunk_at_end", [](std::string& file) { patch(file, "stco", 8, 4, std::ssize(file) - 200, movieStart(file)); },
         true, "Cut short: only the first "},
    };
    const std::string movie = h264Movie();
    for (const auto& [name, change, keepsVideo, infoSays] : cases) {
        std::string bytes = movie;
        change(bytes);
        expectAnswered(std::string("h264_") + name, bytes, keepsVideo, infoSays);
    }
}

TEST_F(DamagedSizes, TracksOfOtherCodecsAreShownAtTheirStreamsSize)
{
    // Pixels twice as wide as high, as in the H.264 movie, under an entry that gives another height.
    const struct {
        const char* name;
        const char* code;
        std::string encoding;
        int entryHeight;
        const char* infoSays;
    } files[] = {
        {"hevc", "hvc1", "-s 64x48 -pix_fmt yuv420p -c:v libx265 -tag:v hvc1 -x265-params log-level=error", 1,
         "HEVC, 64x48 shown as 128x48, 10 frames/s, 10 frames, 1.000 s"},
        {"mpeg4", "mp4v", "-s 64x48 -c:v mpeg4", 56, "64x48 shown as 128x48, 10 frames/s, 10 frames, 1.000 s"},
        {"h263", "h263", "-s 128x96 -c:v h263", 90, "128x96 shown as 256x96, 10 frames/s, 10 frames, 1.000 s"},
    };
    for (const auto& file : files) {
        const std::vector<uint8_t> clip =
            readFile(makeClip(std::string("damaged_sizes_") + file.name + ".mov",
                              "-f lavfi -i testsrc=s=128x96:d=1:r=10 -vf setsar=2/1 " + file.encoding));
        std::string bytes(clip.begin(), clip.end());
        setEntrySize(bytes, file.code, 64, file.entryHeight);
        expectAnswered(std::string(file.name) + "_entry", bytes, true, file.infoSays);
    }
}

TEST_F(DamagedSizes, JpegTracksAreAnsweredOrRefused)
{
    using Mp4::words;
    const struct {
        const char* name;
        std::string bytes;
        bool keepsVideo;
    } files[] = {
        {"intact", jpegMovie(64, 48), true},
        // Within what a stream may have, but not the picture's size: no frame is made for it.
        {"entry_16384", jpegMovie(16384, 8192), true},
        {"entry_65520", jpegMovie(65520, 65520), false},
        {"pasp_1_16385", jpegMovie(64, 48, words("pasp", {1, 16385})), false},
        {"clap_outside", jpegMovie(64, 48, words("clap", {65535, 1, 65535, 1, 0, 1, 0, 1})), true},
        {"clap_far_off", jpegMovie(64, 48, words("clap", {32, 1, 24, 1, INT32_MAX, 1, INT32_MIN, 1})), true},
        {"clap_no_denominators", jpegMovie(64, 48, words("clap", {32, 0, 24, 0, 1, 0, 1, 0})), true},
        {"sample_size",
         [] {
             std::string bytes = jpegMovie(64, 48);
             patch(bytes, "stsz", 4, 4, 0x7FFFFFF0, movieStart(bytes));
             return bytes;
         }(),
         true},
    };
    for (const auto& [name, bytes, keepsVideo] : files)
        expectAnswered(std::string("jpeg_") + name, bytes, keepsVideo);
}

} // namespace
} // namespace Tollerwyn::Test
