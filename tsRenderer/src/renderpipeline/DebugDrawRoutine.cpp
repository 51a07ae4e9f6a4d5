/*
 * Draws the debug render sets in one pass. init makes the depth-and-colour pass with alpha
 * blending and two-pixel lines, and createPipelines binds the technique block. update takes the
 * camera placement and refreshes object descriptors, which execute then draws with.
 */
#include "renderpipeline/DebugDrawRoutine.h"

#include "renderpipeline/AlphaBlend.h"
#include "renderpipeline/TransparentRoutine.h"
#include "scene/FrameConstants.h"

void DebugDrawRoutine::init(const RoutineInitContext& context)
{
    initPass(context);
    const BlendState blend = alphaBlendState();
    RoutinePassState state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
    state.raster.polygonMode = 0;
    state.raster.cullMode = 0;
    state.raster.lineWidth = 2.0f;
    bindingSet.state = state;
}

void DebugDrawRoutine::createPipelines(SharedDataMap&)
{
    bindingSet.uniformBindings = {techniqueBinding()};
}

void DebugDrawRoutine::update(const ViewList& views)
{
    // Only the first view is read, and its position and direction are handed to the processor in
    // execute.
    cameraPlacement(*views.views[0], cameraPosition, cameraForward);
    processor.updateObjectDescriptorSets(renderer->getRegistry());
}

void DebugDrawRoutine::execute()
{
    RoutineBindingSet* sets[] = {&bindingSet};
    processor.execute(DrawContext{sets, 1, &pipelineCache, pass, 0}, cameraPosition, cameraForward);
}
