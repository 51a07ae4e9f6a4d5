#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <vector>

namespace ts
{

class ResourceLoader;

// What every handler operation is given.
struct ResourceRequest
{
    uint32_t id = 0;            // keys the chunk buffers: the loader's ticket, 0 for a scenario load
    const char* name = nullptr; // the resource's path or name
    uint32_t size = 0;          // total byte size of the resource's data
    uint64_t chunkOffset = 0;   // the chunk of one writeChunk call
    uint64_t chunkSize = 0;
    const void* chunkData = nullptr;
    void* result = nullptr; // the object the handler made
    ResourceLoader* loader = nullptr;
};

// Makes an engine object from a whole stream.
class ResourceHandler
{
  public:
    virtual ~ResourceHandler() = default;
    virtual void unload(ResourceRequest* request) = 0;
    virtual void* getResult(ResourceRequest* request) = 0;
    virtual void beginLoad(ResourceRequest* request) = 0;
    virtual void load(ResourceRequest* request, std::istream* stream) = 0;
    virtual void endLoad(ResourceRequest* request) = 0;
};

// Makes an engine object from data handed over in chunks. By default the chunks of each request are
// gathered in a buffer of their own and then given to the direct interface (asHandler) as a stream.
class ChunkedResourceHandler
{
  public:
    virtual ~ChunkedResourceHandler() = default;
    virtual ResourceHandler* asHandler() { return nullptr; }
    virtual void* getResult(ResourceRequest* request) = 0;
    virtual void unload(ResourceRequest* request) = 0;
    // 0 on success; a chunk outside the request's size, or a request never begun, gives -1.
    virtual int beginChunks(ResourceRequest* request);
    virtual int writeChunk(ResourceRequest* request);
    virtual int endChunks(ResourceRequest* request);

  private:
    std::map<uint32_t, std::vector<char>> m_buffers;
};

} // namespace ts
