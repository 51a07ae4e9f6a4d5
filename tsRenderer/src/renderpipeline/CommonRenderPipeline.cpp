#include "renderpipeline/CommonRenderPipeline.h"

#include "RenderOutput.h"
#include "gfx/Gfx.h"

namespace
{
// Linear colour of the empty frame.
constexpr float kBackground[4] = {0.10f, 0.12f, 0.16f, 1.0f};
} // namespace

CommonRenderPipeline::CommonRenderPipeline(uint32_t width, uint32_t height, const PipelineSettings& settings)
    : width(width), height(height), settings(settings)
{
}

void CommonRenderPipeline::init(const RendererContext& context)
{
    gfx::RenderGraph* graph = context.graph;
    gfx::Stage* stage = gfx::createStage(graph);
    gfx::setStageCallback(stage, recordFrame, this);
    gfx::GraphicsPassDesc desc{};
    desc.attachmentCount = 1;
    desc.formats[0] = gfx::PixelFormat::R8G8B8A8Unorm;
    desc.width = width;
    desc.height = height;
    clearPass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
    // An output fed by a constant is a new image cleared to that value when the pass begins.
    gfx::setInputAttachment(
        clearPass, 0,
        gfx::createConstantColor(graph, kBackground[0], kBackground[1], kBackground[2], kBackground[3]));
    if (output)
        output->setInput(0, gfx::getOutputAttachment(clearPass, 0));
    recordedFrames = 0;
}

void CommonRenderPipeline::release()
{
    // The graph owns the stage and the pass.
    clearPass = nullptr;
}

void CommonRenderPipeline::recordFrame(void* user)
{
    auto* pipeline = static_cast<CommonRenderPipeline*>(user);
    // Nothing to draw yet: an empty recording keeps the pass's work (its clear) in the frame.
    gfx::CommandList* list = gfx::beginRecording(pipeline->clearPass);
    gfx::endRecording(pipeline->clearPass, list);
    gfx::executeRecording(pipeline->clearPass, list);
    ++pipeline->recordedFrames;
}
