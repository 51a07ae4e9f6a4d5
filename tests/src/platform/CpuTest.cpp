/*
 * Checks that the usable hardware thread count follows the calling thread's CPU affinity, not just
 * the number of processors in the machine.
 */
#include "platform/Cpu.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

TEST(Cpu, CountsOnlyTheProcessorsTheAffinityAllows)
{
    const unsigned all = platform::usableHardwareThreads();
    EXPECT_GE(all, 1u);
    // hardware_concurrency may report 0, so the bound is at least 1.
    EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));

    // Affinity is per thread: restrict a helper thread to the first allowed processor.
    unsigned restricted = 0;
    std::thread(
        [&restricted]
        {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
            cpu_set_t one;
            CPU_ZERO(&one);
            // Keeps only the lowest-numbered processor the thread is allowed.
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed))
                {
                    CPU_SET(cpu, &one);
                    break;
                }
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            // Measured inside the helper thread, whose affinity was narrowed; the test's own
            // thread keeps its mask. A failed ASSERT returns from the lambda only, leaving 0.
            restricted = platform::usableHardwareThreads();
        })
        .join();
    EXPECT_EQ(restricted, 1u);
}
