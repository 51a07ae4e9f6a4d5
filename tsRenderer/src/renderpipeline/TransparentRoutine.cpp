/*
 * Draws its render sets alpha-blended into a two-output pass (depth at output 0, colour at output
 * 1) through a sorted processor that is given the camera's position and viewing direction. init
 * builds the pass and one blend state with depth writes off, and createPipelines describes the lit
 * binding sets against that pass. update must run before execute each frame so that the camera
 * placement and the per-object descriptor sets are current. Render sets come and go through the
 * consumer callbacks and go straight to the processor.
 */
#include "renderpipeline/TransparentRoutine.h"

#include "Renderer.h"
#include "app/Logger.h"
#include "renderpipeline/AlphaBlend.h"
#include "scene/FrameConstants.h"

#include <cmath>

namespace
{

// This routine's refusals name the place in its source, as they always have.
void logUnhandled(int line)
{
    Logger::instance().log(LogLevel::FatalError, 2048,
                           "Case not handled in tsRenderer/src/renderpipeline/TransparentRoutine:%d", line);
}

} // namespace

// Copies the camera position and takes elements 2, 6 and 10 of the view matrix, negated, as the
// direction, then normalises it: elements (0, 0, 2) give (0, 0, -2), length 2, so (0, 0, -1).
void cameraPlacement(const FrameConstants& frame, float position[3], float forward[3])
{
    position[0] = frame.cameraPosition.x;
    position[1] = frame.cameraPosition.y;
    position[2] = frame.cameraPosition.z;
    float length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        forward[i] = -frame.view.m[i * 4 + 2]; // the view's third row, negated
        length += forward[i] * forward[i];
    }
    length = std::sqrt(length);
    // A zero-length direction is left as the zero vector instead of being divided by zero.
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            forward[i] /= length;
}

void TransparentRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    stage = context.stage;
    viewIndex = context.viewIndex;
    processor.setViewIndex(viewIndex);
    bindingSets.setRegistry(renderer->getRegistry());
    slots = makeLitInputSlots(context, 2);
    const std::vector<gfx::InputSlotDesc> inputs = litInputSlotDescs(slots);
    const gfx::GraphicsPassDesc desc{2, {gfx::PixelFormat::Depth, colorFormat}, context.width, context.height};
    pass = gfx::createGraphicsPass(stage, desc, static_cast<uint32_t>(inputs.size()), inputs.data(), 0, nullptr);
    pipelineCache.pass = pass;

    const BlendState blend = alphaBlendState();
    state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
    // Both binding-set states get this same blended state, and the incoming depth is not written.
    state.depthStencil.depthWriteEnable = false;
    bindingSets.setStates(state, state);
}

void TransparentRoutine::createPipelines(SharedDataMap& sharedData)
{
    bindingSets.describe(sharedData, pass, slots);
}

void TransparentRoutine::release()
{
    bindingSets.release();
    pipelineCache.release();
    pass = nullptr;
}

bool TransparentRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    const LitInputSlot input = findLitInputSlot(slots, connection);
    if (!input.slot)
    {
        // Some unmatched connections are refused without a log entry; either way nothing is bound
        // and false is returned.
        if (!input.refusedQuietly)
            logUnhandled(161);
        return false;
    }
    gfx::setInputAttachment(pass, *input.slot, attachment);
    return true;
}

gfx::Attachment* TransparentRoutine::getOutputConnection(const RoutineConnection& connection)
{
    switch (connection.semantic)
    {
    case ConnectionSemantic::Depth:
        return gfx::getOutputAttachment(pass, 0);
    case ConnectionSemantic::Color:
        return gfx::getOutputAttachment(pass, 1);
    // These two semantics are not produced here, so they return null without logging.
    case ConnectionSemantic::SecondaryColor:
    case ConnectionSemantic::Auxiliary:
        return nullptr;
    default:
        logUnhandled(187);
        return nullptr;
    }
}

void TransparentRoutine::update(const ViewList& views)
{
    // Only the first view's camera is used, and it is kept in members because execute reads it
    // later.
    cameraPlacement(*views.views[0], cameraPosition, forward);
    processor.updateObjectDescriptorSets(renderer->getRegistry());
}

void TransparentRoutine::execute()
{
    // Until update has run once, the position and direction passed here are the zero-initialised
    // members.
    processor.execute(DrawContext{bindingSets.sets(), 3, &pipelineCache, pass, 0}, cameraPosition, forward);
}

void TransparentRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void TransparentRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    processor.addRenderSets(count, sets, renderer->getRegistry());
}
