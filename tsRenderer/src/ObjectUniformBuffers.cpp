/*
 * Creates and frees the uniform buffers of ObjectUniformBuffers. Each record buffer lives in a
 * pool of its own that is allocated at once, and releaseBuffer releases and destroys that pool.
 * resize keeps the object buffer while the record count is unchanged and only adds or drops view
 * buffers at the end; a new count releases everything first.
 */
#include "ObjectUniformBuffers.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"

void ObjectUniformBuffers::createRecordBuffer(ts::ResourceRegistry* registry, uint32_t recordSize,
                                              uint32_t recordCount, UniformRecordBuffer& out)
{
    const uint64_t alignment = gfx::getBufferAlignment(registry->getDevice(), gfx::BufferUsage::Uniform);
    // Rounds the record size up to the uniform alignment, which the mask math requires to be a
    // power of two. For example, 64-byte records with 256-byte alignment get a 256-byte stride, so
    // a count of 10 needs 2560 bytes.
    const uint64_t stride = (recordSize + alignment - 1) & ~(alignment - 1);
    const uint64_t total = recordCount * stride;
    ts::ResourcePool* pool = registry->createResourcePool();
    ts::PoolBuffer* buffer =
        pool->createBuffer(total, gfx::BufferUsage::Uniform | gfx::BufferUsage::PerFrame);
    pool->allocate();
    out.buffer = buffer->getBuffer();
    out.pool = pool;
    out.size = total;
    out.stride = static_cast<uint32_t>(stride);
    out.recordSize = recordSize;
    out.recordCount = recordCount;
}

void ObjectUniformBuffers::releaseBuffer(UniformRecordBuffer& buffer)
{
    if (buffer.pool)
    {
        buffer.pool->release();
        registry->destroyResourcePool(buffer.pool);
    }
    // Resetting clears pool, so a second release of the same buffer does nothing.
    buffer = UniformRecordBuffer{};
}

void ObjectUniformBuffers::resize(uint64_t records, uint64_t views)
{
    // release() clears objectRecordsExist and viewRecords, so the code below rebuilds every buffer
    // at the new count.
    if (records != recordCount)
        release();
    recordCount = records;
    const auto count = static_cast<uint32_t>(records);
    if (!objectRecordsExist)
    {
        createRecordBuffer(registry, ObjectRecordSize, count, objectRecords);
        objectRecordsExist = true;
    }
    while (viewRecords.size() > views)
    {
        releaseBuffer(*viewRecords.back());
        delete viewRecords.back();
        viewRecords.pop_back();
    }
    // Only new view buffers are created here; existing ones already have this record count,
    // because a different count released them above.
    while (viewRecords.size() < views)
    {
        auto* buffer = new UniformRecordBuffer;
        createRecordBuffer(registry, ViewRecordSize, count, *buffer);
        viewRecords.push_back(buffer);
    }
    viewCount = views;
}

void ObjectUniformBuffers::release()
{
    if (objectRecordsExist)
    {
        releaseBuffer(objectRecords);
        objectRecordsExist = false;
    }
    for (UniformRecordBuffer* buffer : viewRecords)
    {
        releaseBuffer(*buffer);
        delete buffer;
    }
    viewRecords.clear();
    viewCount = 0;
}
