// The debug draw's marker shapes: flat-coloured primitives placed by their items.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> debugDrawEffects()
{
    EffectDesc unlit;
    unlit.name = "simplePrimitiveUnlit";
    unlit.vertexShader = "DebugDraw/simplePrimitiveUnlit.vert.spv";
    unlit.fragmentShader = "DebugDraw/simplePrimitiveUnlit.frag.spv";
    unlit.vertexLayout = {kPositionFormat};
    unlit.bindings = {
        {0, 0, kDynamicUniform, kVertex}, // technique block
        {1, 0, kDynamicUniform, kVertex}, // item record
        {1, 1, kDynamicUniform, kVertex}, // view record
        {2, 0, kUniform, kFragment},      // the primitive's colour
    };
    return {unlit};
}

} // namespace ts::content
