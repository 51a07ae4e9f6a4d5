// The post-processing routines' uniform blocks as their shaders declare them (SPIR-V reflection)
// against the C++ records update writes: the same size and every member at the same offset.

#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <spirv_cross/spirv_cross.hpp>

namespace
{

struct DeclaredBlock
{
    bool found = false;
    size_t size = 0;
    std::vector<size_t> offsets;
};

// The uniform block at set 0 and that binding of a compiled content shader.
DeclaredBlock declaredBlock(const std::string& shader, uint32_t binding)
{
    std::ifstream file(std::string(CORVANE_SHADER_DIR) + "/" + shader, std::ios::binary | std::ios::ate);
    std::vector<uint32_t> words(static_cast<size_t>(file.tellg()) / 4);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    spirv_cross::Compiler compiler(std::move(words));
    DeclaredBlock block;
    for (const spirv_cross::Resource& resource : compiler.get_shader_resources().uniform_buffers)
    {
        if (compiler.get_decoration(resource.id, spv::DecorationDescriptorSet) != 0 ||
            compiler.get_decoration(resource.id, spv::DecorationBinding) != binding)
            continue;
        const spirv_cross::SPIRType& type = compiler.get_type(resource.base_type_id);
        block.found = true;
        block.size = compiler.get_declared_struct_size(type);
        for (uint32_t i = 0; i < type.member_types.size(); ++i)
            block.offsets.push_back(compiler.type_struct_member_offset(type, i));
    }
    return block;
}

TEST(PostProcessBlockLayout, ShadersDeclareTheBlocksTheRoutinesWrite)
{
    struct Case
    {
        const char* shader;
        uint32_t binding;
        size_t size;
        std::vector<size_t> offsets; // of the C++ record's members, arrays of scalars taken element-wise
    } cases[] = {
        {"TonemapRoutine/tonemap.frag.spv",
         1,
         sizeof(TonemapUniforms),
         {offsetof(TonemapUniforms, luminanceKey), offsetof(TonemapUniforms, whiteScale),
          offsetof(TonemapUniforms, shoulderStrength), offsetof(TonemapUniforms, linearStrength),
          offsetof(TonemapUniforms, linearAngle), offsetof(TonemapUniforms, toeStrength),
          offsetof(TonemapUniforms, toeNumerator), offsetof(TonemapUniforms, toeDenominator),
          offsetof(TonemapUniforms, autoExposureRatio), offsetof(TonemapUniforms, unused),
          offsetof(TonemapUniforms, unused) + 4, offsetof(TonemapUniforms, unused) + 8}},
        {"TonemapRoutine/calculateLogAvgLuminance2x2.frag.spv",
         1,
         sizeof(LuminanceSourceUniforms),
         {offsetof(LuminanceSourceUniforms, width), offsetof(LuminanceSourceUniforms, inverseWidth)}},
        {"TonemapRoutine/downsampleLuminance2x2.frag.spv",
         1,
         sizeof(LuminanceLevelUniforms),
         {offsetof(LuminanceLevelUniforms, width), offsetof(LuminanceLevelUniforms, inverseWidth),
          offsetof(LuminanceLevelUniforms, isLast)}},
        {"VignetteRoutine/vignette.frag.spv",
         1,
         sizeof(VignetteUniforms),
         {offsetof(VignetteUniforms, intensity)}},
        {"ChromaticAberrationRoutine/chromaticAberration.frag.spv",
         1,
         sizeof(ChromaticAberrationUniforms),
         {offsetof(ChromaticAberrationUniforms, channelOffsets),
          offsetof(ChromaticAberrationUniforms, channelOffsets) + 4,
          offsetof(ChromaticAberrationUniforms, channelOffsets) + 8}},
        {"BloomRoutine/luminanceCutoff.frag.spv",
         1,
         sizeof(BloomCutoffUniforms),
         {offsetof(BloomCutoffUniforms, low), offsetof(BloomCutoffUniforms, high)}},
        {"BloomRoutine/gaussianBlurVertical.frag.spv",
         1,
         sizeof(BloomBlurUniforms),
         {offsetof(BloomBlurUniforms, width), offsetof(BloomBlurUniforms, inverseWidth)}},
        {"BloomRoutine/textureToTextureWithMultiplier.frag.spv",
         1,
         sizeof(BloomAddUniforms),
         {offsetof(BloomAddUniforms, blendRatio)}},
        {"ScreenSpaceLightRaysRoutine/generateLightRayColorMask.frag.spv",
         2,
         sizeof(LightRayMaskUniforms),
         {offsetof(LightRayMaskUniforms, lightDepth)}},
        {"ScreenSpaceLightRaysRoutine/generateLightRays.frag.spv",
         1,
         sizeof(LightRaysUniforms),
         {offsetof(LightRaysUniforms, lightScreenPosition), offsetof(LightRaysUniforms, sampleCount),
          offsetof(LightRaysUniforms, sampleDensity), offsetof(LightRaysUniforms, sampleWeight),
          offsetof(LightRaysUniforms, distanceDecay), offsetof(LightRaysUniforms, intensity)}},
    };
    for (const Case& c : cases)
    {
        const DeclaredBlock block = declaredBlock(c.shader, c.binding);
        ASSERT_TRUE(block.found) << c.shader;
        EXPECT_EQ(block.size, c.size) << c.shader;
        EXPECT_EQ(block.offsets, c.offsets) << c.shader;
    }
}

} // namespace
