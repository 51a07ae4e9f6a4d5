#include "renderpipeline/UIRoutine.h"

#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"
#include "renderpipeline/AlphaBlend.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/DepthColourSlots.h"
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

    const BlendState blend = alphaBlendState();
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
    const std::optional<uint32_t> slot = depthColourSlot(connection.semantic);
    if (!slot)
    {
        logUnhandled(138);
        return false;
    }
    gfx::setInputAttachment(pass, *slot, attachment);
    return true;
}

gfx::Attachment* UIRoutine::getOutputConnection(const RoutineConnection& connection)
{
    const std::optional<uint32_t> slot = depthColourSlot(connection.semantic);
    if (!slot)
    {
        logUnhandled(157);
        return nullptr;
    }
    return gfx::getOutputAttachment(pass, *slot);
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
