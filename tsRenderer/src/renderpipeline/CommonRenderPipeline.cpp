#include "renderpipeline/CommonRenderPipeline.h"

#include "Renderer.h"
#include "renderpipeline/ClearRoutine.h"

CommonRenderPipeline::CommonRenderPipeline(uint32_t width, uint32_t height)
    : RenderPipelineBase(width, height)
{
}

CommonRenderPipeline::CommonRenderPipeline(uint32_t width, uint32_t height, const PipelineSettings& settings)
    : RenderPipelineBase(width, height), settings(settings)
{
}

void CommonRenderPipeline::build()
{
    techniqueData.create(getRenderer()->getRegistry(), getSharedData());
    buildRoutines();
}

void CommonRenderPipeline::updateSharedData(const ViewList& views)
{
    techniqueData.upload(views);
}

void CommonRenderPipeline::release()
{
    techniqueData.release();
    RenderPipelineBase::release();
}

void CommonRenderPipeline::setOutputAttachment(gfx::Attachment* attachment)
{
    if (output)
        output->setInput(0, attachment);
}

uint32_t CommonRenderPipeline::settingOr(const char* key, uint32_t fallback) const
{
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
}

void CommonRenderPipeline::buildStandInFrame(float pipelineFactor)
{
    techniqueData.getBlock().pipelineFactor = pipelineFactor;
    auto* clear = new ClearRoutine;
    addRoutine(clear);
    setOutputAttachment(clear->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
}

void HighEndRenderPipeline::buildRoutines()
{
    buildStandInFrame(4.0f);
}

void LowEndRenderPipeline::buildRoutines()
{
    buildStandInFrame(4.0f);
}

void DirectionalLightOnlyRenderPipeline::buildRoutines()
{
    buildStandInFrame(9.0f);
}
