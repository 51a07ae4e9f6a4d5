#pragma once

#include "content/shaders/common/litLayout.glsl"
#include "gfx/Gfx.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ts
{
class ResourcePool;
}

// A pipeline's named shared records: one party publishes a record pointer under a key, others look
// it up and read the record type the publisher defines. The map owns no record.
using SharedDataMap = std::unordered_map<std::string, void*>;

// One GPU buffer handed from its maker to other routines.
struct SharedBufferRef
{
    gfx::Buffer* buffer = nullptr;
    ts::ResourcePool* pool = nullptr;
    uint64_t size = 0;
};

// The light records the lit shaders read again as a uniform block (set 0 binding 7): the records'
// first 256, as many as the shaders declare (common/litLayout.glsl).
constexpr uint64_t LitUniformLightRecords = LIT_UNIFORM_LIGHT_RECORDS;

// The light buffers the lighting routines bind. uniformRecords is 1 where the records buffer holds at
// most LitUniformLightRecords records; the lit routines of every chain bind the header and the
// records as dynamic storage buffers, and the records' first 256 also as a uniform block.
struct CommonLightData
{
    SharedBufferRef* header = nullptr;
    SharedBufferRef* lights = nullptr;
    SharedBufferRef* shadowInfo = nullptr;
    uint64_t uniformRecords = 0;
};

// The keys of the shared records.
inline const std::string& sinkSharedCommonTechniqueData()
{
    static const std::string name = "SinkSharedCommonTechniqueData";
    return name;
}

inline const std::string& sinkSharedCommonLightData()
{
    static const std::string name = "SinkSharedCommonLightData";
    return name;
}

inline const std::string& sinkSharedShadowMapData()
{
    static const std::string name = "SinkSharedShadowMapData";
    return name;
}
