// The plain copy of one image, blended over its target by the pass that uses it.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> copyEffects()
{
    return {fullscreenEffect("textureToTexture", "common/textureToTexture.frag.spv", false)};
}

} // namespace ts::content
