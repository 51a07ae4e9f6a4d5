/*
 * Counts the processors in the process's affinity mask, retrying with larger allocated CPU sets
 * and falling back to the hardware_concurrency count (at least 1) when no size succeeds.
 */
#include "platform/Cpu.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace platform
{

unsigned usableHardwareThreads()
{
    // Sized for machines with more processors than a plain cpu_set_t holds.
    const unsigned configured = std::max(1u, std::thread::hardware_concurrency());
    // sched_getaffinity fails when the set is smaller than the kernel's mask, so each failure
    // doubles the size; from 1024, seven sizes are tried up to 65536.
    for (size_t capacity = std::max<size_t>(configured, CPU_SETSIZE); capacity <= 65536; capacity *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(capacity);
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(bytes, set);
        const int status = sched_getaffinity(0, bytes, set);
        const int count = status == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (status == 0)
            return std::max(1, count);
    }
    return configured;
}

} // namespace platform
