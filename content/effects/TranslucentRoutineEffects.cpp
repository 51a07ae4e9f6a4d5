// The translucent routine: the 15 x 15 blur of its colour chain, and frosted glass that shows the
// blurred scene behind it.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> translucentRoutineEffects()
{
    EffectDesc glass;
    glass.name = "translucentFrosted";
    glass.vertexShader = "OpaqueRoutine/lit.vert.spv";
    glass.fragmentShader = "TranslucentRoutine/translucent.frag.spv";
    glass.vertexLayout = sceneVertexLayout();
    glass.bindings = {
        {0, 0, kDynamicUniform, kFragment},    // technique block
        {0, 11, kImage, kFragment},            // the blurred colour chain
        {0, 12, kDynamicUniform, kFragment},   // its level count
        {1, 0, kDynamicUniform, kVertex},      // item record
        {1, 1, kDynamicUniform, kVertex},      // view record
        {2, 0, kTexture, kFragment, 1, kAlbedoSemantic}, // tint
    };
    return {
        fullscreenEffect("gaussianBlurVertical15x15", "TranslucentRoutine/gaussianBlurVertical15x15.frag.spv", true),
        fullscreenEffect("gaussianBlurHorizontal15x15", "TranslucentRoutine/gaussianBlurHorizontal15x15.frag.spv",
                         true),
        glass,
    };
}

} // namespace ts::content
