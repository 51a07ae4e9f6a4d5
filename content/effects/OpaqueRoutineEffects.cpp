// The lit surfaces of the opaque routine, solid and alpha-tested (foliage): one set-0 layout that
// every chain fills (technique, light header, light records, clusters, shadow infos, the shadow block,
// four shadow maps and the first 256 light records as a uniform block), the shaders choosing from the
// bound light data and shadow infos what they read. Materials name the plain ones; where the opaque
// pass has the targets for them (the high-end chain), the routine draws each as its "SeparateAmbient"
// variant, which writes the ambient term and the packed normal apart for the ambient occlusion.

#include "content/effects/EffectTable.h"

namespace ts::content
{

EffectDesc litEffect(const std::string& name, const std::string& fragmentShader)
{
    EffectDesc effect;
    effect.name = name;
    effect.vertexShader = "OpaqueRoutine/lit.vert.spv";
    effect.fragmentShader = fragmentShader;
    effect.vertexLayout = sceneVertexLayout();
    effect.bindings = {
        {0, 0, kDynamicUniform, kFragment},              // technique block
        {0, 1, kDynamicStorage, kFragment},              // light header
        {0, 2, kDynamicStorage, kFragment},              // light records
        {0, 3, kDynamicStorage, kFragment},              // clusters
        {0, 4, kDynamicStorage, kFragment},              // shadow infos
        {0, 5, kDynamicUniform, kFragment},              // shadow block
        {0, 6, kImage, kFragment, kLitShadowMapCount},   // shadow maps
        {0, 7, kDynamicUniform, kFragment},              // the first 256 light records
        {1, 0, kDynamicUniform, kVertex},                // item record
        {1, 1, kDynamicUniform, kVertex},                // view record
        {2, 0, kTexture, kFragment, 1, kAlbedoSemantic}, // albedo
    };
    return effect;
}

std::vector<EffectDesc> opaqueRoutineEffects()
{
    return {
        litEffect("litOpaque", "OpaqueRoutine/litOpaque.frag.spv"),
        litEffect("litOpaqueSeparateAmbient", "OpaqueRoutine/litOpaqueSeparateAmbient.frag.spv"),
        litEffect("litFoliage", "OpaqueRoutine/litFoliage.frag.spv"),
        litEffect("litFoliageSeparateAmbient", "OpaqueRoutine/litFoliageSeparateAmbient.frag.spv"),
    };
}

} // namespace ts::content
