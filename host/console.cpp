/*
 * Looks after the interrupt flag, the progress bar, the summary line and the text that they print.
 * The signal handler only sets a flag, which long commands poll through wasInterrupted(). flush()
 * keeps why the standard output failed, for finishStandardOutput() to report after the last print.
 */
#include "host/console.h"

#include "host/file_rights.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace Tollerwyn::Host {

namespace {

constexpr int kBarLength = 40;
std::atomic<bool> interrupted{false};
std::atomic<bool> summariesOnErrorOutput{false};
/// Why the standard output last failed to take what was printed; 0 if it never did.
std::atomic<int> standardOutputError{0};

} // namespace

void catchInterrupt()
{
    for (const int signal : interruptSignals()) {
        if (!isIgnored(signal))
            std::signal(signal, [](int) { interrupted = true; });
    }
}

void flush(std::FILE* stream)
{
    // Cleared first, so that a value left by an earlier call is never kept as the reason for this
    // failure.
    errno = 0;
    if (std::fflush(stream) != 0 && stream == stdout && errno != 0)
        standardOutputError = errno;
}

std::optional<std::string> finishStandardOutput()
{
    flush(stdout);
    // The stream keeps only the mark of a write that failed while its buffer was written out.
    if (!std::ferror(stdout))
        return std::nullopt;
    const int error = standardOutputError;
    // An empty string means that output was lost for an unknown reason, while nullopt means that
    // none was.
    return error == 0 ? std::string() : reasonOf({error, std::generic_category()});
}

bool wasInterrupted()
{
    return interrupted;
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::clear()
{
    // Blanks the whole bar: 40 for its length, and 7 for two brackets, a space and the four
    // characters of the percentage.
    if (percent_ >= 0)
        std::fprintf(stderr, "\r%*s\r", kBarLength + 7, "");
    percent_ = -1;
}

void ProgressBar::show(double done)
{
    const int percent = static_cast<int>(100 * std::clamp(done, 0.0, 1.0));
    // Redraws only when the whole percentage changes. Without a terminal percent_ stays -1, so
    // clear() prints nothing either.
    if (percent == percent_ || !errorOutputIsTerminal())
        return;
    percent_ = percent;
    const std::string filled(percent * kBarLength / 100, '#');
    std::fprintf(stderr, "\r[%-*s] %3d%%", kBarLength, filled.c_str(), percent);
}

void keepStandardOutputForTheFile()
{
    summariesOnErrorOutput = true;
}

void Summary::print(const std::string& what) const
{
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began_;
    std::FILE* const out = summariesOnErrorOutput ? stderr : stdout;
    std::fprintf(out, "%s, in %.1f s\n", printable(what).c_str(), took.count());
    flush(out);
}

namespace {

/// The length of the UTF-8 sequence that begins the text, or 0 if it is not one: overlong forms, surrogates and code
/// points past U+10FFFF are not.
size_t utf8SequenceAt(std::string_view text)
{
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(0);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could begin only overlong forms, and
    // 0xF5 upwards would pass U+10FFFF.
    const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > text.size())
        return 0;
    for (size_t index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0) != 0x80)
            return 0;
    }
    const unsigned char second = length > 1 ? byte(1) : 0x80;
    // The second byte settles what the lead leaves open: E0 9F would encode less than U+0800,
    // which fits in two bytes.
    const bool isOverlong = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
    const bool isOutside = (lead == 0xED && second >= 0xA0) || (lead == 0xF4 && second >= 0x90);
    return isOverlong || isOutside ? 0 : length;
}

} // namespace

std::string printable(std::string_view text)
{
    std::string shown;
    while (!text.empty()) {
        const size_t length = utf8SequenceAt(text);
        // An invalid sequence costs one byte only, so that valid text right after it still shows:
        // FF 41 becomes \xFF and then A.
        if (length == 0 || (length == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F))) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[0]));
            shown += escaped;
            text.remove_prefix(1);
        } else {
            shown += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return shown;
}

std::string counted(int64_t count, const char* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& items, const char* last)
{
    std::string text;
    // The first index is tested before the last, so a lone item gets no joining word.
    for (size_t index = 0; index < items.size(); ++index)
        text += (index == 0 ? "" : index + 1 == items.size() ? std::string(" ") + last + " " : ", ") + items[index];
    return text;
}

} // namespace Tollerwyn::Host
