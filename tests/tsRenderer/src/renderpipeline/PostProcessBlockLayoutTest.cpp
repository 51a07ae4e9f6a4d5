// The post-processing routines' uniform blocks as their shaders declare them (SPIR-V reflection)
// against the C++ records update writes: the same size and every member at the same offset.

#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <spirv_cross/spirv_cross.hpp>

namespace
{

// What reflection found for one set 0 binding: whether a uniform block was there, its declared
// byte size and each member's byte offset in declaration order.
struct DeclaredBlock
{
    // Stays false when no uniform buffer has the requested set and binding.
    bool found = false;
    // The size get_declared_struct_size reports for the block's struct type.
    size_t size = 0;
    // One entry per top-level member; nested struct members are not expanded, so an array counts
    // once at its start offset.
    std::vector<size_t> offsets;
};

// The uniform block at set 0 and that binding of a compiled content shader.
DeclaredBlock declaredBlock(const std::string& shader, uint32_t binding)
{
    // The shader folder the build defines, plus the table's relative name; opening at the end lets
    // tellg give the byte count.
    std::ifstream file(std::string(CORVANE_SHADER_DIR) + "/" + shader, std::ios::binary | std::ios::ate);
    // SPIR-V is a stream of 32-bit words, so the buffer holds bytes / 4 words; a trailing partial
    // word is dropped.
    std::vector<uint32_t> words(static_cast<size_t>(file.tellg()) / 4);
    // Back to the start before reading the whole file.
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    // The words are moved into the compiler, which parses the module when constructed.
    spirv_cross::Compiler compiler(std::move(words));
    DeclaredBlock block;
    // Only uniform buffer resources are scanned; storage buffers and push constants are not.
    for (const spirv_cross::Resource& resource : compiler.get_shader_resources().uniform_buffers)
    {
        // A block in another descriptor set or at another binding is skipped.
        if (compiler.get_decoration(resource.id, spv::DecorationDescriptorSet) != 0 ||
            compiler.get_decoration(resource.id, spv::DecorationBinding) != binding)
            continue;
        // base_type_id gives the block's struct type without any array wrapping, so size and
        // offsets are those of one block.
        const spirv_cross::SPIRType& type = compiler.get_type(resource.base_type_id);
        block.found = true;
        // Includes tail padding in the declared layout, which is why it is compared with sizeof.
        block.size = compiler.get_declared_struct_size(type);
        // Offsets come from the members' Offset decorations, in member order.
        for (uint32_t i = 0; i < type.member_types.size(); ++i)
            block.offsets.push_back(compiler.type_struct_member_offset(type, i));
    }
    return block;
}

// Each case names a compiled shader, the binding of its block and the record the routine uploads;
// the block must have the record's size and the same member offsets in the same order. Where the
// record has an array, the table lists one offset per element, 4 bytes apart (unused,
// channelOffsets), so the shader must declare those elements as separate members.
TEST(PostProcessBlockLayout, ShadersDeclareTheBlocksTheRoutinesWrite)
{
    struct Case
    {
        // Relative to the shader folder, one subfolder per routine.
        const char* shader;
        // Set 0 is implied; only the binding varies, from 0 to 2 across the table.
        uint32_t binding;
        // sizeof of the C++ record, so its tail padding must match the declared block.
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
        {"DepthOfFieldRoutine/generateCoCMap.frag.spv",
         1,
         sizeof(DepthOfFieldCoCUniforms),
         {offsetof(DepthOfFieldCoCUniforms, cameraNearFar), offsetof(DepthOfFieldCoCUniforms, nearRange),
          offsetof(DepthOfFieldCoCUniforms, farRange)}},
        {"DepthOfFieldRoutine/processNearFarLayers.frag.spv",
         0,
         sizeof(DepthOfFieldLayerUniforms),
         {offsetof(DepthOfFieldLayerUniforms, kernel), offsetof(DepthOfFieldLayerUniforms, maxNearCoC),
          offsetof(DepthOfFieldLayerUniforms, maxFarCoC), offsetof(DepthOfFieldLayerUniforms, recordCount)}},
        {"DepthOfFieldRoutine/floodFillBlur.frag.spv",
         2,
         sizeof(DepthOfFieldFloodFillUniforms),
         {offsetof(DepthOfFieldFloodFillUniforms, kernel),
          offsetof(DepthOfFieldFloodFillUniforms, recordCount)}},
        {"DepthOfFieldRoutine/compositeFarField.frag.spv",
         0,
         sizeof(DepthOfFieldCompositeUniforms),
         {offsetof(DepthOfFieldCompositeUniforms, halfWidth),
          offsetof(DepthOfFieldCompositeUniforms, inverseHalfWidth)}},
        {"DepthOfFieldRoutine/compositeNearField.frag.spv",
         0,
         sizeof(DepthOfFieldCompositeUniforms),
         {offsetof(DepthOfFieldCompositeUniforms, halfWidth),
          offsetof(DepthOfFieldCompositeUniforms, inverseHalfWidth)}},
        {"ConservativeMorphologicalAARoutine/edges0.frag.spv",
         0,
         sizeof(MorphologicalAAUniforms),
         {offsetof(MorphologicalAAUniforms, lumaWeights), offsetof(MorphologicalAAUniforms, zero0),
          offsetof(MorphologicalAAUniforms, colorThreshold), offsetof(MorphologicalAAUniforms, zero1),
          offsetof(MorphologicalAAUniforms, nonDominantEdgeRemoval), offsetof(MorphologicalAAUniforms, zero2),
          offsetof(MorphologicalAAUniforms, inverseSize), offsetof(MorphologicalAAUniforms, size)}},
        {"AdaptiveScreenSpaceAmbientOcclusionRoutine/calculateAOQualityHigh.frag.spv",
         0,
         sizeof(AmbientOcclusionConstants),
         {offsetof(AmbientOcclusionConstants, inverseSize),
          offsetof(AmbientOcclusionConstants, inverseHalfSize),
          offsetof(AmbientOcclusionConstants, depthUnpack),
          offsetof(AmbientOcclusionConstants, tanHalfFov),
          offsetof(AmbientOcclusionConstants, uvToViewMul),
          offsetof(AmbientOcclusionConstants, uvToViewAdd),
          offsetof(AmbientOcclusionConstants, pixelToUv),
          offsetof(AmbientOcclusionConstants, quarterPixelToUv),
          offsetof(AmbientOcclusionConstants, radius),
          offsetof(AmbientOcclusionConstants, shadowStrength),
          offsetof(AmbientOcclusionConstants, shadowPower),
          offsetof(AmbientOcclusionConstants, shadowClamp),
          offsetof(AmbientOcclusionConstants, fadeOutMul),
          offsetof(AmbientOcclusionConstants, fadeOutAdd),
          offsetof(AmbientOcclusionConstants, horizonAngleThreshold),
          offsetof(AmbientOcclusionConstants, nearLimitInverse),
          offsetof(AmbientOcclusionConstants, depthPrecisionOffset),
          offsetof(AmbientOcclusionConstants, negativeInverseRadius),
          offsetof(AmbientOcclusionConstants, normalUnpackMul),
          offsetof(AmbientOcclusionConstants, normalUnpackAdd),
          offsetof(AmbientOcclusionConstants, blurSoftness),
          offsetof(AmbientOcclusionConstants, detailStrength),
          offsetof(AmbientOcclusionConstants, zero),
          offsetof(AmbientOcclusionConstants, normalsWorldToView)}},
        {"AdaptiveScreenSpaceAmbientOcclusionRoutine/calculateAOQualityLow.frag.spv",
         1,
         sizeof(AmbientOcclusionSliceConstants),
         {offsetof(AmbientOcclusionSliceConstants, rotationScale),
          offsetof(AmbientOcclusionSliceConstants, slice),
          offsetof(AmbientOcclusionSliceConstants, unwritten)}},
    };
    // ASSERT on found stops the test at the first shader whose block is missing, before its size
    // and offsets are compared.
    for (const Case& c : cases)
    {
        const DeclaredBlock block = declaredBlock(c.shader, c.binding);
        ASSERT_TRUE(block.found) << c.shader;
        EXPECT_EQ(block.size, c.size) << c.shader;
        // Comparing the vectors checks the member count as well as every offset, so an extra or
        // missing member fails.
        EXPECT_EQ(block.offsets, c.offsets) << c.shader;
    }
}

} // namespace
