#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace ts
{

// A fixed set of workers. Jobs are kept as a stack: the most recently queued job runs first.
class ThreadPool
{
  public:
    using JobFunction = void (*)(void* userData);

    ThreadPool(uint32_t workerCount, uint64_t jobCapacity);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::future<void> enqueue(JobFunction function, void* userData);
    // For callers whose jobs carry their own state.
    std::future<void> enqueue(std::function<void()> job);
    void enqueueInto(JobFunction function, void* userData, std::vector<std::future<void>>& futures);

    // Runs every job still queued, then joins the workers. Safe to call more than once.
    void stop();

  private:
    struct ThreadPoolJob
    {
        std::function<void()> function;
        std::promise<void> promise;
    };

    void workerLoop();
    bool stopRequested();

    std::mutex queueMutex;
    std::condition_variable wakeUp;
    std::vector<ThreadPoolJob> jobs;
    std::vector<std::thread> workers;
    std::mutex stopMutex;
    bool stopFlag = false;
};

// One worker fewer than the usable hardware threads, so the thread that waits for the jobs keeps
// a processor; never fewer than one, so every job still runs on a single-processor machine.
uint32_t poolWorkerCount(uint32_t hardwareThreads);
uint32_t defaultPoolWorkerCount();

// Waits for each future in order, then empties the list. Reports completion only.
void waitForAll(std::vector<std::future<void>>& futures);

} // namespace ts
