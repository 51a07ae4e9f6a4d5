/*
 * Builds the adaptive ambient occlusion chain from its quality level. Depth is split into two or
 * four half-size slices, optionally reduced into a mip chain, and turned into occlusion per slice.
 * Each slice then passes through its own chain of blur passes, and the results are gathered as the
 * layers of one texture. The apply pass multiplies that texture onto the colour, and with a
 * secondary colour a copy pass adds the result onto the main colour. The constructor fixes the
 * counts, init makes and wires the passes, createPipelines binds effects to them, and update and
 * execute then run every frame.
 */
#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"

#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "renderpipeline/PostProcessPassSizes.h"
#include "scene/FrameConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// One channel per slice pixel holds the deinterleaved depth and, when depth mips are made, each of
// its levels.
constexpr uint32_t kSliceDepthFormat = gfx::PixelFormat::R16Float;
// Two channels carry each slice's occlusion through the occlusion pass, every blur and the
// gathered array texture.
constexpr uint32_t kOcclusionFormat = gfx::PixelFormat::R8G8Unorm;

constexpr BlendState kOff = blendOffState();
// The colour times the occlusion; alpha kept.
constexpr BlendState kMultiply{true,
                               gfx::BlendFactor::Zero,
                               gfx::BlendFactor::SrcColor,
                               gfx::BlendOp::Add,
                               gfx::BlendFactor::Zero,
                               gfx::BlendFactor::One,
                               gfx::BlendOp::Add,
                               gfx::ColorWrite::All};
constexpr BlendState kAdd = additiveBlendState();

// Names the effects and counts of one quality level; the blur chain runs wideBlurs wide passes,
// then normalBlurs normal ones.
struct QualitySettings
{
    const char* deinterleave;
    const char* occlusion;
    const char* normalBlur;
    bool pointMirrorBlur;
    const char* apply;
    uint32_t wideBlurs;
    uint32_t normalBlurs;
};

// Every table row has at least one normal blur, so each slice's blur chain is never empty and init
// may take its back().
const QualitySettings& settingsOf(int32_t quality)
{
    static const QualitySettings table[] = {
        {"ASSAODeinterleaveTwo", "ASSAOCalculateAOQualityLow", "ASSAOBlurEdgeIgnorant", false,
         "ASSAOApplyEdgeIgnorantHalf", 0, 1},
        {"ASSAODeinterleaveFour", "ASSAOCalculateAOQualityLow", "ASSAOBlurEdgeIgnorant", false,
         "ASSAOApplyEdgeIgnorant", 0, 1},
        {"ASSAODeinterleaveFour", "ASSAOCalculateAOQualityMedium", "ASSAOBlurEdgeAware", true,
         "ASSAOApplyEdgeAware", 1, 2},
        {"ASSAODeinterleaveFour", "ASSAOCalculateAOQualityHigh", "ASSAOBlurEdgeAware", true,
         "ASSAOApplyEdgeAware", 4, 2},
    };
    // Out-of-range qualities land on the ends: -1 picks row 0, 2 picks row 3, and 7 also picks row
    // 3.
    return table[std::clamp(quality, -1, 2) + 1];
}

float clampTo(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

// Fills the constants shared by every pass from the first view's projection and the user's
// parameters; the projection is read column-major, element (column, row) at column * 4 + row.
AmbientOcclusionConstants ambientOcclusionConstants(const SsaoParameters& p, int32_t quality, uint32_t width,
                                                    uint32_t height, const FrameConstants& view)
{
    const PassSize half = ambientOcclusionHalfSize(width, height);
    const Mat4& projection = view.clipProjection;
    const auto at = [&](int column, int row) { return projection[column * 4 + row]; };
    AmbientOcclusionConstants c{};
    c.inverseSize[0] = 1.0f / static_cast<float>(width);
    c.inverseSize[1] = 1.0f / static_cast<float>(height);
    c.inverseHalfSize[0] = 1.0f / static_cast<float>(half.width);
    c.inverseHalfSize[1] = 1.0f / static_cast<float>(half.height);
    // The sign of depthAdd is flipped when needed so that it always carries the same sign as
    // depthMul, for either handedness of projection.
    float depthMul = -at(3, 2);
    float depthAdd = at(2, 2);
    if (depthMul * depthAdd < 0.0f)
        depthAdd = -depthAdd;
    c.depthUnpack[0] = depthMul;
    c.depthUnpack[1] = depthAdd;
    const float tanX = 1.0f / at(0, 0);
    const float tanY = 1.0f / at(1, 1);
    c.tanHalfFov[0] = tanX;
    c.tanHalfFov[1] = tanY;
    // Texture coordinates to view space: the inverse of the clip-to-texture bias (scale 2, offset -1)
    // times the half-angle tangents.
    c.uvToViewMul[0] = 2.0f * tanX;
    c.uvToViewMul[1] = 2.0f * tanY;
    c.uvToViewAdd[0] = -tanX;
    c.uvToViewAdd[1] = -tanY;
    // A half-size pixel spans two full-size pixels, hence 2 / width: at width 1920 one step is 2 /
    // 1920 in texture coordinates, and a quarter step is 0.5 / 1920.
    c.pixelToUv[0] = 2.0f / static_cast<float>(width);
    c.pixelToUv[1] = 2.0f / static_cast<float>(height);
    c.quarterPixelToUv[0] = 0.25f * c.pixelToUv[0];
    c.quarterPixelToUv[1] = 0.25f * c.pixelToUv[1];
    float radius = clampTo(p.effectRad, 0.0f, 100000.0f);
    // The lowest quality, with its two slices, shrinks the radius to 0.8 of the clamped value.
    if (quality == -1)
        radius *= 0.8f;
    c.radius = radius;
    c.shadowStrength = clampTo(p.shadowMultiplier * 4.3f, 0.0f, 10.0f);
    c.shadowPower = clampTo(p.shadowPower, 0.0f, 10.0f);
    c.shadowClamp = clampTo(p.shadowClamp, 0.0f, 1.0f);
    // These two map depth linearly so that depth * fadeOutMul + fadeOutAdd is 1 at fadeOutFrom and
    // 0 at fadeOutTo; with from 50 and to 300, mul is -0.004 and add is 1.2.
    c.fadeOutMul = -1.0f / (p.fadeOutTo - p.fadeOutFrom);
    c.fadeOutAdd = p.fadeOutFrom / (p.fadeOutTo - p.fadeOutFrom) + 1.0f;
    c.horizonAngleThreshold = clampTo(p.horizonAngleThreshold, 0.0f, 1.0f);
    // This takes the unclamped effect radius, unlike c.radius, and widens it by 1.5 at the two
    // lowest qualities before it is divided by the vertical tangent.
    float nearLimit = p.effectRad * 1.2f;
    if (quality <= 0)
        nearLimit *= 1.5f;
    nearLimit /= tanY;
    c.nearLimitInverse = 1.0f / nearLimit;
    c.depthPrecisionOffset = 0.9999f;
    c.negativeInverseRadius = -1.0f / radius;
    c.normalUnpackMul = 2.0f;
    c.normalUnpackAdd = -1.0f;
    c.blurSoftness = clampTo(1.0f - p.sharpness, 0.0f, 1.0f);
    c.detailStrength = p.detailAOShadowStrength;
    // diag(1, 1, -1, 1) x view: row 2 (z) of every column negated.
    for (int i = 0; i < 16; ++i)
        c.normalsWorldToView[i] = i % 4 == 2 ? -view.view[i] : view.view[i];
    return c;
}

// Gives each slice five rotated and scaled sample directions, taken in the order 0, 1, 4, 3, 2. It
// also gives the slice's column and row in a 2 x 2 grid: slice 2 is (0, 1) and slice 3 is (1, 1).
AmbientOcclusionSliceConstants ambientOcclusionSliceConstants(uint32_t slice)
{
    constexpr float kPi = 3.1415927f;
    constexpr int kOrder[5] = {0, 1, 4, 3, 2};
    AmbientOcclusionSliceConstants s{};
    const float i = static_cast<float>(slice);
    for (int k = 0; k < 5; ++k)
    {
        const float b = static_cast<float>(kOrder[k]);
        // The angle grows by a quarter turn per slice and by a fifth of that per step. For slice 0
        // and step 0 the angle is 0, and the scale is 1 + (-1.5 - 0.4) * 0.07 = 0.867.
        const float angle = (i + b / 5.0f) * kPi * 0.5f;
        const float scale = 1.0f + ((i - 1.5f) + (b - 2.0f) / 5.0f) * 0.07f;
        s.rotationScale[k][0] = scale * std::cos(angle);
        s.rotationScale[k][1] = -scale * std::sin(angle);
        s.rotationScale[k][2] = -scale * std::sin(angle);
        s.rotationScale[k][3] = -scale * std::cos(angle);
    }
    s.slice[0] = slice & 1u;
    s.slice[1] = slice >> 1;
    return s;
}

// Members start in declaration order, so quality must be declared before the members computed from
// it. The lowest quality runs two slices and the others four, and depth mips are made only at
// quality 2.
AdaptiveScreenSpaceAmbientOcclusionRoutine::AdaptiveScreenSpaceAmbientOcclusionRoutine(uint32_t colorFormat,
                                                                                       bool secondaryColor,
                                                                                       int32_t quality)
    : colorFormat(colorFormat), secondaryColor(secondaryColor), quality(std::clamp(quality, -1, 2)),
      sliceCount(this->quality == -1 ? 2 : 4), depthMips(this->quality == 2),
      wideBlurCount(settingsOf(this->quality).wideBlurs),
      normalBlurCount(settingsOf(this->quality).normalBlurs)
{
}

// Makes every pass and graph texture and links outputs to inputs; the outside depth, colour and
// auxiliary inputs arrive later through setInputConnection.
void AdaptiveScreenSpaceAmbientOcclusionRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    width = context.width;
    height = context.height;
    const PassSize half = ambientOcclusionHalfSize(width, height);
    halfWidth = half.width;
    halfHeight = half.height;
    const uint32_t s = sliceCount;
    const BlendState off[kMaxSlices] = {kOff, kOff, kOff, kOff};
    const auto desc = [&](const uint32_t* format, PassSize size)
    { return passDesc(context, format, size.width, size.height, 0); };

    // Each slice gets one output of the deinterleave pass, and its depth input sits at slot s, the
    // slot setInputConnection fills and createPipelines reads.
    common().createPassEx(deinterleavePass, desc(&kSliceDepthFormat, half), 1, s, off);
    if (depthMips)
    {
        const std::vector<PassSize> sizes = ambientOcclusionMipSizes(width, height, kMipCount);
        mipPassCount = static_cast<uint32_t>(sizes.size());
        for (uint32_t k = 0; k < mipPassCount; ++k)
        {
            // Each mip pass reads the previous level of all slices at slots s..s+3 and writes the
            // next level of each slice.
            common().createPassEx(mipPasses[k], desc(&kSliceDepthFormat, sizes[k]), s, s, off);
            const RoutinePass& source = k == 0 ? deinterleavePass : mipPasses[k - 1];
            for (uint32_t i = 0; i < s; ++i)
                gfx::setInputAttachment(mipPasses[k].pass, s + i, gfx::getOutputAttachment(source.pass, i));
        }
        for (uint32_t i = 0; i < s; ++i)
        {
            // Each slice's texture gathers level 0 from the deinterleave output and level k + 1
            // from mip pass k.
            depthTextures[i] = gfx::createGraphTexture(stage, gfx::ImageKind::Image2D, kSliceDepthFormat,
                                                       halfWidth, halfHeight, 1, 1, mipPassCount + 1);
            gfx::setInputAttachment(depthTextures[i], 0, gfx::getOutputAttachment(deinterleavePass.pass, i));
            for (uint32_t k = 0; k < mipPassCount; ++k)
                gfx::setInputAttachment(depthTextures[i], k + 1,
                                        gfx::getOutputAttachment(mipPasses[k].pass, i));
        }
    }

    occlusionTexture = gfx::createGraphTexture(stage, gfx::ImageKind::Image2D, kOcclusionFormat, halfWidth,
                                               halfHeight, 1, s, 1);
    for (uint32_t i = 0; i < s; ++i)
    {
        // Slot 1 is the slice's depth and slot 2 is the auxiliary input that setInputConnection
        // wires into every occlusion pass.
        common().createPass(occlusionPasses[i], desc(&kOcclusionFormat, half), 2, false);
        gfx::setInputAttachment(occlusionPasses[i].pass, 1,
                                depthMips ? gfx::getOutputAttachment(depthTextures[i], 0)
                                          : gfx::getOutputAttachment(deinterleavePass.pass, i));
        blurPasses[i].resize(wideBlurCount + normalBlurCount);
        // Each blur reads the previous blur, or the occlusion pass for the first one, and the last
        // blur becomes layer i of occlusionTexture.
        for (size_t j = 0; j < blurPasses[i].size(); ++j)
        {
            common().createPass(blurPasses[i][j], desc(&kOcclusionFormat, half), 1, false);
            const RoutinePass& source = j == 0 ? occlusionPasses[i] : blurPasses[i][j - 1];
            gfx::setInputAttachment(blurPasses[i][j].pass, 1, gfx::getOutputAttachment(source.pass, 0));
        }
        gfx::setInputAttachment(occlusionTexture, i, gfx::getOutputAttachment(blurPasses[i].back().pass, 0));
    }

    // Slot 0 gets the colour, or the secondary colour when there is one, and slot 1 the gathered
    // occlusion, which kMultiply multiplies in.
    common().createPassEx(applyPass, desc(&colorFormat, {width, height}), 1, 1, &kMultiply);
    gfx::setInputAttachment(applyPass.pass, 1, gfx::getOutputAttachment(occlusionTexture, 0));
    if (secondaryColor)
    {
        // The copy pass takes the main colour at slot 0 and adds the occluded secondary colour
        // from the apply pass onto it.
        common().createPassEx(copyPass, desc(&colorFormat, {width, height}), 1, 1, &kAdd);
        gfx::setInputAttachment(copyPass.pass, 1, gfx::getOutputAttachment(applyPass.pass, 0));
    }

    // Each slice has a uniform buffer of its own, next to the one shared by all the passes; update
    // rewrites them all every frame.
    const uint32_t usage = gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform;
    constantBuffer = context.pool->createBuffer(sizeof(AmbientOcclusionConstants), usage)->getBuffer();
    for (uint32_t i = 0; i < s; ++i)
        sliceBuffers[i] =
            context.pool->createBuffer(sizeof(AmbientOcclusionSliceConstants), usage)->getBuffer();
}

void AdaptiveScreenSpaceAmbientOcclusionRoutine::createPipeline(RoutinePass& pass, const char* effectName,
                                                                const RoutineImageBinding* images,
                                                                uint32_t imageCount, gfx::Buffer* sliceBuffer)
{
    // A pass whose effect cannot be found is left without a pipeline, and no error is raised here.
    if (!findPassEffect(pass, effectName))
        return;
    const RoutineUniformBinding uniforms[2] = {
        {0, constantBuffer, sizeof(AmbientOcclusionConstants), 0, gfx::DescriptorType::UniformBufferDynamic},
        {1, sliceBuffer, sizeof(AmbientOcclusionSliceConstants), 0,
         gfx::DescriptorType::UniformBufferDynamic}};
    // Binding 1 exists only when a slice buffer is passed, which only the occlusion passes do.
    common().createPassPipelineEx(pass, uniforms, sliceBuffer ? 2 : 1, images, imageCount);
}

void AdaptiveScreenSpaceAmbientOcclusionRoutine::createPipelines(SharedDataMap&)
{
    const QualitySettings& settings = settingsOf(quality);
    const uint32_t s = sliceCount;
    gfx::Sampler* pointClamp = common().getPointClampSampler()->getSampler();
    gfx::Sampler* pointMirror = common().getPointMirrorSampler()->getSampler();
    gfx::Sampler* linear = common().getDefaultSampler()->getSampler();
    const auto image = [](uint32_t binding, const RoutinePass& pass, uint32_t slot, gfx::Sampler* sampler) {
        return RoutineImageBinding{binding, 0, {{inputImageView(pass, slot), sampler}}};
    };

    const RoutineImageBinding depth = image(1, deinterleavePass, s, pointClamp);
    createPipeline(deinterleavePass, settings.deinterleave, &depth, 1, nullptr);
    for (uint32_t k = 0; k < mipPassCount; ++k)
    {
        RoutinePass& mip = mipPasses[k];
        // Four level bindings fit because mip passes exist only at quality 2, where there are
        // exactly four slices.
        const RoutineImageBinding levels[4] = {image(1, mip, s, pointClamp), image(2, mip, s + 1, pointClamp),
                                               image(3, mip, s + 2, pointClamp), image(4, mip, s + 3, pointClamp)};
        createPipeline(mip, "ASSAOGenerateMip", levels, 4, nullptr);
    }
    for (uint32_t i = 0; i < s; ++i)
    {
        const RoutineImageBinding inputs[2] = {image(2, occlusionPasses[i], 1, pointMirror),
                                               image(3, occlusionPasses[i], 2, pointMirror)};
        createPipeline(occlusionPasses[i], settings.occlusion, inputs, 2, sliceBuffers[i]);
        for (size_t j = 0; j < blurPasses[i].size(); ++j)
        {
            // The first wideBlurCount blurs use the wide effect. At quality 2 that makes four wide
            // and two normal blurs per slice, all with the point-mirror sampler. At quality 0
            // there is a single edge-ignorant blur, and it samples linearly.
            const bool wide = j < wideBlurCount;
            gfx::Sampler* sampler = wide || settings.pointMirrorBlur ? pointMirror : linear;
            const RoutineImageBinding source = image(1, blurPasses[i][j], 1, sampler);
            createPipeline(blurPasses[i][j], wide ? "ASSAOBlurEdgeAwareWide" : settings.normalBlur, &source,
                           1, nullptr);
        }
    }
    const RoutineImageBinding occlusion = image(1, applyPass, 1, linear);
    createPipeline(applyPass, settings.apply, &occlusion, 1, nullptr);
    // The copy adds each pixel's own occluded ambient term: a filtering sampler mixed in the next
    // pixels wherever the coordinates rounded off their centres, which lavapipe and llvmpipe do apart.
    if (secondaryColor)
        common().createPassPipeline(copyPass, "textureToTexture", common().getPointClampSampler());
}

// Slices left unused at the lowest quality have no occlusion pass and an empty blur list, hence
// the check. The lists are cleared so that a later init resizes them from nothing.
void AdaptiveScreenSpaceAmbientOcclusionRoutine::release()
{
    common().destroyPass(deinterleavePass);
    for (uint32_t i = 0; i < kMaxSlices; ++i)
    {
        if (occlusionPasses[i].pass)
            common().destroyPass(occlusionPasses[i]);
        for (RoutinePass& blur : blurPasses[i])
            common().destroyPass(blur);
        blurPasses[i].clear();
    }
    for (uint32_t k = 0; k < mipPassCount; ++k)
        common().destroyPass(mipPasses[k]);
    if (secondaryColor)
        common().destroyPass(copyPass);
    common().destroyPass(applyPass);
}

// Returns false, leaving the graph unchanged, for a secondary colour this routine was not built
// with and for any semantic it does not take.
bool AdaptiveScreenSpaceAmbientOcclusionRoutine::setInputConnection(const RoutineConnection& connection,
                                                                    gfx::Attachment* attachment)
{
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        gfx::setInputAttachment(deinterleavePass.pass, sliceCount, attachment);
        return true;
    case ConnectionSemantic::Color:
        gfx::setInputAttachment(secondaryColor ? copyPass.pass : applyPass.pass, 0, attachment);
        return true;
    case ConnectionSemantic::SecondaryColor:
        if (!secondaryColor)
            return false;
        gfx::setInputAttachment(applyPass.pass, 0, attachment);
        return true;
    case ConnectionSemantic::Auxiliary:
        for (uint32_t i = 0; i < sliceCount; ++i)
            gfx::setInputAttachment(occlusionPasses[i].pass, 2, attachment);
        return true;
    default:
        logUnhandledConnection(connection);
        return false;
    }
}

gfx::Attachment*
AdaptiveScreenSpaceAmbientOcclusionRoutine::getOutputConnection(const RoutineConnection& connection)
{
    return giveColorOutput(connection, secondaryColor ? copyPass : applyPass);
}

// Only the first view drives the constants. Each slice buffer is written only up to its unwritten
// member, and the bytes past it are left as they are.
void AdaptiveScreenSpaceAmbientOcclusionRoutine::update(const ViewList& views)
{
    gfx::Device* device = renderer->getRegistry()->getDevice();
    const AmbientOcclusionConstants constants =
        ambientOcclusionConstants(ssaoParameters, quality, width, height, *views.views[0]);
    std::memcpy(gfx::getFrameData(device, constantBuffer), &constants, sizeof(constants));
    for (uint32_t i = 0; i < sliceCount; ++i)
    {
        const AmbientOcclusionSliceConstants slice = ambientOcclusionSliceConstants(i);
        std::memcpy(gfx::getFrameData(device, sliceBuffers[i]), &slice,
                    offsetof(AmbientOcclusionSliceConstants, unwritten));
    }
}

// Passes are recorded in data order: the depth slices and their mips first, then each slice's
// occlusion and blurs, and then the apply and copy passes that read the gathered texture.
void AdaptiveScreenSpaceAmbientOcclusionRoutine::execute()
{
    common().recordPass(deinterleavePass, false, nullptr);
    for (uint32_t k = 0; k < mipPassCount; ++k)
        common().recordPass(mipPasses[k], false, nullptr);
    for (uint32_t i = 0; i < sliceCount; ++i)
    {
        common().recordPass(occlusionPasses[i], false, nullptr);
        for (RoutinePass& blur : blurPasses[i])
            common().recordPass(blur, true, nullptr);
    }
    common().recordPass(applyPass, true, nullptr);
    if (secondaryColor)
        common().recordPass(copyPass, true, nullptr);
}
