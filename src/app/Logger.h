#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <mutex>

enum class LogLevel : int
{
    Debug = 0,
    Warning = 1,
    Error = 2,
    FatalError = 3
};

// The runner's one log: every line is "<ctime text>: <tag><message>" on standard output.
class Logger
{
  public:
    using Clock = std::time_t (*)();

    static Logger& instance();

    // reserve: room in bytes for the formatted message (call sites pass 2048); a longer message is
    // still written whole.
    void log(LogLevel level, size_t reserve, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void output(LogLevel level, const char* text, size_t length);

    // Replaces the source of the time stamp (nullptr restores the system clock); lets tests fix it.
    void setClock(Clock clock);

  private:
    Logger() = default;

    std::mutex mutex;
    std::atomic<Clock> clock{nullptr};
};
