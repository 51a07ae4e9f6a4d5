// The light culling into screen-tile clusters: one effect with the lights in storage buffers, one
// with them in uniform buffers (the low-end pipeline's 256 lights).

#include "content/effects/EffectTable.h"

namespace ts::content
{

namespace
{

EffectDesc cullingEffect(const std::string& name, const std::string& shader, uint32_t sphereType)
{
    EffectDesc effect;
    effect.name = name;
    effect.computeShader = shader;
    effect.bindings = {
        {0, 0, kDynamicUniform, kCompute}, // technique block
        {0, 1, kDynamicStorage, kCompute}, // light header
        {0, 2, sphereType, kCompute},      // light spheres
        {0, 3, kDynamicStorage, kCompute}, // clusters
    };
    return effect;
}

} // namespace

std::vector<EffectDesc> clusteredLightCullerRoutineEffects()
{
    return {
        cullingEffect("ClusteredLightCullingCompute", "ClusteredLightCullerRoutine/clusteredLightCulling.comp.spv",
                      kDynamicStorage),
        cullingEffect("ClusteredLightCullingComputeUniform",
                      "ClusteredLightCullerRoutine/clusteredLightCullingUniform.comp.spv", kDynamicUniform),
    };
}

} // namespace ts::content
