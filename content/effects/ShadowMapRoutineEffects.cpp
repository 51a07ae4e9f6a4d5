// The shadow casters: solid ones, and alpha-tested ones whose cut-out texels cast no shadow.

#include "content/effects/EffectTable.h"

namespace ts::content
{

namespace
{

EffectDesc casterEffect(const std::string& name, const std::string& vertexShader, const std::string& fragmentShader)
{
    EffectDesc effect;
    effect.name = name;
    effect.vertexShader = vertexShader;
    effect.fragmentShader = fragmentShader;
    effect.vertexLayout = sceneVertexLayout();
    effect.bindings = {
        {0, 0, kDynamicUniform, kVertex}, // the cascade's technique block
        {1, 0, kDynamicUniform, kVertex}, // item record
        {1, 1, kDynamicUniform, kVertex}, // light-space record
    };
    return effect;
}

} // namespace

std::vector<EffectDesc> shadowMapRoutineEffects()
{
    EffectDesc foliage = casterEffect("shadowCasterFoliage", "ShadowMapRoutine/shadowCasterFoliage.vert.spv",
                                      "ShadowMapRoutine/shadowCasterFoliage.frag.spv");
    foliage.bindings.push_back({2, 0, kImage, kFragment}); // the cut-out's alpha
    return {
        casterEffect("shadowCaster", "ShadowMapRoutine/shadowCaster.vert.spv", "ShadowMapRoutine/depthOnly.frag.spv"),
        foliage,
    };
}

} // namespace ts::content
