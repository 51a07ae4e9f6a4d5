#pragma once

#include "loader/RenderContext.h"
#include "loader/ResourceHandler.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ts
{

// Told when the loader's worker thread starts and stops.
class ResourceLoaderListener
{
  public:
    virtual ~ResourceLoaderListener() = default;
    virtual void onThreadStart() {}
    virtual void onThreadStop() {}
};

struct ResourceEntry
{
    uint32_t id = 0;
    uint32_t countAndType = 0; // reference count in the low 24 bits, type in the high 8
    void* object = nullptr;

    uint32_t count() const { return countAndType & 0xFFFFFFu; }
    uint32_t type() const { return countAndType >> 24; }
    void set(uint32_t count, uint32_t type) { countAndType = (count & 0xFFFFFFu) | (type << 24); }
};

struct LoadRequest
{
    enum Kind : uint32_t
    {
        Load = 1,
        Unload = 2,
    };
    uint32_t id = 0;
    uint32_t ticketAndKind = 0; // ticket in the low 30 bits, kind in the high 2

    uint32_t kind() const { return ticketAndKind >> 30; }
};

// Keeps engine objects resident by id with a reference count, made and destroyed by per-type
// handlers. load and unload are queued for one worker thread; the *Now forms and create work on the
// calling thread. Lock order: table mutex, then queue mutex.
class ResourceLoader
{
  public:
    static constexpr uint32_t kNoTicket = 0xFFFFFFFFu;
    using HandlerTable = std::unordered_map<uint32_t, ChunkedResourceHandler*>;

    // Takes over the handlers (leaving the caller's table empty; the handlers stay the caller's) and
    // the listener; starts the worker and returns once it runs.
    ResourceLoader(RenderContext* context, HandlerTable& handlers,
                   std::unique_ptr<ResourceLoaderListener> listener);
    // Lets the worker finish the queued requests, then stops and joins it.
    virtual ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    virtual bool isResident(uint32_t id);
    virtual uint32_t load(uint32_t id);
    virtual uint32_t unload(uint32_t id);
    virtual void wait(uint32_t ticket);
    virtual uint32_t getType(uint32_t id);
    virtual uint32_t findId(const void* object);
    virtual void* getObject(uint32_t id);
    virtual int create(uint32_t type, uint32_t id, const char* name, const void* data, uint32_t size);
    virtual uint32_t loadNow(uint32_t id);
    virtual uint32_t unloadNow(uint32_t id);

    RenderContext* getRenderContext() const { return m_context; }

  private:
    uint32_t nextTicket() { return m_ticketCounter.fetch_add(1); }
    // Called with the table mutex held; releases it.
    uint32_t queueRequest(std::unique_lock<std::mutex>& tableLock, uint32_t id, LoadRequest::Kind kind);
    void loadStep(uint32_t id, bool addReference, uint32_t ticket);
    void unloadStep(uint32_t id, uint32_t requestId);
    ChunkedResourceHandler* handlerFor(uint32_t type);
    void run();

    std::mutex m_tableMutex;
    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::unordered_map<uint32_t, ResourceEntry> m_resident;
    std::unordered_map<uint32_t, LoadRequest> m_queue;
    std::unique_ptr<ResourceLoaderListener> m_listener;
    std::atomic<uint32_t> m_ticketCounter{0};
    HandlerTable m_handlers;
    RenderContext* m_context;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace ts
