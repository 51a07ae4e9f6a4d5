/*
 * Picks which of a routine's binding sets an effect draws with, tests whether a material supplies
 * the set-2 descriptor set its effect declares, and gathers draws into flat arrays that gfx
 * records in a single call. append grows the per-draw arrays by one entry each, but grows the
 * descriptor-set and dynamic-offset arrays by a varying amount per draw. Those two must therefore
 * be read in append order. clear empties every array before the next batch, and reserve sizes them
 * up front.
 */
#include "renderpipeline/DrawContext.h"

#include "Effect.h"
#include "Material.h"
#include "Mesh.h"
#include "ResourcePool.h"
#include "renderpipeline/RoutineBindingSet.h"

#include <cstring>

RoutineBindingSet& chooseBindingSet(const DrawContext& context, ts::Effect* effect)
{
    // Any count under three, the single set of a pre-pass, UI or debug routine included, takes the
    // first set whatever the effect is.
    if (context.bindingSetCount < 3)
        return *context.bindingSets[0];
    // With b = 2, as in the translucent routine: n = 3 selects the technique set [2], n = 5 or 6
    // selects the light set [0], and n = 4 or 7 falls through to the full set [1].
    const uint32_t n = effect->getBindingCount(0);
    const uint32_t b = context.baseBindingCount;
    if (n == b + 1)
        return *context.bindingSets[2];
    if (n == b + 3 || n == b + 4)
        return *context.bindingSets[0];
    return *context.bindingSets[1];
}

bool materialHoldsItsSet(const RenderElement& element, const ts::Effect& effect)
{
    return effect.getBindingCount(2) == 0 || element.material->getDescriptorSet(2) != nullptr;
}

// std::vector::clear keeps capacity, so arrays reserved once are reused frame after frame without
// reallocating.
void DrawCallLists::clear()
{
    indexCounts.clear();
    vertexBuffers.clear();
    indexBuffers.clear();
    descriptorSets.clear();
    dynamicOffsets.clear();
    firstIndices.clear();
    baseVertices.clear();
    dynamicStates.clear();
}

void DrawCallLists::reserve(uint64_t draws)
{
    indexCounts.reserve(draws);
    vertexBuffers.reserve(draws);
    indexBuffers.reserve(draws);
    // Allows three sets per draw (the binding's, the object set, the material's) and four offsets
    // per draw; these are hints, and push_back still grows past them.
    descriptorSets.reserve(draws * 3);
    dynamicOffsets.reserve(draws * 4);
    firstIndices.reserve(draws);
    baseVertices.reserve(draws);
    dynamicStates.reserve(draws);
}

void DrawCallLists::append(const RenderElement& element, const RoutineEffectBinding& binding,
                           gfx::DescriptorSet* objectSet, const UniformRecordBuffer& items,
                           const UniformRecordBuffer& views, const gfx::DynamicState* dynamicState)
{
    const ts::Mesh& mesh = *element.mesh;
    indexCounts.push_back(static_cast<uint32_t>(mesh.getIndexCount()));
    vertexBuffers.push_back(mesh.getVertexBuffer()->getBuffer());
    indexBuffers.push_back(mesh.getIndexBuffer()->getBuffer());
    firstIndices.push_back(static_cast<uint32_t>(mesh.getFirstIndex()));
    baseVertices.push_back(static_cast<uint32_t>(mesh.getBaseVertex()));
    // With no dynamic state given, the draw gets a zero-initialised record, so every draw has
    // exactly one entry in this array.
    gfx::DynamicState state{};
    if (dynamicState)
        std::memcpy(&state, dynamicState, sizeof(state));
    dynamicStates.push_back(state);

    // Sets and offsets go in binding order: the effect binding's set 0, then object set 1, then
    // the material's set 2.
    if (binding.descriptorSet)
        descriptorSets.push_back(binding.descriptorSet);
    dynamicOffsets.insert(dynamicOffsets.end(), binding.dynamicOffsets,
                          binding.dynamicOffsets + binding.dynamicOffsetCount);
    if (objectSet)
    {
        descriptorSets.push_back(objectSet);
        // These are byte offsets: record index 5 with a 256-byte stride gives 1280.
        dynamicOffsets.push_back(element.objectRecordIndex * items.stride);
        dynamicOffsets.push_back(element.viewRecordIndex * views.stride);
    }
    if (gfx::DescriptorSet* own = element.material->getDescriptorSet(2))
        descriptorSets.push_back(own);
}

void DrawCallLists::record(gfx::GraphicsPipeline* pipeline, gfx::CommandList* list)
{
    // Sets the dynamic states before recording, then records every appended draw in one call sized
    // by indexCounts.
    gfx::setDynamicStates(pipeline, dynamicStates.data());
    gfx::recordDraws(pipeline, list, indexCounts.size(), indexCounts.data(), vertexBuffers.data(),
                     indexBuffers.data(), descriptorSets.data(), dynamicOffsets.data(), firstIndices.data(),
                     baseVertices.data());
}

void DrawCallLists::recordIndirect(gfx::GraphicsPipeline* pipeline, gfx::CommandList* list,
                                   gfx::IndirectDrawBuffer* buffer, uint64_t firstRecord)
{
    gfx::setDynamicStates(pipeline, dynamicStates.data());
    gfx::recordIndirectDraws(pipeline, list, indexCounts.size(), indexCounts.data(), vertexBuffers.data(),
                             indexBuffers.data(), descriptorSets.data(), dynamicOffsets.data(), buffer,
                             firstRecord);
}
