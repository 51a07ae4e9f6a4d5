/*
 * Holds a mesh's vertex layout, buffers and draw ranges, and moves vertex and index data into its
 * pool buffers. create derives the stride from the layout, sizes and creates both buffers in a
 * pool, and resets the byte offsets; the pool still has to be allocated before any upload. The
 * setters instead point the mesh at parts of buffers made elsewhere.
 */
#include "Mesh.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"
#include "gfx/PixelFormat.h"

namespace ts
{

Mesh::Mesh(ResourceRegistry* registry_) : registry(registry_) {}

void Mesh::queueDestroy()
{
    registry->queueDestroy(this);
}

uint64_t Mesh::calculateBufferSize(const uint32_t* formats, uint64_t count)
{
    uint64_t size = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        // Sizes come from the vertex format table; a format the table lacks gives 0, is logged as
        // a fatal error and still adds 0 to the sum.
        const uint64_t formatBytes = gfx::vertexFormatSize(formats[i]);
        if (formatBytes == 0)
            Logger::instance().log(
                LogLevel::FatalError, 2048,
                "Unknown datatype (or not implemented) passed for calculateBufferSize %s:%s",
                "tsRenderer/src/Mesh", "258");
        // E.g. formats of 12 and 8 bytes give 20, the stride of one interleaved vertex.
        size += formatBytes;
    }
    return size;
}

void Mesh::setVertexLayout(const uint32_t* formats, uint64_t count)
{
    vertexLayout.assign(formats, formats + count);
    vertexStride = calculateBufferSize(formats, count);
}

void Mesh::create(ResourcePool* pool, const uint32_t* formats, uint64_t count, MeshBufferDesc desc)
{
    setVertexLayout(formats, count);
    indexFormat = desc.indexFormat;
    // The vertex usage bit is always added to the caller's usage; the buffer holds stride times
    // vertexCount bytes.
    vertexBuffer =
        pool->createBuffer(vertexStride * desc.vertexCount, desc.vertexUsage | gfx::BufferUsage::Vertex);
    // The index buffer holds the index format's size times indexCount bytes, with the index usage
    // bit added.
    indexBuffer = pool->createBuffer(calculateBufferSize(&indexFormat, 1) * desc.indexCount,
                                     desc.indexUsage | gfx::BufferUsage::Index);
    indexCount = desc.indexCount;
    vertexByteOffset = 0;
    indexByteOffset = 0;
}

void Mesh::setVertexBuffer(PoolBuffer* buffer, uint64_t byteOffset)
{
    vertexBuffer = buffer;
    vertexByteOffset = byteOffset;
}

void Mesh::setIndexBuffer(PoolBuffer* buffer, uint64_t count, uint64_t byteOffset)
{
    indexBuffer = buffer;
    indexCount = count;
    indexByteOffset = byteOffset;
}

void Mesh::setBoundingSphere(const float sphere[4])
{
    for (int i = 0; i < 4; ++i)
        boundingSphere[i] = sphere[i];
}

void Mesh::uploadVertices(const void* data, uint64_t count, uint64_t byteOffset)
{
    // A mesh without a vertex layout has no whole-buffer vertex count: it takes no vertices.
    if (count == ~0ull)
        count = vertexStride ? vertexBuffer->getSize() / vertexStride : 0;
    if (byteOffset == ~0ull)
        byteOffset = vertexByteOffset;
    vertexBuffer->upload(vertexStride * count, byteOffset, data);
}

void Mesh::uploadIndices(const void* data, uint64_t count, uint64_t byteOffset)
{
    if (count == ~0ull)
        count = indexCount;
    if (byteOffset == ~0ull)
        byteOffset = indexByteOffset;
    // The byte count is the index format's size times count.
    indexBuffer->upload(calculateBufferSize(&indexFormat, 1) * count, byteOffset, data);
}

} // namespace ts
