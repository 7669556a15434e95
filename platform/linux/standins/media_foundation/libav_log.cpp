#include "platform/linux/standins/media_foundation/libav_log.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

namespace Tollerwyn::Platform::StandIn {

namespace {

std::mutex writerLock;
LibavLogWriter currentWriter = nullptr; ///< Under writerLock.

/// The level that the line was logged at, before its context's offset moved it: what the process's level for libav
/// is about. The offset is ours to say how the module ranks the line.
int levelAsLogged(void* context, int level)
{
    const AVClass* const type = context ? *static_cast<const AVClass* const*>(context) : nullptr;
    if (!type || type->log_level_offset_offset == 0 || level < AV_LOG_FATAL)
        return level;
    int offset = 0;
    std::memcpy(&offset, static_cast<const uint8_t*>(context) + type->log_level_offset_offset, sizeof offset);
    return level - offset;
}

void writeLine(void* context, int level, const char* format, va_list arguments)
{
    // Most of what libav says is below the level that the process asked for, and costs nothing then.
    if (levelAsLogged(context, level) > av_log_get_level())
        return;
    constexpr int kLineSize = 1024;
    // libav starts a line with the name of its context only after the end of the one before.
    thread_local int startsLine = 1;
    char line[kLineSize];
    va_list copy;
    va_copy(copy, arguments);
    const int formatted = av_log_format_line2(context, level, format, copy, line, kLineSize, &startsLine);
    va_end(copy);
    if (formatted < 0)
        return;
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    line[text.size()] = '\0';

    const std::lock_guard lock(writerLock);
    if (!currentWriter) {
        // The writer went while this line was on its way.
        av_log_default_callback(context, level, format, arguments);
        return;
    }
    if (!text.empty())
        currentWriter(level <= AV_LOG_ERROR ? LogLevel::Debug : LogLevel::Trace, line);
}

} // namespace

void setLibavLogWriter(LibavLogWriter writer)
{
    const std::lock_guard lock(writerLock);
    if (!currentWriter && writer)
        av_log_set_callback(writeLine);
    else if (currentWriter && !writer)
        av_log_set_callback(av_log_default_callback);
    currentWriter = writer;
}

} // namespace Tollerwyn::Platform::StandIn
