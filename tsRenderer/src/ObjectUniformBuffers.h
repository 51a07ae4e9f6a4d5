#pragma once

#include "UniformRecordBuffer.h"

#include <cstdint>
#include <vector>

namespace ts
{
class ResourceRegistry;
}

// A render object's per-frame uniform records: one 128-byte object record per item, and per view one
// buffer of 64-byte view records. Record i of every buffer belongs to item i.
class ObjectUniformBuffers
{
  public:
    static constexpr uint32_t ObjectRecordSize = 128;
    static constexpr uint32_t ViewRecordSize = 64;

    explicit ObjectUniformBuffers(ts::ResourceRegistry* registry) : registry(registry) {}
    ~ObjectUniformBuffers() { release(); }
    ObjectUniformBuffers(const ObjectUniformBuffers&) = delete;
    ObjectUniformBuffers& operator=(const ObjectUniformBuffers&) = delete;

    // A new record count replaces every buffer; a new view count adds or drops view buffers at the end.
    void resize(uint64_t recordCount, uint64_t viewCount);
    void release();
    static void createRecordBuffer(ts::ResourceRegistry* registry, uint32_t recordSize, uint32_t recordCount,
                                   UniformRecordBuffer& out);

    UniformRecordBuffer objectRecords;
    std::vector<UniformRecordBuffer*> viewRecords;
    uint64_t viewCount = 0;
    uint64_t recordCount = 0;
    ts::ResourceRegistry* registry;
    bool objectRecordsExist = false;

  private:
    void releaseBuffer(UniformRecordBuffer& buffer);
};
