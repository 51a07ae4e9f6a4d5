#include "ThreadPool.h"

#include "platform/Cpu.h"

#include <algorithm>

namespace ts
{

ThreadPool::ThreadPool(uint32_t workerCount, uint64_t jobCapacity)
{
    jobs.reserve(jobCapacity);
    workers.reserve(workerCount);
    for (uint32_t i = 0; i < workerCount; ++i)
        workers.emplace_back(&ThreadPool::workerLoop, this);
}

ThreadPool::~ThreadPool()
{
    stop();
}

std::future<void> ThreadPool::enqueue(JobFunction function, void* userData)
{
    return enqueue([function, userData] { function(userData); });
}

std::future<void> ThreadPool::enqueue(std::function<void()> job)
{
    std::promise<void> promise;
    std::future<void> future = promise.get_future();
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        jobs.push_back(ThreadPoolJob{std::move(job), std::move(promise)});
    }
    wakeUp.notify_one();
    return future;
}

void ThreadPool::enqueueInto(JobFunction function, void* userData, std::vector<std::future<void>>& futures)
{
    futures.push_back(enqueue(function, userData));
}

void ThreadPool::stop()
{
    {
        // The flag changes under the queue mutex too: a worker tests it and starts waiting without
        // releasing that mutex in between, so the wake-up below can never fall between the two.
        std::lock_guard<std::mutex> queueLock(queueMutex);
        std::lock_guard<std::mutex> stopLock(stopMutex);
        stopFlag = true;
    }
    wakeUp.notify_all();
    for (std::thread& worker : workers)
    {
        if (worker.joinable())
            worker.join();
    }
}

bool ThreadPool::stopRequested()
{
    std::lock_guard<std::mutex> lock(stopMutex);
    return stopFlag;
}

void ThreadPool::workerLoop()
{
    for (;;)
    {
        std::unique_lock<std::mutex> lock(queueMutex);
        // Queued jobs are finished even after a stop; a worker leaves only on an empty list.
        while (jobs.empty())
        {
            if (stopRequested())
                return;
            wakeUp.wait(lock);
        }
        ThreadPoolJob job = std::move(jobs.back());
        jobs.pop_back();
        lock.unlock();

        job.function();
        job.promise.set_value();
    }
}

uint32_t poolWorkerCount(uint32_t hardwareThreads)
{
    return std::max<uint32_t>(1, hardwareThreads > 0 ? hardwareThreads - 1 : 0);
}

uint32_t defaultPoolWorkerCount()
{
    return poolWorkerCount(platform::usableHardwareThreads());
}

void waitForAll(std::vector<std::future<void>>& futures)
{
    for (std::future<void>& future : futures)
        future.wait();
    futures.clear();
}

} // namespace ts
