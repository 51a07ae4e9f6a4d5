// The sky behind the scene, drawn by the material "sky_material" with this effect.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> skyRoutineEffects()
{
    EffectDesc sky;
    sky.name = "sky";
    sky.vertexShader = "SkyRoutine/sky.vert.spv";
    sky.fragmentShader = "SkyRoutine/sky.frag.spv";
    sky.vertexLayout = {kPositionFormat};
    sky.bindings = {{0, 0, kDynamicUniform, kFragment}}; // inverse of projection x rotation
    return {sky};
}

} // namespace ts::content
