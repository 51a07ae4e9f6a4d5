#pragma once

#include "LightManager.h"
#include "renderpipeline/ShadowInfoProvider.h"
#include "renderpipeline/SharedData.h"

#include <cstdint>
#include <vector>

namespace ts
{
class ResourceRegistry;
}

// GPU copy of the directional lights: a 64-byte per-frame header with the counts of lights without
// and with shadows, one 48-byte record per light (those without shadows first) and one shadow-info
// entry per shadowed light. Published as "SinkSharedCommonLightData".
class LightListBuffer : public LightListener
{
  public:
    static constexpr uint64_t HeaderSize = 64;
    static constexpr uint64_t RecordSize = 48;
    // Room for every record of the lit shaders' uniform block, which binds that many.
    static constexpr uint64_t MinRecordCapacity = LitUniformLightRecords;

    struct LightRecord
    {
        float reserved[4];
        float direction[4]; // negated, then 0
        float colour[4];    // r, g, b, then 0
    };
    static_assert(sizeof(LightRecord) == RecordSize, "light records are 48 bytes");

    LightListBuffer(LightManager* manager, ShadowInfoProvider* provider, uint64_t requestedCapacity);
    ~LightListBuffer() override;
    LightListBuffer(const LightListBuffer&) = delete;
    LightListBuffer& operator=(const LightListBuffer&) = delete;

    void init(ts::ResourceRegistry* registry, SharedDataMap* sharedData);
    void onLightsChanged(const LightChanges& changes) override;
    // Once a frame, inside the frame: the lights made before this list on the first frame; the
    // header (a per-frame buffer) into the current frame's slice on every other.
    void updateFrame();

    SharedBufferRef headerBuffer;
    SharedBufferRef recordBuffer;
    SharedBufferRef indexBuffer;
    ts::ResourceRegistry* registry = nullptr;
    uint32_t indexCapacity = 2;
    LightManager* lightManager;
    ShadowInfoProvider* shadowProvider;
    uint64_t recordCapacity;
    std::vector<Light*> directionalLights;
    std::vector<Light*> unshadowedLights;
    std::vector<Light*> shadowedLights;
    uint8_t headerImage[HeaderSize] = {};
    std::vector<LightRecord> records;
    std::vector<ShadowInfo> providerEntries;
    std::vector<ShadowInfo> indexList;
    CommonLightData* published = nullptr;

  private:
    // Sorts the lights into the lists and uploads them.
    void refresh();
    void upload(uint64_t unshadowedCount, uint64_t shadowedCount);
    void releaseBuffer(SharedBufferRef& buffer);

    uint64_t reportedLeftOut = 0;
    bool refreshPending = false;
};
