#pragma once

// Sorts the visible lights into the view's clusters, screen tiles of 32 x 32 pixels, on the GPU
// ("ClusteredLightCullingCompute", content/shaders/ClusteredLightCullerRoutine/). Each frame the grid
// picks the lights that can touch the view; execute uploads them and dispatches one invocation per
// cluster. The cluster buffer is the routine's output (LightData); the light buffers are shared as
// "SinkSharedCommonLightData" for the lit routines. The work-group size is a specialisation of the
// compute pipeline, tunable between frames; the render size, which places the tiles, is one too.

#include "renderpipeline/LightClusterGrid.h"
#include "renderpipeline/RenderRoutine.h"
#include "scene/FrameConstants.h"

#include <cstdint>
#include <vector>

namespace ts
{
class Effect;
}

// GPU, 64 bytes: visible counts without shadow (kinds 0, 2, 1, then 0), with shadow (the same), the
// cluster grid size (X, Y, Z, 0) and the cluster index strides (1, X, X x Y, 0).
struct LightHeader
{
    uint32_t words[16] = {};
};
static_assert(sizeof(LightHeader) == 64);

// GPU, 48 bytes: position and intensity, the negated direction and the first parameter, the colour
// and the second parameter.
struct LightRecord
{
    float position[4];
    float direction[4];
    float colour[4];
};
static_assert(sizeof(LightRecord) == 48);

// GPU, 16 bytes: a light's view-space centre and radius (its intensity).
struct LightSphere
{
    float centre[3];
    float radius;
};
static_assert(sizeof(LightSphere) == 16);

// What one frame uploads: the lights in record order (visible kinds 0, 1, 2, then shadowed kinds
// 0, 1, 2), the spheres of kinds 0 and 2 (visible 0, visible 2, shadowed 0, shadowed 2) and one
// shadow info per shadowed light, each list held to its buffer's room.
struct LightUpload
{
    LightHeader header;
    std::vector<LightRecord> records;
    std::vector<LightSphere> spheres;
    std::vector<ShadowInfo> shadowInfos;
    uint64_t leftOut = 0; // visible lights that found no room
};

// Fills upload from the grid's lists of this frame (sphere centres through view). Lights past
// maxLights records, and shadowed lights past shadowInfoCapacity infos, are left out and counted.
void packVisibleLights(LightClusterGrid& grid, const Mat4& view, uint64_t maxLights, uint64_t shadowInfoCapacity,
                       LightUpload& upload);

class ClusteredLightCullerRoutine : public RenderRoutine
{
  public:
    static constexpr uint32_t TileSize = 32;
    static constexpr uint64_t ClusterRecordSize = 1056;
    static constexpr uint64_t ShadowInfoCapacity = 8;
    // The largest light count uniform buffers hold: the lit shaders' uniform block of records.
    static constexpr uint64_t UniformLightCapacity = LitUniformLightRecords;

    // The pipelines give their light manager and the shadow-map routine (or null); uniformLights
    // binds the light lists as uniform buffers of 256 lights, otherwise as storage buffers of
    // maxLights.
    ClusteredLightCullerRoutine(LightManager* lightManager, ShadowInfoProvider* provider, bool uniformLights,
                                uint64_t maxLights);
    ClusteredLightCullerRoutine() : ClusteredLightCullerRoutine(nullptr, nullptr, false, 2048) {}
    ~ClusteredLightCullerRoutine() override;

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "ClusteredLightCullerRoutine"; }

    // The pipeline it replaces is destroyed once no frame in flight can still run it.
    void setWorkGroupSize(uint32_t x, uint32_t y, uint32_t z);
    const uint32_t* getWorkGroupSize() const { return workGroupSize; }
    LightClusterGrid* getLightClusterGrid() { return &grid; }

    // The grid's size in clusters and the work groups of one dispatch.
    uint32_t getClusterCountX() const { return header.words[8]; }
    uint32_t getClusterCountY() const { return header.words[9]; }
    uint32_t getDispatchGroupCount() const;
    // The name of the compute effect this routine's light buffers need.
    const char* getEffectName() const;
    uint64_t getMaxLights() const { return maxLights; }

  private:
    struct RetiredPipeline
    {
        gfx::ComputePipeline* pipeline;
        uint64_t frame;
    };

    void createPipeline();
    void releaseRetiredPipelines(bool all);

    SharedBufferRef headerBuffer;
    SharedBufferRef lights;
    SharedBufferRef shadowInfo;
    SharedBufferRef spheres;
    gfx::ComputePass* computePass = nullptr;
    gfx::ComputePipeline* pipeline = nullptr;
    ts::Effect* effect = nullptr;
    gfx::DescriptorSet* descriptorSet = nullptr;
    uint32_t dynamicOffsets[4] = {};
    FrameConstants frame;
    LightClusterGrid grid;
    gfx::Stage* stage = nullptr;
    Renderer* renderer = nullptr;
    uint64_t maxLights;
    uint32_t workGroupSize[3] = {64, 1, 1};
    // Width and height: specialisation constants 4 and 5 of the compute pipeline.
    uint32_t renderSize[2] = {};
    LightHeader header;
    LightUpload upload;
    CommonLightData published;
    std::vector<RetiredPipeline> retiredPipelines;
    uint64_t frameCounter = 0;
    uint64_t reportedLeftOut = 0;
    bool uniformLights;
};
