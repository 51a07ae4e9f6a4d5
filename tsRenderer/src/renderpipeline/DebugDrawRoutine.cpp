#include "renderpipeline/DebugDrawRoutine.h"

#include "Renderer.h"
#include "app/Logger.h"
#include "renderpipeline/AlphaBlend.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/DepthColourSlots.h"
#include "renderpipeline/TransparentRoutine.h"
#include "scene/FrameConstants.h"

namespace
{

// This routine's refusals name the place in its source, as they always have.
void logUnhandled(int line)
{
    Logger::instance().log(LogLevel::FatalError, 2048,
                           "Case not handled in tsRenderer/src/renderpipeline/DebugDrawRoutine:%d", line);
}

} // namespace

void DebugDrawRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    stage = context.stage;
    processor.setViewIndex(context.viewIndex);
    bindingSet.registry = renderer->getRegistry();
    const gfx::GraphicsPassDesc desc{2, {gfx::PixelFormat::Depth, colourFormat}, context.width, context.height};
    pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
    pipelineCache.pass = pass;
    auto it = context.sharedData->find(sinkSharedCommonTechniqueData());
    if (it != context.sharedData->end())
        technique = *static_cast<SharedTechniqueData*>(it->second)->buffer;

    const BlendState blend = alphaBlendState();
    RoutinePassState state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
    state.raster.polygonMode = 0;
    state.raster.cullMode = 0;
    state.raster.lineWidth = 2.0f;
    bindingSet.state = state;
}

void DebugDrawRoutine::createPipelines(SharedDataMap&)
{
    bindingSet.uniformBindings = {
        RoutineUniformBinding{0, technique.buffer, technique.size, 0, gfx::DescriptorType::UniformBufferDynamic}};
}

void DebugDrawRoutine::release()
{
    bindingSet.release();
    pipelineCache.release();
    pass = nullptr;
}

bool DebugDrawRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    const std::optional<uint32_t> slot = depthColourSlot(connection.semantic);
    if (!slot)
    {
        logUnhandled(112);
        return false;
    }
    gfx::setInputAttachment(pass, *slot, attachment);
    return true;
}

gfx::Attachment* DebugDrawRoutine::getOutputConnection(const RoutineConnection& connection)
{
    const std::optional<uint32_t> slot = depthColourSlot(connection.semantic);
    if (!slot)
    {
        logUnhandled(131);
        return nullptr;
    }
    return gfx::getOutputAttachment(pass, *slot);
}

void DebugDrawRoutine::update(const ViewList& views)
{
    cameraPlacement(*views.views[0], cameraPosition, cameraForward);
    processor.updateObjectDescriptorSets(renderer->getRegistry());
}

void DebugDrawRoutine::execute()
{
    RoutineBindingSet* sets[] = {&bindingSet};
    processor.execute(DrawContext{sets, 1, &pipelineCache, pass, 0}, cameraPosition, cameraForward);
}

void DebugDrawRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void DebugDrawRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    processor.addRenderSets(count, sets, renderer->getRegistry());
}
