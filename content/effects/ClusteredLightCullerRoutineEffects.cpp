// The light culling into screen-tile clusters, one effect for every chain with clustered lights.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> clusteredLightCullerRoutineEffects()
{
    EffectDesc effect;
    effect.name = "ClusteredLightCullingCompute";
    effect.computeShader = "ClusteredLightCullerRoutine/clusteredLightCulling.comp.spv";
    effect.bindings = {
        {0, 0, kDynamicUniform, kCompute}, // technique block
        {0, 1, kDynamicStorage, kCompute}, // light header
        {0, 2, kDynamicStorage, kCompute}, // light spheres
        {0, 3, kDynamicStorage, kCompute}, // clusters
    };
    return {effect};
}

} // namespace ts::content
