#pragma once

// The set-0 bindings of the lit routines (opaque, transparent, translucent), in three binding sets
// chosen per effect by its number of set-0 bindings: the technique set (the technique block only),
// the light set (technique, light header, light records, the clusters or a stand-in) and the full set
// (those, then the shadow infos, the shadow block and four shadow maps). The light and full sets are
// one layout in every chain.
// The lists only say what to write; each effect's set 0 is written when it is first drawn.

#include "LightListBuffer.h"
#include "content/shaders/common/litLayout.glsl"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RoutineBindingSet.h"
#include "renderpipeline/SharedData.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gfx
{
class GraphicsPass;
}

// The shadow maps the lit effects take at set 0 binding 6 in every chain; a chain with fewer binds its
// last map again in the slots past its own. The count is the shaders' (common/litLayout.glsl).
constexpr uint32_t LitShadowMapCount = LIT_SHADOW_MAP_COUNT;

// The light records' first 256, bound again as a uniform block at set 0 binding 7.
constexpr uint64_t LitUniformRecordsSize = LitUniformLightRecords * LightListBuffer::RecordSize;

// Where a lit routine's pass takes its light data and shadow maps.
struct LitInputSlots
{
    uint32_t lightDataFlags = 0; // bit 0: the culler's clusters; bit 1: the light list
    uint32_t shadowMapCount = 0;
    uint32_t lightDataSlot = 0;
    uint32_t firstShadowSlot = 0;
};

// The routine's light data (when clustered) at slot firstSlot, the first past the pass's own, then its
// shadow maps.
LitInputSlots makeLitInputSlots(const RoutineInitContext& context, uint32_t firstSlot);

// The light-data slot (when clustered) and the shadow-map slots, for createGraphicsPass.
std::vector<gfx::InputSlotDesc> litInputSlotDescs(const LitInputSlots& slots);

// Where a lit pass takes an input of the kinds every lit routine takes: depth at 0, colour at 1, the
// light data and the shadow maps at their slots.
struct LitInputSlot
{
    std::optional<uint32_t> slot;
    // Light data offered to a pass that reads the light list instead is refused without a word; any
    // other input without a slot is a case the routine does not handle.
    bool refusedQuietly = false;
};
LitInputSlot findLitInputSlot(const LitInputSlots& slots, const RoutineConnection& connection);

class LitBindingSets
{
  public:
    void setRegistry(ts::ResourceRegistry* registry);
    // The light and full sets draw with lit, the technique set with techniqueOnly.
    void setStates(const RoutinePassState& lit, const RoutinePassState& techniqueOnly);
    // The lists from the shared records and the pass's inputs; `extraUniforms` and `extraImages` come
    // into every set (the translucent routine's chain), uniforms kept in binding order.
    void describe(SharedDataMap& sharedData, gfx::GraphicsPass* pass, const LitInputSlots& slots,
                  const std::vector<RoutineUniformBinding>& extraUniforms = {},
                  const std::vector<RoutineImageBinding>& extraImages = {});
    void release();

    // In the draw context's order: light, full, technique.
    RoutineBindingSet* const* sets() { return order; }

    RoutineBindingSet lightSet;
    RoutineBindingSet fullSet;
    RoutineBindingSet techniqueSet;

  private:
    RoutineBindingSet* order[3] = {&lightSet, &fullSet, &techniqueSet};
};
