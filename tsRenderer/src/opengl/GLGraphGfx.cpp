// The gfx operations of the OpenGL render graph, its pipelines and recording.

#include "gfx/Gfx.h"
#include "opengl/GLPipelines.h"
#include "opengl/GLQueue.h"
#include "opengl/GLRecording.h"
#include "opengl/GLRenderGraph.h"

#include <algorithm>

namespace gfx
{

namespace
{
// A downcast only. It assumes the pipeline came from createGraphicsPipeline below, which returns
// GLGraphicsPipeline objects.
GLGraphicsPipeline* glPipeline(GraphicsPipeline* pipeline)
{
    return static_cast<GLGraphicsPipeline*>(pipeline);
}
} // namespace

// Recordings are always command streams here: the flag has no effect.
RenderGraph* createRenderGraph(Queue* queue, uint32_t useCommandStreams)
{
    // The graph is built against the queue's device, so the queue must be a GLQueue.
    return new GLRenderGraph(static_cast<GLQueue*>(queue)->device, useCommandStreams);
}

void destroyRenderGraph(Queue* queue, RenderGraph* graph)
{
    auto* glQueue = static_cast<GLQueue*>(queue);
    // When the graph being deleted is the queue's current one, it is detached first so the queue
    // keeps no pointer to freed memory. A null queue skips this step.
    if (glQueue && glQueue->getRenderGraph() == graph)
        glQueue->setRenderGraph(nullptr);
    delete static_cast<GLRenderGraph*>(graph);
}

bool compileRenderGraph(RenderGraph* graph)
{
    return static_cast<GLRenderGraph*>(graph)->compile();
}

GraphicsPipeline* createGraphicsPipeline(GraphicsPass* pass, GraphicsPipelineDesc desc, uint32_t setLayoutCount,
                                         const SetLayoutRef* setLayouts, ShaderPair shaders,
                                         VertexInputDesc vertexInput)
{
    auto* glPass = static_cast<GLGraphicsPass*>(pass);
    GLGraphicsPipeline* pipeline =
        glpipe::createGraphicsPipeline(glPass, glDeviceOf(pass)->capabilities(), desc, setLayoutCount, setLayouts,
                                       shaders, vertexInput);
    // Only a pipeline that was built is listed on the pass. A null result is still returned, and
    // the recording calls then ignore it.
    if (pipeline)
        glPass->pipelines.push_back(pipeline);
    return pipeline;
}

// Graphics pipelines live as long as their pass.
void destroyGraphicsPipeline(GraphicsPass*, GraphicsPipeline*) {}

void setDynamicStates(GraphicsPipeline* pipeline, const DynamicState* states)
{
    // A null pipeline is ignored. Otherwise the given pointer is stored on the pipeline.
    if (pipeline)
        glPipeline(pipeline)->dynamicStates = states;
}

ComputePipeline* createComputePipeline(ComputePass* pass, ShaderModule* shader,
                                       DescriptorSetLayout* const* layouts, uint32_t layoutCount,
                                       uint32_t localSizeX, uint32_t localSizeY, uint32_t localSizeZ,
                                       const uint32_t* constants, uint32_t constantCount)
{
    auto* glPass = static_cast<GLComputePass*>(pass);
    GLComputePipeline* pipeline = glpipe::createComputePipeline(
        glPass, shader, layouts, layoutCount, localSizeX, localSizeY, localSizeZ, constants, constantCount);
    if (pipeline)
        glPass->pipelines.push_back(pipeline);
    return pipeline;
}

void destroyComputePipeline(ComputePass* pass, ComputePipeline* pipeline)
{
    // Compute pipelines are destroyed one at a time, unlike graphics pipelines. The erase-remove
    // below takes every occurrence off the pass's list, so the list keeps no pointer to the freed
    // pipeline. A null pass skips only the unlisting.
    auto* glCompute = static_cast<GLComputePipeline*>(pipeline);
    if (pass)
    {
        std::vector<GLComputePipeline*>& listed = static_cast<GLComputePass*>(pass)->pipelines;
        listed.erase(std::remove(listed.begin(), listed.end(), glCompute), listed.end());
    }
    glpipe::destroyComputePipeline(glCompute);
}

CommandList* beginRecording(GraphicsPass* pass)
{
    // Hands out the pass pool's next list. Once recorded, executeRecording queues it on the pass
    // for the frame's replay.
    return static_cast<GLGraphicsPass*>(pass)->pool.next();
}

CommandList* beginComputeRecording(ComputePass* pass)
{
    return static_cast<GLComputePass*>(pass)->pool.next();
}

void recordDraws(GraphicsPipeline* pipeline, CommandList* list, uint64_t drawCount, const uint32_t* indexCounts,
                 Buffer* const* vertexBuffers, Buffer* const* indexBuffers, DescriptorSet* const* sets,
                 const uint32_t* dynamicOffsets, const uint32_t* firstIndices, const uint32_t* vertexOffsets)
{
    if (!pipeline || !list)
        return; // a pipeline that failed to build draws nothing
    glrecord::recordDraws(*glPipeline(pipeline), *list, drawCount, indexCounts, vertexBuffers, indexBuffers, sets,
                          dynamicOffsets, firstIndices, vertexOffsets);
}

void recordIndirectDraws(GraphicsPipeline* pipeline, CommandList* list, uint64_t drawCount,
                         const uint32_t* indexCounts, Buffer* const* vertexBuffers, Buffer* const* indexBuffers,
                         DescriptorSet* const* sets, const uint32_t* dynamicOffsets,
                         IndirectDrawBuffer* indirectBuffer, uint64_t firstRecord)
{
    // Rejects the draw when the requested records run past the buffer's instance counts. For
    // example, with 10 counts, firstRecord 8 and drawCount 3, the sum 11 exceeds 10 and nothing is
    // recorded. Otherwise only the slice starting at firstRecord is passed on.
    if (!pipeline || !list || !indirectBuffer || firstRecord + drawCount > indirectBuffer->instanceCounts.size())
        return;
    glrecord::recordIndirectDraws(*glPipeline(pipeline), *list, drawCount, indexCounts, vertexBuffers,
                                  indexBuffers, sets, dynamicOffsets,
                                  indirectBuffer->instanceCounts.data() + firstRecord);
}

void recordDispatch(ComputePipeline* pipeline, CommandList* list, uint32_t groupsX, uint32_t groupsY,
                    uint32_t groupsZ, uint32_t setCount, DescriptorSet* const* sets, uint32_t dynamicOffsetCount,
                    const uint32_t* dynamicOffsets)
{
    if (!pipeline || !list)
        return;
    glrecord::recordDispatch(*static_cast<GLComputePipeline*>(pipeline), *list, groupsX, groupsY, groupsZ,
                             setCount, sets, dynamicOffsetCount, dynamicOffsets);
}

void executeRecording(GraphicsPass* pass, CommandList* list)
{
    // Appends to the pass's list, so the lists of one pass keep the order of these calls. A null
    // list is ignored.
    if (list)
        static_cast<GLGraphicsPass*>(pass)->replayList.push_back(list);
}

void executeComputeRecording(ComputePass* pass, CommandList* list)
{
    // Same as for graphics passes: appended in call order, null ignored.
    if (list)
        static_cast<GLComputePass*>(pass)->replayList.push_back(list);
}

} // namespace gfx
