#include "platform/linux/standins/media_foundation/libav_log.h"

#include <cstdarg>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

namespace Tollerwyn::Platform::StandIn {

namespace {

std::mutex writerLock;
LibavLogWriter currentWriter = nullptr; ///< Under writerLock.

void writeLine(void* context, int level, const char* format, va_list arguments)
{
    constexpr int kLineSize = 1024;
    // libav starts a line with the name of its context only after the end of the one before.
    thread_local int startsLine = 1;
    const std::lock_guard lock(writerLock);
    if (!currentWriter) {
        av_log_default_callback(context, level, format, arguments);
        return;
    }
    char line[kLineSize];
    if (av_log_format_line2(context, level, format, arguments, line, kLineSize, &startsLine) < 0)
        return;
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty())
        return;
    line[text.size()] = '\0';
    currentWriter(level <= AV_LOG_ERROR ? LogLevel::Debug : LogLevel::Trace, line);
}

} // namespace

void setLibavLogWriter(LibavLogWriter writer)
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(writeLine); });
    const std::lock_guard lock(writerLock);
    currentWriter = writer;
}

} // namespace Tollerwyn::Platform::StandIn
