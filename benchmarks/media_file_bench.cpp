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
