/*
 * Builds each log line from the local time, the level tag and then the printf-style message in the
 * calling thread, and writes it to standard output under a mutex so that lines from several
 * threads do not mix.
 */
#include "app/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

const char* tagOf(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Debug:
        return "[DEBUG] ";
    case LogLevel::Warning:
        return "[WARNING] ";
    case LogLevel::Error:
        return "[ERROR] ";
    case LogLevel::FatalError:
        return "[FATAL ERROR] ";
    }
    return "";
}

} // namespace

Logger& Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::setClock(Clock newClock)
{
    clock.store(newClock);
}

void Logger::log(LogLevel level, size_t reserve, const char* format, ...)
{
    // The line is built in this call's own buffer: worker threads log at the same time.
    const Clock source = clock.load();
    // Without a clock set, the system time is used.
    const std::time_t now = source ? source() : std::time(nullptr);
    char timeText[64] = {};
    std::string line;
    // If the time cannot be formatted, the line starts with no time.
    if (ctime_r(&now, timeText))
    {
        line = timeText;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
    }
    line += ": ";
    line += tagOf(level);

    const size_t prefix = line.size();
    // One byte more than reserve holds the terminator vsnprintf writes.
    line.resize(prefix + reserve + 1);
    va_list args;
    va_start(args, format);
    va_list retry;
    // The first vsnprintf consumes args, so a copy is kept for a second pass when the message is
    // longer than reserve.
    va_copy(retry, args);
    int written = std::vsnprintf(line.data() + prefix, reserve + 1, format, args);
    va_end(args);
    if (written >= 0 && static_cast<size_t>(written) > reserve)
    {
        line.resize(prefix + static_cast<size_t>(written) + 1);
        written = std::vsnprintf(line.data() + prefix, static_cast<size_t>(written) + 1, format, retry);
    }
    va_end(retry);
    // Drops the terminator; a formatting error leaves only the prefix.
    line.resize(prefix + (written > 0 ? static_cast<size_t>(written) : 0));

    output(level, line.data(), line.size());
}

void Logger::output(LogLevel, const char* text, size_t)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
