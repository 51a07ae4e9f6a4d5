// The gfx operations of the OpenGL render graph and its pipelines. They come with the OpenGL render
// graph; until then each one says so with an Error line and does nothing.

#include "app/Logger.h"
#include "gfx/Gfx.h"

namespace gfx
{

namespace
{
void notBuilt(const char* operation)
{
    Logger::instance().log(LogLevel::Error, 2048, "OpenGL back end: %s is not available yet", operation);
}
} // namespace

RenderGraph* createRenderGraph(Queue*, uint32_t)
{
    notBuilt("createRenderGraph");
    return nullptr;
}

void destroyRenderGraph(Queue*, RenderGraph*)
{
    notBuilt("destroyRenderGraph");
}

bool compileRenderGraph(RenderGraph*)
{
    notBuilt("compileRenderGraph");
    return false;
}

GraphicsPipeline* createGraphicsPipeline(GraphicsPass*, GraphicsPipelineDesc, uint32_t, const SetLayoutRef*,
                                         ShaderPair, VertexInputDesc)
{
    notBuilt("createGraphicsPipeline");
    return nullptr;
}

void destroyGraphicsPipeline(GraphicsPass*, GraphicsPipeline*)
{
    notBuilt("destroyGraphicsPipeline");
}

void setDynamicStates(GraphicsPipeline*, const DynamicState*)
{
    notBuilt("setDynamicStates");
}

ComputePipeline* createComputePipeline(ComputePass*, ShaderModule*, DescriptorSetLayout* const*, uint32_t,
                                       uint32_t, uint32_t, uint32_t)
{
    notBuilt("createComputePipeline");
    return nullptr;
}

void destroyComputePipeline(ComputePass*, ComputePipeline*)
{
    notBuilt("destroyComputePipeline");
}

CommandList* beginRecording(GraphicsPass*)
{
    notBuilt("beginRecording");
    return nullptr;
}

CommandList* beginComputeRecording(ComputePass*)
{
    notBuilt("beginComputeRecording");
    return nullptr;
}

void recordDraws(GraphicsPipeline*, CommandList*, uint64_t, const uint32_t*, Buffer* const*, Buffer* const*,
                 DescriptorSet* const*, const uint32_t*, const uint32_t*, const uint32_t*)
{
    notBuilt("recordDraws");
}

void recordIndirectDraws(GraphicsPipeline*, CommandList*, uint64_t, const uint32_t*, Buffer* const*,
                         Buffer* const*, DescriptorSet* const*, const uint32_t*, IndirectDrawBuffer*,
                         uint64_t)
{
    notBuilt("recordIndirectDraws");
}

void recordDispatch(ComputePipeline*, CommandList*, uint32_t, uint32_t, uint32_t, uint32_t,
                    DescriptorSet* const*, uint32_t, const uint32_t*)
{
    notBuilt("recordDispatch");
}

void executeRecording(GraphicsPass*, CommandList*)
{
    notBuilt("executeRecording");
}

void executeComputeRecording(ComputePass*, CommandList*)
{
    notBuilt("executeComputeRecording");
}

} // namespace gfx
