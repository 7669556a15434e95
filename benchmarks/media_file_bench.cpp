// Opening a long file, and reading sound, through the built library.

#include "benchmarks/harness.h"
#include "host/audio_reader.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace Tollerwyn::Bench {

namespace {

using namespace Test;

void check(bool succeeded, const char* what)
{
    if (!succeeded)
        throw std::runtime_error(what);
}

/// 180,000 pictures and 346 million samples of sound.
std::string twoHourFile()
{
    const auto part = makeClip({.name = "part.mov",
                                .codec = "-c:v libx264 -pix_fmt yuv420p -c:a pcm_s8",
                                .width = 64,
                                .height = 32,
                                .frames = 250,
                                .sound = "sine=r=48000"});
    return shellWord(makeClip("two-hours.mov", "-stream_loop 719 -i " + shellWord(part) + " -c copy"));
}

/// Twenty minutes of intra refresh, whose sync samples are all recovery points but the first.
std::string intraRefreshFile()
{
    return shellWord(makeClip("intra-refresh.mp4",
                              "-f lavfi -i testsrc2=size=64x32:rate=25 -frames:v 30000 -c:v libx264 "
                              "-pix_fmt yuv420p -x264-params intra-refresh=1:keyint=50:bframes=0:"
                              "scenecut=0"));
}

/// The read calls that strace sees a command make: of that file, and of all.
struct Reads {
    double ofTheFile;
    double all;
};

Reads readsOf(const std::string& command, const std::string& file)
{
    const TemporaryDirectory folder;
    const std::string log = shellWord(folder / "calls");
    outputOf("strace -f -y -e trace=read,pread64 -o " + log + " " + command + " >/dev/null 2>&1");
    const std::string path = outputOf("realpath " + file);
    const auto count = [&](const std::string& grep) { return std::stod(outputOf(grep + " " + log + " || true")); };
    return {count("grep -cF '<" + path.substr(0, path.find('\n')) + ">'"),
            count("grep -cE '^[0-9]+ +(read|pread64)\\('")};
}

/// Frame 0 of the file, by the module and by ffmpeg. The module's own reads are those of the file, against all that
/// ffmpeg makes; and also of the file on both sides.
void readsToShowTheFirstFrame(Report& report, const std::string& file)
{
    const TemporaryDirectory folder;
    const std::string ours = shellWord(buildDirectory() / "bin" / "morvelt-host") + " still " + file +
                             " --frame 0 --out " + shellWord(folder / "still");
    const Reads module = readsOf(ours, file);
    const Reads ffmpeg = readsOf("ffmpeg -v error -i " + file + " -frames:v 1 -f null -", file);
    report.add("", atMost(2), module.ofTheFile, ffmpeg.all, "reads", "ffmpeg, all");
    report.add("of-the-file", atMost(2), module.ofTheFile, ffmpeg.ofTheFile, "reads", "ffmpeg");
}

std::string infoCommand()
{
    return shellWord(buildDirectory() / "bin" / "morvelt-host") + " info " + twoHourFile();
}

/// Without video beside it, ffmpeg writes chunks of a minute or so.
std::filesystem::path soundFile(const std::string& coding)
{
    return makeClip("sound.mov", "-filter_complex \"anoisesrc=d=120:c=pink:seed=1[a];sine=d=120:r=48000[b];"
                                 "[a][b]amerge\" -c:a " +
                                     coding);
}

void readWithModule(const Host::Application& application, const std::filesystem::path& path, size_t framesPerRead)
{
    const Host::MediaFile file(application, path);
    Host::AudioReader reader(file, 0);
    std::vector<uint8_t> buffer(framesPerRead * reader.stream().getFrameSize());
    size_t bytes = 0;
    while (const size_t size = reader.read(buffer).size())
        bytes += size;
    check(static_cast<int64_t>(bytes / reader.stream().getFrameSize()) >= reader.stream().getFrameCount(),
          "the sound ended early");
}

template <class T>
auto owned(T* object, void (*free)(T**))
{
    const auto deleter = [free](T* doomed) { free(&doomed); };
    return std::unique_ptr<T, decltype(deleter)>(object, deleter);
}

void decodeWithLibav(const std::filesystem::path& path)
{
    AVFormatContext* opened = nullptr;
    check(avformat_open_input(&opened, path.c_str(), nullptr, nullptr) == 0, "libavformat cannot open the file");
    const auto file = owned(opened, avformat_close_input);
    const auto decoder = owned(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_AAC)), avcodec_free_context);
    const auto packet = owned(av_packet_alloc(), av_packet_free);
    const auto frame = owned(av_frame_alloc(), av_frame_free);
    avcodec_parameters_to_context(decoder.get(), file->streams[0]->codecpar);
    decoder->pkt_timebase = file->streams[0]->time_base;
    check(avcodec_open2(decoder.get(), nullptr, nullptr) == 0, "libavcodec has no decoder");
    for (; av_read_frame(file.get(), packet.get()) == 0; av_packet_unref(packet.get())) {
        check(avcodec_send_packet(decoder.get(), packet.get()) == 0, "libavcodec refused a packet");
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
        }
    }
}

const bool registered = [] {
    compare("info/two-hours/time", "ffprobe", atMost(1), [] {
        return Contest{[command = infoCommand()] { outputOf(command); },
                       [command = "ffprobe -v error -show_streams " + twoHourFile()] { outputOf(command); }};
    });
    measure("open/two-hours/reads", [](Report& report) { readsToShowTheFirstFrame(report, twoHourFile()); });
    measure("open/intra-refresh/reads", [](Report& report) { readsToShowTheFirstFrame(report, intraRefreshFile()); });
    measure("info/two-hours/memory", [](Report& report) {
        const std::string kilobytes = outputOf("/usr/bin/time -f %M " + infoCommand() + " 2>&1 >/dev/null");
        report.add("peak", atMost(100), std::stod(kilobytes) / 1024, 1, "MB");
    });
    compare("audio/aac", "libavcodec", atMost(1.5), [] {
        const auto application = std::make_shared<Host::Application>();
        const auto path = soundFile("aac");
        return Contest{[=] { readWithModule(*application, path, 1024); }, [=] { decodeWithLibav(path); }};
    });
    // The host's reader goes through the file twice: once for its index, and once for the packets.
    compare("audio/aac-from-host-reader", "libavcodec", atMost(1.5), [] {
        const auto application = std::make_shared<Host::Application>();
        const auto path = makeClip("sound.mkv", "-i " + shellWord(soundFile("aac")) + " -c copy");
        return Contest{[=] { readWithModule(*application, path, 1024); }, [=] { decodeWithLibav(path); }};
    });
    // Sixteen times the calls may cost up to sixteen times the time, however large the chunks are.
    compare("audio/pcm-in-reads-of-7", "reads of 112", atMost(16), [] {
        const auto application = std::make_shared<Host::Application>();
        const auto path = soundFile("pcm_s16le");
        return Contest{[=] { readWithModule(*application, path, 7); },
                       [=] { readWithModule(*application, path, 112); }};
    });
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
