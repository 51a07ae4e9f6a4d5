/*
 * Gathers the visible lights each frame, packs them into GPU buffers and runs one compute dispatch
 * over the screen's tiles, which writes a cluster buffer for later routines. update, on the main
 * thread, refreshes the light grid from view 0, packs records, view-space spheres, shadow infos
 * and counts with packVisibleLights, and uploads them; execute dispatches. init sizes the tile
 * grid and the buffers and publishes the light buffers in the shared data, and createPipelines,
 * which binds those buffers, must come after it. A compute pipeline replaced by a new work group
 * size is kept a few frames and destroyed from update.
 */
#include "renderpipeline/ClusteredLightCullerRoutine.h"

#include "DescriptorSetAllocator.h"
#include "Effect.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "RoutinePass.h"
#include "Shader.h"
#include "app/Logger.h"
#include "renderpipeline/CommonTechniqueData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Frames a replaced compute pipeline is kept for the frames in flight that may still run it.
constexpr uint64_t kPipelineReleaseDelay = 4;

// Three vec4s: position with intensity, the negated direction with the first parameter, and colour
// with the second.
LightRecord recordOf(const Light& light)
{
    return LightRecord{
        {light.position[0], light.position[1], light.position[2], light.intensity},
        {-light.direction[0], -light.direction[1], -light.direction[2], light.parameters[0]},
        {light.colour[0], light.colour[1], light.colour[2], light.parameters[1]},
    };
}

// The centre is the position taken as a point (w = 1) through the column-major view matrix, so
// m[12 + r] adds the translation; the radius is the light's intensity.
LightSphere sphereOf(const Light& light, const Mat4& view)
{
    const float* p = light.position;
    LightSphere sphere{};
    for (int r = 0; r < 3; ++r)
        sphere.centre[r] = view.m[r] * p[0] + view.m[4 + r] * p[1] + view.m[8 + r] * p[2] + view.m[12 + r];
    sphere.radius = light.intensity;
    return sphere;
}

} // namespace

// Records go in order: unshadowed kinds 0, 1, 2, then shadowed kinds 0, 1, 2. Each kind keeps its
// first lights until maxLights records are taken, and shadowed ones also stop when
// shadowInfoCapacity infos are taken. Every light dropped is counted in leftOut. The outputs are
// cleared rather than rebuilt, so their capacity carries over from frame to frame.
void packVisibleLights(LightClusterGrid& grid, const Mat4& view, uint64_t maxLights, uint64_t shadowInfoCapacity,
                       LightUpload& upload)
{
    upload.records.clear();
    upload.spheres.clear();
    upload.shadowInfos.clear();
    upload.leftOut = 0;
    // Header slots of kinds 0, 1, 2 in each group of four.
    static const int slotOfKind[3] = {0, 2, 1};
    // Zeroed because the loop below never writes slot 3 of either group.
    for (int word = 0; word < 8; ++word)
        upload.header.words[word] = 0;

    for (int shadowed = 0; shadowed < 2; ++shadowed)
        for (LightKind kind = 0; kind < 3; ++kind)
        {
            Light* const* lights = nullptr;
            uint64_t count = 0;
            ShadowInfo* infos = nullptr;
            uint64_t infoCount = 0;
            if (shadowed)
            {
                grid.getVisibleShadowedLights(kind, lights, count);
                grid.getShadowInfo(kind, infos, infoCount);
            }
            else
            {
                grid.getVisibleLights(kind, lights, count);
            }
            // Records never exceed maxLights, so the room left cannot wrap; with 10 lights and
            // room for 6, 6 are taken and 4 left out.
            uint64_t taken = std::min<uint64_t>(count, maxLights - upload.records.size());
            if (shadowed)
                taken = std::min<uint64_t>(taken, shadowInfoCapacity - upload.shadowInfos.size());
            upload.leftOut += count - taken;
            for (uint64_t i = 0; i < taken; ++i)
            {
                upload.records.push_back(recordOf(*lights[i]));
                if (shadowed)
                    upload.shadowInfos.push_back(i < infoCount ? infos[i] : ShadowInfo{});
            }
            // For example, 3 unshadowed kind-0 lights, 5 of kind 1 and 2 of kind 2 set words 0, 1
            // and 2 to 3, 2 and 5.
            upload.header.words[shadowed * 4 + slotOfKind[kind]] = static_cast<uint32_t>(taken);
        }
    // Spheres in their own order: visible 0, visible 2, shadowed 0, shadowed 2, the records of kinds 0
    // and 2 that were taken.
    const uint32_t* words = upload.header.words;
    for (int shadowed = 0; shadowed < 2; ++shadowed)
        for (LightKind kind : {0u, 2u})
        {
            Light* const* lights = nullptr;
            uint64_t count = 0;
            if (shadowed)
                grid.getVisibleShadowedLights(kind, lights, count);
            else
                grid.getVisibleLights(kind, lights, count);
            // The counts stored above are reused, so the spheres match the records taken; the grid
            // must return the same lists in the same order on this second call.
            const uint32_t taken = words[shadowed * 4 + slotOfKind[kind]];
            for (uint32_t i = 0; i < taken; ++i)
                upload.spheres.push_back(sphereOf(*lights[i], view));
        }
}

ClusteredLightCullerRoutine::ClusteredLightCullerRoutine(LightManager* lightManager, ShadowInfoProvider* provider,
                                                         bool uniformLights, uint64_t maxLights)
    : grid(lightManager, provider), maxLights(uniformLights ? UniformLightCapacity : maxLights),
      uniformLights(uniformLights)
{
}

ClusteredLightCullerRoutine::~ClusteredLightCullerRoutine() = default;

void ClusteredLightCullerRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    stage = context.stage;
    // A ceiling division of pixels into tiles: were TileSize 16, 1920 x 1080 would give 120 x 68
    // tiles.
    const uint32_t x = (context.width - 1 + TileSize) / TileSize;
    const uint32_t y = (context.height - 1 + TileSize) / TileSize;
    // Header words 8 to 15 are fixed here, and update rewrites only words 0 to 7;
    // getDispatchGroupCount multiplies words 8, 9 and 10.
    const uint32_t words[8] = {x, y, 1, 0, 1, x, x * y, 0};
    std::copy(words, words + 8, header.words + 8);
    renderSize[0] = context.width;
    renderSize[1] = context.height;

    // Every chain's shaders read the lights from storage buffers (one layout for all chains), and
    // the first 256 records also as a uniform block.
    const uint32_t lightUsage = gfx::BufferUsage::TransferDst | gfx::BufferUsage::Storage | gfx::BufferUsage::Uniform;
    // Each buffer comes from the pool and is kept with its size for the bindings.
    const auto make = [&](SharedBufferRef& buffer, uint64_t size, uint32_t usage)
    { buffer = SharedBufferRef{context.pool->createBuffer(size, usage)->getBuffer(), context.pool, size}; };
    // Read as a storage buffer: its counts end the shaders' loops (see docs/architecture.md).
    make(headerBuffer, sizeof(LightHeader),
         gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage);
    // Lights and spheres are sized for maxLights, the most packVisibleLights ever keeps.
    make(lights, maxLights * sizeof(LightRecord), lightUsage);
    make(shadowInfo, ShadowInfoCapacity * sizeof(ShadowInfo),
         gfx::BufferUsage::TransferDst | gfx::BufferUsage::Storage);
    make(spheres, maxLights * sizeof(LightSphere), lightUsage);
    // Reserved to the same limits, so the per-frame packing never reallocates.
    upload.records.reserve(maxLights);
    upload.spheres.reserve(maxLights);
    upload.shadowInfos.reserve(ShadowInfoCapacity);

    gfx::ResourceOutputDesc clusters{};
    clusters.kind = gfx::ResourceOutputKind::Buffer;
    clusters.access = gfx::AccessKind::Write;
    clusters.stages = gfx::ShaderStage::Compute;
    // One cluster record per tile.
    clusters.size = uint64_t(x) * y * ClusterRecordSize;
    computePass = gfx::createComputePass(stage, 0, nullptr, 1, &clusters);

    // The shared entry points at members, so it stays valid as long as the routine lives; its last
    // value flags uniform lights.
    published = CommonLightData{&headerBuffer, &lights, &shadowInfo, uniformLights ? 1u : 0u};
    (*context.sharedData)[sinkSharedCommonLightData()] = &published;
}

const char* ClusteredLightCullerRoutine::getEffectName() const
{
    return "ClusteredLightCullingCompute";
}

void ClusteredLightCullerRoutine::createPipelines(SharedDataMap& sharedData)
{
    ts::ResourceRegistry* registry = renderer->getRegistry();
    effect = registry->findEffect(getEffectName()).get();
    // A missing effect, or one without a compute shader, leaves effect null and no pipeline, so
    // execute records nothing.
    if (!effect || !effect->getShader(gfx::ShaderStage::Compute))
    {
        Logger::instance().log(LogLevel::Error, 2048, "%s: the scene package has no effect \"%s\"", getName(),
                               getEffectName());
        effect = nullptr;
        return;
    }
    auto* technique = static_cast<SharedTechniqueData*>(sharedData.at(sinkSharedCommonTechniqueData()));
    const gfx::AttachmentDesc clusters = gfx::getAttachmentDesc(computePass, 0);
    // Binding 0 is the shared technique block, 1 the header, 2 the spheres, and 3 the cluster
    // output at its offset in the pass's buffer.
    const RoutineUniformBinding bindings[4] = {
        {0, technique->buffer->buffer, technique->buffer->size, 0, gfx::DescriptorType::UniformBufferDynamic},
        {1, headerBuffer.buffer, sizeof(LightHeader), 0, gfx::DescriptorType::StorageBufferDynamic},
        {2, spheres.buffer, spheres.size, 0, gfx::DescriptorType::StorageBufferDynamic},
        {3, clusters.buffer.buffer, clusters.buffer.size, clusters.buffer.offset,
         gfx::DescriptorType::StorageBufferDynamic},
    };
    // The dispatch binds set 0 alone. A refused effect leaves the routine without a pipeline, as a
    // missing one does: it records nothing.
    std::string mismatch = setMismatch(*effect, 0, bindings, 4, nullptr, 0);
    if (mismatch.empty())
        mismatch = laterSetsMismatch(*effect, 1, 1);
    if (refuseUnfitEffect(*effect, mismatch))
    {
        effect = nullptr;
        return;
    }
    createPipeline();
    effect->allocateDescriptorSets(0, &descriptorSet, 1);
    writeRoutineBindings(registry->getDevice(), descriptorSet, bindings, 4, nullptr, 0);
    // The four dynamic offsets stay zero; the cluster buffer's offset is already in its binding.
    std::fill(std::begin(dynamicOffsets), std::end(dynamicOffsets), 0u);
}

void ClusteredLightCullerRoutine::createPipeline()
{
    ts::DescriptorSetAllocator& allocator = renderer->getRegistry()->getAllocator();
    gfx::DescriptorSetLayout* layout = allocator.getLayoutPool(effect->getDescriptorSetLayoutId(0))->getLayout();
    // Built from the current work group size, so setWorkGroupSize can rebuild with a new one; the
    // render size is passed with its two values.
    pipeline = gfx::createComputePipeline(
        computePass, effect->getShader(gfx::ShaderStage::Compute)->getModule(), &layout, 1, workGroupSize[0],
        workGroupSize[1], workGroupSize[2], renderSize, 2);
}

void ClusteredLightCullerRoutine::setWorkGroupSize(uint32_t x, uint32_t y, uint32_t z)
{
    // An unchanged size changes nothing.
    if (workGroupSize[0] == x && workGroupSize[1] == y && workGroupSize[2] == z)
        return;
    workGroupSize[0] = x;
    workGroupSize[1] = y;
    workGroupSize[2] = z;
    // Before createPipelines, or after a refused effect, the size is only stored and is used when
    // a pipeline is first built.
    if (!pipeline)
        return;
    // The old pipeline is stamped with the current frame because a frame in flight may still run
    // it.
    retiredPipelines.push_back(RetiredPipeline{pipeline, frameCounter});
    createPipeline();
}

void ClusteredLightCullerRoutine::releaseRetiredPipelines(bool all)
{
    auto it = retiredPipelines.begin();
    while (it != retiredPipelines.end())
    {
        // The same age rule as the retired recordings: a pipeline stamped at 10 is destroyed by
        // the update that sees 15; with `all` set, age is ignored, as release needs.
        if (all || it->frame + kPipelineReleaseDelay < frameCounter)
        {
            gfx::destroyComputePipeline(computePass, it->pipeline);
            it = retiredPipelines.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void ClusteredLightCullerRoutine::release()
{
    // Does nothing before init or after an earlier release, since the pass is nulled at the end.
    if (!computePass)
        return;
    releaseRetiredPipelines(true);
    if (pipeline)
        gfx::destroyComputePipeline(computePass, pipeline);
    // A descriptor set is allocated only after the effect was accepted, so effect is set whenever
    // one exists.
    if (descriptorSet)
        effect->freeDescriptorSets(0, &descriptorSet, 1);
    pipeline = nullptr;
    descriptorSet = nullptr;
    computePass = nullptr;
}

bool ClusteredLightCullerRoutine::setInputConnection(const RoutineConnection&, gfx::Attachment*)
{
    // The routine takes no input, so every connection is refused.
    return false;
}

gfx::Attachment* ClusteredLightCullerRoutine::getOutputConnection(const RoutineConnection& connection)
{
    // Only the light-data connection gets the cluster buffer; any other is logged and gets null.
    if (connection.semantic == ConnectionSemantic::LightData)
        return gfx::getOutputAttachment(computePass, 0);
    logUnhandledConnection(connection);
    return nullptr;
}


uint32_t ClusteredLightCullerRoutine::getDispatchGroupCount() const
{
    // The tile count, from the grid size written at init.
    const uint32_t clusters = header.words[8] * header.words[9] * header.words[10];
    // Rounded up so a partial group covers the last tiles: 8160 tiles with a group width of 64
    // give 127.5, so 128 groups.
    return static_cast<uint32_t>(std::ceil(static_cast<float>(clusters) / static_cast<float>(workGroupSize[0])));
}

// The lights go up here, on the main thread, rather than in the stage callback: per-frame buffer
// writes are recorded into the device's one copy command buffer, which the stage workers must not share.
void ClusteredLightCullerRoutine::update(const ViewList& views)
{
    // A copy of view 0 is kept; only the first view's lights are gathered.
    frame = *views.views[0];
    grid.update(frame);
    // Runs before the pass check, so retired pipelines age and the counter advances on every
    // update.
    releaseRetiredPipelines(false);
    ++frameCounter;
    if (!computePass)
        return;
    gfx::Device* device = renderer->getRegistry()->getDevice();
    packVisibleLights(grid, frame.view, maxLights, ShadowInfoCapacity, upload);
    // Warns once per change in the left-out count rather than every frame; returning to 0 resets
    // it silently, so a later overflow warns again.
    if (upload.leftOut != reportedLeftOut)
    {
        if (upload.leftOut > 0)
            Logger::instance().log(LogLevel::Warning, 2048,
                                   "%s: %llu visible lights left out, past the room of the light buffers",
                                   getName(), static_cast<unsigned long long>(upload.leftOut));
        reportedLeftOut = upload.leftOut;
    }
    // Only the counts in words 0 to 7 change; words 8 to 15 keep the tile grid from init.
    std::copy(upload.header.words, upload.header.words + 8, header.words);
    std::memcpy(gfx::getFrameData(device, headerBuffer.buffer), &header, sizeof(header));

    // With no light, one zeroed record and sphere still go up: the buffers are never read empty.
    static const LightRecord noRecord{};
    static const LightSphere noSphere{};
    if (upload.records.empty())
        gfx::updateBuffer(device, lights.buffer, 0, sizeof(LightRecord), &noRecord);
    else
        gfx::updateBuffer(device, lights.buffer, 0, upload.records.size() * sizeof(LightRecord),
                          upload.records.data());
    if (upload.spheres.empty())
        gfx::updateBuffer(device, spheres.buffer, 0, sizeof(LightSphere), &noSphere);
    else
        gfx::updateBuffer(device, spheres.buffer, 0, upload.spheres.size() * sizeof(LightSphere),
                          upload.spheres.data());
    // Without shadowed lights nothing is uploaded, and the buffer keeps its earlier contents.
    if (!upload.shadowInfos.empty())
        gfx::updateBuffer(device, shadowInfo.buffer, 0, upload.shadowInfos.size() * sizeof(ShadowInfo),
                          upload.shadowInfos.data());
}

void ClusteredLightCullerRoutine::execute()
{
    if (!pipeline)
        return;
    gfx::CommandList* recording = gfx::beginComputeRecording(computePass);
    // One dispatch of the tile groups along x, with set 0 and its four zero offsets.
    gfx::recordDispatch(pipeline, recording, getDispatchGroupCount(), 1, 1, 1, &descriptorSet, 4, dynamicOffsets);
    gfx::executeComputeRecording(computePass, recording);
}
