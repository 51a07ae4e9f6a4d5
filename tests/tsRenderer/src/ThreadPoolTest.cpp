#include "ThreadPool.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Holds the pool's only worker until released, so that the jobs queued meanwhile pile up.
struct Gate
{
    std::promise<void> opened;
    std::shared_future<void> wait = opened.get_future().share();
    std::promise<void> entered;
};

std::future<void> blockWorker(ts::ThreadPool& pool, Gate& gate)
{
    std::future<void> entered = gate.entered.get_future();
    std::future<void> job = pool.enqueue(
        [&gate]
        {
            gate.entered.set_value();
            gate.wait.wait();
        });
    entered.wait();
    return job;
}

// Runs `body` (which stops a pool) on a thread of its own and fails clearly when it has not finished
// within a bound far above its normal time: a pool whose stop hangs would otherwise hold the test
// until CTest's timeout, with nothing said. A hung thread cannot be joined, so the program ends.
void finishesWithin(std::chrono::seconds bound, const char* what, std::function<void()> body)
{
    std::packaged_task<void()> task(std::move(body));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(bound) == std::future_status::ready)
    {
        runner.join();
        return;
    }
    std::fprintf(stderr, "%s did not finish within %lld s: the pool hangs\n", what,
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
}

constexpr std::chrono::seconds kBound{60};

struct OrderLog
{
    std::mutex mutex;
    std::vector<int> order;
};

struct Tagged
{
    OrderLog* log;
    int tag;
};

void recordTag(void* userData)
{
    auto* tagged = static_cast<Tagged*>(userData);
    std::lock_guard<std::mutex> lock(tagged->log->mutex);
    tagged->log->order.push_back(tagged->tag);
}

TEST(ThreadPool, RunsTheNewestQueuedJobFirst)
{
    ts::ThreadPool pool(1, 8);
    Gate gate;
    std::future<void> blocker = blockWorker(pool, gate);

    OrderLog log;
    Tagged tags[] = {{&log, 1}, {&log, 2}, {&log, 3}};
    std::vector<std::future<void>> futures;
    for (Tagged& tagged : tags)
        pool.enqueueInto(recordTag, &tagged, futures);

    finishesWithin(kBound, "the queued jobs",
                   [&]
                   {
                       gate.opened.set_value();
                       blocker.wait();
                       ts::waitForAll(futures);
                   });

    EXPECT_TRUE(futures.empty());
    EXPECT_EQ(log.order, (std::vector<int>{3, 2, 1}));
}

TEST(ThreadPool, StopFinishesQueuedJobsBeforeTheWorkersLeave)
{
    ts::ThreadPool pool(1, 8);
    Gate gate;
    std::future<void> blocker = blockWorker(pool, gate);

    std::atomic<int> ran{0};
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 5; ++i)
        futures.push_back(pool.enqueue([&ran] { ++ran; }));

    finishesWithin(kBound, "stop with queued jobs",
                   [&]
                   {
                       std::thread stopper([&pool] { pool.stop(); });
                       gate.opened.set_value();
                       stopper.join();
                   });

    EXPECT_EQ(ran.load(), 5);
    for (std::future<void>& future : futures)
        EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(ThreadPool, StopOnIdleWorkersReturnsAndASecondStopIsHarmless)
{
    ts::ThreadPool pool(4, 4);
    // Give the workers time to reach their wait, where a lost wake-up would hang the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finishesWithin(kBound, "stop on idle workers",
                   [&]
                   {
                       pool.stop();
                       pool.stop();
                   });
}

TEST(ThreadPool, StopNeverHangsWhateverTheWorkersAreDoing)
{
    // Races the stop against workers that are starting, waiting and between two jobs.
    std::atomic<int> ran{0};
    finishesWithin(kBound, "300 stops racing the workers",
                   [&]
                   {
                       for (int round = 0; round < 300; ++round)
                       {
                           ts::ThreadPool pool(3, 4);
                           for (int i = 0; i < round % 5; ++i)
                               pool.enqueue([&ran] { ++ran; });
                           pool.stop();
                       }
                   });
    int expected = 0;
    for (int round = 0; round < 300; ++round)
        expected += round % 5;
    EXPECT_EQ(ran.load(), expected);
}

TEST(ThreadPool, WorkerCountKeepsOneProcessorFreeButNeverDropsToZero)
{
    const struct
    {
        uint32_t hardwareThreads;
        uint32_t workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {8, 7}, {64, 63}};
    for (const auto& c : cases)
        EXPECT_EQ(ts::poolWorkerCount(c.hardwareThreads), c.workers) << c.hardwareThreads;
    EXPECT_GE(ts::defaultPoolWorkerCount(), 1u);
}

} // namespace
