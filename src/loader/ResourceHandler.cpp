/*
 * Gathers chunks by default. beginChunks reserves a zeroed buffer of the request's full size,
 * keyed by request id, and writeChunk copies each chunk into place. endChunks then removes the
 * buffer and hands it, as an istream, to asHandler()'s load and endLoad. Without a direct handler,
 * the gathered bytes are discarded.
 */
#include "loader/ResourceHandler.h"

#include "app/Logger.h"
#include "loader/MemoryStreamBuf.h"

#include <cstring>

namespace ts
{

int ChunkedResourceHandler::beginChunks(ResourceRequest* request)
{
    // assign replaces any buffer already held under the same id.
    m_buffers[request->id].assign(request->size, 0);
    if (ResourceHandler* handler = asHandler())
        handler->beginLoad(request);
    return 0;
}

int ChunkedResourceHandler::writeChunk(ResourceRequest* request)
{
    auto found = m_buffers.find(request->id);
    const uint64_t size = found == m_buffers.end() ? 0 : found->second.size();
    // Tests the offset first, so size - offset cannot wrap. For example, size 10, offset 8 and a
    // 3-byte chunk give 3 > 2, and the chunk is rejected.
    if (found == m_buffers.end() || request->chunkOffset > size ||
        request->chunkSize > size - request->chunkOffset)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "Resource request %u: chunk of %llu bytes at %llu lies outside its %llu bytes",
                               request->id, static_cast<unsigned long long>(request->chunkSize),
                               static_cast<unsigned long long>(request->chunkOffset),
                               static_cast<unsigned long long>(size));
        return -1;
    }
    if (request->chunkSize > 0)
        std::memcpy(found->second.data() + request->chunkOffset, request->chunkData, request->chunkSize);
    return 0;
}

int ChunkedResourceHandler::endChunks(ResourceRequest* request)
{
    auto found = m_buffers.find(request->id);
    if (found == m_buffers.end())
        return -1;
    // The buffer is taken out of the map before loading, so the map no longer holds it while the
    // handler runs. The local copy keeps the bytes alive until load and endLoad return.
    std::vector<char> buffer = std::move(found->second);
    m_buffers.erase(found);
    if (ResourceHandler* handler = asHandler())
    {
        MemoryStreamBuf streamBuffer(buffer.data(), buffer.size());
        std::istream stream(&streamBuffer);
        handler->load(request, &stream);
        handler->endLoad(request);
    }
    return 0;
}

} // namespace ts
