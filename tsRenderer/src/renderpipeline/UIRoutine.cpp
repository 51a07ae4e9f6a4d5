#include "renderpipeline/UIRoutine.h"

#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "scene/ClipSpaceCorrection.h"

namespace
{

// This routine's refusals name the place in its source, as they always have.
void logUnhandled(int line)
{
    Logger::instance().log(LogLevel::FatalError, 2048, "Case not handled in tsRenderer/src/renderpipeline/UIRoutine:%d",
                           line);
}

constexpr uint64_t MatrixSize = 64;

} // namespace

void UIRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    stage = context.stage;
    viewIndex = context.viewIndex;
    processor.setViewIndex(viewIndex);
    processor.setDrawVisibleInEveryView(true);
    matrixBuffer = SharedBufferRef{
        context.pool->createBuffer(MatrixSize, gfx::BufferUsage::TransferDst | gfx::BufferUsage::Uniform)->getBuffer(),
        context.pool, MatrixSize};
    bindingSet.registry = renderer->getRegistry();
    const gfx::GraphicsPassDesc desc{2, {gfx::PixelFormat::Depth, colourFormat}, context.width, context.height};
    pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
    processor.setPass(pass);
    pipelineCache.pass = pass;
    auto it = context.sharedData->find(sinkSharedCommonTechniqueData());
    if (it != context.sharedData->end())
        technique = *static_cast<SharedTechniqueData*>(it->second)->buffer;

    const BlendState blend{true,
                           gfx::BlendFactor::SrcAlpha,
                           gfx::BlendFactor::OneMinusSrcAlpha,
                           gfx::BlendOp::Add,
                           gfx::BlendFactor::One,
                           gfx::BlendFactor::Zero,
                           gfx::BlendOp::Add,
                           gfx::ColorWrite::All};
    RoutinePassState state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
    state.dynamicStates = gfx::DynamicStateBit::Scissor;
    state.depthStencil.depthTestEnable = false;
    state.depthStencil.depthWriteEnable = false;
    state.raster.cullMode = 0;
    bindingSet.state = state;
}

void UIRoutine::createPipelines(SharedDataMap&)
{
    gfx::uploadBuffer(renderer->getRegistry()->getDevice(), matrixBuffer.buffer, 0, MatrixSize,
                      ts::clipSpaceCorrection().m);
    bindingSet.uniformBindings = {
        RoutineUniformBinding{0, technique.buffer, technique.size, 0, gfx::DescriptorType::UniformBufferDynamic},
        RoutineUniformBinding{1, matrixBuffer.buffer, MatrixSize, 0, gfx::DescriptorType::UniformBuffer}};
}

void UIRoutine::release()
{
    bindingSet.release();
    pipelineCache.release();
    pass = nullptr;
}

bool UIRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        gfx::setInputAttachment(pass, 0, attachment);
        return true;
    case ConnectionSemantic::Color:
        gfx::setInputAttachment(pass, 1, attachment);
        return true;
    default:
        logUnhandled(138);
        return false;
    }
}

gfx::Attachment* UIRoutine::getOutputConnection(const RoutineConnection& connection)
{
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        return gfx::getOutputAttachment(pass, 0);
    case ConnectionSemantic::Color:
        return gfx::getOutputAttachment(pass, 1);
    default:
        logUnhandled(157);
        return nullptr;
    }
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

void UIRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void UIRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    processor.addRenderSets(count, sets, renderer->getRegistry());
}
