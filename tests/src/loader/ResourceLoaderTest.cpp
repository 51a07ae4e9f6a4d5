// The resource loader's reference counts, tickets, chunked creation and worker.

#include "loader/ResourceLoader.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace ts;

namespace
{

// One writeChunk call as the handler saw it: where the chunk starts in the resource and how many
// bytes it holds.
struct Chunk
{
    uint64_t offset;
    uint64_t size;
};

// Counts begin and end calls and records every chunk before passing each step on to the base
// ChunkedResourceHandler, so the assembly itself stays the base class's.
class RecordingHandler : public ChunkedResourceHandler
{
  public:
    // Every request gets the same object back, which is what lets findId map &object to the id
    // that created it.
    void* getResult(ResourceRequest*) override { return &object; }
    void unload(ResourceRequest* request) override
    {
        // Queued unloads may run off the test thread, so `unloaded` is guarded here and read under
        // the same lock by the tests.
        std::lock_guard<std::mutex> lock(mutex);
        unloaded.push_back(request->result);
    }
    int beginChunks(ResourceRequest* request) override
    {
        ++begun;
        return ChunkedResourceHandler::beginChunks(request);
    }
    int writeChunk(ResourceRequest* request) override
    {
        chunks.push_back({request->chunkOffset, request->chunkSize});
        return ChunkedResourceHandler::writeChunk(request);
    }
    int endChunks(ResourceRequest* request) override
    {
        ++ended;
        return ChunkedResourceHandler::endChunks(request);
    }

    int object = 0;
    int begun = 0;
    int ended = 0;
    std::vector<Chunk> chunks;
    std::mutex mutex;
    std::vector<void*> unloaded;
};

// Counts the loader's worker thread starting and stopping into atomics owned by the fixture, which
// outlive the listener.
class CountingListener : public ResourceLoaderListener
{
  public:
    CountingListener(std::atomic<int>& starts, std::atomic<int>& stops) : m_starts(starts), m_stops(stops) {}
    void onThreadStart() override { ++m_starts; }
    void onThreadStop() override { ++m_stops; }

  private:
    std::atomic<int>& m_starts;
    std::atomic<int>& m_stops;
};

// The one type key the handler table registers; any other type has no handler.
constexpr uint32_t kType = 7;

class ResourceLoaderTest : public testing::Test
{
  protected:
    ResourceLoaderTest()
    {
        // The loader consumes the table it is given: after construction the table is expected to
        // be empty.
        ResourceLoader::HandlerTable handlers{{kType, &handler}};
        loader = std::make_unique<ResourceLoader>(&context, handlers,
                                                  std::make_unique<CountingListener>(starts, stops));
        EXPECT_TRUE(handlers.empty());
    }

    // The loader is declared last, so it is destroyed first and its worker stops before the
    // handler, context and counters it uses go away.
    RecordingHandler handler;
    RenderContext context;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::unique_ptr<ResourceLoader> loader;
};

TEST_F(ResourceLoaderTest, CreateHandsTheDataOverIn4096ByteChunks)
{
    std::vector<uint8_t> data(10000, 0xAB);
    ASSERT_EQ(loader->create(kType, 42, "blob", data.data(), static_cast<uint32_t>(data.size())), 0);
    EXPECT_EQ(handler.begun, 1);
    EXPECT_EQ(handler.ended, 1);
    ASSERT_EQ(handler.chunks.size(), 3u);
    // 10000 bytes split at 4096: two full chunks, then 10000 - 8192 = 1808.
    const Chunk expected[3] = {{0, 4096}, {4096, 4096}, {8192, 1808}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(handler.chunks[i].offset, expected[i].offset);
        EXPECT_EQ(handler.chunks[i].size, expected[i].size);
    }
    EXPECT_TRUE(loader->isResident(42));
    EXPECT_EQ(loader->getType(42), kType);
    EXPECT_EQ(loader->getObject(42), &handler.object);
    // The object pointer is looked up in reverse and maps back to the id.
    EXPECT_EQ(loader->findId(&handler.object), 42u);

    // A second create only adds a reference: the first unload drops it, the second queues the unload.
    ASSERT_EQ(loader->create(kType, 42, "blob", data.data(), 16), 0);
    // No second chunk pass: only a reference was added, whatever size the second call names.
    EXPECT_EQ(handler.begun, 1);
    // Dropping a reference that leaves the resource resident queues nothing, so no ticket is
    // given.
    EXPECT_EQ(loader->unload(42), ResourceLoader::kNoTicket);
    EXPECT_TRUE(loader->isResident(42));
    const uint32_t ticket = loader->unload(42);
    ASSERT_NE(ticket, ResourceLoader::kNoTicket);
    // Residency and the handler's unload are only checked once the ticket has been waited on.
    loader->wait(ticket);
    EXPECT_FALSE(loader->isResident(42));
    std::lock_guard<std::mutex> lock(handler.mutex);
    EXPECT_EQ(handler.unloaded, (std::vector<void*>{&handler.object}));
}

// One counter hands out every ticket. Here create takes 0, load 1, loadNow 2 (returning kNoTicket
// because it finishes at once), load 3 and unload 4.
TEST_F(ResourceLoaderTest, TicketsCountUpWhateverTookThem)
{
    int data = 1;
    ASSERT_EQ(loader->create(kType, 1, "a", &data, sizeof(data)), 0); // ticket 0
    EXPECT_EQ(loader->load(2), 1u);
    EXPECT_EQ(loader->loadNow(3), ResourceLoader::kNoTicket); // ticket 2
    EXPECT_EQ(loader->load(4), 3u);
    loader->wait(3);
    // Nothing can be loaded from anywhere but create: the ids stay absent.
    EXPECT_FALSE(loader->isResident(2));
    EXPECT_FALSE(loader->isResident(4));
    // Waiting on kNoTicket has to return, as there is nothing to wait for.
    loader->wait(ResourceLoader::kNoTicket);
    EXPECT_EQ(loader->getObject(5), nullptr);
    EXPECT_EQ(loader->getType(5), 0u);
    EXPECT_FALSE(loader->isResident(5));
    // An object no resource produced yields the same kNoTicket value.
    EXPECT_EQ(loader->findId(&data), ResourceLoader::kNoTicket);
    EXPECT_EQ(loader->unload(1), 4u);
    loader->wait(4);
    EXPECT_EQ(loader->unloadNow(6), ResourceLoader::kNoTicket); // not resident: nothing happens
}

TEST_F(ResourceLoaderTest, UnloadNowRunsOnTheCallingThread)
{
    int data = 1;
    loader->create(kType, 9, "a", &data, sizeof(data));
    // loadNow on a resident id adds a reference, which is why the first unloadNow below leaves it
    // resident.
    loader->loadNow(9);
    EXPECT_EQ(loader->unloadNow(9), ResourceLoader::kNoTicket);
    EXPECT_TRUE(loader->isResident(9));
    EXPECT_EQ(loader->unloadNow(9), ResourceLoader::kNoTicket);
    EXPECT_FALSE(loader->isResident(9));
    // Read without the lock: unloadNow ran the handler on this thread.
    EXPECT_EQ(handler.unloaded.size(), 1u);
}

TEST_F(ResourceLoaderTest, DestructionFinishesQueuedWorkAndJoinsTheWorker)
{
    int data = 1;
    for (uint32_t id = 0; id < 50; ++id)
        loader->create(kType, id, "a", &data, sizeof(data));
    for (uint32_t id = 0; id < 50; ++id)
        loader->unload(id);
    // Destroying the loader must finish all 50 queued unloads before joining its single worker.
    loader.reset();
    EXPECT_EQ(starts.load(), 1);
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(handler.unloaded.size(), 50u);
}

} // namespace
