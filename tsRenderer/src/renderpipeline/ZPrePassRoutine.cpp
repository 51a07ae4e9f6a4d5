/*
 * Records the render sets into a pass that has a single depth attachment and no colour or input
 * slots, through a batched processor bound to that pass. The depth attachment comes in and goes
 * out at index 0, so a connected depth buffer is filled here and passed on. createPipelines needs
 * the common technique data to be in the shared map already. update refreshes the per-object
 * descriptor sets before execute draws with the one binding set.
 */
#include "renderpipeline/ZPrePassRoutine.h"

#include "Renderer.h"
#include "app/Logger.h"
#include "renderpipeline/CommonTechniqueData.h"

ZPrePassRoutine::ZPrePassRoutine(uint32_t depthFormat) : depthFormat(depthFormat) {}

void ZPrePassRoutine::init(const RoutineInitContext& context)
{
    renderer = context.renderer;
    stage = context.stage;
    viewIndex = context.viewIndex;
    processor.setViewIndex(viewIndex);
    bindingSet.registry = renderer->getRegistry();
    const gfx::GraphicsPassDesc desc{1, {depthFormat}, context.width, context.height};
    pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
    pipelineCache.pass = pass;
    processor.setPass(pass);
    // There are no colour attachments, so no blend states are given; only depth and the bias set
    // below matter.
    state = RoutinePassState::fullscreenDefaults(context.width, context.height, 0, nullptr);
    state.raster.depthBiasEnable = true;
    state.raster.depthBiasConstant = 1.0f;
    state.raster.depthBiasSlope = 15.0f;
    bindingSet.state = state;
}

void ZPrePassRoutine::createPipelines(SharedDataMap& sharedData)
{
    const auto* technique = static_cast<SharedTechniqueData*>(sharedData.at(sinkSharedCommonTechniqueData()));
    // The technique buffer is bound as a dynamic uniform buffer at binding 0, so the offset into
    // it is supplied when drawing.
    bindingSet.uniformBindings = {RoutineUniformBinding{0, technique->buffer->buffer, technique->buffer->size, 0,
                                                        gfx::DescriptorType::UniformBufferDynamic}};
}

void ZPrePassRoutine::release()
{
    bindingSet.release();
    pipelineCache.release();
    pass = nullptr;
}

bool ZPrePassRoutine::setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment)
{
    // Only depth is accepted; any other semantic is logged as fatal and refused.
    if (connection.semantic != ConnectionSemantic::Depth)
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Case not handled in OpaqueRoutine");
        return false;
    }
    gfx::setInputAttachment(pass, 0, attachment);
    return true;
}

gfx::Attachment* ZPrePassRoutine::getOutputConnection(const RoutineConnection& connection)
{
    if (connection.semantic != ConnectionSemantic::Depth)
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Case not handled in OpaqueRoutine::getOutputConnection");
        return nullptr;
    }
    // The same attachment 0 that was set as input is returned, carrying the depth written here.
    return gfx::getOutputAttachment(pass, 0);
}

void ZPrePassRoutine::update(const ViewList&)
{
    processor.updateObjectDescriptorSets(renderer->getRegistry());
}

void ZPrePassRoutine::execute()
{
    RoutineBindingSet* sets[] = {&bindingSet};
    processor.execute(DrawContext{sets, 1, &pipelineCache, pass, 0});
}

void ZPrePassRoutine::onRenderSetsRemoved(uint64_t count, RenderSet* const* sets)
{
    processor.removeRenderSets(count, sets, renderer->getRegistry());
}

void ZPrePassRoutine::onRenderSetsAdded(uint64_t count, RenderSet* const* sets)
{
    processor.addRenderSets(count, sets, renderer->getRegistry());
}
