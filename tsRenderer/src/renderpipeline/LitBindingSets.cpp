/*
 * Turns a lit routine's light-data flags and shadow-map count into input slot numbers, and fills
 * the three binding sets' uniform and image lists from the shared records. makeLitInputSlots
 * computes the slot numbers once. Its result feeds three callers: litInputSlotDescs when the pass
 * is created, findLitInputSlot when each connection arrives, and describe when pipelines are
 * built. describe reads the pass's attachments at the light-data slot and the shadow slots.
 * setRegistry, setStates and release each walk the same three sets through the order array.
 */
#include "renderpipeline/LitBindingSets.h"

#include "Sampler.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/ShadowMapRoutine.h"

#include <algorithm>

LitInputSlots makeLitInputSlots(const RoutineInitContext& context, uint32_t firstSlot)
{
    LitInputSlots slots;
    slots.lightDataFlags = context.lightDataFlags;
    slots.shadowMapCount = context.shadowMapCount;
    // With bit 0 set, the cluster slot sits at firstSlot and the maps start one later; without it
    // the maps start at firstSlot itself. Example: firstSlot 2 with bit 0 gives lightDataSlot 2
    // and firstShadowSlot 3.
    slots.firstShadowSlot = firstSlot + ((slots.lightDataFlags & 1) ? 1 : 0);
    // Always one below firstShadowSlot; it is only read (here and in describe) when bit 0 is set.
    slots.lightDataSlot = slots.firstShadowSlot - 1;
    return slots;
}

std::vector<gfx::InputSlotDesc> litInputSlotDescs(const LitInputSlots& slots)
{
    std::vector<gfx::InputSlotDesc> descs;
    // The order follows the slot numbers above: the cluster buffer first, then one sampled image
    // per shadow map.
    if (slots.lightDataFlags & 1)
        descs.push_back({gfx::SlotKind::StorageBuffer, gfx::ShaderStage::Fragment, gfx::AccessKind::Read});
    for (uint32_t i = 0; i < slots.shadowMapCount; ++i)
        descs.push_back({gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read});
    return descs;
}

LitInputSlot findLitInputSlot(const LitInputSlots& slots, const RoutineConnection& connection)
{
    // Depth and colour are always the pass's own attachments 0 and 1, whatever the flags.
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        return {0};
    case ConnectionSemantic::Color:
        return {1};
    case ConnectionSemantic::LightData:
        // A pass without bit 0 gets no slot for light data, and the refusal is flagged so the
        // caller logs nothing.
        if (!(slots.lightDataFlags & 1))
            return {std::nullopt, true};
        return {slots.lightDataSlot};
    case ConnectionSemantic::ShadowMap:
        // A map past the ones the pass reads has no slot.
        if (connection.index >= slots.shadowMapCount)
            return {};
        // Example: firstShadowSlot 3 and index 1 give slot 4.
        return {slots.firstShadowSlot + connection.index};
    // Any other semantic gets no slot and is not quiet, so the caller treats it as unhandled.
    default:
        return {};
    }
}

void LitBindingSets::setRegistry(ts::ResourceRegistry* registry)
{
    for (RoutineBindingSet* set : order)
        set->registry = registry;
}

void LitBindingSets::setStates(const RoutinePassState& lit, const RoutinePassState& techniqueOnly)
{
    lightSet.state = lit;
    fullSet.state = lit;
    techniqueSet.state = techniqueOnly;
}

void LitBindingSets::describe(SharedDataMap& sharedData, gfx::GraphicsPass* pass, const LitInputSlots& slots,
                              const std::vector<RoutineUniformBinding>& extraUniforms,
                              const std::vector<RoutineImageBinding>& extraImages)
{
    constexpr uint32_t uniformDynamic = gfx::DescriptorType::UniformBufferDynamic;
    constexpr uint32_t storageDynamic = gfx::DescriptorType::StorageBufferDynamic;
    // The technique data is fetched with at and is required; the light and shadow data below are
    // looked up with find and may be absent.
    const auto* technique = static_cast<SharedTechniqueData*>(sharedData.at(sinkSharedCommonTechniqueData()));
    // Binding 0, the technique block over its whole buffer, opens every set.
    std::vector<RoutineUniformBinding> techniqueOnly = {
        {0, technique->buffer->buffer, technique->buffer->size, 0, uniformDynamic}};
    std::vector<RoutineUniformBinding> light = techniqueOnly;
    std::vector<RoutineUniformBinding> full;
    std::vector<RoutineImageBinding> fullImages;

    // One layout for every chain: the lights are always read from storage buffers, the clusters'
    // binding holds a stand-in where the chain reads the light list (whose header has an empty grid,
    // so the shaders never read it), and the four shadow-map slots repeat the chain's last map.
    // Binding 7 is the records' first 256 as a uniform block, which the cluster loop reads while
    // every record fits in it (software devices read uniform blocks much faster).
    auto lightData = sharedData.find(sinkSharedCommonLightData());
    // Either bit (clusters or light list) adds the light bindings; without light data the light
    // set stays the technique binding alone.
    if ((slots.lightDataFlags & 3) && lightData != sharedData.end())
    {
        const auto* data = static_cast<CommonLightData*>(lightData->second);
        light.push_back({1, data->header->buffer, data->header->size, 0, storageDynamic});
        light.push_back({2, data->lights->buffer, data->lights->size, 0, storageDynamic});
        // Clamped, so a records buffer smaller than LitUniformRecordsSize binds only its own size.
        light.push_back({7, data->lights->buffer, std::min(data->lights->size, LitUniformRecordsSize), 0,
                         uniformDynamic});
        if (slots.lightDataFlags & 1)
        {
            // The cluster attachment keeps its own buffer offset, unlike the other bindings, which
            // all start at 0.
            const gfx::AttachmentDesc clusters = gfx::getAttachmentDesc(pass, slots.lightDataSlot);
            light.push_back({3, clusters.buffer.buffer, clusters.buffer.size, clusters.buffer.offset, storageDynamic});
        }
        else
        {
            light.push_back({3, data->lights->buffer, data->lights->size, 0, storageDynamic});
        }
        // The full set starts as a copy of the light set, so it holds every light binding before
        // the shadow ones.
        full = light;
        auto shadowData = sharedData.find(sinkSharedShadowMapData());
        // Both a count above zero and shared shadow data are needed; lacking either, the full set
        // equals the light set.
        if (slots.shadowMapCount > 0 && shadowData != sharedData.end())
        {
            const auto* shadow = static_cast<ShadowMapData*>(shadowData->second);
            // The shadow infos come from the light data, the shadow block from the shadow data.
            full.push_back({4, data->shadowInfo->buffer, data->shadowInfo->size, 0, storageDynamic});
            full.push_back({5, shadow->buffer->buffer, shadow->buffer->size, 0, uniformDynamic});
            RoutineImageBinding maps{6, 0, {}};
            // Writes max(count, LitShadowMapCount) images. Example: 1 map and a constant of 4 give
            // i = 0..3, all clamped to firstShadowSlot; with more maps than the constant, each map
            // gets its own entry.
            for (uint32_t i = 0; i < std::max(slots.shadowMapCount, LitShadowMapCount); ++i)
            {
                // shadowMapCount - 1 cannot wrap, because this branch requires shadowMapCount > 0.
                const uint32_t slot = slots.firstShadowSlot + std::min(i, slots.shadowMapCount - 1);
                maps.images.push_back(
                    RoutineImage{gfx::getAttachmentImage(pass, slot).view, shadow->sampler->getSampler()});
            }
            fullImages.push_back(maps);
        }
    }
    else
    {
        // Without light data the full set is the technique binding alone and has no images.
        full = light;
    }

    // The lists are taken by value, so each set gets its own copy with the extras merged in.
    const auto finish = [&](RoutineBindingSet& set, std::vector<RoutineUniformBinding> uniforms,
                            std::vector<RoutineImageBinding> images)
    {
        uniforms.insert(uniforms.end(), extraUniforms.begin(), extraUniforms.end());
        // stable_sort keeps entries with equal binding numbers in their order: the base list
        // first, then the extras.
        std::stable_sort(uniforms.begin(), uniforms.end(),
                         [](const RoutineUniformBinding& a, const RoutineUniformBinding& b)
                         { return a.binding < b.binding; });
        // Extra images go in front of the set's own images and are not sorted.
        images.insert(images.begin(), extraImages.begin(), extraImages.end());
        set.uniformBindings = std::move(uniforms);
        set.imageBindings = std::move(images);
    };
    // The technique set gets only the extra images.
    finish(techniqueSet, techniqueOnly, {});
    finish(lightSet, light, {});
    finish(fullSet, full, fullImages);
}

void LitBindingSets::release()
{
    // Releases all three sets through the same order array.
    for (RoutineBindingSet* set : order)
        set->release();
}
