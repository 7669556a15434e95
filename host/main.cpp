// morvelt-host: a small host with one command for each thing that the module does.

#include "host/commands/commands.h"
#include "host/console.h"
#include "host/output_file.h"
#include "host/window.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Tollerwyn::Host {
namespace {

enum ExitCode { kDone = 0, kFailed = 1, kBadUsage = 2 };

constexpr char kTimeCodeHelp[] = "Show the time code, drop-frame at 29.97 frames/s, and say how it is counted";

/// What the command line has asked for.
struct Request {
    std::string file;
    /// The files that the command will write or replace.
    std::vector<std::string> outputs;
    /// What is checked of the options once no output is known to be the input, which is the first thing to say. Each
    /// checks only if its command is the one given.
    std::vector<std::function<void()>> checks;
    std::function<void(const Application&, const MediaFile&)> run;
};

/// Notes the option's value as a file that the command writes.
CLI::Option* writes(CLI::Option* option, Request& request)
{
    return option->each([&request](const std::string& path) { request.outputs.push_back(path); });
}

/// What the parser cannot see in one option alone.
void checkRange(const RangeOptions& range)
{
    if (range.to && !(*range.to > range.from))
        throw CLI::ValidationError("--to", "must be after --from");
}

/// Adds a command on a file. `run` gets the options that this answers, once they are parsed.
template <class Options, class Run>
std::pair<CLI::App*, Options&> addCommand(CLI::App& app, Request& request, const char* name, const char* help, Run run)
{
    const auto options = std::make_shared<Options>();
    CLI::App* command = app.add_subcommand(name, help);
    command->add_option("FILE", request.file, "The media file")->required();
    command->callback([&request, options, run] {
        if constexpr (requires { options->range; })
            checkRange(options->range);
        request.run = [options, run](const Application& application, const MediaFile& file) {
            run(application, file, *options);
        };
    });
    return {command, *options};
}

/// A number of digits alone, from `least` to `most`, in decimal. The parser would say only that it cannot convert the
/// text, or that a number such as 1e6 or an empty text is not in the range, and would read 010 as 8.
CLI::Validator wholeNumber(int64_t least, int64_t most)
{
    return CLI::Validator(
        [least, most](std::string& text) -> std::string {
            if (text.empty())
                return "must not be empty";
            if (least >= 0 && text.starts_with('-'))
                return "must not be negative";
            int64_t number = 0;
            const char* const end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, number);
            const bool isDigits = std::all_of(text.begin() + (text.starts_with('-') ? 1 : 0), text.end(),
                                              [](unsigned char c) { return std::isdigit(c); });
            if (!isDigits || text == "-" || (error != std::errc() && error != std::errc::result_out_of_range) ||
                stop != end)
                return "\"" + text + "\" is not a whole number";
            if (error == std::errc::result_out_of_range || number < least || number > most)
                return "must be a whole number from " + std::to_string(least) + " to " + std::to_string(most);
            text = std::to_string(number);
            return {};
        },
        "");
}

/// Times further from 0 are refused. No file runs for 30 years, and a transport sent that far before a video would
/// show black for as long; further still, a double's seconds no longer move with the clock.
constexpr double kLongestTime = 1e9;

/// A time in seconds: a finite number, within kLongestTime of 0, and if `mayBeNegative` is false not below 0.
CLI::Validator timeCheck(bool mayBeNegative)
{
    return CLI::Validator(
        [mayBeNegative](const std::string& text) -> std::string {
            double seconds = 0;
            const char* const end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, seconds);
            if (text.empty() || stop != end || error != std::errc() || !std::isfinite(seconds))
                return "\"" + text + "\" is not a time in seconds";
            if (!mayBeNegative && text.starts_with('-'))
                return "must not be negative";
            if (std::abs(seconds) > kLongestTime)
                return "must be within 1e9 seconds of 0";
            return {};
        },
        "");
}

/// A frame number: digits, and no more than a file can count.
const CLI::Validator kFrameNumber = CLI::Validator(
    [](const std::string& text) -> std::string {
        int64_t frame = 0;
        const char* const end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, frame);
        if (text.starts_with('-'))
            return "must not be negative";
        if (error == std::errc::result_out_of_range)
            return text + " is more frames than a file can hold";
        if (text.empty() || stop != end || error != std::errc())
            return "\"" + text + "\" is not a frame number";
        return {};
    },
    "");

const CLI::Validator kNotEmpty =
    CLI::Validator([](const std::string& text) { return text.empty() ? "must not be empty" : std::string(); }, "");

/// Only WAV is written, and a name that promises another kind of file would mislead. A device or a pipe that is already
/// there, such as /dev/null, and the standard output may have a name without an ending, and so may a link to a name
/// that has it.
void checkWavName(const std::string& text)
{
    const std::filesystem::path path = pathFromUtf8(text);
    std::string ending = toUtf8(endingOf(path));
    std::ranges::transform(ending, ending.begin(), [](unsigned char c) { return std::tolower(c); });
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    const bool isDeviceOrPipe = type != std::filesystem::file_type::regular &&
                                type != std::filesystem::file_type::not_found &&
                                type != std::filesystem::file_type::directory;
    if (ending != ".wav" && !(ending.empty() && (isDeviceOrPipe || isStandardOutput(path) || namesAnOpenFile(path))))
        throw UsageError("--out: must name a .wav file");
}

void addRange(CLI::App& command, RangeOptions& range, bool mayStartEarly = false)
{
    const char* const fromHelp =
        mayStartEarly ? "Start here, in seconds; below 0 the transport starts early" : "Start here, in seconds";
    command.add_option("--from", range.from, fromHelp)->type_name("S")->check(timeCheck(mayStartEarly));
    command.add_option("--to", range.to, "End here, in seconds")->type_name("S")->check(timeCheck(false));
}

void addInfo(CLI::App& app, Request& request, const char* name)
{
    auto [command, options] = addCommand<InfoOptions>(app, request, name, "Say what a file contains", runInfo);
    command->add_flag("--json", options.json, "Print every attribute, as JSON");
}

void addAudio(CLI::App& app, Request& request, const char* name)
{
    auto [command, options] = addCommand<AudioOptions>(app, request, name, "Save an audio stream as WAV", runAudio);
    writes(command->add_option("--out", options.path, "The WAV file to write"), request)
        ->type_name("OUT.wav")
        ->check(kNotEmpty)
        ->required();
    request.checks.emplace_back([audio = command, &path = options.path] {
        if (audio->parsed())
            checkWavName(path);
    });
    command->add_option("--stream", options.stream, "The stream, counted from 0")
        ->type_name("N")
        ->transform(wholeNumber(0, INT32_MAX));
    command->add_option("--from", options.from, "Start here, in seconds")->type_name("S")->check(timeCheck(false));
}

void addPlay(CLI::App& app, Request& request, const char* name)
{
    auto [command, options] = addCommand<PlayOptions>(app, request, name, "Play a file's video", runPlay);
    command->footer(
        "Space starts and stops, the arrow keys step a frame, dragging scrubs, Q or Escape ends. At the end "
        "of the range the window stays on the last frame.");
    addRange(*command, options.range, true);
    command->add_flag("--timecode", options.timeCode, kTimeCodeHelp);
    command->add_flag("--headless", options.headless, "Draw every picture, but in no window on the screen");
    command->add_flag("--json", options.json, "Report as JSON how many frames were shown");
    CLI::Option* output = command->add_option("--output", options.output, "Where to play")
                              ->check(CLI::IsMember({kWindowOutput, kSimulatedCardOutput}));
    CLI::Option* mode =
        command
            ->add_option("--mode", options.mode,
                         "The card's display mode, or how it begins: \"1080p25 - 10-Bit\"; \"list\" lists them")
            ->type_name("LABEL")
            ->check(kNotEmpty)
            ->needs(output);
    // A window has no modes: one asked for there would be ignored.
    request.checks.emplace_back([play = command, mode, &options = options] {
        if (play->parsed() && mode->count() != 0 && options.output != kSimulatedCardOutput)
            throw UsageError(std::string("--mode: only --output ") + kSimulatedCardOutput + " has modes");
    });
}

void addStill(CLI::App& app, Request& request, const char* name)
{
    auto [command, options] =
        addCommand<StillOptions>(app, request, name, "Save what the player shows at some frames", runStill);
    // Split here, as the parser would drop an empty number between two commas.
    const auto setFrames = [&frames = options.frames](const std::vector<std::string>& lists) {
        for (const std::string& list : lists) {
            if (list.empty())
                throw CLI::ValidationError("--frame", "must not be empty");
            for (size_t start = 0; start <= list.size();) {
                const size_t end = std::min(list.find(',', start), list.size());
                std::string number = list.substr(start, end - start);
                if (const std::string wrong = kFrameNumber(number); !wrong.empty())
                    throw CLI::ValidationError("--frame", wrong);
                frames.push_back(std::stoll(number));
                start = end + 1;
            }
        }
    };
    command->add_option_function<std::vector<std::string>>("--frame", setFrames, "The frames, counted from 0")
        ->type_name("N[,N...]")
        ->allow_extra_args(false)
        ->required();
    command->add_option("--out", options.folder, "The folder for 0000.png, 0001.png, ...")
        ->type_name("DIR")
        ->check(kNotEmpty)
        ->required();
    command->add_flag("--timecode", options.timeCode, kTimeCodeHelp);
}

/// The pictures of an export are drawn on a texture, whose sides go no further.
constexpr int32_t kLargestSide = 16384;

/// Reads "WxH", two numbers of digits alone; empty if it is not like that.
std::optional<Size> readSize(const std::string& text)
{
    const char* const end = text.data() + text.size();
    Size size;
    const auto width = std::from_chars(text.data(), end, size.width);
    if (width.ec != std::errc() || width.ptr == end || *width.ptr != 'x' ||
        !std::isdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    const auto height = std::from_chars(width.ptr + 1, end, size.height);
    return height.ec == std::errc() && height.ptr == end ? std::optional(size) : std::nullopt;
}

Size parseSize(const std::string& text)
{
    const std::optional<Size> size = readSize(text);
    if (!size || size->isEmpty() || size->width % 2 != 0 || size->height % 2 != 0 ||
        std::max(size->width, size->height) > kLargestSide)
        throw CLI::ValidationError("--size", "must be like 1280x720, with both sides even and no more than " +
                                                 std::to_string(kLargestSide));
    return *size;
}

void addExport(CLI::App& app, Request& request, const char* name)
{
    auto [command, options] =
        addCommand<ExportOptions>(app, request, name, "Save what the player shows as H.264, with sound", runExport);
    writes(command->add_option("--out", options.path, "The file to write"), request)
        ->type_name("OUT.mp4")
        ->check(kNotEmpty)
        ->required();
    addRange(*command, options.range);
    const auto setSize = [&size = options.size](const std::string& text) { size = parseSize(text); };
    command->add_option_function<std::string>("--size", setSize, "Width and height, both even")->type_name("WxH");
    command->add_option("--bitrate", options.bitsPerSecond, "The video's mean bits per second")
        ->type_name("BPS")
        ->transform(wholeNumber(1000, INT32_MAX));
    command->add_flag("--timecode", options.timeCode, kTimeCodeHelp);
}

void addThumbnails(CLI::App& app, Request& request, const char* name)
{
    auto [command, options] =
        addCommand<ThumbnailsOptions>(app, request, name, "Save evenly spaced thumbnails side by side", runThumbnails);
    writes(command->add_option("--out", options.path, "The picture to write"), request)
        ->type_name("STRIP.png")
        ->check(kNotEmpty)
        ->required();
    command->add_option("--count", options.count, "How many")
        ->type_name("N")
        ->transform(wholeNumber(1, 100000))
        ->capture_default_str();
    CLI::Option* height = command->add_option("--height", options.height, "In pixels, rounded up to even")
                              ->type_name("N")
                              ->transform(wholeNumber(1, 8192))
                              ->capture_default_str();
    // The record has a size of its own.
    writes(command->add_option("--cache", options.recordPath,
                               "Take them from this record, at its size and step; it is built first unless it matches"),
           request)
        ->type_name("FILE.v2cache")
        ->check(kNotEmpty)
        ->excludes(height);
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

/// A command of the program, and what declares its options.
struct Command {
    const char* name;
    void (*add)(CLI::App& app, Request& request, const char* name);
};

/// Every command, in the order in which the help and the messages name them. The parser knows only these.
constexpr Command kCommands[] = {{"info", addInfo},   {"play", addPlay},
                                 {"still", addStill}, {"thumbnails", addThumbnails},
                                 {"audio", addAudio}, {"export", addExport}};

/// Says in one line what is wrong with the command line, and where to read how it goes.
ExitCode badUsage(const std::string& what, std::string_view command = {})
{
    const std::string help = command.empty() ? "--help" : std::string(command) + " --help";
    std::fprintf(stderr, "morvelt-host: %s (see morvelt-host %s)\n", printable(what).c_str(), help.c_str());
    return kBadUsage;
}

/// Refuses, before any work, an output that would replace the input.
void checkOutputs(const Request& request)
{
    keepUntouched(pathFromUtf8(request.file));
    for (const std::string& output : request.outputs) {
        checkNotAnInput(pathFromUtf8(output));
        if (isStandardOutput(pathFromUtf8(output)))
            keepStandardOutputForTheFile();
    }
    for (const auto& check : request.checks)
        check();
}

ExitCode carryOut(const Request& request, std::string_view command)
{
    if (request.file.empty())
        return badUsage("no file was named", command);
    ModuleMessages messages;
    // Before any file is opened, so that a cancel at any moment is the command's to answer.
    catchInterrupt();
    try {
        checkOutputs(request);
        const Application application({.log = [&](LogLevel, std::string_view text) { messages.add(text); }});
        const MediaFile file(application, pathFromUtf8(request.file));
        endWhenTheDisplayCloses("morvelt-host: " + printable(request.file) + ": the display closed");
        request.run(application, file);
    } catch (const UsageError& error) {
        return badUsage(error.what(), command);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvelt-host: %s: %s\n", printable(request.file).c_str(),
                     printable(error.what()).c_str());
        return kFailed;
    }
    messages.print();
    return kDone;
}

std::string listOfCommands()
{
    std::vector<std::string> names;
    for (const Command& command : kCommands)
        names.emplace_back(command.name);
    return joined(names, "or");
}

/// Whether "--help" or "-h" comes before any "--", after which every word is a file's name.
bool asksForHelp(const std::vector<std::string>& arguments)
{
    const auto names = std::ranges::find(arguments, "--");
    return std::any_of(arguments.begin(), names,
                       [](const std::string& word) { return word == "--help" || word == "-h"; });
}

/// The word as a POSIX shell would take it back: in single quotes unless it holds only characters that need none.
std::string quotedForAShell(const std::string& word)
{
    const bool isPlain = !word.empty() && std::ranges::all_of(word, [](unsigned char c) {
        return std::isalnum(c) || std::string_view("-_./=:,+@%").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (isPlain)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// The parser's message, with what it leaves out: the words that it did not expect, in the order given, and for a file
/// that is missing, a word that may have been meant as its name.
std::string whatIsWrong(const CLI::ParseError& error, const CLI::App& app, const std::vector<std::string>& arguments)
{
    const CLI::App* command = app.get_subcommands().empty() ? nullptr : app.get_subcommands().front();
    const auto names = std::ranges::find(arguments, "--");
    // After "--", every word is taken for a name, options too.
    const bool hasOptionAfterNames =
        command && names != arguments.end() && std::any_of(std::next(names), arguments.end(), [&](const auto& word) {
            return word.starts_with('-') && command->get_option_no_throw(word.substr(0, word.find('=')));
        });
    const std::string optionsGoFirst = hasOptionAfterNames ? "; options go before \"--\"" : "";
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extras = app.remaining(true);
        return std::string(extras.size() == 1 ? "The following argument was not expected: "
                                              : "The following arguments were not expected: ") +
               CLI::detail::join(extras, " ") + optionsGoFirst;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) && command && !command->get_option("FILE")->count()) {
        for (auto word = std::next(arguments.begin()); word != names; ++word) {
            const std::string name = word->substr(0, word->find('='));
            if (word->size() <= 1 || !word->starts_with('-') || command->get_option_no_throw(name))
                continue;
            // The other words as given, then the name: options that came after "--" would be taken for names.
            std::string example = command->get_name();
            for (auto other = std::next(arguments.begin()); other != arguments.end(); ++other) {
                if (other != word && *other != "--")
                    example += " " + quotedForAShell(*other);
            }
            return std::string(error.what()) + "; a name that begins with \"-\" goes last, after \"--\", as in " +
                   example + " -- " + quotedForAShell(*word);
        }
    }
    return error.what() + optionsGoFirst;
}

ExitCode run(std::vector<std::string> arguments)
{
    CLI::App app("Runs the Morvelt video module on a media file.", "morvelt-host");
    app.require_subcommand(1);
    app.allow_windows_style_options(false);
    Request request;
    for (const Command& each : kCommands)
        each.add(app, request, each.name);
    // CLI11 would take an unknown command for a stray argument.
    const std::string command = arguments.empty() ? "" : arguments.front();
    const bool isKnown = std::ranges::find(kCommands, command, &Command::name) != std::end(kCommands);
    if (arguments.empty())
        return badUsage("name a command: " + listOfCommands());
    if (!isKnown && !command.starts_with('-'))
        return badUsage("there is no command \"" + command + "\"; the commands are " + listOfCommands());
    // Asked for, the help is given whatever else is wrong with the command line.
    if (asksForHelp(arguments))
        arguments = isKnown ? std::vector<std::string>{command, "--help"} : std::vector<std::string>{"--help"};
    const std::vector<std::string> given = arguments;
    try {
        // CLI11 takes its arguments from the back, and takes them away.
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0)
            return app.exit(error) == 0 ? kDone : kBadUsage;
        return badUsage(whatIsWrong(error, app, given), isKnown ? command : "");
    }
    return carryOut(request, command);
}

} // namespace
} // namespace Tollerwyn::Host

int main(int argumentCount, char** arguments)
{
    Tollerwyn::Host::prepareForDisplays();
    int code = Tollerwyn::Host::run(Tollerwyn::Host::setUpConsole(argumentCount, arguments));
    // What was printed is the command's answer, and a command whose answer is lost has failed.
    if (const std::optional<std::string> reason = Tollerwyn::Host::finishStandardOutput()) {
        std::fprintf(stderr, "morvelt-host: cannot write the standard output%s%s\n", reason->empty() ? "" : ": ",
                     reason->c_str());
        code = Tollerwyn::Host::kFailed;
    }
    if (Tollerwyn::Host::isWaitingOnADisplay()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
