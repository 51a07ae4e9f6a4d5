// The bloom: luminance cut-off, the optional block downsample, the two blur directions and the
// scaled copy that adds the result onto the image.

#include "content/effects/EffectTable.h"

namespace ts::content
{

std::vector<EffectDesc> bloomRoutineEffects()
{
    return {
        fullscreenEffect("luminanceCutoff", "BloomRoutine/luminanceCutoff.frag.spv", true),
        fullscreenEffect("downsample2x2Block", "BloomRoutine/downsample2x2Block.frag.spv", true),
        fullscreenEffect("gaussianBlurVertical", "BloomRoutine/gaussianBlurVertical.frag.spv", true),
        fullscreenEffect("gaussianBlurHorizontal", "BloomRoutine/gaussianBlurHorizontal.frag.spv", true),
        fullscreenEffect("textureToTextureWithMultiplier",
                         "BloomRoutine/textureToTextureWithMultiplier.frag.spv", true),
    };
}

} // namespace ts::content
