#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tollerwyn::Host {

/// The program's arguments in UTF-8, without its name. It also has the console take UTF-8, and a pipe whose reader
/// left, or a file past the size limit of the process, makes a failure to write rather than end the program.
std::vector<std::string> setUpConsole(int argumentCount, char** arguments);
bool errorOutputIsTerminal();
/// Writes out what the stream holds now. A failure of the standard output is kept, with its reason, for the end.
void flush(std::FILE* stream);
/// Writes out what the standard output still holds. Answers why some of what was printed could not be written, as the
/// system gives it where it can; nothing if all of it was.
std::optional<std::string> finishStandardOutput();

/// From now on Ctrl-C, and the other signals that ask a program to end, set a flag and no longer end it. One that the
/// program was started with ignored, as a shell does for a job in the background, stays ignored.
void catchInterrupt();
/// Those signals on this system: on Linux a closed terminal's too.
std::span<const int> interruptSignals();
/// Whether the signal is ignored now.
bool isIgnored(int signal);
bool wasInterrupted();

/// A bar on the error output, if that is a terminal. It leaves no trace.
class ProgressBar {
public:
    ProgressBar() = default;
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /// From 0 to 1.
    void show(double done);
    /// Erases the bar, which a later show() brings back.
    void clear();

private:
    int percent_ = -1;
};

/// Whether the path leads to what the standard output writes to, as /dev/stdout does.
bool isStandardOutput(const std::filesystem::path& path);
/// From now on a summary goes to the error output: the standard output carries a file.
void keepStandardOutputForTheFile();

/// Ends a long command with one line on the standard output, unless that carries a file: what was done, and how long
/// it took.
class Summary {
public:
    /// `what` is such as "Wrote out.mp4: 250 frames".
    void print(const std::string& what) const;

private:
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

/// The text as a terminal can show it: bytes that are not UTF-8, such as those of a Linux file name, and control
/// characters are written as \xNN.
std::string printable(std::string_view text);

/// "1 frame", "2 frames".
std::string counted(int64_t count, const char* thing);
/// "a", "a and b", "a, b and c"; `last` is the word before the last item.
std::string joined(const std::vector<std::string>& items, const char* last = "and");

} // namespace Tollerwyn::Host
