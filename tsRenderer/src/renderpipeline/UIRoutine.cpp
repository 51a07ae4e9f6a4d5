/*
 * Sets up a blended, scissored UI pass on the base routine's depth and colour pass, and draws the
 * batched render sets with a single binding set. init must run before createPipelines, because it
 * creates the matrix buffer that createPipelines fills and binds next to the technique binding.
 */
#include "renderpipeline/UIRoutine.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "renderpipeline/AlphaBlend.h"
#include "scene/ClipSpaceCorrection.h"

namespace
{

constexpr uint64_t MatrixSize = 64;

} // namespace

void UIRoutine::init(const RoutineInitContext& context)
{
    initPass(context);
    // Sets are drawn in every view instead of being filtered by view index.
    processor.setDrawVisibleInEveryView(true);
    processor.setPass(pass);
    matrixBuffer = SharedBufferRef{
        context.pool->createBuffer(MatrixSize, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Uniform)->getBuffer(),
        context.pool, MatrixSize};

    const BlendState blend = alphaBlendState();
    RoutinePassState state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
    // The scissor is dynamic, so each draw sets its own clip rectangle without needing a pipeline
    // per rectangle.
    state.dynamicStates = gfx::DynamicStateBit::Scissor;
    state.depthStencil.depthTestEnable = false;
    state.depthStencil.depthWriteEnable = false;
    state.raster.cullMode = 0;
    bindingSet.state = state;
}

void UIRoutine::createPipelines(SharedDataMap&)
{
    // The correction matrix is uploaded once here and then bound at binding 1, beside the
    // technique binding.
    gfx::uploadBuffer(renderer->getRegistry()->getDevice(), matrixBuffer.buffer, 0, MatrixSize,
                      ts::clipSpaceCorrection().m);
    bindingSet.uniformBindings = {
        techniqueBinding(),
        RoutineUniformBinding{1, matrixBuffer.buffer, MatrixSize, 0, gfx::DescriptorType::UniformBuffer}};
}

void UIRoutine::update(const ViewList&)
{
    processor.updateObjectDescriptorSets(renderer->getRegistry());
}

void UIRoutine::execute()
{
    RoutineBindingSet* sets[] = {&bindingSet};
    processor.execute(DrawContext{sets, 1, &pipelineCache, pass, 0});
}
