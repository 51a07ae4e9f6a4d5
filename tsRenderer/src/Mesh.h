#pragma once

#include "Resource.h"

#include <cstdint>
#include <vector>

namespace ts
{

class ResourceRegistry;
class ResourcePool;
class PoolBuffer;

struct MeshBufferDesc
{
    uint32_t indexFormat;
    uint64_t vertexCount;
    uint64_t indexCount;
    uint32_t vertexUsage;
    uint32_t indexUsage;
};

// One interleaved vertex stream and one 32-bit index stream, in buffers of its own or in parts of
// buffers shared with other meshes.
class Mesh : public Resource
{
  public:
    explicit Mesh(ResourceRegistry* registry);

    void queueDestroy() override;

    // Byte size of one element made of the given formats; formats outside the vertex table add 0.
    static uint64_t calculateBufferSize(const uint32_t* formats, uint64_t count);

    void setVertexLayout(const uint32_t* formats, uint64_t count);
    void create(ResourcePool* pool, const uint32_t* formats, uint64_t count, MeshBufferDesc desc);

    void setVertexBuffer(PoolBuffer* buffer, uint64_t byteOffset);
    void setIndexBuffer(PoolBuffer* buffer, uint64_t indexCount, uint64_t byteOffset);
    void setBaseVertex(uint64_t value) { baseVertex = value; }
    void setFirstIndex(uint64_t value) { firstIndex = value; }
    void setTopology(uint32_t value) { topology = value; }
    void setBoundingSphere(const float sphere[4]);

    // ~0 counts cover the whole buffer (or the index count); ~0 offsets take the stored byte offset.
    void uploadVertices(const void* data, uint64_t count = ~0ull, uint64_t byteOffset = ~0ull);
    void uploadIndices(const void* data, uint64_t count = ~0ull, uint64_t byteOffset = ~0ull);

    PoolBuffer* getVertexBuffer() const { return vertexBuffer; }
    PoolBuffer* getIndexBuffer() const { return indexBuffer; }
    uint64_t getIndexCount() const { return indexCount; }
    uint64_t getFirstIndex() const { return firstIndex; }
    uint64_t getBaseVertex() const { return baseVertex; }
    uint32_t getTopology() const { return topology; }
    uint32_t getIndexFormat() const { return indexFormat; }
    const float* getBoundingSphere() const { return boundingSphere; }
    const std::vector<uint32_t>& getVertexLayout() const { return vertexLayout; }
    uint64_t getVertexStride() const { return vertexStride; }
    uint64_t getVertexByteOffset() const { return vertexByteOffset; }
    uint64_t getIndexByteOffset() const { return indexByteOffset; }

  private:
    std::vector<uint32_t> vertexLayout;
    uint32_t indexFormat = 46;
    float boundingSphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PoolBuffer* vertexBuffer = nullptr;
    PoolBuffer* indexBuffer = nullptr;
    uint64_t vertexStride = 0;
    uint64_t vertexByteOffset = 0;
    uint64_t baseVertex = 0;
    uint64_t indexByteOffset = 0;
    uint64_t firstIndex = 0;
    uint64_t indexCount = 0;
    uint32_t topology = 3;
    ResourceRegistry* registry;
};

} // namespace ts
