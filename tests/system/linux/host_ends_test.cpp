// The host ends, and says why: when no display answers, and when it is told to stop.

#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/support/wait.h"
#include "tests/system/linux/held_temporary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Tollerwyn::Test {
namespace {

using namespace std::chrono_literals;

/// A port of the X display range that takes connections and never answers them.
class SilentDisplay {
public:
    SilentDisplay() : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        constexpr int kFirstXPort = 6000;
        for (number_ = 150; number_ < 250; ++number_) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(kFirstXPort + number_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket_, 8) == 0)
                return;
        }
        number_ = -1;
    }

    ~SilentDisplay() { close(socket_); }

    /// As DISPLAY names it; empty if no port was free.
    std::string name() const { return number_ < 0 ? "" : "127.0.0.1:" + std::to_string(number_); }

private:
    int socket_;
    int number_ = -1;
};

/// Where a display test's processes run: no session bus is named, a bus launcher found on the path waits for ever, as
/// one does on a display that never answers, and each process is marked, so that one that outlives the test is found.
class DisplayTestProcesses {
public:
    DisplayTestProcesses() : mark_("MORVELT_TEST_MARK=" + std::to_string(getpid()) + "-" + std::to_string(++made))
    {
        const std::filesystem::path launcher = folder_ / "dbus-launch";
        const std::string script = "#!/bin/sh\nexec sleep 100000\n";
        writeFile(launcher, std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    }

    /// Ends what a failed test left.
    ~DisplayTestProcesses()
    {
        for (const auto& [process, line] : markedProcesses())
            kill(process, SIGKILL);
    }
    DisplayTestProcesses(const DisplayTestProcesses&) = delete;
    DisplayTestProcesses& operator=(const DisplayTestProcesses&) = delete;

    /// Shell lines that set the environment up, for the front of the test's commands.
    std::string setUp() const
    {
        return "unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR\nexport " + mark_ +
               "\nexport PATH=" + shellWord(folder_.path()) + ":\"$PATH\"\n";
    }

    /// The command lines of the marked processes that are left once those that were ending have ended. They are
    /// killed.
    std::vector<std::string> survivors() const
    {
        std::map<int, std::string> marked;
        (void)waitUntil([&] { return (marked = markedProcesses()).empty(); });
        std::vector<std::string> lines;
        for (const auto& [process, line] : marked) {
            kill(process, SIGKILL);
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::map<int, std::string> markedProcesses() const
    {
        std::map<int, std::string> marked;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream environment(entry.path() / "environ", std::ios::binary);
            for (std::string variable; std::getline(environment, variable, '\0');) {
                if (variable == mark_) {
                    std::ifstream commandLine(entry.path() / "cmdline", std::ios::binary);
                    std::string line(std::istreambuf_iterator<char>(commandLine), {});
                    std::ranges::replace(line, '\0', ' ');
                    marked[std::stoi(name)] = line;
                }
            }
        }
        return marked;
    }

    static inline std::atomic<int> made = 0;
    const TemporaryDirectory folder_;
    const std::string mark_;
};

/// Twenty minutes, long enough that it still runs when the signal comes.
std::filesystem::path longClip()
{
    return makeClip("long.mp4",
                    "-f lavfi -i testsrc2=s=64x36:r=25:d=1200 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 250");
}

/// The words that start the host with Ctrl-C's signals as at a terminal. A job in the background of a script has them
/// ignored, and the host keeps them so.
const std::string kSignalsAsAtATerminal = "env --default-signal=INT,QUIT ";

/// A shell condition: the host, which is $host, has taken the signal over, so that it no longer ends the program at
/// once. Until $host has become the host, it is the shell's child, which may have a handler of the shell's.
std::string catches(int signal)
{
    return "[ \"$(cat /proc/$host/comm 2>/dev/null)\" = morvelt-host ] && [ $((0x$(sed -n "
           "'s/^SigCgt:[[:space:]]*//p' /proc/$host/status) >> " +
           std::to_string(signal - 1) + " & 1)) -eq 1 ]";
}

TEST(HostEnds, PlayWithADisplayThatDoesNotAnswerSaysSo)
{
    const std::filesystem::path path =
        makeClip("in.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.4 -pix_fmt yuv420p -c:v libx264");
    const std::string clip = shellWord(path);
    const SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty());
    const DisplayTestProcesses processes;
    // No server at all; one that takes the connection and is silent; none named.
    for (const std::string& display :
         {std::string("DISPLAY=127.0.0.1:99"), "DISPLAY=" + silent.name(), std::string("-u DISPLAY")}) {
        SCOPED_TRACE(display);
        const auto began = std::chrono::steady_clock::now();
        const CommandResult result =
            runShell(processes.setUp() + "env -u WAYLAND_DISPLAY " + display + " " + hostCommand() + " play " + clip);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.ends_with(": there is no display to play on; try --headless\n")) << result.errors;
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
    }
    // Cancelled while it waits on the silent one, once it has connected, it ends as cancelled, not for want of a
    // display.
    const CommandResult cancelled =
        runShell(processes.setUp() + kSignalsAsAtATerminal + "-u WAYLAND_DISPLAY DISPLAY=" + silent.name() + " " +
                 hostCommand() + " play " + clip + " & host=$!\nuntil " + catches(SIGINT) +
                 " && ls -l /proc/$host/fd 2>/dev/null | grep -q socket: || ! kill -0 $host; do "
                 "sleep 0.01; done\nkill -INT $host\n"
                 "wait $host");
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_EQ(cancelled.errors, "morvelt-host: " + path.string() + ": cancelled\n");
    EXPECT_EQ(processes.survivors(), std::vector<std::string>());
}

TEST(HostEnds, PlayEndsWithTheStatedDurationWhenTheRateIsDamaged)
{
    const TemporaryDirectory folder;
    // One frame, whose time-to-sample entry says that it lasts 512 s: a rate of 1/512 frames a second.
    std::vector<uint8_t> bytes =
        readFile(makeClip("one.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.04 -pix_fmt yuv420p -c:v libx264"));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t table = text.find("stts");
    ASSERT_NE(table, std::string_view::npos);
    const uint32_t timeScale = 12800;
    const uint32_t delta = 512 * timeScale;
    for (int byte = 0; byte < 4; ++byte)
        bytes[table + 16 + byte] = static_cast<uint8_t>(delta >> (24 - 8 * byte));
    writeFile(folder / "slow.mp4", bytes);
    // Whatever rate the module makes of it, playing ends with the 0.04 s that the file states.

    for (const char* output : {"", " --output simulated-card"}) {
        const auto began = std::chrono::steady_clock::now();
        const CommandResult result = runHost("play --headless " + shellWord(folder / "slow.mp4") + output);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_LT(std::chrono::steady_clock::now() - began, 60s) << output;
    }
}

/// Runs the host in the background of a shell, as $host, sends it the signal once `ready` (a shell condition) holds or
/// the host has ended, and waits. A host that a signal does not end is killed after a minute, which fails the test.
CommandResult interrupted(const std::string& arguments, const std::string& ready, const char* signal,
                          const std::string& temporaryFolder = "\"${TMPDIR:-/tmp}\"")
{
    return runShell("TMPDIR=" + temporaryFolder + " " + kSignalsAsAtATerminal + hostCommand() + " " + arguments +
                    " & host=$!\nuntil " + ready + " || ! kill -0 $host 2>/dev/null; do sleep 0.01; done\nkill -" +
                    signal +
                    " $host\ntimeout 60 tail -s 0.01 --pid=$host -f /dev/null || kill -KILL $host\nwait $host");
}

TEST(HostEnds, AClosedTerminalCancelsAnExportAndLeavesNothing)
{
    const TemporaryDirectory folder;
    // Long enough that it is still running when the signal comes.
    const std::string clip = shellWord(longClip());
    const std::string out = shellWord(folder / "out.mp4");
    for (const char* signal : {"HUP", "INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const CommandResult result =
            interrupted("export " + clip + " --out " + out,
                        "ls " + shellWord(folder.path()) + "/.morvelt-* >/dev/null 2>&1", signal);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.ends_with(": cancelled\n")) << result.errors;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

TEST(HostEnds, ACancelledPlaySaysSoAndCountsOnlyTheFramesThatCameDue)
{
    const std::filesystem::path clip = longClip();
    const struct {
        const char* output;
        const char* signal;
        int number;
    } cases[] = {{"--headless", "INT", SIGINT},
                 {"--headless", "HUP", SIGHUP},
                 {"--output simulated-card --mode \"PAL - 8-Bit Y\"", "TERM", SIGTERM},
                 {"--output simulated-card --mode \"PAL - 8-Bit Y\"", "INT", SIGINT}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.output) + " " + test.signal);
        const CommandResult result =
            interrupted("play " + shellWord(clip) + " --json " + test.output, catches(test.number), test.signal);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors, "morvelt-host: " + clip.string() + ": cancelled\n");
        const auto report = nlohmann::json::parse(result.output);
        EXPECT_LT(report.at("expected"), 30000) << report;
        EXPECT_LE(report.at("shown"), report.at("expected")) << report;
        if (report.contains("missed")) {
            EXPECT_LE(report.at("shown").get<int>() + report.at("missed").get<int>(), report.at("expected")) << report;
        }
    }
}

// A script's job in the background, or one started by nohup, has signals ignored, which it should not take over.
TEST(HostEnds, ASignalThatTheHostWasStartedWithIgnoredStaysIgnored)
{
    const TemporaryDirectory folder;
    const std::string clip = shellWord(makeClip(NumberedClip{}));
    const struct {
        const char* ignore;
        const char* signal;
        /// One that the host takes over, once its handlers are set.
        int caught;
    } cases[] = {{"", "INT", SIGTERM}, {"trap '' HUP\n", "HUP", SIGTERM}, {"trap '' TERM\n", "TERM", SIGHUP}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.signal);
        const std::filesystem::path out = folder / (std::string(test.signal) + ".mp4");
        // Sent as soon as the handlers are set, before the file is opened: taken over, it would cancel the export.
        const CommandResult result =
            runShell(std::string(test.ignore) + hostCommand() + " export " + clip + " --out " + shellWord(out) +
                     " & host=$!\nuntil " + catches(test.caught) + " || ! kill -0 $host 2>/dev/null; do sleep 0.01; " +
                     "done\nkill -" + test.signal + " $host\nwait $host");
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_TRUE(std::filesystem::file_size(out) > 0);
    }
}

TEST(HostEnds, AnInputThatIsNoFileIsRefusedAtOnce)
{
    const TemporaryDirectory folder;
    // Pipes that nobody writes, whose opening would wait for a writer, one that a writer holds open and never writes,
    // and a device that never ends.
    for (const char* name : {"unwritten.mp4", "unwritten.mkv", "held.mp4"})
        ASSERT_EQ(mkfifo((folder / name).c_str(), 0600), 0);
    const int writer = open((folder / "held.mp4").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zeros.mkv");
    const std::pair<const char*, const char*> cases[] = {{"unwritten.mp4", "is a pipe, not a file"},
                                                         {"unwritten.mkv", "is a pipe, not a file"},
                                                         {"held.mp4", "is a pipe, not a file"},
                                                         {"zeros.mkv", "is a device, not a file"}};
    for (const auto& [name, reason] : cases) {
        for (const std::string& command :
             {std::string("info "), "audio --out " + shellWord(folder / "out.wav") + " "}) {
            SCOPED_TRACE(command + name);
            // The limit only ends a command that waits for ever.
            const CommandResult result =
                runShell("timeout -s KILL 60 " + hostCommand() + " " + command + shellWord(folder / name));
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.errors, "morvelt-host: " + (folder / name).string() + ": " + reason + "\n");
            EXPECT_FALSE(std::filesystem::exists(folder / "out.wav"));
        }
    }
    close(writer);
}

TEST(HostEnds, ACancelWhileTheInputIsReadSaysSo)
{
    // Ten times twenty minutes of Matroska, whose packets are all read before the command begins.
    const std::filesystem::path lengthy =
        makeClip("long.mkv", "-stream_loop 9 -i " + shellWord(longClip()) + " -c copy");
    const CommandResult result = interrupted("info " + shellWord(lengthy), catches(SIGINT), "INT");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "morvelt-host: " + lengthy.string() + ": cancelled\n");
    EXPECT_EQ(result.output, "");
}

/// Runs the commands in a shell that has a display server of its own, which $DISPLAY names and $server is, once the
/// server answers.
CommandResult onAScreen(const std::string& commands)
{
    const TemporaryDirectory folder;
    const std::string display = shellWord(folder / "display");
    return runShell("Xvfb -displayfd 1 -screen 0 640x480x24 >" + display + " 2>/dev/null & server=$!\nuntil [ -s " +
                    display + " ] || ! kill -0 $server; do sleep 0.01; done\nexport DISPLAY=:$(cat " + display +
                    ")\nuntil xwininfo -root >/dev/null 2>&1 || ! kill -0 $server; do sleep 0.01; done\n" + commands +
                    "\nstatus=$?\nkill $server 2>/dev/null\nwait $server\nexit $status");
}

TEST(HostEnds, PlayInAWindowEndsWhenCancelledAndWhenTheDisplayCloses)
{
    const std::filesystem::path clip = longClip();
    // Once the window has shown its first frame.
    const std::string play = kSignalsAsAtATerminal + hostCommand() + " play " + shellWord(clip) +
                             " --json & host=$!\nuntil xwininfo -root -tree | grep -q 'Morvelt - frame' || ! kill -0 "
                             "$host; do sleep 0.01; done\n";
    // A machine loaded enough can hold the start of the display past the host's patience of 5 s, and the host then
    // rightly says that there is none; that is not what is tested here, so such a run is made again, a few times.
    const DisplayTestProcesses processes;
    const auto inAWindow = [&](const std::string& commands) {
        CommandResult result = onAScreen(processes.setUp() + commands);
        for (int again = 0; again < 3 && result.errors.find(": there is no display to play on") != std::string::npos;
             ++again)
            result = onAScreen(processes.setUp() + commands);
        return result;
    };
    const CommandResult cancelled = inAWindow(play + "kill -INT $host\nwait $host");
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_EQ(cancelled.errors, "morvelt-host: " + clip.string() + ": cancelled\n");
    const auto report = nlohmann::json::parse(cancelled.output);
    EXPECT_LT(report.at("expected"), 30000) << report;
    EXPECT_TRUE(report.at("shown") >= 1 && report.at("shown") <= report.at("expected")) << report;

    // The display library's own last words are not the host's.
    const CommandResult closed = inAWindow(play + "kill $server\nwait $host");
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.errors, "morvelt-host: " + clip.string() + ": the display closed\n");
    EXPECT_EQ(processes.survivors(), std::vector<std::string>());
}

// A file cut short under the player is no longer the one that it read: it ends as for a damaged file, with the frames
// that had come due. It is cut once the player's preload runs: a file cut while it is still being opened is damaged.
TEST(HostEnds, PlayEndsWhenItsFileChanges)
{
    const TemporaryDirectory folder;
    for (const char* output : {" --headless", " --output simulated-card"}) {
        SCOPED_TRACE(output);
        std::filesystem::copy_file(longClip(), folder / "cut.mp4", std::filesystem::copy_options::overwrite_existing);
        const std::string clip = shellWord(folder / "cut.mp4");
        const CommandResult result =
            runShell(hostCommand() + " play " + clip + output +
                     " --json & host=$!\nuntil grep -qs 'Video Preload' /proc/$host/task/*/comm || ! kill -0 "
                     "$host; do sleep 0.01; done\n: >" +
                     clip +
                     "\nlast=$(($(date +%s) + 30))\nwhile kill -0 $host 2>/dev/null && [ $(date +%s) -lt $last ]; do "
                     "sleep 0.01; done\nkill $host 2>/dev/null\nwait $host");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors, "morvelt-host: " + (folder / "cut.mp4").string() + ": the file changed during play\n");
        const auto report = nlohmann::json::parse(result.output);
        EXPECT_LT(report.at("expected"), 30000) << report;
    }
}

// Just before a frame's end the module shows the next one already, and the title names the frame in the picture. A few
// runs, as the place of the last picture varies from run to run.
TEST(HostEnds, PlayInAWindowEndsWithTheTitleOfTheLastFrame)
{
    const std::string play = hostCommand() + " play " + shellWord(makeClip(NumberedClip{.frames = 25}));
    // A run whose host found no window to title, as when a loaded machine kept it from the display, is made again.
    const CommandResult result = onAScreen(
        "for run in 1 2 3 4; do for try in 1 2 3; do\n" + play +
        " >/dev/null 2>&1 & host=$!\nlast=$(($(date +%s) + 30))\nuntil xwininfo -root -tree | grep -q '\"Morvelt - "
        "frame 24\"' || ! kill -0 $host || [ $(date +%s) -ge $last ]; do sleep 0.01; done\ntitle=$(xwininfo -root "
        "-tree "
        "| grep -o 'Morvelt - frame [0-9]*' | head -1)\nkill $host 2>/dev/null\nwait $host\n[ -z \"$title\" ] || "
        "break\n"
        "done\necho \"$title\"\ndone");
    std::string titles;
    for (int run = 0; run < 4; ++run)
        titles += "Morvelt - frame 24\n";
    EXPECT_EQ(result.output, titles);
}

TEST(HostEnds, APipeThatNobodyReadsIsGivenUpWhenCancelled)
{
    const TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "temporary");
    const std::filesystem::path pipe = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string clip = shellWord(makeClip("in.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.4 -f lavfi -i "
                                                          "sine=r=48000:d=0.4 -pix_fmt yuv420p -c:v libx264 -c:a aac"));
    // The sound waits in the temporary folder for the pipe to be read.
    const std::string temporary = shellWord(folder / "temporary");
    const CommandResult result = interrupted("audio " + clip + " --out " + shellWord(pipe),
                                             holdsATemporaryIn(folder / "temporary"), "INT", temporary);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.ends_with(": cancelled\n")) << result.errors;
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "temporary"));
}

TEST(HostEnds, APipeThatIsNeverReadIsGivenUpWhenCancelled)
{
    const TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "temporary");
    const std::filesystem::path pipe = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Far more sound than the pipe holds.
    const std::string clip = shellWord(makeClip("sound.mp4", "-f lavfi -i sine=r=48000:d=4 -c:a aac"));
    const std::string temporary = shellWord(folder / "temporary");
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        // The reader holds the pipe open and never reads; once the pipe is full, the host waits to write.
        const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const int capacity = fcntl(reader, F_GETPIPE_SZ);
        std::optional<CommandResult> result;
        std::thread host([&] {
            result = interrupted("audio " + clip + " --out " + shellWord(pipe), "test -e " + shellWord(folder / "full"),
                                 signal, temporary);
        });
        EXPECT_TRUE(waitUntil([&] {
            int held = 0;
            return ioctl(reader, FIONREAD, &held) == 0 && held >= capacity;
        }));
        writeFile(folder / "full", {});
        host.join();
        close(reader);
        std::filesystem::remove(folder / "full");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exitCode, 1);
        EXPECT_TRUE(result->errors.ends_with(": cancelled\n")) << result->errors;
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));
        EXPECT_TRUE(std::filesystem::is_empty(folder / "temporary"));
    }
}

TEST(HostEnds, ACancelledBuildEndsSoonAndKeepsTheRecordThatWasThere)
{
    const TemporaryDirectory folder;
    const std::filesystem::path record = folder / "record.v2cache";
    const std::string strip = " --out " + shellWord(folder / "strip.png") + " --cache " + shellWord(record);
    const std::string shortClip =
        shellWord(makeClip("in.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.4 -pix_fmt yuv420p -c:v libx264"));
    ASSERT_EQ(runHost("thumbnails " + shortClip + strip).exitCode, 0);
    const std::vector<uint8_t> earlier = readFile(record);
    // Another video, whose whole record of 2501 thumbnails of 70x40 is 28 MB: the signal comes a third of the way.
    const std::string third = holdsATemporaryIn(folder.path(), "$host", 9'337'000);
    for (const char* signal : {"INT", "TERM", "KILL"}) {
        SCOPED_TRACE(signal);
        // Prints the milliseconds from the signal to the end.
        const CommandResult result = runShell(
            kSignalsAsAtATerminal + hostCommand() + " thumbnails " + shellWord(longClip()) + strip +
            " & host=$!\nuntil " + third +
            " || ! kill -0 $host 2>/dev/null; do sleep 0.01; done\nsent=$(date +%s%N)\nkill -" + signal +
            " $host\ntimeout 60 tail -s 0.01 --pid=$host -f /dev/null || kill -KILL $host\necho $((($(date +%s%N) - "
            "sent) / 1000000))\nwait $host");
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(readFile(record) == earlier);
        if (std::string(signal) == "KILL")
            continue;
        EXPECT_TRUE(result.errors.ends_with(": cancelled\n")) << result.errors;
        RecordProperty(std::string("milliseconds after SIG") + signal, result.output);
        EXPECT_LT(std::stoi(result.output), 10000) << "ends within a fraction of a second, in a build of seconds";
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".morvelt-")) << entry.path();
    }
}

/// The names in the folder that begin as a temporary's.
std::set<std::string> temporariesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (const std::string name = entry.path().filename().string(); name.starts_with(".morvelt-"))
            names.insert(name);
    }
    return names;
}

/// Gives the file the mark of a temporary that waits under that name.
void markAsTemporary(const std::filesystem::path& file, const std::string& name)
{
    ASSERT_EQ(setxattr(file.c_str(), "user.morvelt.temporary", name.data(), name.size(), 0), 0) << std::strerror(errno);
}

TEST(HostEnds, WhatAKilledCommandLeftGoesWithTheNextRunIntoItsFolderAndAUserFileNamedAlikeStays)
{
    const TemporaryDirectory folder;
    // A record build's temporaries have no name; an export's has one, for the encoder reads its ending.
    const CommandResult killedBuild =
        interrupted("thumbnails " + shellWord(longClip()) + " --out " + shellWord(folder / "strip.png") + " --cache " +
                        shellWord(folder / "record.v2cache"),
                    holdsATemporaryIn(folder.path()), "KILL");
    ASSERT_NE(killedBuild.exitCode, 0);
    EXPECT_TRUE(temporariesIn(folder.path()).empty());
    const CommandResult killedExport =
        interrupted("export " + shellWord(longClip()) + " --out " + shellWord(folder / "movie.mp4"),
                    "ls " + shellWord(folder.path()) + "/.morvelt-*.mp4 >/dev/null 2>&1", "KILL");
    ASSERT_NE(killedExport.exitCode, 0);
    const std::set<std::string> left = temporariesIn(folder.path());
    ASSERT_EQ(left.size(), 1U) << testing::PrintToString(left);

    // The next run into the folder takes it away, and keeps a user's file named alike, which it writes over.
    const std::string output = ".morvelt-31999-1.png";
    writeFile(folder / output, std::vector<uint8_t>{1, 2, 3});
    ASSERT_EQ(
        runHost("thumbnails " + shellWord(longClip()) + " --count 2 --height 18 --out " + shellWord(folder / output))
            .exitCode,
        0);
    EXPECT_EQ(temporariesIn(folder.path()), std::set<std::string>{output});
    const std::vector<uint8_t> written = readFile(folder / output);

    // Every process's number is below the system's limit.
    int64_t limit = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> limit;
    ASSERT_GT(limit, 0);
    // Marked as a temporary: of a process that runs, this one; of one that nobody runs but whose file is held, as by
    // a process that this one cannot see; and of a number that no process has, which goes.
    const std::string running = ".morvelt-" + std::to_string(getpid()) + "-1.png";
    const std::string held = ".morvelt-" + std::to_string(limit) + "-2.png";
    const std::string gone = ".morvelt-" + std::to_string(limit) + "-3.png";
    for (const std::string& name : {running, held, gone}) {
        writeFile(folder / name, {});
        markAsTemporary(folder / name, name);
    }
    // A user's files named alike, one of them with the mark of another name.
    const std::string users[] = {".morvelt-4000000-1.txt", ".morvelt-" + std::to_string(limit) + "-4.wav",
                                 ".morvelt-1.png"};
    for (const std::string& name : users)
        writeFile(folder / name, std::vector<uint8_t>{1, 2, 3});
    markAsTemporary(folder / users[1], gone);
    const int holder = open((folder / held).c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);

    const CommandResult next = runHost("audio " + shellWord(makeClip("sound.mp4", "-f lavfi -i sine=r=48000:d=0.2")) +
                                       " --out " + shellWord(folder / "sound.wav"));
    close(holder);
    EXPECT_EQ(next.exitCode, 0) << next.errors;
    EXPECT_EQ(temporariesIn(folder.path()),
              (std::set<std::string>{running, held, output, users[0], users[1], users[2]}));
    EXPECT_TRUE(readFile(folder / output) == written);
}

TEST(HostEnds, AStillCutShortSaysHowManyPicturesItWrote)
{
    {
        // While a picture waits for a pipe that nobody reads, and the pictures after it have been written.
        const TemporaryDirectory folder;
        std::filesystem::create_directories(folder / "temporary");
        std::filesystem::create_directories(folder / "out");
        ASSERT_EQ(mkfifo((folder / "out" / "0001.png").c_str(), 0600), 0);
        const std::string out = shellWord(folder / "out");
        const CommandResult result = interrupted("still " + shellWord(longClip()) + " --frame 0,1,2 --out " + out,
                                                 "test -e " + out + "/0000.png -a -e " + out + "/0002.png", "INT",
                                                 shellWord(folder / "temporary"));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(
            result.errors.ends_with(": cancelled; wrote 2 of 3 pictures to " + (folder / "out").string() + "\n"))
            << result.errors;
        EXPECT_TRUE(std::filesystem::is_fifo(folder / "out" / "0001.png"));
        EXPECT_TRUE(std::filesystem::is_empty(folder / "temporary"));
    }

    const TemporaryDirectory folder;
    const std::string clip = shellWord(longClip());
    std::string frames = "0";
    for (int frame = 1; frame < 3000; ++frame)
        frames += "," + std::to_string(frame * 7 % 30000);
    const CommandResult result =
        interrupted("still " + clip + " --frame " + frames + " --out " + shellWord(folder.path()),
                    "test -e " + shellWord(folder / "0001.png"), "INT");
    EXPECT_EQ(result.exitCode, 1);
    std::smatch said;
    ASSERT_TRUE(std::regex_search(result.errors, said, std::regex(": cancelled; wrote ([0-9]+) of 3000 pictures to ")))
        << result.errors;
    const auto written = std::distance(std::filesystem::directory_iterator(folder.path()), {});
    EXPECT_EQ(std::stol(said[1]), written);
    EXPECT_GE(written, 2);
}

// Wine decodes no H.264 clip this short, as its decoder does not drain, and it has no H.264 encoder to export with.
TEST(PlayCommand, AndEveryOtherCommandSayThatTheRestOfAFileIsInFragments)
{
    // A fragment at every fourth frame: the file's index holds the first four, and a little of the sound.
    const auto clip = shellWord(makeClip("fragments.mp4", "-f lavfi -i testsrc2=s=64x48:r=30:d=1 -f lavfi -i "
                                                          "sine=r=48000:d=1 -pix_fmt yuv420p -c:v libx264 -g 4 "
                                                          "-c:a aac -movflags frag_keyframe"));
    const TemporaryDirectory folder;
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {
        {"play --headless " + clip, 0},
        {"still " + clip + " --frame 0,3 --out " + shellWord(folder / "stills"), 0},
        {"export " + clip + " --out " + shellWord(folder / "out.mp4"), 0},
        {"audio " + clip + " --out " + shellWord(folder / "out.wav"), 1},
    };
    for (const auto& [arguments, exitCode] : cases) {
        SCOPED_TRACE(arguments);
        const CommandResult result = runHost(arguments);
        EXPECT_EQ(result.exitCode, exitCode) << result.errors;
        EXPECT_NE(result.errors.find("in fragments, which this system does not read"), std::string::npos)
            << result.errors;
    }
    // No silence in the place of the sound.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.wav"));
}

} // namespace
} // namespace Tollerwyn::Test
