// The lit surfaces of the opaque routine, solid and alpha-tested (foliage), in three forms: lights in
// storage buffers with four shadow maps (high end; the "SeparateAmbient" ones also write the ambient term
// and the packed normal for the high-end chain's ambient occlusion), lights in uniform buffers with one
// (low end), the directional-light list with four (directional lights only).
// Their set 0 is the opaque routine's full set: technique, light header, light records, clusters,
// shadow infos, the shadow block and the shadow maps.

#include "content/effects/EffectTable.h"

namespace ts::content
{

EffectDesc litEffect(const std::string& name, const std::string& fragmentShader, uint32_t shadowMapCount,
                     LightForm form)
{
    EffectDesc effect;
    effect.name = name;
    effect.vertexShader = "OpaqueRoutine/lit.vert.spv";
    effect.fragmentShader = fragmentShader;
    effect.vertexLayout = sceneVertexLayout();
    const uint32_t recordType = form == LightForm::ClusteredStorage ? kDynamicStorage : kDynamicUniform;
    effect.bindings = {
        {0, 0, kDynamicUniform, kFragment}, // technique block
        {0, 1, kDynamicStorage, kFragment}, // light header
        {0, 2, recordType, kFragment},      // light records
    };
    if (form != LightForm::DirectionalList)
        effect.bindings.push_back({0, 3, kDynamicStorage, kFragment}); // clusters
    const std::vector<EffectBindingDesc> rest = {
        {0, 4, kDynamicStorage, kFragment},            // shadow infos
        {0, 5, kDynamicUniform, kFragment},            // shadow block
        {0, 6, kImage, kFragment, shadowMapCount},     // shadow maps
        {1, 0, kDynamicUniform, kVertex},              // item record
        {1, 1, kDynamicUniform, kVertex},              // view record
        {2, 0, kTexture, kFragment, 1, kAlbedoSemantic}, // albedo
    };
    effect.bindings.insert(effect.bindings.end(), rest.begin(), rest.end());
    return effect;
}

std::vector<EffectDesc> opaqueRoutineEffects()
{
    return {
        litEffect("litOpaque4", "OpaqueRoutine/litOpaque4.frag.spv", 4, LightForm::ClusteredStorage),
        litEffect("litOpaqueSeparateAmbient4", "OpaqueRoutine/litOpaqueSeparateAmbient4.frag.spv", 4,
                  LightForm::ClusteredStorage),
        litEffect("litOpaque1", "OpaqueRoutine/litOpaque1.frag.spv", 1, LightForm::ClusteredUniform),
        litEffect("litOpaqueList4", "OpaqueRoutine/litOpaqueList4.frag.spv", 4, LightForm::DirectionalList),
        litEffect("litFoliage4", "OpaqueRoutine/litFoliage4.frag.spv", 4, LightForm::ClusteredStorage),
        litEffect("litFoliageSeparateAmbient4", "OpaqueRoutine/litFoliageSeparateAmbient4.frag.spv", 4,
                  LightForm::ClusteredStorage),
        litEffect("litFoliage1", "OpaqueRoutine/litFoliage1.frag.spv", 1, LightForm::ClusteredUniform),
        litEffect("litFoliageList4", "OpaqueRoutine/litFoliageList4.frag.spv", 4, LightForm::DirectionalList),
    };
}

} // namespace ts::content
