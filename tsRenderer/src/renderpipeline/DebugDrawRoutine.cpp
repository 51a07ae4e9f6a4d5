#include "renderpipeline/DebugDrawRoutine.h"

#include "Renderer.h"
#include "app/Logger.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "scene/FrameConstants.h"

#include <cmath>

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

    const BlendState blend{true,
                           gfx::BlendFactor::SrcAlpha,
                           gfx::BlendFactor::OneMinusSrcAlpha,
                           gfx::BlendOp::Add,
                           gfx::BlendFactor::One,
                           gfx::BlendFactor::Zero,
                           gfx::BlendOp::Add,
                           gfx::ColorWrite::All};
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
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        gfx::setInputAttachment(pass, 0, attachment);
        return true;
    case ConnectionSemantic::Color:
        gfx::setInputAttachment(pass, 1, attachment);
        return true;
    default:
        logUnhandled(112);
        return false;
    }
}

gfx::Attachment* DebugDrawRoutine::getOutputConnection(const RoutineConnection& connection)
{
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        return gfx::getOutputAttachment(pass, 0);
    case ConnectionSemantic::Color:
        return gfx::getOutputAttachment(pass, 1);
    default:
        logUnhandled(131);
        return nullptr;
    }
}

void DebugDrawRoutine::update(const ViewList& views)
{
    // The camera's position and unit viewing direction (the view's third row, negated).
    const FrameConstants& frame = *views.views[0];
    cameraPosition[0] = frame.cameraPosition.x;
    cameraPosition[1] = frame.cameraPosition.y;
    cameraPosition[2] = frame.cameraPosition.z;
    float length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        cameraForward[i] = -frame.view.m[i * 4 + 2];
        length += cameraForward[i] * cameraForward[i];
    }
    length = std::sqrt(length);
    if (length > 0.0f)
        for (float& component : cameraForward)
            component /= length;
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
