/*
 * Builds and runs the light-shaft effect as a chain of graph passes: a full-size mask pass reading
 * depth and colour, one pass per level size each reading the previous pass, a rays pass at the
 * last level's size, and a full-size composite that blends the rays onto the incoming Color image.
 * init makes and links the passes, and createPipelines binds their effects once the graph is
 * compiled. update projects the light through the first view and writes both uniform blocks.
 * execute records the passes in chain order, or none of them when the projected intensity is not
 * positive.
 */
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"

#include "renderpipeline/PostProcessPassSizes.h"

ScreenSpaceLightRaysRoutine::ScreenSpaceLightRaysRoutine(uint32_t format, uint64_t levelCount)
    : format(format), levelCount(levelCount)
{
}

void ScreenSpaceLightRaysRoutine::getLightPosDir(float posDir[3], bool& direction) const
{
    for (int i = 0; i < 3; ++i)
        posDir[i] = lightPosDir[i];
    direction = isDirection;
}

void ScreenSpaceLightRaysRoutine::setLightPosDir(const float posDir[3], bool direction)
{
    for (int i = 0; i < 3; ++i)
        lightPosDir[i] = posDir[i];
    isDirection = direction;
}

void ScreenSpaceLightRaysRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    // Every pass renders in the one colour format given at construction; only its size and uniform
    // block size differ.
    const auto desc = [&](PassSize size, uint64_t uniformSize)
    { return passDesc(context, &format, size.width, size.height, uniformSize); };
    // Links the chain: output 0 of the sending pass becomes input 1 of the receiving pass.
    const auto feed = [](RoutinePass& to, const RoutinePass& from)
    { gfx::setInputAttachment(to.pass, 1, gfx::getOutputAttachment(from.pass, 0)); };
    const PassSize full{context.width, context.height};

    // The mask takes depth at input 1 and colour at input 2, both set later through
    // setInputConnection.
    common().createPass(maskPass, desc(full, sizeof(LightRayMaskUniforms)), 2, false);
    const std::vector<PassSize> sizes = lightRayLevelSizes(context.width, context.height, levelCount);
    levelPasses.resize(sizes.size());
    // Level 0 reads the mask and level i reads level i-1, so the order of the computed sizes is
    // the order of the chain.
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        common().createPass(levelPasses[i], desc(sizes[i], 0), 1, false);
        feed(levelPasses[i], i == 0 ? maskPass : levelPasses[i - 1]);
    }
    common().createPass(raysPass, desc(sizes.back(), sizeof(LightRaysUniforms)), 1, false);
    feed(raysPass, levelPasses.back());
    // Added onto the image in colour; the image keeps its alpha.
    const BlendState add{true, 1, 1, 0, 0, 1, 0, 15};
    common().createPassEx(compositePass, desc(full, 0), 1, 1, &add);
    feed(compositePass, raysPass);
}

void ScreenSpaceLightRaysRoutine::createPipelines(SharedDataMap&)
{
    // The mask gets a pipeline only when its effect is found: depth at binding 0, colour at
    // binding 1, both point-clamp sampled, and its uniform block at binding 2 as a dynamic buffer.
    if (findPassEffect(maskPass, "generateLightRayColorMask"))
    {
        gfx::Sampler* pointClamp = common().getPointClampSampler()->getSampler();
        const RoutineImageBinding images[2] = {{0, 0, {{inputImageView(maskPass, 1), pointClamp}}},
                                               {1, 0, {{inputImageView(maskPass, 2), pointClamp}}}};
        const RoutineUniformBinding uniforms{2, maskPass.uniformBuffer, maskPass.uniformSize, 0,
                                             gfx::DescriptorType::UniformBufferDynamic};
        common().createPassPipelineEx(maskPass, &uniforms, 1, images, 2);
    }
    ts::Sampler* sampler = common().getDefaultSampler();
    for (RoutinePass& level : levelPasses)
        common().createPassPipeline(level, "textureToTexture", sampler);
    common().createPassPipeline(raysPass, "generateLightRays", sampler);
    common().createPassPipeline(compositePass, "textureToTexture", sampler);
}

void ScreenSpaceLightRaysRoutine::release()
{
    common().destroyPass(maskPass);
    for (RoutinePass& level : levelPasses)
        common().destroyPass(level);
    // Cleared so that a later init makes fresh level passes instead of keeping destroyed ones.
    levelPasses.clear();
    common().destroyPass(raysPass);
    common().destroyPass(compositePass);
}

bool ScreenSpaceLightRaysRoutine::setInputConnection(const RoutineConnection& connection,
                                                     gfx::Attachment* attachment)
{
    // Branch order matters: Color index 0 must reach the mask before the catch-all Color branch
    // sends every other index to the composite.
    if (connection.semantic == ConnectionSemantic::Depth)
        gfx::setInputAttachment(maskPass.pass, 1, attachment);
    else if (connection.semantic == ConnectionSemantic::Color && connection.index == 0)
        gfx::setInputAttachment(maskPass.pass, 2, attachment);
    else if (connection.semantic == ConnectionSemantic::Color)
        gfx::setInputAttachment(compositePass.pass, 0, attachment); // the rays are drawn over it
    else
    {
        logUnhandledConnection(connection);
        return false;
    }
    return true;
}

gfx::Attachment* ScreenSpaceLightRaysRoutine::getOutputConnection(const RoutineConnection& connection)
{
    // Any Color index yields the composite's output.
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return nullptr;
    }
    return gfx::getOutputAttachment(compositePass.pass, 0);
}

void ScreenSpaceLightRaysRoutine::update(const ViewList& views)
{
    // Only views.views[0] is read, so the list must hold at least one view.
    projection = projectLightForRays(*views.views[0], lightPosDir, isDirection, exposure);
    writeUniforms(maskPass, LightRayMaskUniforms{projection.depth});
    writeUniforms(raysPass, LightRaysUniforms{{projection.screenPosition[0], projection.screenPosition[1]},
                                              sampleCount,
                                              sampleDensity,
                                              sampleWeight,
                                              distanceDecay,
                                              projection.intensity});
}

void ScreenSpaceLightRaysRoutine::execute()
{
    // The negated comparison also skips a NaN intensity, since NaN > 0 is false; intensity 0.0
    // skips as well.
    if (!(projection.intensity > 0.0f))
        return;
    common().recordPass(maskPass, true, nullptr);
    for (RoutinePass& level : levelPasses)
        common().recordPass(level, true, nullptr);
    common().recordPass(raysPass, true, nullptr);
    common().recordPass(compositePass, true, nullptr);
}
