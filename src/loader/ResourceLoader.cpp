/*
 * Keeps a reference-counted table of resident resources, guarded by m_tableMutex, and a request
 * queue, guarded by m_queueMutex and drained by one worker thread. load and unload only adjust
 * counts unless a resource must come in or go, in which case they queue a ticket that wait() can
 * poll. loadNow and unloadNow do the same work on the calling thread. create feeds the caller's
 * data through a chunked handler and enters the result with count 1. Wherever both locks are held,
 * the table lock is taken first.
 */
#include "loader/ResourceLoader.h"

#include "app/Logger.h"

#include <algorithm>
#include <future>

namespace ts
{

namespace
{
// The largest piece of data that create passes to writeChunk in one call.
constexpr uint32_t kChunkSize = 4096;
// The low 30 bits of a ticket go into the queued request; the top two bits carry its kind.
constexpr uint32_t kTicketMask = 0x3FFFFFFFu;
} // namespace

ResourceLoader::ResourceLoader(RenderContext* context, HandlerTable& handlers,
                               std::unique_ptr<ResourceLoaderListener> listener)
    : m_listener(std::move(listener)), m_context(context)
{
    m_queue.reserve(8);
    // Takes the caller's handler table; the caller gets back the loader's freshly built, empty
    // one.
    m_handlers.swap(handlers);
    // The promise is set on the worker thread, so the constructor returns only once the worker is
    // about to enter run().
    std::promise<void> started;
    std::future<void> running = started.get_future();
    m_worker = std::thread(
        [this, begun = std::move(started)]() mutable
        {
            begun.set_value();
            run();
        });
    running.wait();
}

ResourceLoader::~ResourceLoader()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Set under the queue lock so the worker cannot test its wait condition between this
        // change and the notification, and then sleep forever.
        m_stopping = true;
    }
    m_queued.notify_all();
    m_worker.join();
}

bool ResourceLoader::isResident(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_resident.count(id) != 0;
}

uint32_t ResourceLoader::queueRequest(std::unique_lock<std::mutex>& tableLock, uint32_t id,
                                      LoadRequest::Kind kind)
{
    const uint32_t ticket = nextTicket();
    std::unique_lock<std::mutex> queueLock(m_queueMutex);
    // Packs the request; for example, ticket 0x40000005 keeps 5 in the low bits, and the kind
    // takes over bits 30 and 31.
    m_queue[ticket] = LoadRequest{id, (ticket & kTicketMask) | (uint32_t{kind} << 30)};
    // Both locks are released before notifying, so the woken worker can take the queue lock at
    // once.
    tableLock.unlock();
    queueLock.unlock();
    m_queued.notify_one();
    return ticket;
}

uint32_t ResourceLoader::load(uint32_t id)
{
    std::unique_lock<std::mutex> lock(m_tableMutex);
    auto found = m_resident.find(id);
    if (found != m_resident.end())
    {
        // The resource is already resident, so only its reference count grows and there is nothing
        // to wait for.
        found->second.set(found->second.count() + 1, found->second.type());
        return kNoTicket;
    }
    return queueRequest(lock, id, LoadRequest::Load);
}

uint32_t ResourceLoader::unload(uint32_t id)
{
    std::unique_lock<std::mutex> lock(m_tableMutex);
    auto found = m_resident.find(id);
    if (found == m_resident.end())
        return kNoTicket; // nothing to release
    // Only the last reference queues a real unload; any higher count is simply decremented.
    if (found->second.count() != 1)
    {
        found->second.set(found->second.count() - 1, found->second.type());
        return kNoTicket;
    }
    return queueRequest(lock, id, LoadRequest::Unload);
}

void ResourceLoader::wait(uint32_t ticket)
{
    if (ticket == kNoTicket)
        return;
    // Polls, because the worker erases a ticket only after its step has finished, so a ticket
    // missing from the queue means the work is done. Yields between checks rather than sleeping.
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.count(ticket) == 0)
                return;
        }
        std::this_thread::yield();
    }
}

uint32_t ResourceLoader::getType(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto found = m_resident.find(id);
    // 0 stands for a resource that is not resident.
    return found == m_resident.end() ? 0 : found->second.type();
}

uint32_t ResourceLoader::findId(const void* object)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    // A linear scan over all resident entries.
    for (const auto& [id, entry] : m_resident)
        if (entry.object == object)
            return id;
    return kNoTicket;
}

void* ResourceLoader::getObject(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto found = m_resident.find(id);
    return found == m_resident.end() ? nullptr : found->second.object;
}

ChunkedResourceHandler* ResourceLoader::handlerFor(uint32_t type)
{
    auto found = m_handlers.find(type);
    if (found != m_handlers.end() && found->second)
        return found->second;
    Logger::instance().log(LogLevel::Error, 2048, "ResourceLoader: no handler for resource type %u", type);
    return nullptr;
}

int ResourceLoader::create(uint32_t type, uint32_t id, const char* name, const void* data, uint32_t size)
{
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        auto found = m_resident.find(id);
        if (found != m_resident.end())
        {
            found->second.set(found->second.count() + 1, found->second.type());
            return 0;
        }
    }
    // A fresh ticket keys the handler's chunk buffer for this one create, separately from the
    // resource id.
    const uint32_t ticket = nextTicket();
    ChunkedResourceHandler* handler = handlerFor(type);
    if (!handler)
        return -1;
    ResourceRequest request;
    request.id = ticket;
    request.name = name;
    request.size = size;
    request.loader = this;
    handler->beginChunks(&request);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // For example, 10000 bytes go out as chunks at offsets 0, 4096 and 8192, of 4096, 4096 and
    // 1808 bytes. A size of 0 sends no chunk at all, yet beginChunks and endChunks still run.
    for (uint64_t offset = 0; offset < size; offset += kChunkSize)
    {
        request.chunkOffset = offset;
        request.chunkData = bytes + offset;
        request.chunkSize = std::min<uint64_t>(kChunkSize, size - offset);
        handler->writeChunk(&request);
    }
    handler->endChunks(&request);
    // The handler runs with no lock held, so a slow load does not block other users of the table.
    void* object = handler->getResult(&request);

    std::lock_guard<std::mutex> lock(m_tableMutex);
    // operator[] creates the entry, and its count starts at 1 for this caller.
    ResourceEntry& entry = m_resident[id];
    entry.id = id;
    entry.set(1, type);
    entry.object = object;
    return 0;
}

uint32_t ResourceLoader::loadNow(uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        auto found = m_resident.find(id);
        if (found != m_resident.end())
        {
            found->second.set(found->second.count() + 1, found->second.type());
            return kNoTicket;
        }
    }
    // Runs the step on the calling thread. Since the id was not resident, loadStep finds no entry
    // to count.
    loadStep(id, true, nextTicket());
    return kNoTicket;
}

uint32_t ResourceLoader::unloadNow(uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        auto found = m_resident.find(id);
        if (found == m_resident.end())
            return kNoTicket;
        if (found->second.count() != 1)
        {
            found->second.set(found->second.count() - 1, found->second.type());
            return kNoTicket;
        }
    }
    unloadStep(id, nextTicket());
    return kNoTicket;
}

void ResourceLoader::loadStep(uint32_t id, bool addReference, uint32_t)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto found = m_resident.find(id);
    if (found != m_resident.end() && addReference)
        found->second.set(found->second.count() + 1, found->second.type());
    // Resources only ever come in through create: an id that is not resident has nowhere to be
    // loaded from, and the request completes without effect.
}

void ResourceLoader::unloadStep(uint32_t id, uint32_t requestId)
{
    uint32_t type = 0;
    void* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        auto found = m_resident.find(id);
        // Rechecked under the lock, because the count may have changed between queueing and this
        // step; only an entry with a single reference is erased.
        if (found == m_resident.end() || found->second.count() != 1)
            return;
        type = found->second.type();
        object = found->second.object;
        // Erased before the handler runs, so lookups no longer find the object while it is being
        // released.
        m_resident.erase(found);
    }
    ChunkedResourceHandler* handler = handlerFor(type);
    if (!handler)
        return;
    ResourceRequest request;
    request.id = requestId;
    request.result = object;
    request.loader = this;
    handler->unload(&request);
}

void ResourceLoader::run()
{
    if (m_listener)
        m_listener->onThreadStart();
    std::unique_lock<std::mutex> lock(m_queueMutex);
    for (;;)
    {
        // Sleeps until there is work or a stop request.
        m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // The queue can only be empty here when stopping, so requests queued before the destructor
        // still run.
        if (m_queue.empty())
            break; // stopping, and nothing left to do
        while (!m_queue.empty())
        {
            const uint32_t ticket = m_queue.begin()->first;
            const LoadRequest request = m_queue.begin()->second;
            // Unlocked during the step so callers can keep queueing and polling. The entry is
            // erased only afterwards, which is what wait() watches for.
            lock.unlock();
            if (request.kind() == LoadRequest::Load)
                loadStep(request.id, true, ticket);
            else if (request.kind() == LoadRequest::Unload)
                unloadStep(request.id, request.id);
            lock.lock();
            m_queue.erase(ticket);
        }
    }
    lock.unlock();
    // Listener callbacks run on the worker thread, before and after all of its work.
    if (m_listener)
        m_listener->onThreadStop();
}

} // namespace ts
