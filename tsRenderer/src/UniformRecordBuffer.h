#pragma once

#include "gfx/Gfx.h"

#include <cstdint>

namespace ts
{
class ResourcePool;
}

// Per-frame records, one per item: record r starts r * stride bytes into each frame's slice.
struct UniformRecordBuffer
{
    gfx::Buffer* buffer = nullptr;
    ts::ResourcePool* pool = nullptr; // owns the buffer; one pool per record buffer
    uint64_t size = 0;
    uint32_t stride = 0; // record size rounded up to the uniform alignment
    uint32_t recordSize = 0;
    uint32_t recordCount = 0;
};
