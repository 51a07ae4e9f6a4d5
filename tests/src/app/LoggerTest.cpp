/*
 * Checks the line format of the Logger singleton. Each test fixes the logger's clock with setClock
 * and sets TZ to UTC, so the time tag is identical on every machine, and stdout is captured to
 * compare whole lines. The cases cover the tag of each level, a level with no tag, a trailing
 * newline in the message, a message longer than the reserve, and many threads writing at once.
 */
#include "app/Logger.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Fri Jan  1 00:00:05 2021 UTC: a day of the month that needs its padding space.
std::time_t fixedTime()
{
    return 1609459205;
}

class LoggerLine : public ::testing::Test
{
  protected:
    // Records whether TZ was set at all, so TearDown can restore an unset TZ as unset rather than
    // as an empty value.
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        savedZone = zone ? zone : "";
        hadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library read TZ again. Without it the time tag could still use the
        // earlier zone.
        tzset();
        Logger::instance().setClock(&fixedTime);
    }
    void TearDown() override
    {
        // Passing nullptr removes the fixed clock, so tests after this fixture do not log with the
        // fixed time.
        Logger::instance().setClock(nullptr);
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::string savedZone;
    bool hadZone = false;
};

} // namespace

// Level 7 is not one of the named levels, and its line has the time tag but no level tag.
TEST_F(LoggerLine, TimeTagAndMessageForEveryLevel)
{
    const struct
    {
        int level;
        const char* expected;
    } cases[] = {
        {0, "Fri Jan  1 00:00:05 2021: [DEBUG] Entering Rendering loop 42\n"},
        {1, "Fri Jan  1 00:00:05 2021: [WARNING] Entering Rendering loop 42\n"},
        {2, "Fri Jan  1 00:00:05 2021: [ERROR] Entering Rendering loop 42\n"},
        {3, "Fri Jan  1 00:00:05 2021: [FATAL ERROR] Entering Rendering loop 42\n"},
        {7, "Fri Jan  1 00:00:05 2021: Entering Rendering loop 42\n"},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStdout();
        // The 2048 argument is the reserved buffer size. The 5000-byte test below shows it does
        // not cut a message short.
        Logger::instance().log(static_cast<LogLevel>(c.level), 2048, "Entering Rendering loop %d", 42);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << "level " << c.level;
    }
}

TEST_F(LoggerLine, TrailingNewlineLeavesABlankLine)
{
    ::testing::internal::CaptureStdout();
    // The message's own newline is kept and the logger adds its own, so the line ends in two
    // newlines.
    Logger::instance().log(LogLevel::Debug, 2048, "Starting\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fri Jan  1 00:00:05 2021: [DEBUG] Starting\n\n");
}

TEST_F(LoggerLine, MessageLongerThanTheReserveIsWrittenWhole)
{
    const std::string message(5000, 'x');
    ::testing::internal::CaptureStdout();
    Logger::instance().log(LogLevel::Error, 2048, "%s|end", message.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Fri Jan  1 00:00:05 2021: [ERROR] " + message + "|end\n");
}

// Each thread writes a body with its own letter and its own length, 100 + t * 37. Any line that
// mixes two writes, or any missing line, breaks the exact match or the final count.
TEST_F(LoggerLine, LinesFromManyThreadsNeverInterleave)
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 200;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back(
            [t]
            {
                const std::string body(100 + t * 37, static_cast<char>('a' + t));
                for (int i = 0; i < linesPerThread; ++i)
                    Logger::instance().log(LogLevel::Warning, 2048, "%d %s", t, body.c_str());
            });
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream lines(::testing::internal::GetCapturedStdout());

    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
    {
        const std::string prefix = "Fri Jan  1 00:00:05 2021: [WARNING] ";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        // The thread number is read as one digit after the prefix, which works only while
        // threadCount stays at 10 or fewer.
        const int t = line[prefix.size()] - '0';
        ASSERT_EQ(line,
                  prefix + std::to_string(t) + " " + std::string(100 + t * 37, static_cast<char>('a' + t)));
    }
    EXPECT_EQ(count, threadCount * linesPerThread);
}
