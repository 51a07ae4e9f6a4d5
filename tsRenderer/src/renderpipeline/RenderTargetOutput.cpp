/*
 * Adds the presenter's external target to a graph and feeds attachments into its inputs.
 */
#include "renderpipeline/RenderTargetOutput.h"

#include "gfx/Gfx.h"

void RenderTargetOutput::addToGraph(gfx::RenderGraph* graph)
{
    gfx::addNode(graph, target);
}

void RenderTargetOutput::setInput(uint32_t index, gfx::Attachment* attachment)
{
    gfx::setInputAttachment(target, index, attachment);
}
