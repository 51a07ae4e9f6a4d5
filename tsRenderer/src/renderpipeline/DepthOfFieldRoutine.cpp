/*
 * Renders depth of field as a chain of passes: a full-size circle-of-confusion map from depth, a
 * series of smaller CoC levels, a half-size colour downsample, a near/far layer gather, a
 * flood-fill blur, then two full-size composites. The composites draw the far layer over the scene
 * colour and the near layer over that. init creates every pass and wires outputs into later input
 * slots, so createPipelines, which binds those slots, must follow it. update refills each pass's
 * uniforms every frame from the first view, the ranges and the kernels buildKernels made, and
 * execute records the passes in that order.
 */
#include "renderpipeline/DepthOfFieldRoutine.h"

#include "renderpipeline/PostProcessPassSizes.h"
#include "scene/FrameConstants.h"

#include <algorithm>

namespace
{

constexpr uint32_t kCoCFormat = gfx::PixelFormat::R8G8Unorm;

// Premultiplied colour drawn over the image.
constexpr BlendState kOver{true,
                           gfx::BlendFactor::One,
                           gfx::BlendFactor::OneMinusSrcAlpha,
                           gfx::BlendOp::Add,
                           gfx::BlendFactor::One,
                           gfx::BlendFactor::One,
                           gfx::BlendOp::Add,
                           gfx::ColorWrite::All};
constexpr BlendState kOff = blendOffState();

// Connects output `output` of one pass to input slot `slot` of another. Slots count the pass's
// attachments first, so a one-target pass's first input is slot 1 and the two-target near/far pass
// starts at 2.
void feed(RoutinePass& to, uint32_t slot, const RoutinePass& from, uint32_t output)
{
    gfx::setInputAttachment(to.pass, slot, gfx::getOutputAttachment(from.pass, output));
}

template <size_t N> void copyKernel(KernelRecord (&to)[N], const std::vector<KernelRecord>& from)
{
    // Records beyond the source are zeroed and any past N are dropped, matching the record counts
    // update clamps to 32 and 8.
    for (size_t i = 0; i < N; ++i)
        to[i] = i < from.size() ? from[i] : KernelRecord{};
}

} // namespace

DepthOfFieldRoutine::DepthOfFieldRoutine(uint32_t format, uint32_t bokehCorners)
    : bokehCorners(bokehCorners), format(format)
{
}

void DepthOfFieldRoutine::setBokehCorners(uint32_t corners)
{
    // The kernels are rebuilt from the current half size. Shaders see them only after the next
    // update copies them into the uniform blocks.
    bokehCorners = corners;
    buildKernels();
}

void DepthOfFieldRoutine::buildKernels()
{
    // Both kernels are scaled by halfWidth and halfHeight, so they are built after init has set
    // those values.
    gatherKernel = depthOfFieldGatherKernel(bokehCorners, halfWidth, halfHeight);
    floodFillKernel = depthOfFieldFloodFillKernel(bokehCorners, halfWidth, halfHeight);
}

void DepthOfFieldRoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    const PassSize half = depthOfFieldHalfSize(context.width, context.height);
    halfWidth = half.width;
    halfHeight = half.height;
    const auto desc = [&](const uint32_t* formats, PassSize size, uint64_t uniformSize)
    { return passDesc(context, formats, size.width, size.height, uniformSize); };
    const PassSize full{context.width, context.height};
    const BlendState off2[2] = {kOff, kOff};

    // The CoC map is full size and reads depth at slot 1, which setInputConnection fills.
    common().createPass(cocPass, desc(&kCoCFormat, full, sizeof(DepthOfFieldCoCUniforms)), 1, false);
    const std::vector<PassSize> levelSizes =
        depthOfFieldCoCLevelSizes(context.width, context.height, kCoCLevelCount);
    cocLevels.resize(levelSizes.size());
    for (size_t i = 0; i < levelSizes.size(); ++i)
    {
        common().createPass(cocLevels[i], desc(&kCoCFormat, levelSizes[i], 0), 1, false);
        // Level 0 reads the full CoC map, and each later level reads the level before it.
        feed(cocLevels[i], 1, i == 0 ? cocPass : cocLevels[i - 1], 0);
    }
    // The downsample reads scene colour at slot 1 and the full CoC map at slot 2.
    common().createPass(colorDownsamplePass, desc(&format, half, 0), 2, false);
    feed(colorDownsamplePass, 2, cocPass, 0);
    // Two half-size targets, both unblended: output 0 is read by the flood fill and the near
    // composite, output 1 by the far composite. The inputs are half colour and the first and last
    // CoC levels.
    common().createPassEx(nearFarPass, desc(&format, half, sizeof(DepthOfFieldLayerUniforms)), 3, 2, off2);
    feed(nearFarPass, 2, colorDownsamplePass, 0);
    feed(nearFarPass, 3, cocLevels.front(), 0);
    feed(nearFarPass, 4, cocLevels.back(), 0);
    common().createPassEx(floodFillPass, desc(&format, half, sizeof(DepthOfFieldFloodFillUniforms)), 2, 2,
                          off2);
    feed(floodFillPass, 2, nearFarPass, 0);
    feed(floodFillPass, 3, nearFarPass, 1);
    // The far layer is drawn over the scene colour (slot 0, the Color input), the near layer over that.
    common().createPassEx(farCompositePass, desc(&format, full, sizeof(DepthOfFieldCompositeUniforms)), 3, 1,
                          &kOver);
    // The far composite reads the blurred output 1, the first CoC level and the full CoC map.
    feed(farCompositePass, 1, floodFillPass, 1);
    feed(farCompositePass, 2, cocLevels.front(), 0);
    feed(farCompositePass, 3, cocPass, 0);
    common().createPassEx(nearCompositePass, desc(&format, full, sizeof(DepthOfFieldCompositeUniforms)), 1, 1,
                          &kOver);
    // The near composite's target is the far composite's result, so it draws over the
    // far-composited image.
    feed(nearCompositePass, 0, farCompositePass, 0);
    feed(nearCompositePass, 1, floodFillPass, 0);

    buildKernels();
}

void DepthOfFieldRoutine::createPipelines(SharedDataMap&)
{
    gfx::Sampler* pointClamp = common().getPointClampSampler()->getSampler();
    gfx::Sampler* linear = common().getDefaultSampler()->getSampler();
    const auto uniformAt = [](uint32_t binding, const RoutinePass& pass)
    {
        return RoutineUniformBinding{binding, pass.uniformBuffer, pass.uniformSize, 0,
                                     gfx::DescriptorType::UniformBufferDynamic};
    };
    const auto image = [](uint32_t binding, const RoutinePass& pass, uint32_t slot, gfx::Sampler* sampler) {
        return RoutineImageBinding{binding, 0, {{inputImageView(pass, slot), sampler}}};
    };

    // Every CoC level shares one effect. Unlike the passes below, these use createPassPipeline
    // without a findPassEffect check.
    common().createPassPipeline(cocPass, "DOFGenerateCoCMap", common().getPointClampSampler());
    for (RoutinePass& level : cocLevels)
        common().createPassPipeline(level, "DOFDownsampleCoCMap", common().getPointClampSampler());
    if (findPassEffect(colorDownsamplePass, "DOFDownsampleColor"))
    {
        const RoutineImageBinding images[] = {image(0, colorDownsamplePass, 1, pointClamp),
                                              image(1, colorDownsamplePass, 2, pointClamp)};
        // The colour downsample has no uniform block and samples both inputs with point-clamp.
        common().createPassPipelineEx(colorDownsamplePass, nullptr, 0, images, 2);
    }
    if (findPassEffect(nearFarPass, "DOFProcessNearFarLayers"))
    {
        const RoutineUniformBinding uniforms = uniformAt(0, nearFarPass);
        const RoutineImageBinding images[] = {image(1, nearFarPass, 2, pointClamp),
                                              image(2, nearFarPass, 3, pointClamp),
                                              image(3, nearFarPass, 4, linear)};
        // Only the last CoC level is sampled linearly here.
        common().createPassPipelineEx(nearFarPass, &uniforms, 1, images, 3);
    }
    if (findPassEffect(floodFillPass, "DOFFloodFillBlur"))
    {
        // The flood fill's block sits at binding 2, after its two linearly sampled layers, while
        // the other passes put theirs at binding 0.
        const RoutineUniformBinding uniforms = uniformAt(2, floodFillPass);
        const RoutineImageBinding images[] = {image(0, floodFillPass, 2, linear),
                                              image(1, floodFillPass, 3, linear)};
        common().createPassPipelineEx(floodFillPass, &uniforms, 1, images, 2);
    }
    if (findPassEffect(farCompositePass, "DOFCompositeFarField"))
    {
        const RoutineUniformBinding uniforms = uniformAt(0, farCompositePass);
        const RoutineImageBinding images[] = {image(1, farCompositePass, 1, pointClamp),
                                              image(2, farCompositePass, 2, pointClamp),
                                              image(3, farCompositePass, 3, pointClamp)};
        common().createPassPipelineEx(farCompositePass, &uniforms, 1, images, 3);
    }
    if (findPassEffect(nearCompositePass, "DOFCompositeNearField"))
    {
        const RoutineUniformBinding uniforms = uniformAt(0, nearCompositePass);
        const RoutineImageBinding images[] = {image(1, nearCompositePass, 1, linear)};
        common().createPassPipelineEx(nearCompositePass, &uniforms, 1, images, 1);
    }
}

void DepthOfFieldRoutine::release()
{
    // The main passes are destroyed only when created. The levels are cleared afterwards so a
    // later init resizes from empty.
    for (RoutinePass* pass : {&cocPass, &colorDownsamplePass, &nearFarPass, &floodFillPass, &farCompositePass,
                              &nearCompositePass})
        if (pass->pass)
            common().destroyPass(*pass);
    for (RoutinePass& level : cocLevels)
        common().destroyPass(level);
    cocLevels.clear();
}

bool DepthOfFieldRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    // Depth feeds only the CoC pass. Colour goes both to the downsample and to the far composite's
    // target, which is drawn over in place.
    if (connection.semantic == ConnectionSemantic::Depth)
        gfx::setInputAttachment(cocPass.pass, 1, attachment);
    else if (connection.semantic == ConnectionSemantic::Color)
    {
        gfx::setInputAttachment(colorDownsamplePass.pass, 1, attachment);
        gfx::setInputAttachment(farCompositePass.pass, 0, attachment);
    }
    else
    {
        logUnhandledConnection(connection);
        return false;
    }
    return true;
}

gfx::Attachment* DepthOfFieldRoutine::getOutputConnection(const RoutineConnection& connection)
{
    // The offered colour is the near composite's target, the end of the chain.
    return giveColorOutput(connection, nearCompositePass);
}

void DepthOfFieldRoutine::update(const ViewList& views)
{
    const FrameConstants& view = *views.views[0];
    // The first view's near and far planes are passed along with the routine's near and far
    // ranges.
    writeUniforms(cocPass, DepthOfFieldCoCUniforms{{view.nearPlane, view.farPlane},
                                                   {nearRange[0], nearRange[1]},
                                                   {farRange[0], farRange[1]}});
    DepthOfFieldLayerUniforms layers{};
    copyKernel(layers.kernel, gatherKernel);
    layers.maxNearCoC = maxNearCoC;
    layers.maxFarCoC = maxFarCoC;
    // recordCount is the kernel size clamped to the array, 32 here, so padded zero records are
    // never counted.
    layers.recordCount = static_cast<uint32_t>(std::min<size_t>(gatherKernel.size(), 32));
    writeUniforms(nearFarPass, layers);
    DepthOfFieldFloodFillUniforms floodFill{};
    copyKernel(floodFill.kernel, floodFillKernel);
    floodFill.recordCount = static_cast<uint32_t>(std::min<size_t>(floodFillKernel.size(), 8));
    writeUniforms(floodFillPass, floodFill);
    // Both composites get the half size and its reciprocal, for example 960 × 540 gives 1/960 and
    // 1/540.
    const DepthOfFieldCompositeUniforms composite{
        static_cast<float>(halfWidth), static_cast<float>(halfHeight), 1.0f / static_cast<float>(halfWidth),
        1.0f / static_cast<float>(halfHeight)};
    writeUniforms(farCompositePass, composite);
    writeUniforms(nearCompositePass, composite);
}

void DepthOfFieldRoutine::execute()
{
    // Each pass reads outputs recorded earlier, so this order follows the wiring in init, with the
    // CoC levels recorded from largest to smallest.
    common().recordPass(cocPass, true, nullptr);
    for (RoutinePass& level : cocLevels)
        common().recordPass(level, true, nullptr);
    common().recordPass(colorDownsamplePass, true, nullptr);
    common().recordPass(nearFarPass, true, nullptr);
    common().recordPass(floodFillPass, true, nullptr);
    common().recordPass(farCompositePass, true, nullptr);
    common().recordPass(nearCompositePass, true, nullptr);
}
