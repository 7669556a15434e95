// morvelt-host: a small host with one command for each thing that the module does.

#include "host/commands/commands.h"
#include "host/console.h"
#include "host/output_file.h"

#include <CLI/CLI.hpp>

#include <cstdio>

namespace Tollerwyn::Host {
namespace {

enum ExitCode { kDone = 0, kFailed = 1, kBadUsage = 2 };

/// What the command line has asked for.
struct Request {
    std::string file;
    std::function<void(const Application&, const MediaFile&)> run;
};

/// Adds a command on a file. `run` gets the options that this answers, once they are parsed.
template <class Options, class Run>
std::pair<CLI::App*, Options&> addCommand(CLI::App& app, Request& request, const char* name, const char* help, Run run)
{
    const auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(name, help);
    command->add_option("FILE", request.file, "The media file")->required();
    command->callback([&request, options, run] {
        request.run = [options, run](const Application& application, const MediaFile& file) {
            run(application, file, *options);
        };
    });
    return {command, *options};
}

const CLI::Validator kNotNegative = CLI::Validator(
    [](const std::string& text) { return text.starts_with('-') ? "must not be negative" : std::string(); }, "");

void addRange(CLI::App& command, RangeOptions& range)
{
    command.add_option("--from", range.from, "Start here, in seconds")->type_name("S")->check(kNotNegative);
    command.add_option("--to", range.to, "End here, in seconds")->type_name("S")->check(kNotNegative);
}

void addInfo(CLI::App& app, Request& request)
{
    auto [command, options] = addCommand<InfoOptions>(app, request, "info", "Say what a file contains", runInfo);
    command->add_flag("--json", options.json, "Print every attribute, as JSON");
}

void addAudio(CLI::App& app, Request& request)
{
    auto [command, options] = addCommand<AudioOptions>(app, request, "audio", "Save an audio stream as WAV", runAudio);
    command->add_option("--out", options.path, "The WAV file to write")->type_name("OUT.wav")->required();
    command->add_option("--stream", options.stream, "The stream, counted from 0")->type_name("N")->check(kNotNegative);
    command->add_option("--from", options.from, "Start here, in seconds")->type_name("S")->check(kNotNegative);
}

void addPlay(CLI::App& app, Request& request)
{
    auto [command, options] = addCommand<PlayOptions>(app, request, "play", "Play a file's video", runPlay);
    command->footer("Space starts and stops, the arrow keys step a frame, dragging scrubs, Q or Escape ends.");
    command->add_option("--from", options.range.from, "Start here, in seconds; below 0 the transport starts early")
        ->type_name("S");
    command->add_option("--to", options.range.to, "End here, in seconds")->type_name("S")->check(kNotNegative);
    command->add_flag("--timecode", options.timeCode, "Show the time code");
    command->add_flag("--headless", options.headless, "Draw every picture, but in no window on the screen");
    command->add_flag("--json", options.json, "Report as JSON how many frames were shown");
    CLI::Option* output = command->add_option("--output", options.output, "Where to play")
                              ->check(CLI::IsMember({kWindowOutput, kSimulatedCardOutput}));
    command->add_option("--mode", options.mode, "The card's display mode, or how it begins: \"1080p25 - 10-Bit\"")
        ->type_name("LABEL")
        ->needs(output);
}

void addStill(CLI::App& app, Request& request)
{
    auto [command, options] =
        addCommand<StillOptions>(app, request, "still", "Save what the player shows at some frames", runStill);
    command->add_option("--frame", options.frames, "The frames, counted from 0")
        ->type_name("N[,N...]")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(kNotNegative)
        ->required();
    command->add_option("--out", options.folder, "The folder for 0000.png, 0001.png, ...")
        ->type_name("DIR")
        ->required();
    command->add_flag("--timecode", options.timeCode, "Show the time code");
}

Size parseSize(const std::string& text)
{
    Size size;
    char more = 0;
    if (std::sscanf(text.c_str(), "%5dx%5d%c", &size.width, &size.height, &more) != 2 || size.isEmpty())
        throw CLI::ValidationError("--size", "must be like 1280x720");
    return size;
}

void addExport(CLI::App& app, Request& request)
{
    auto [command, options] =
        addCommand<ExportOptions>(app, request, "export", "Save what the player shows as H.264, with sound", runExport);
    command->add_option("--out", options.path, "The file to write")->type_name("OUT.mp4")->required();
    addRange(*command, options.range);
    const auto setSize = [&size = options.size](const std::string& text) { size = parseSize(text); };
    command->add_option_function<std::string>("--size", setSize, "Width and height, both even")->type_name("WxH");
    command->add_option("--bitrate", options.bitsPerSecond, "The video's mean bits per second")
        ->type_name("BPS")
        ->check(CLI::Range(1000, INT32_MAX));
    command->add_flag("--timecode", options.timeCode, "Show the time code");
}

void addThumbnails(CLI::App& app, Request& request)
{
    auto [command, options] = addCommand<ThumbnailsOptions>(
        app, request, "thumbnails", "Save evenly spaced thumbnails side by side", runThumbnails);
    command->add_option("--out", options.path, "The picture to write")->type_name("STRIP.png")->required();
    command->add_option("--count", options.count, "How many")
        ->type_name("N")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    command->add_option("--height", options.height, "In pixels, rounded up to even")
        ->type_name("N")
        ->check(CLI::Range(1, 8192))
        ->capture_default_str();
    command
        ->add_option("--cache", options.recordPath,
                     "Take them from this record, at its size and step; it is built first unless it matches")
        ->type_name("FILE.v2cache");
}

/// A failed command says why in one line, so the module's messages wait until it is known to have succeeded.
class ModuleMessages {
public:
    void add(std::string_view text)
    {
        const std::lock_guard lock(mutex_);
        lines_.emplace(text.substr(0, text.find_last_not_of("\r\n") + 1));
    }

    void print() const
    {
        for (const std::string& line : lines_)
            std::fprintf(stderr, "morvelt: %s\n", line.c_str());
    }

private:
    std::mutex mutex_;
    std::set<std::string> lines_;
};

ExitCode carryOut(const Request& request)
{
    ModuleMessages messages;
    try {
        const Application application({.log = [&](LogLevel, std::string_view text) { messages.add(text); }});
        const MediaFile file(application, pathFromUtf8(request.file));
        catchInterrupt();
        request.run(application, file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelt-host: %s: %s\n", request.file.c_str(), error.what());
        return kFailed;
    }
    messages.print();
    return kDone;
}

ExitCode run(std::vector<std::string> arguments)
{
    CLI::App app("Runs the Morvelt video module on a media file.", "morvelt-host");
    app.require_subcommand(1);
    app.allow_windows_style_options(false);
    Request request;
    for (const auto add : {addInfo, addAudio, addPlay, addStill, addThumbnails, addExport})
        add(app, request);
    try {
        // CLI11 takes its arguments from the back.
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kDone : kBadUsage;
    }
    return carryOut(request);
}

} // namespace
} // namespace Tollerwyn::Host

int main(int argumentCount, char** arguments)
{
    return Tollerwyn::Host::run(Tollerwyn::Host::setUpConsole(argumentCount, arguments));
}
