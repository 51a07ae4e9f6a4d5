#include "renderpipeline/ShadowCasterProcessor.h"

#include "Effect.h"
#include "Material.h"
#include "ObjectUniformBuffers.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RoutineBindingSet.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr uint32_t kVisibleBit = 0x40000000u;

} // namespace

ShadowCasterProcessor::ShadowCasterProcessor(int32_t minDraws, bool indirect)
    : minDrawCapacity(static_cast<uint64_t>(std::max(minDraws, 0))), allowIndirect(indirect)
{
}

void ShadowCasterProcessor::addRenderSets(uint64_t count, RenderSet* const* added, ts::ResourceRegistry* registry)
{
    device = registry->getDevice();
    uint64_t largest = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        RenderSet& set = *added[i];
        SetState& state = sets.add(set);
        state.cascades.resize(cascadePasses.size());
        for (CascadeState& cascade : state.cascades)
        {
            ObjectUniformBuffers::createRecordBuffer(registry, LightSpaceRecordSize,
                                                     static_cast<uint32_t>(set.capacity), cascade.lightSpace);
            if (isIndirect(set))
                cascade.indirectBuffer = gfx::createIndirectDrawBuffer(device, set.capacity);
            else
                cascade.visibility.assign(set.capacity, 0);
        }
        largest = std::max(largest, set.capacity);
    }
    lists.reserve(std::max(minDrawCapacity, largest));
}

void ShadowCasterProcessor::releaseSetState(RenderSet& set, SetState& state, ts::ResourceRegistry* registry)
{
    for (size_t c = 0; c < state.cascades.size(); ++c)
    {
        CascadeState& cascade = state.cascades[c];
        freeObjectSets(cascade.objectSets);
        if (cascade.indirectBuffer)
            gfx::destroyIndirectDrawBuffer(registry->getDevice(), cascade.indirectBuffer);
        if (cascade.recording && isIndirect(set))
            gfx::freeRecording(cascadePasses[c], cascade.recording);
        if (cascade.lightSpace.pool)
        {
            cascade.lightSpace.pool->release();
            registry->destroyResourcePool(cascade.lightSpace.pool);
        }
        cascade = CascadeState{};
    }
}

void ShadowCasterProcessor::removeRenderSets(uint64_t count, RenderSet* const* removed,
                                             ts::ResourceRegistry* registry)
{
    for (uint64_t i = 0; i < count; ++i)
        if (std::unique_ptr<SetState> state = sets.remove(*removed[i]))
            releaseSetState(*removed[i], *state, registry);
}

void ShadowCasterProcessor::releaseAll(ts::ResourceRegistry* registry)
{
    std::vector<RenderSet*> all;
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
            all.push_back(entry.set);
    removeRenderSets(all.size(), all.data(), registry);
    while (!retired.empty())
    {
        gfx::freeRecording(retired.front().pass, retired.front().recording);
        retired.pop_front();
    }
}

void ShadowCasterProcessor::updateObjectDescriptorSets(ts::ResourceRegistry* registry)
{
    sets.forEachChanged(
        [&](RenderSet& set, SetState& state, const RenderBatch* batches, uint64_t batchCount)
        {
            for (size_t c = 0; c < state.cascades.size(); ++c)
            {
                CascadeState& cascade = state.cascades[c];
                makeObjectSets(registry, *set.objectRecords, cascade.lightSpace, batches, batchCount,
                               cascade.objectSets);
                // An indirect set whose elements changed is recorded again; the old recording may
                // still run in a frame in flight.
                if (cascade.recording && isIndirect(set))
                {
                    retired.push_back(RetiredRecording{cascadePasses[c], cascade.recording, frameCounter});
                    cascade.recording = nullptr;
                }
            }
        });
    while (!retired.empty() && retired.front().frame + RecordingReleaseDelay < frameCounter)
    {
        gfx::freeRecording(retired.front().pass, retired.front().recording);
        retired.pop_front();
    }
    ++frameCounter;

    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            state.batches = state.batcher.getBatches(&state.batchCount);
            for (CascadeState& cascade : state.cascades)
                cascade.frameRecords = static_cast<uint8_t*>(gfx::getFrameData(device, cascade.lightSpace.buffer));
        }
}

void ShadowCasterProcessor::writeLightSpaceRecords(uint64_t cascadeIndex, const Mat4& lightClip)
{
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            CascadeState& cascade = state.cascades[cascadeIndex];
            uint64_t k = 0;
            for (uint64_t b = 0; b < state.batchCount; ++b)
                for (uint64_t i = 0; i < state.batches[b].count; ++i, ++k)
                {
                    Mat4 transform;
                    std::memcpy(transform.m, entry.set->elementOf(state.batches[b].handles[i]).transform,
                                sizeof(transform.m));
                    const Mat4 record = math::multiply(lightClip, transform);
                    std::memcpy(cascade.frameRecords + k * cascade.lightSpace.stride, record.m, sizeof(record.m));
                }
        }
}

void ShadowCasterProcessor::writeVisibility(RenderSet& set, SetState& state, uint64_t cascadeIndex,
                                            const Frustum& frustum)
{
    CascadeState& cascade = state.cascades[cascadeIndex];
    uint32_t* words = nullptr;
    uint64_t stride = 1;
    if (isIndirect(set))
    {
        words = gfx::getIndirectInstanceCounts(device, cascade.indirectBuffer);
        stride = gfx::getIndirectDrawStride();
    }
    else
    {
        words = cascade.visibility.data();
    }
    // A hidden object casts no shadow; a shown one where the cascade's light frustum holds it.
    writeBatchVisibility(set, state.batcher, words, stride,
                         [&](const RenderElement& element) {
                             return (*element.visibility & kVisibleBit) != 0 &&
                                    frustum.intersectsSphere(element.bounds);
                         });
}

void ShadowCasterProcessor::recordSet(SetState& state, RenderSet& set, const DrawContext& context,
                                      uint64_t cascadeIndex)
{
    CascadeState& cascade = state.cascades[cascadeIndex];
    const bool indirect = isIndirect(set);
    cascade.recording = indirect ? gfx::beginRecordingAllFrames(context.pass) : gfx::beginRecording(context.pass);
    const UniformRecordBuffer& items = *set.objectRecords;
    uint64_t batchCount = 0;
    const RenderBatch* batches = state.batcher.getBatches(&batchCount);
    uint64_t base = 0;
    for (uint64_t b = 0; b < batchCount; ++b)
    {
        const RenderBatch& batch = batches[b];
        auto* effect = reinterpret_cast<ts::Effect*>(batch.key);
        if (!effect) // elements of a material without an effect are never drawn
        {
            base += batch.count;
            continue;
        }
        RoutineEffectBinding* binding = context.bindingSets[0]->getEffectBinding(effect);
        if (!binding) // an effect that does not fit the routine's bindings
        {
            base += batch.count;
            continue;
        }
        auto objectSet = cascade.objectSets.find(effect);
        gfx::DescriptorSet* object = objectSet == cascade.objectSets.end() ? nullptr : objectSet->second;
        lists.clear();
        lists.reserve(batch.count);
        for (uint64_t i = 0; i < batch.count; ++i)
        {
            if (!indirect && cascade.visibility[base + i] == 0)
                continue;
            const RenderElement& element = set.elementOf(batch.handles[i]);
            lists.append(element, *binding, object, items, cascade.lightSpace,
                         static_cast<const gfx::DynamicState*>(element.material->getParameters()));
            // The light-space record is the element's place in batch order, not its view record.
            if (object)
                lists.dynamicOffsets.back() = static_cast<uint32_t>((base + i) * cascade.lightSpace.stride);
        }
        if (lists.size() > 0)
        {
            gfx::GraphicsPipeline* pipeline =
                context.pipelineCache->getPipeline(effect, *binding, set.elementOf(batch.handles[0]));
            if (indirect)
                lists.recordIndirect(pipeline, cascade.recording, cascade.indirectBuffer, base);
            else
                lists.record(pipeline, cascade.recording);
        }
        base += batch.count;
    }
    gfx::endRecording(context.pass, cascade.recording);
}

void ShadowCasterProcessor::execute(const DrawContext& context, uint64_t cascadeIndex, const Frustum& frustum)
{
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            writeVisibility(*entry.set, state, cascadeIndex, frustum);
            if (!isIndirect(*entry.set) || !state.cascades[cascadeIndex].recording)
                recordSet(state, *entry.set, context, cascadeIndex);
            gfx::executeRecording(context.pass, state.cascades[cascadeIndex].recording);
        }
}
