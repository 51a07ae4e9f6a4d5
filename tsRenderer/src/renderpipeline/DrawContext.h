#pragma once

// What a geometry routine hands its render-set processor when it records, and the draw lists the
// processors fill for gfx::recordDraws. Every scene draw binds set 0 = the routine's set for the
// draw's effect, set 1 = the render set's object set (item records at binding 0, view records at
// binding 1), set 2 = the material's own set when it has one; the dynamic offsets follow in the
// same order.

#include "RenderSet.h"
#include "gfx/Gfx.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ts
{
class Effect;
}
class GraphicsPipelineCache;
class RoutineBindingSet;
struct RoutineEffectBinding;

struct DrawContext
{
    // One set (depth pre-pass, UI, debug draw), or three in the order light set, full set,
    // technique set (opaque, transparent, translucent).
    RoutineBindingSet* const* bindingSets = nullptr;
    uint32_t bindingSetCount = 0;
    GraphicsPipelineCache* pipelineCache = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    // Set-0 bindings every effect of the routine has before its own (2 for the translucent routine).
    uint32_t baseBindingCount = 0;
    // The effect a material's effect is drawn with, a variant with the same sets and vertex layout
    // (the opaque routine's separate-ambient surfaces); unset: the material's own.
    std::function<ts::Effect*(ts::Effect*)> drawnEffect = nullptr;
};

// With three binding sets, by the number n of the effect's set-0 bindings over the base count b:
// b + 1 the technique set, b + 3 or b + 4 the light set, anything else the full set.
RoutineBindingSet& chooseBindingSet(const DrawContext& context, ts::Effect* effect);

// Whether the element's material holds its own set (set 2) when the effect declares one: a draw
// without it would bind fewer sets than the effect's pipeline takes, so it is left out.
bool materialHoldsItsSet(const RenderElement& element, const ts::Effect& effect);

// The visible bit and the view's bit.
inline bool isVisibleInView(const RenderElement& element, uint64_t view)
{
    const uint32_t mask = 0x40000000u | (1u << (view & 31));
    return (*element.visibility & mask) == mask;
}

class DrawCallLists
{
  public:
    void clear();
    void reserve(uint64_t draws);
    // One draw of the element: its mesh, its sets and offsets (the effect binding's, the object set
    // with the item and view record offsets, the material's set 2) and its dynamic-state record.
    void append(const RenderElement& element, const RoutineEffectBinding& binding,
                gfx::DescriptorSet* objectSet, const UniformRecordBuffer& items,
                const UniformRecordBuffer& views, const gfx::DynamicState* dynamicState);
    uint64_t size() const { return indexCounts.size(); }
    // setDynamicStates, then recordDraws of every draw appended.
    void record(gfx::GraphicsPipeline* pipeline, gfx::CommandList* list);
    // setDynamicStates, then one indirect draw per draw appended, from record firstRecord on.
    void recordIndirect(gfx::GraphicsPipeline* pipeline, gfx::CommandList* list,
                        gfx::IndirectDrawBuffer* buffer, uint64_t firstRecord);

    std::vector<uint32_t> indexCounts;
    std::vector<gfx::Buffer*> vertexBuffers;
    std::vector<gfx::Buffer*> indexBuffers;
    std::vector<gfx::DescriptorSet*> descriptorSets;
    std::vector<uint32_t> dynamicOffsets;
    std::vector<uint32_t> firstIndices;
    std::vector<uint32_t> baseVertices;
    std::vector<gfx::DynamicState> dynamicStates;
};
