/*
 * Renders the directional shadow maps: one depth pass per cascade, fed by ShadowCascades for the
 * geometry and ShadowCasterProcessor for the draws. Each frame, update prepares the processor,
 * fits the cascades to the first view, builds the caster frustums, and runs one pool job per
 * cascade to write light-space records and technique blocks. It waits for those jobs before
 * filling the shared shadow uniform block. execute then draws every cascade. fillShadowInfo passes
 * the light direction into the cascades and reports which lights own the maps.
 */
#include "renderpipeline/ShadowMapRoutine.h"

#include <algorithm>

#include "Light.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/LitBindingSets.h"
#include "scene/FrameConstants.h"

#include <cmath>
#include <cstring>

// mapSizes holds width and height pairs, 2 * cascadeCount floats.
ShadowMapRoutine::ShadowMapRoutine(uint32_t cascadeCount, const float* mapSizes)
    : jobPool(ts::defaultPoolWorkerCount(), cascadeCount)
{
    std::vector<CascadeSplit> splits(cascadeCount);
    std::vector<ShadowCascades::Size> sizes(cascadeCount);
    for (uint32_t i = 0; i < cascadeCount; ++i)
    {
        passSizes.push_back(PassSize{static_cast<uint32_t>(mapSizes[2 * i]), static_cast<uint32_t>(mapSizes[2 * i + 1])});
        sizes[i] = ShadowCascades::Size{mapSizes[2 * i], mapSizes[2 * i + 1]};
    }
    // Until the pipeline configures them: an even cut of the range.
    computeCascadeSplits(cascadeCount, 1.0f, splits.data());
    cascades.configure(cascadeCount, splits.data(), sizes.data());
    cascadeTargets = std::vector<Cascade>(cascadeCount);
    pendingJobs.reserve(cascadeCount);
}

ShadowMapRoutine::~ShadowMapRoutine()
{
    // The pool is stopped first, so no cascade job is running while the members it uses are
    // destroyed.
    jobPool.stop();
}

void ShadowMapRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    graph = context.graph;
    stage = context.stage;
    // The block holds at least one entry per cascade, and as many as the lit effects' shadow maps
    // (one layout for every chain's lit shaders; the entries past the cascades are never read).
    shadowMapCount = std::max<uint64_t>({context.shadowMapCount, passSizes.size(), uint64_t{LitShadowMapCount}});
    ts::ResourceRegistry* registry = renderer->getRegistry();

    gfx::SamplerDesc desc{};
    desc.mipmapMode = 1; // nearest
    desc.minFilter = desc.magFilter = 0;
    desc.addressModeU = desc.addressModeV = desc.addressModeW = 2; // clamp to edge
    desc.compareOp = 7;
    desc.borderColor = 4; // opaque white
    sampler = registry->createSampler(desc);
    shadowData.sampler = sampler.get();
    // The address of the member is published now; the buffer itself is assigned at the end of
    // init.
    shadowData.buffer = &uniformBuffer;
    (*context.sharedData)[sinkSharedShadowMapData()] = &shadowData;

    std::vector<gfx::GraphicsPass*> passes;
    for (size_t i = 0; i < cascadeTargets.size(); ++i)
    {
        Cascade& cascade = cascadeTargets[i];
        const gfx::GraphicsPassDesc passDesc{1, {gfx::PixelFormat::Depth}, passSizes[i].width, passSizes[i].height};
        cascade.pass = gfx::createGraphicsPass(stage, passDesc, 0, nullptr, 0, nullptr);
        gfx::setInputAttachment(cascade.pass, 0, gfx::createConstantColor(graph, 1, 1, 1, 1));
        cascade.bindingSet.registry = registry;
        cascade.bindingSet.state =
            RoutinePassState::fullscreenDefaults(passSizes[i].width, passSizes[i].height, 0, nullptr);
        cascade.pipelineCache.pass = cascade.pass;
        cascade.techniqueBuffer = SharedBufferRef{
            context.pool->createBuffer(TechniqueSize, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform)->getBuffer(),
            context.pool, TechniqueSize};
        passes.push_back(cascade.pass);
    }
    // The processor sizes each set's per-cascade state from these passes, so they are handed over
    // before any render set can be added.
    processor.setCascadePasses(passes);
    uniformBuffer = SharedBufferRef{
        context.pool->createBuffer(getUniformSize(), gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform)->getBuffer(),
        context.pool, getUniformSize()};
}

void ShadowMapRoutine::createPipelines(SharedDataMap& sharedData)
{
    for (Cascade& cascade : cascadeTargets)
        cascade.bindingSet.uniformBindings = {RoutineUniformBinding{0, cascade.techniqueBuffer.buffer, TechniqueSize,
                                                                    0, gfx::DescriptorType::UniformBufferDynamic}};
    auto it = sharedData.find(sinkSharedCommonTechniqueData());
    // Without the shared technique data, commonTechnique stays unset and the cascade jobs start
    // from a zeroed block.
    if (it != sharedData.end())
        commonTechnique = static_cast<SharedTechniqueData*>(it->second)->block;
}

void ShadowMapRoutine::release()
{
    // renderer is set only by init, so a routine that was never initialised has no sets to give
    // back.
    if (renderer)
        processor.releaseAll(renderer->getRegistry());
    for (Cascade& cascade : cascadeTargets)
    {
        cascade.pipelineCache.release();
        cascade.bindingSet.release();
        cascade.techniqueBuffer = SharedBufferRef{};
    }
}

bool ShadowMapRoutine::setInputConnection(const RoutineConnection&, gfx::Attachment*)
{
    // The routine takes no inputs and refuses every connection.
    return false;
}

gfx::Attachment* ShadowMapRoutine::getOutputConnection(const RoutineConnection& connection)
{
    // The lit routines take four maps whatever the cascade count: an index past the cascades gets
    // the last one.
    if (connection.semantic == ConnectionSemantic::ShadowMap && !cascadeTargets.empty())
    {
        // For example, with 2 cascades, index 3 is clamped to cascade 1.
        const size_t cascade = std::min<size_t>(connection.index, cascadeTargets.size() - 1);
        return gfx::getOutputAttachment(cascadeTargets[cascade].pass, 0);
    }
    logUnhandledConnection(connection);
    return nullptr;
}

void ShadowMapRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void ShadowMapRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    processor.addRenderSets(count, sets, renderer->getRegistry());
}

void ShadowMapRoutine::fillShadowInfo(const ShadowInfoRequest& request)
{
    bool given = false;
    for (int kind = 0; kind < 3; ++kind)
        for (uint64_t i = 0; i < request.counts[kind]; ++i)
        {
            // Only the first light of kind 1 gets the cascades (maps 0 to count - 1); every other
            // light gets an empty range.
            if (kind == 1 && !given)
            {
                given = true;
                request.entries[kind][i] = ShadowInfo{0, getCascadeCount()};
                const float* d = request.lights[kind][i]->direction;
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // A zero-length direction leaves the previous light direction in place.
                if (length > 0.0f)
                    for (int c = 0; c < 3; ++c)
                        cascades.lightDirection[c] = d[c] / length;
                continue;
            }
            request.entries[kind][i] = ShadowInfo{0, 0};
        }
}

// Runs on a pool thread; it reads only the matrices cascades.update wrote before the job was
// queued.
void ShadowMapRoutine::writeCascadeJob(uint32_t index, uint8_t* techniqueSlice)
{
    processor.writeLightSpaceRecords(index, cascades.lightClipMatrices[index]);
    TechniqueBlock block{};
    // The common block is copied first, and then the view, projection and view-projection are
    // replaced with the light's matrices.
    if (commonTechnique)
        block = *commonTechnique;
    std::memcpy(block.view, cascades.lightViews[index].m, sizeof(block.view));
    std::memcpy(block.clipProjection, cascades.lightProjections[index].m, sizeof(block.clipProjection));
    std::memcpy(block.viewProjection, cascades.lightClipMatrices[index].m, sizeof(block.viewProjection));
    std::memcpy(techniqueSlice, &block, TechniqueSize);
}

void ShadowMapRoutine::update(const ViewList& views)
{
    ts::ResourceRegistry* registry = renderer->getRegistry();
    // Must come before the jobs, because it sets up the batch snapshots and record addresses that
    // writeLightSpaceRecords reads.
    processor.updateObjectDescriptorSets(registry);
    const FrameConstants& frame = *views.views[0];
    cascades.update(frame.view, frame.projection);
    for (uint32_t i = 0; i < getCascadeCount(); ++i)
    {
        Cascade& cascade = cascadeTargets[i];
        // Culling uses the caster box rather than the drawn box, so stabilisation does not add
        // casters that no pixel reads.
        cascade.frustum.extract(cascades.casterCullMatrices[i]);
        auto* slice = static_cast<uint8_t*>(gfx::getFrameData(registry->getDevice(), cascade.techniqueBuffer.buffer));
        pendingJobs.push_back(jobPool.enqueue([this, i, slice] { writeCascadeJob(i, slice); }));
    }
    // The block below and the draws in execute both need every cascade's job to have finished.
    ts::waitForAll(pendingJobs);
    writeShadowBlock();
}

void ShadowMapRoutine::writeShadowBlock()
{
    auto* block = static_cast<uint8_t*>(gfx::getFrameData(renderer->getRegistry()->getDevice(), uniformBuffer.buffer));
    // Layout per m entries: matrices at 0, split entries at m * 64, sizes at m * 80, parameters at
    // m * 96 and the count 16 bytes after. With m = 4, these are 0, 256, 320, 384 and 400.
    const uint64_t m = shadowMapCount;
    for (uint32_t i = 0; i < getCascadeCount(); ++i)
    {
        std::memcpy(block + i * 64, cascades.shadowMatrices[i].m, 64);
        const float split[4] = {cascades.splitDistances[i].nearDistance, cascades.splitDistances[i].farDistance,
                                1.0f / cascades.texelSizes[i].width, 1.0f / cascades.texelSizes[i].height};
        std::memcpy(block + m * 64 + i * 16, split, 16);
        const float w = static_cast<float>(passSizes[i].width), h = static_cast<float>(passSizes[i].height);
        const float size[4] = {w, h, 1.0f / w, 1.0f / h};
        std::memcpy(block + m * 80 + i * 16, size, 16);
    }
    std::memcpy(block + m * 96, shadowParameters, 16);
    const uint32_t count = getCascadeCount();
    std::memcpy(block + m * 96 + 16, &count, 4);
}

void ShadowMapRoutine::execute()
{
    for (uint32_t i = 0; i < getCascadeCount(); ++i)
    {
        Cascade& cascade = cascadeTargets[i];
        RoutineBindingSet* sets[] = {&cascade.bindingSet};
        // Each cascade draws into its own pass, with its own binding set, pipeline cache and
        // caster frustum.
        processor.execute(DrawContext{sets, 1, &cascade.pipelineCache, cascade.pass, 0}, i, cascade.frustum);
    }
}
