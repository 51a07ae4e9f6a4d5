/*
 * Compiles a render graph once into GPU objects and per-stage command pools, then drives each
 * frame's recording. beginFrameRecording resets the slot's transient pools and opens every pass's
 * primary with its barriers, clears and, for a graphics pass, its render pass. runStageCallbacks
 * runs the stage callbacks on the worker pool and waits for all of them. endFrameRecording closes
 * the primaries, and appendPrimaryCommandBuffers lists them in sorted node order. All four take
 * the frame slot from the context's frame counter modulo framesInFlight, so the counter must not
 * advance between them within one frame.
 */
#include "vulkan/VulkanRenderGraph.h"

#include "app/Logger.h"
#include "gfx/Gfx.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanGraphObjects.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanQueue.h"
#include "vulkan/VulkanUtil.h"

#include <algorithm>

// ---- Barriers and clears ------------------------------------------------------------------------

void VulkanBarrierBatch::record(VkCommandBuffer commandBuffer) const
{
    // An unused batch records nothing, so a pass without barriers adds no command.
    if (!used)
        return;
    // vkCmdPipelineBarrier rejects a zero stage mask, so an unset mask falls back to all commands,
    // which is the widest dependency.
    vkCmdPipelineBarrier(
        commandBuffer, srcStageMask ? srcStageMask : VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT),
        dstStageMask ? dstStageMask : VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT),
        dependencyFlags, uint32_t(memoryBarriers.size()), memoryBarriers.data(),
        uint32_t(bufferBarriers.size()), bufferBarriers.data(), uint32_t(imageBarriers.size()),
        imageBarriers.data());
}

void VulkanPassWork::recordClears(VkCommandBuffer commandBuffer, const gfx::RenderGraphNode& node) const
{
    // clearedSlots and clearedFinalLayouts are parallel: entry i of one belongs to entry i of the
    // other.
    for (size_t i = 0; i < clearedSlots.size(); ++i)
    {
        const uint64_t slot = clearedSlots[i];
        const gfx::Attachment* constant = node.connections[slot];
        const gfx::ImageView* view = node.attachments[slot].value.image.view;
        // A slot without a connected constant, view or image is skipped, and its final-layout
        // entry is passed over with it.
        if (!constant || !view || !view->image)
            continue;
        const gfx::Image& image = *view->image;
        // Copying the four components as raw 32-bit words carries float, signed and unsigned
        // constants alike, since VkClearColorValue is a union over the same bits.
        VkClearColorValue colour{};
        for (int c = 0; c < 4; ++c)
            colour.uint32[c] = constant->value.constant.components.u[c];
        // The clear is a transfer write: it waits for every earlier write of the image (the last
        // frame's, or another image's in the same memory), and what the pass does next waits for it.
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, image.mips, 0, image.layers};
        // UNDEFINED as the old layout lets the barrier discard the previous contents, which the
        // clear overwrites anyway; GENERAL is a layout vkCmdClearColorImage accepts.
        const VkImageMemoryBarrier before =
            vkutil::imageBarrier(image.image, range, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                                 {VK_ACCESS_MEMORY_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT});
        vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                             0, nullptr, 0, nullptr, 1, &before);
        vkCmdClearColorImage(commandBuffer, image.image, VK_IMAGE_LAYOUT_GENERAL, &colour, 1, &range);
        // The destination access is every read and write at all stages, so any later use sees the
        // cleared data in the layout named by clearedFinalLayouts.
        const VkImageMemoryBarrier after = vkutil::imageBarrier(
            image.image, range, VK_IMAGE_LAYOUT_GENERAL, VkImageLayout(clearedFinalLayouts[i]),
            {VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT});
        vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0,
                             0, nullptr, 0, nullptr, 1, &after);
    }
}

// Both the type tag and the dynamic type are checked, so a node tagged as a pass that is not one
// of these classes yields null. The static_cast then adjusts the pointer to the VulkanPassWork
// base of the multiply inherited class.
VulkanPassWork* passWork(gfx::RenderGraphNode* node)
{
    if (!node)
        return nullptr;
    if (node->type == gfx::NodeType::GraphicsPass && dynamic_cast<VulkanGraphicsPass*>(node))
        return static_cast<VulkanGraphicsPass*>(node);
    if (node->type == gfx::NodeType::ComputePass && dynamic_cast<VulkanComputePass*>(node))
        return static_cast<VulkanComputePass*>(node);
    return nullptr;
}

namespace
{

void beginPrimary(VkCommandBuffer commandBuffer)
{
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // One-time submit suits these primaries: each one is begun again every frame after its pool is
    // reset.
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &begin);
}

} // namespace

// ---- Passes -------------------------------------------------------------------------------------

VulkanStage* VulkanComputePass::vulkanStage() const
{
    return static_cast<VulkanStage*>(stage);
}

// The frame argument is unused; the caller passes the primary that belongs to the slot.
void VulkanComputePass::beginFrame(uint32_t, VkCommandBuffer commandBuffer)
{
    beginPrimary(commandBuffer);
    // Here the clears come before the before-barriers, while the graphics pass records them after;
    // each clear brings its own pair of barriers either way.
    recordClears(commandBuffer, *this);
    beforeBarriers.record(commandBuffer);
}

void VulkanComputePass::endFrame(VkCommandBuffer commandBuffer)
{
    afterBarriers.record(commandBuffer);
    vkEndCommandBuffer(commandBuffer);
}

VulkanStage* VulkanGraphicsPass::vulkanStage() const
{
    return static_cast<VulkanStage*>(stage);
}

std::array<VkClearValue, gfx::MaxAttachmentOutputs> VulkanGraphicsPass::clearValues() const
{
    std::array<VkClearValue, gfx::MaxAttachmentOutputs> values{};
    // The loop stops at attachmentCount, at the array size or at the connection count, whichever
    // is smallest, so any attachment beyond these keeps a zero clear value.
    for (uint32_t i = 0; i < attachmentCount && i < values.size() && i < connections.size(); ++i)
    {
        const gfx::Attachment* source = connections[i];
        if (!source || source->kind != gfx::AttachmentKind::Constant)
            continue;
        const gfx::ConstantValue& constant = source->value.constant;
        // A depth constant's first float is the depth and its second, truncated to an integer, is
        // the stencil: {1.0, 0.0} clears depth to 1 and stencil to 0.
        if (formats[i] == gfx::PixelFormat::Depth)
        {
            values[i].depthStencil.depth = constant.components.f[0];
            values[i].depthStencil.stencil = uint32_t(constant.components.f[1]);
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                values[i].color.uint32[c] = constant.components.u[c];
        }
    }
    return values;
}

void VulkanGraphicsPass::beginFrame(uint32_t, VkCommandBuffer commandBuffer, bool inlineContents)
{
    beginPrimary(commandBuffer);
    beforeBarriers.record(commandBuffer);
    recordClears(commandBuffer, *this);
    // Without a render pass only the barriers and clears are recorded; endFrame likewise skips
    // ending one.
    if (!renderPass)
        return;
    const std::array<VkClearValue, gfx::MaxAttachmentOutputs> values = clearValues();
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = renderPass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, renderArea};
    // The count is capped at the array size; entries for attachments without a constant stay zero.
    begin.clearValueCount = std::min<uint32_t>(attachmentCount, uint32_t(values.size()));
    begin.pClearValues = values.data();
    // With command streams, the draws are recorded inline into this primary; otherwise the subpass
    // takes only executed secondary command buffers.
    vkCmdBeginRenderPass(commandBuffer, &begin,
                         inlineContents ? VK_SUBPASS_CONTENTS_INLINE
                                        : VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS);
}

void VulkanGraphicsPass::endFrame(VkCommandBuffer commandBuffer)
{
    if (renderPass)
        vkCmdEndRenderPass(commandBuffer);
    afterBarriers.record(commandBuffer);
    vkEndCommandBuffer(commandBuffer);
}

// ---- Stage --------------------------------------------------------------------------------------

VulkanStage::VulkanStage(VulkanRenderGraph* owner, uint32_t frames)
    : gfx::Stage(owner), framesInFlight(frames)
{
}

VulkanStage::~VulkanStage()
{
    // The passes go first; their primaries go with the pools.
    for (gfx::RenderGraphNode* node : nodes)
        delete node;
    nodes.clear();
    allFramesPool.destroy();
    for (VulkanCommandBufferPool& pool : framePools)
        pool.destroy();
}

VulkanRenderGraph* VulkanStage::vulkanGraph() const
{
    return static_cast<VulkanRenderGraph*>(graph);
}

gfx::GraphicsPass* VulkanStage::newGraphicsPass(const gfx::GraphicsPassDesc& desc, uint32_t inputCount,
                                                const gfx::InputSlotDesc* inputDescs,
                                                uint32_t resourceOutputCount,
                                                const gfx::ResourceOutputDesc* resourceOutputDescs)
{
    return new VulkanGraphicsPass(this, desc, inputCount, inputDescs, resourceOutputCount,
                                  resourceOutputDescs);
}

gfx::ComputePass* VulkanStage::newComputePass(uint32_t inputCount, const gfx::InputSlotDesc* inputDescs,
                                              uint32_t resourceOutputCount,
                                              const gfx::ResourceOutputDesc* resourceOutputDescs)
{
    return new VulkanComputePass(this, inputCount, inputDescs, resourceOutputCount, resourceOutputDescs);
}

void VulkanStage::createCommandPools(VkDevice device, uint32_t queueFamilyIndex)
{
    // Each frame slot has its own transient pool, so resetting one slot's pool frees only that
    // slot's primaries while other slots may still be in flight.
    for (uint32_t f = 0; f < framesInFlight; ++f)
        framePools[f].init(device, queueFamilyIndex, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT);
    // allFramesPool lets buffers be reset one at a time; nothing is allocated from it here.
    allFramesPool.init(device, queueFamilyIndex, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT);
    for (gfx::RenderGraphNode* node : nodes)
    {
        VulkanPassWork* work = passWork(node);
        if (!work)
            continue;
        for (uint32_t f = 0; f < framesInFlight; ++f)
        {
            VkCommandBufferAllocateInfo info{};
            info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
            info.commandPool = framePools[f].getPool();
            info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
            info.commandBufferCount = 1;
            // Each pass gets one primary per slot, taken from that slot's pool and written into
            // primaries[f].
            vkAllocateCommandBuffers(device, &info, &work->primaries[f]);
        }
    }
}

// ---- Graph --------------------------------------------------------------------------------------

VulkanRenderGraph::VulkanRenderGraph(uint32_t useCommandStreams, uint32_t frames, VkDevice vkDevice,
                                     VulkanDevice* deviceObjects, uint32_t family)
    : VulkanFrameGraph(useCommandStreams),
      framesInFlight(frames < maxFramesInFlight ? frames : maxFramesInFlight), device(vkDevice),
      graphicsDevice(deviceObjects), queueFamilyIndex(family)
{
}

// release runs first so the external destroy hooks still see a whole graph; the futures are
// dropped before the worker pool that produced them.
VulkanRenderGraph::~VulkanRenderGraph()
{
    release();
    futures.clear();
    workers.reset();
}

gfx::Stage* VulkanRenderGraph::newStage()
{
    return new VulkanStage(this, framesInFlight);
}

uint32_t VulkanRenderGraph::currentFrame() const
{
    // Without a context the slot is 0; with 3 frames in flight and a counter of 7, the slot is 1.
    return vulkanContext ? vulkanContext->currentFrame % framesInFlight : 0;
}

bool VulkanRenderGraph::compile()
{
    // objects is set before build runs, so a second compile is refused even when the first one
    // failed in build.
    if (objects)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "A render graph is compiled once; make a new graph instead.");
        return false;
    }
    if (!graphicsDevice || !device)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "The render graph has no Vulkan device to compile for.");
        return false;
    }
    // sortNodes fills sortedNodes, and that order feeds both the object build and the submission
    // order.
    if (!sortNodes())
        return false;
    objects =
        std::make_unique<VulkanGraphObjects>(graphicsDevice, device, sortedNodes.data(), sortedNodes.size(),
                                             externalTargets.data(), externalTargets.size());
    if (!objects->build())
        return false;
    // Pools are created after the build; each pass receives one primary for every frame slot.
    for (gfx::Stage* stage : stages)
        static_cast<VulkanStage*>(stage)->createCommandPools(device, queueFamilyIndex);
    futures.clear();
    futures.reserve(stages.size());
    workers = std::make_unique<ts::ThreadPool>(ts::defaultPoolWorkerCount(), stages.size());

    // framesInFlight here is the clamped count, never above maxFramesInFlight.
    VulkanTargetCreateInfo info{device, framesInFlight, graphicsDevice};
    for (gfx::RenderGraphNode* node : externalTargets)
    {
        // externalTargets can hold other node types; only ExternalTarget nodes carry hooks.
        if (node->type != gfx::NodeType::ExternalTarget)
            continue;
        const gfx::TargetHook& create = static_cast<gfx::ExternalTarget*>(node)->create;
        // The create hook receives the Vulkan create info, whereas the destroy hook in release
        // receives the graph itself.
        if (create.function)
            create.function(&info, create.user);
    }
    return true;
}

void VulkanRenderGraph::release()
{
    // Destroy hooks run while the target nodes and the model still exist, before releaseModel and
    // the object reset.
    for (gfx::RenderGraphNode* node : externalTargets)
    {
        if (node->type != gfx::NodeType::ExternalTarget)
            continue;
        const gfx::TargetHook& destroy = static_cast<gfx::ExternalTarget*>(node)->destroy;
        if (destroy.function)
            destroy.function(this, destroy.user);
    }
    // Stages with their passes and pools, the constants, then the targets are disconnected.
    releaseModel();
    objects.reset();
    externalTargets.clear();
}

void VulkanRenderGraph::beginFrameRecording()
{
    const uint32_t frame = currentFrame();
    // Command streams record inline into the primaries; otherwise each render pass waits for
    // secondaries.
    const bool inlineContents = usesCommandStreams();
    for (gfx::Stage* base : stages)
    {
        auto* stage = static_cast<VulkanStage*>(base);
        // Resetting the slot's pool resets every primary allocated from it, so the passes can
        // begin them anew; the slot's previous submission must have finished on the GPU.
        stage->framePools[frame].reset(0);
        for (gfx::RenderGraphNode* node : stage->nodes)
        {
            if (node->type == gfx::NodeType::GraphicsPass)
            {
                auto* pass = static_cast<VulkanGraphicsPass*>(node);
                pass->beginFrame(frame, pass->primaries[frame], inlineContents);
            }
            else if (node->type == gfx::NodeType::ComputePass)
            {
                auto* pass = static_cast<VulkanComputePass*>(node);
                pass->beginFrame(frame, pass->primaries[frame]);
            }
        }
    }
}

void VulkanRenderGraph::runStageCallbacks()
{
    // Before compile there is no worker pool, so no callback runs.
    if (!workers)
        return;
    for (gfx::Stage* stage : stages)
        if (stage->callback)
            workers->enqueueInto(stage->callback, stage->userData, futures);
    // Waiting on all futures makes every stage finish recording before endFrameRecording closes
    // the primaries.
    ts::waitForAll(futures);
}

void VulkanRenderGraph::endFrameRecording()
{
    // This must be the same slot that beginFrameRecording used, or it would end primaries that
    // were never begun.
    const uint32_t frame = currentFrame();
    for (gfx::Stage* stage : stages)
    {
        for (gfx::RenderGraphNode* node : stage->nodes)
        {
            if (node->type == gfx::NodeType::GraphicsPass)
            {
                auto* pass = static_cast<VulkanGraphicsPass*>(node);
                pass->endFrame(pass->primaries[frame]);
            }
            else if (node->type == gfx::NodeType::ComputePass)
            {
                auto* pass = static_cast<VulkanComputePass*>(node);
                pass->endFrame(pass->primaries[frame]);
            }
        }
    }
}

void VulkanRenderGraph::appendPrimaryCommandBuffers(std::vector<VkCommandBuffer>& submission)
{
    const uint32_t frame = currentFrame();
    // Sorted order rather than stage order sets the submission order, so the dependencies resolved
    // by sortNodes hold on the queue.
    for (gfx::RenderGraphNode* node : sortedNodes)
        if (VulkanPassWork* work = passWork(node))
            submission.push_back(work->primaries[frame]);
}

// ---- gfx operations -----------------------------------------------------------------------------

namespace gfx
{

RenderGraph* createRenderGraph(Queue*, uint32_t useCommandStreams)
{
    VulkanContext* context = vulkanContext;
    // Without a context the graph gets 3 frame slots and no device: it can be built, but compile
    // refuses it.
    if (!context)
        return new VulkanRenderGraph(useCommandStreams, 3, VK_NULL_HANDLE, nullptr, 0);
    return new VulkanRenderGraph(useCommandStreams, context->framesInFlight, context->device,
                                 context->graphicsDevice, context->queueFamilyIndex);
}

void destroyRenderGraph(Queue* queue, RenderGraph* graph)
{
    if (!graph)
        return;
    auto* vulkanQueue = static_cast<VulkanQueue*>(queue);
    auto* vulkanGraph = static_cast<VulkanRenderGraph*>(graph);
    // The queue must never run a destroyed graph.
    if (vulkanQueue && vulkanQueue->getRenderGraph() == vulkanGraph)
        vulkanQueue->setRenderGraph(nullptr);
    // release runs before delete so the destroy hooks fire; the destructor then calls release
    // again with no targets left.
    vulkanGraph->release();
    delete vulkanGraph;
}

bool compileRenderGraph(RenderGraph* graph)
{
    // The graph must be a non-null VulkanRenderGraph; the cast is not checked.
    return static_cast<VulkanRenderGraph*>(graph)->compile();
}

} // namespace gfx
