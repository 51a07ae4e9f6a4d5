#pragma once

// Renders the "SHADOWCASTER" render set into one depth map per cascade of the first shadow-casting
// directional light (shaders in content/shaders/ShadowMapRoutine/). Each frame it fits the cascades
// to the camera (ShadowCascades), writes each cascade's technique block and the per-object
// light-space records on a worker pool of its own, one job per cascade, and writes the shadow block
// the lit routines read with the maps: published as "SinkSharedShadowMapData". Through the shadow
// info it tells the light lists which light owns the maps.

#include "Resource.h"
#include "Sampler.h"
#include "ThreadPool.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/RoutineBindingSet.h"
#include "renderpipeline/ShadowCascades.h"
#include "renderpipeline/ShadowCasterProcessor.h"
#include "renderpipeline/ShadowInfoProvider.h"

#include <cstdint>
#include <future>
#include <vector>

struct TechniqueBlock;

// The shared record: the shadow block's buffer (a dynamic uniform buffer of its size) and the
// sampler to read the maps with (one reference held).
struct ShadowMapData
{
    const SharedBufferRef* buffer = nullptr;
    ts::Sampler* sampler = nullptr;
};

class ShadowMapRoutine : public RenderRoutine, public RenderSetConsumer, public ShadowInfoProvider
{
  public:
    static constexpr uint64_t TechniqueSize = 260;

    // mapSizes: cascadeCount pairs {width, height}.
    ShadowMapRoutine(uint32_t cascadeCount, const float* mapSizes);
    ~ShadowMapRoutine() override;

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    // ShadowMap i: the depth map of cascade i; an index past the cascades gets the last cascade's.
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "ShadowMapRoutine"; }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override;
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override;
    // The first directional light gets every cascade and gives them its direction; all other lights
    // get none.
    void fillShadowInfo(const ShadowInfoRequest& request) override;

    ShadowCascades& getCascades() { return cascades; }
    uint32_t getCascadeCount() const { return static_cast<uint32_t>(passSizes.size()); }
    // The shadow block's size: shadowMapCount x 96 + 20.
    uint64_t getUniformSize() const { return shadowMapCount * 96 + 20; }

    // Handed to the shading shaders unchanged.
    float shadowParameters[4] = {0.0001f, 1.0f, 0.001f, 0.0f};

  private:
    struct PassSize
    {
        uint32_t width;
        uint32_t height;
    };
    struct Cascade
    {
        gfx::GraphicsPass* pass = nullptr;
        RoutineBindingSet bindingSet;
        GraphicsPipelineCache pipelineCache;
        SharedBufferRef techniqueBuffer;
        Frustum frustum;
    };

    void writeCascadeJob(uint32_t cascade, uint8_t* techniqueSlice);
    void writeShadowBlock();

    ShadowMapData shadowData;
    ts::ResourceRef<ts::Sampler> sampler; // the reference the record holds
    SharedBufferRef uniformBuffer;
    Renderer* renderer = nullptr;
    gfx::RenderGraph* graph = nullptr;
    gfx::Stage* stage = nullptr;
    ShadowCascades cascades;
    uint64_t shadowMapCount = 0;
    ShadowCasterProcessor processor{1024, true};
    std::vector<PassSize> passSizes;
    std::vector<Cascade> cascadeTargets;
    std::vector<std::future<void>> pendingJobs;
    ts::ThreadPool jobPool;
    const TechniqueBlock* commonTechnique = nullptr;
};
