/*
 * Reads std::chrono's steady clock and turns its time since that clock's epoch into whole
 * nanoseconds.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform
{

int64_t monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace platform
