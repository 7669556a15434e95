/*
 * Routes libav's log into a list through routeCodecLog and checks which lines arrive, with what
 * level and text, and that libav prints to stderr again once the route is taken away. libav's
 * level and log callback belong to the whole process, so the fixture saves the level and puts both
 * back after each test.
 */
#include "platform/codec_log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace Tollerwyn::Platform {
namespace {

std::mutex linesLock;
std::vector<std::string> lines;

void keepLine(LogLevel level, const char* line)
{
    const std::lock_guard lock(linesLock);
    lines.push_back(std::to_string(static_cast<int>(level)) + " " + line);
}

struct CodecLog : testing::Test {
    void SetUp() override
    {
        levelBefore = av_log_get_level();
        lines.clear();
    }
    void TearDown() override
    {
        routeCodecLog(nullptr);
        av_log_set_level(levelBefore);
    }

    int levelBefore = 0;
};

TEST_F(CodecLog, TakesOnlyTheLinesAtLibavsLevelAndGivesThePrintingBackAfter)
{
    av_log_set_level(AV_LOG_WARNING);
    routeCodecLog(keepLine);
    av_log(nullptr, AV_LOG_ERROR, "a damaged slice at %d\n", 3);
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_INFO, "below the level\n");
    av_log(nullptr, AV_LOG_DEBUG, "far below it\n");
    // A context that ranks its lines lower still has them judged by the level they were logged at.
    AVCodecContext* ranked = avcodec_alloc_context3(nullptr);
    ASSERT_NE(ranked, nullptr);
    // libav adds this offset to a line's level: an error, 16, becomes 72, far beyond the warning
    // level of 24, and would be lost if the sum decided.
    ranked->log_level_offset = AV_LOG_TRACE;
    av_log(ranked, AV_LOG_ERROR, "a ranked error\n");
    av_log(ranked, AV_LOG_INFO, "ranked below the level\n");
    // Quiet lies below even the panic level, so neither of the next two lines may pass.
    av_log_set_level(AV_LOG_QUIET);
    av_log(nullptr, AV_LOG_PANIC, "the process asked for quiet\n");
    av_log(ranked, AV_LOG_PANIC, "the process asked for quiet\n");
    avcodec_free_context(&ranked);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "1 a damaged slice at 3");
    EXPECT_EQ(lines[1], "0 a warning");
    // libav puts the context's name and address in front, which vary, so only the ends are
    // compared. The line counts as 0 where the plain error gave 1, since the offset still lowers
    // its rank.
    EXPECT_TRUE(lines[2].starts_with("0 [")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with("] a ranked error")) << lines[2];

    routeCodecLog(nullptr);
    av_log_set_level(AV_LOG_ERROR);
    testing::internal::CaptureStderr();
    av_log(nullptr, AV_LOG_ERROR, "printed by libav\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "printed by libav\n");
    EXPECT_EQ(lines.size(), 3U);

    // The module may start again.
    routeCodecLog(keepLine);
    av_log(nullptr, AV_LOG_ERROR, "again\n");
    EXPECT_EQ(lines.back(), "1 again");
}

} // namespace
} // namespace Tollerwyn::Platform
