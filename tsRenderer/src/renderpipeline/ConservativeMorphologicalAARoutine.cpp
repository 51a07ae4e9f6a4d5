/*
 * Runs conservative morphological anti-aliasing as a chain of four graphics passes at the edge
 * size: edge detection, refinement, combination and processing. Each pass carries a depth
 * attachment and one full-size storage image. init creates the passes and feeds each pass's depth
 * and storage outputs into the next pass's input slots. createPipelines binds those slots and the
 * shared uniform buffer, so it must run after init and after the colour input is connected. update
 * writes the parameters and sizes into the one uniform block all passes read, and execute records
 * the passes in chain order, with the blending copy last when copy is set.
 */
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"

#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "renderpipeline/PostProcessPassSizes.h"

#include <cstring>

namespace
{

// The format compared against outputFormat to decide copy; it is also the storage format of the
// detection and processing passes.
constexpr uint32_t kColourBytes = gfx::PixelFormat::R8G8B8A8Unorm;

} // namespace

// copy is fixed for the routine's life. It is true whenever outputFormat differs from
// kColourBytes, which makes init create the blending copy pass and makes setInputConnection route
// the colour there.
ConservativeMorphologicalAARoutine::ConservativeMorphologicalAARoutine(uint32_t outputFormat, bool r8Edges)
    : outputFormat(outputFormat), r8Edges(r8Edges), copy(outputFormat != kColourBytes)
{
}

void ConservativeMorphologicalAARoutine::getParameters(float lumaWeightsOut[3], float& threshold,
                                                       float& removal) const
{
    for (int i = 0; i < 3; ++i)
        lumaWeightsOut[i] = lumaWeights[i];
    threshold = colorThreshold;
    removal = nonDominantEdgeRemoval;
}

void ConservativeMorphologicalAARoutine::setParameters(const float lumaWeightsIn[3], float threshold,
                                                       float removal)
{
    for (int i = 0; i < 3; ++i)
        lumaWeights[i] = lumaWeightsIn[i];
    colorThreshold = threshold;
    nonDominantEdgeRemoval = removal;
}

void ConservativeMorphologicalAARoutine::createEdgePass(RoutinePass& pass, uint32_t colourFormat,
                                                        uint32_t storageFormat, uint32_t inputCount,
                                                        bool depthWrite, uint32_t depthCompare)
{
    gfx::GraphicsPassDesc desc{};
    // A nonzero colourFormat adds an edges attachment at index 1. With 0, depth is the only
    // attachment, so the storage output takes slot 1 and sampled inputs start at slot 2, the
    // numbering init and createPipelines rely on.
    desc.attachmentCount = colourFormat ? 2 : 1;
    desc.formats[0] = gfx::PixelFormat::Depth;
    desc.formats[1] = colourFormat;
    desc.width = halfSize[0];
    desc.height = halfSize[1];
    gfx::ResourceOutputDesc output{};
    output.kind = gfx::ResourceOutputKind::Image;
    output.access = gfx::AccessKind::Write;
    output.stages = gfx::ShaderStage::Fragment;
    // The storage output is full size, unlike the half-size attachments and viewport set above.
    output.image =
        gfx::ResourceImageDesc{gfx::ImageKind::Image2D, storageFormat, fullSize[0], fullSize[1], 1, 1};
    const gfx::InputSlotDesc inputs[2] = {
        {gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read},
        {gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read}};
    // Only the first inputCount of the two sampled-read descriptors are used. The processing pass
    // passes 2 and the others pass 1.
    pass.pass = gfx::createGraphicsPass(stage, desc, inputCount, inputs, 1, &output);

    // Only the edges attachment blends (not at all); the depth attachment has no blend state.
    const BlendState disabled = blendOffState();
    pass.state =
        RoutinePassState::fullscreenDefaults(halfSize[0], halfSize[1], colourFormat ? 1 : 0, &disabled);
    // With compare Always and write on, a pass overwrites depth everywhere it draws. With
    // LessOrEqual and write off, it only tests against the depth fed in from an earlier pass.
    pass.state.depthStencil.depthTestEnable = true;
    pass.state.depthStencil.depthWriteEnable = depthWrite;
    pass.state.depthStencil.depthCompareOp = depthCompare;
}

void ConservativeMorphologicalAARoutine::init(const RoutineInitContext& context)
{
    keepContext(context);
    graph = context.graph;
    fullSize[0] = context.width;
    fullSize[1] = context.height;
    // halfSize is whatever morphologicalAAEdgeSize returns for the full size. It sets every pass's
    // attachments and viewport, while fullSize sets the storage images and the uniforms.
    const PassSize half = morphologicalAAEdgeSize(context.width, context.height);
    halfSize[0] = half.width;
    halfSize[1] = half.height;
    // r8Edges must stay in step with createPipelines. It stores refined and combined edges as
    // R8Unorm, and those passes then load the R8 shader variants.
    const uint32_t edgeFormat = r8Edges ? gfx::PixelFormat::R8Unorm : kColourBytes;

    // Slots: depth first, then (edge detection) the edges, the storage image, the inputs.
    createEdgePass(edgeDetectionPass, gfx::PixelFormat::R8G8B8A8Uint, kColourBytes, 1, true,
                   gfx::CompareOp::Always);
    // Refinement reads detection's depth (output 0) as its depth and detection's edges attachment
    // (output 1) as its sampled input.
    createEdgePass(edgeRefinementPass, 0, edgeFormat, 1, false, gfx::CompareOp::LessOrEqual);
    gfx::setInputAttachment(edgeRefinementPass.pass, 0, gfx::getOutputAttachment(edgeDetectionPass.pass, 0));
    gfx::setInputAttachment(edgeRefinementPass.pass, 2, gfx::getOutputAttachment(edgeDetectionPass.pass, 1));
    // Refinement writes only where edges are: the rest of its image must read as no edge.
    gfx::setInputAttachment(edgeRefinementPass.pass, 1, gfx::createConstantColorUint(graph, 0, 0, 0, 0));
    // Combination rewrites depth with compare Always. Processing, which tests LessOrEqual without
    // writing, sees this rewritten depth rather than detection's.
    createEdgePass(edgeCombinationPass, 0, edgeFormat, 1, true, gfx::CompareOp::Always);
    gfx::setInputAttachment(edgeCombinationPass.pass, 0,
                            gfx::getOutputAttachment(edgeRefinementPass.pass, 0));
    gfx::setInputAttachment(edgeCombinationPass.pass, 2,
                            gfx::getOutputAttachment(edgeRefinementPass.pass, 1));
    // Processing samples the combined edges at slot 2 and detection's full-size storage image at
    // slot 3. Its slot 1 storage output is either cleared or the colour input itself.
    createEdgePass(processingPass, 0, kColourBytes, 2, false, gfx::CompareOp::LessOrEqual);
    gfx::setInputAttachment(processingPass.pass, 0, gfx::getOutputAttachment(edgeCombinationPass.pass, 0));
    gfx::setInputAttachment(processingPass.pass, 2, gfx::getOutputAttachment(edgeCombinationPass.pass, 1));
    gfx::setInputAttachment(processingPass.pass, 3, gfx::getOutputAttachment(edgeDetectionPass.pass, 2));
    if (copy)
    {
        // The processed pixels go into a cleared image and are blended over the input by their alpha.
        gfx::setInputAttachment(processingPass.pass, 1, gfx::createConstantColor(graph, 0, 0, 0, 0));
        // Colour becomes src·srcAlpha + dst·(1 − srcAlpha), and destination alpha is kept. A pixel
        // left at the cleared alpha 0 keeps the input colour, and alpha 1 replaces it. For
        // example, src 0.2 at alpha 0.5 over dst 0.8 gives 0.5.
        const BlendState overByAlpha{true,
                                     gfx::BlendFactor::SrcAlpha,
                                     gfx::BlendFactor::OneMinusSrcAlpha,
                                     gfx::BlendOp::Add,
                                     gfx::BlendFactor::Zero,
                                     gfx::BlendFactor::One,
                                     gfx::BlendOp::Add,
                                     gfx::ColorWrite::All};
        common().createPassEx(copyPass, passDesc(context, &outputFormat, context.width, context.height, 0), 1,
                              1, &overByAlpha);
        // The copy pass's slot 0 is its own colour target, which setInputConnection points at the
        // colour input. Slot 1 is the processed image it draws over that target.
        gfx::setInputAttachment(copyPass.pass, 1, gfx::getOutputAttachment(processingPass.pass, 1));
    }

    // For example, a width of 1920 gives 1/1920 ≈ 0.000521. update recomputes these from fullSize
    // every frame.
    reciprocalSize[0] = 1.0f / static_cast<float>(fullSize[0]);
    reciprocalSize[1] = 1.0f / static_cast<float>(fullSize[1]);
    // One buffer sized for a single MorphologicalAAUniforms block serves all four passes at
    // binding 0 as a dynamic uniform buffer.
    uniformBuffer = context.pool
                        ->createBuffer(sizeof(MorphologicalAAUniforms),
                                       gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform)
                        ->getBuffer();
}

void ConservativeMorphologicalAARoutine::createEdgePipeline(RoutinePass& pass, const char* effectName,
                                                            const RoutineImageBinding* images,
                                                            uint32_t imageCount)
{
    // When the effect is not found, the pass gets no pipeline and nothing is reported here.
    if (!findPassEffect(pass, effectName))
        return;
    const RoutineUniformBinding uniforms{0, uniformBuffer, sizeof(MorphologicalAAUniforms), 0,
                                         gfx::DescriptorType::UniformBufferDynamic};
    common().createPassPipelineEx(pass, &uniforms, 1, images, imageCount);
}

void ConservativeMorphologicalAARoutine::createPipelines(SharedDataMap&)
{
    // Sampled inputs use point-clamp, except processing's read of the detection image, which is
    // linear. Storage images are bound with a null sampler.
    gfx::Sampler* pointClamp = common().getPointClampSampler()->getSampler();
    gfx::Sampler* linear = common().getDefaultSampler()->getSampler();
    const auto image = [](uint32_t binding, const RoutinePass& pass, uint32_t slot, gfx::Sampler* sampler) {
        return RoutineImageBinding{binding, 0, {{inputImageView(pass, slot), sampler}}};
    };

    // Detection samples the colour input (slot 3) at binding 1 and writes its storage image (slot
    // 2) at binding 2.
    const RoutineImageBinding detection[] = {image(1, edgeDetectionPass, 3, pointClamp),
                                             image(2, edgeDetectionPass, 2, nullptr)};
    createEdgePipeline(edgeDetectionPass, "CMAAEdges0", detection, 2);
    const RoutineImageBinding refinement[] = {image(1, edgeRefinementPass, 2, pointClamp),
                                              image(2, edgeRefinementPass, 1, nullptr)};
    // The variant name follows r8Edges so the shader matches the storage format init chose.
    createEdgePipeline(edgeRefinementPass, r8Edges ? "CMAAEdges1R8" : "CMAAEdges1", refinement, 2);
    const RoutineImageBinding combination[] = {image(1, edgeCombinationPass, 2, pointClamp),
                                               image(2, edgeCombinationPass, 1, nullptr)};
    createEdgePipeline(edgeCombinationPass, r8Edges ? "CMAACombineEdgesR8" : "CMAACombineEdges", combination,
                       2);
    // Processing's bindings 1 and 2 are both sampled inputs, and binding 3 is the image it writes.
    const RoutineImageBinding processing[] = {image(1, processingPass, 2, pointClamp),
                                              image(2, processingPass, 3, linear),
                                              image(3, processingPass, 1, nullptr)};
    createEdgePipeline(processingPass, "CMAAProcessAndApply", processing, 3);
    // The copy pipeline exists only when init created copyPass.
    if (copy)
        common().createPassPipeline(copyPass, "textureToTexture", common().getPointClampSampler());
}

void ConservativeMorphologicalAARoutine::release()
{
    // The four chain passes are always destroyed. copyPass is destroyed only when copy, since only
    // then was it created.
    for (RoutinePass* pass : {&edgeDetectionPass, &edgeRefinementPass, &edgeCombinationPass, &processingPass})
        common().destroyPass(*pass);
    if (copy)
        common().destroyPass(copyPass);
}

bool ConservativeMorphologicalAARoutine::setInputConnection(const RoutineConnection& connection,
                                                            gfx::Attachment* attachment)
{
    // Colour is the only accepted input. Anything else is logged and refused without touching any
    // pass.
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return false;
    }
    // Detection always reads the colour, while the processing output goes either to the copy pass
    // or straight over the colour input.
    gfx::setInputAttachment(edgeDetectionPass.pass, 3, attachment);
    if (copy)
        gfx::setInputAttachment(copyPass.pass, 0, attachment);
    else
        gfx::setInputAttachment(processingPass.pass, 1, attachment); // written in place
    return true;
}

gfx::Attachment* ConservativeMorphologicalAARoutine::getOutputConnection(const RoutineConnection& connection)
{
    if (connection.semantic != ConnectionSemantic::Color)
    {
        logUnhandledConnection(connection);
        return nullptr;
    }
    // The offered colour is the copy pass's blended target when copy is set, and otherwise the
    // processing pass's storage image, which is the colour input itself.
    return copy ? gfx::getOutputAttachment(copyPass.pass, 0)
                : gfx::getOutputAttachment(processingPass.pass, 1);
}

void ConservativeMorphologicalAARoutine::update(const ViewList&)
{
    // Values given to setParameters reach the GPU only here. fullSize does not change after init,
    // so the reciprocals match those computed there.
    reciprocalSize[0] = 1.0f / static_cast<float>(fullSize[0]);
    reciprocalSize[1] = 1.0f / static_cast<float>(fullSize[1]);
    MorphologicalAAUniforms block{};
    std::memcpy(block.lumaWeights, lumaWeights, sizeof(lumaWeights));
    block.colorThreshold = colorThreshold;
    block.nonDominantEdgeRemoval = nonDominantEdgeRemoval;
    block.inverseSize[0] = reciprocalSize[0];
    block.inverseSize[1] = reciprocalSize[1];
    block.size[0] = fullSize[0];
    block.size[1] = fullSize[1];
    // The whole 48-byte block, padding floats zeroed by the value-initialisation above, is copied
    // into the frame data of the shared buffer.
    std::memcpy(gfx::getFrameData(renderer->getRegistry()->getDevice(), uniformBuffer), &block,
                sizeof(block));
}

void ConservativeMorphologicalAARoutine::execute()
{
    // Recorded in dependency order: each pass reads the depth and storage outputs of the one
    // before, and processing also reads detection's image.
    common().recordPass(edgeDetectionPass, false, nullptr);
    common().recordPass(edgeRefinementPass, false, nullptr);
    common().recordPass(edgeCombinationPass, false, nullptr);
    common().recordPass(processingPass, false, nullptr);
    if (copy)
        common().recordPass(copyPass, true, nullptr);
}
