/*
 * Runs frame submission on a second thread. In submitFrame the main thread asks each external
 * target of the graph for an acquire semaphore, gathers the frame's primary command buffers into
 * the slot's list, appends what the targets' record hooks return, and hands the slot over under
 * the mutex. The submission thread submits that list, calls the targets' present hooks and signals
 * the slot's fence with an empty submit, all under the device's queue mutex. busy and workReady
 * pass one frame at a time between the threads. After a hand-over the main thread advances
 * currentFrame and waits on that slot's fence before reusing its list.
 */
#include "vulkan/VulkanQueue.h"

#include "gfx/Gfx.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanFrameGraph.h"

namespace
{

// Every node in externalTargets is taken to be a gfx::ExternalTarget; the cast does not check.
gfx::ExternalTarget* target(gfx::RenderGraphNode* node)
{
    return static_cast<gfx::ExternalTarget*>(node);
}

} // namespace

VulkanQueue::VulkanQueue(VulkanDevice* device) : device(device)
{
    for (std::vector<VkCommandBuffer>& list : frameCommandBuffers)
        list.reserve(64);
    // The thread starts last, after the other members are set, and sleeps until handOverFrame sets
    // workReady.
    thread = std::thread(&VulkanQueue::threadMain, this);
}

VulkanQueue::~VulkanQueue()
{
    shutdown();
}

void VulkanQueue::setRenderGraph(VulkanFrameGraph* renderGraph)
{
    graph = renderGraph;
}

void VulkanQueue::submitFrame()
{
    uint32_t frame = vulkanContext->currentFrame;
    VkSemaphore wait = VK_NULL_HANDLE;
    if (graph)
    {
        VulkanAcquireArgument argument{frame, vulkanContext->renderFinishedSemaphores[frame]};
        // Each target's acquire hook gets the slot and its render-finished semaphore; when several
        // targets have one, the semaphore returned by the last becomes the frame's wait.
        for (gfx::RenderGraphNode* node : graph->externalTargets)
        {
            const gfx::TargetHook& acquire = target(node)->acquire;
            if (acquire.function)
                wait = static_cast<VkSemaphore>(acquire.function(&argument, acquire.user));
        }
    }
    // gatherFrame clears the slot's list, so the record hooks' buffers must be appended after it;
    // they end up after the post buffer.
    gatherFrame();
    if (graph)
    {
        for (gfx::RenderGraphNode* node : graph->externalTargets)
        {
            const gfx::TargetHook& record = target(node)->record;
            if (!record.function)
                continue;
            auto commandBuffer = static_cast<VkCommandBuffer>(record.function(&frame, record.user));
            // A hook that returns null adds nothing to the frame.
            if (commandBuffer)
                frameCommandBuffers[frame].push_back(commandBuffer);
        }
    }
    handOverFrame(wait);
}

// Without a graph the frame still carries the device's copies and keeps the frame pacing.
void VulkanQueue::gatherFrame()
{
    uint32_t frame = vulkanContext->currentFrame;
    if (graph)
    {
        graph->beginFrameRecording();
        graph->runStageCallbacks();
        graph->endFrameRecording();
    }
    device->endFrameCommandBuffers();
    // The list's order is the submission order: copies first, then the graph's primaries, then the
    // post buffer.
    std::vector<VkCommandBuffer>& list = frameCommandBuffers[frame];
    list.clear();
    list.push_back(device->getFrameCopyCommandBuffer());
    if (graph)
        graph->appendPrimaryCommandBuffers(list);
    list.push_back(device->getFramePostCommandBuffer());
}

void VulkanQueue::waitUntilNotBusy(std::unique_lock<std::mutex>& lock)
{
    condition.wait(lock, [this] { return !busy; });
}

void VulkanQueue::handOverFrame(VkSemaphore wait)
{
    VulkanContext& context = *vulkanContext;
    // The fence is reset before the hand-over, because the submission thread's empty submit
    // signals it; a reset after the hand-over could wipe out that signal.
    vkResetFences(context.device, 1, &context.frameFences[context.currentFrame]);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Blocks while the previous frame is still with the submission thread, so at most one
        // frame waits there.
        waitUntilNotBusy(lock);
        pendingFrame = context.currentFrame;
        workReady = true;
        busy = true;
        waitSemaphore = wait;
        signalSemaphore = context.renderFinishedSemaphores[pendingFrame];
        pendingGraph = graph;
    }
    condition.notify_all();
    // Example: with two frames in flight, slot 1 is handed over and slot 0 is next; waiting on
    // fence 0 returns once slot 0's last submission has finished, so its list and command buffers
    // can be rewritten.
    context.currentFrame = (context.currentFrame + 1) % context.framesInFlight;
    vkWaitForFences(context.device, 1, &context.frameFences[context.currentFrame], VK_TRUE, UINT64_MAX);
}

void VulkanQueue::threadMain()
{
    for (;;)
    {
        uint32_t frame = 0;
        VkSemaphore wait = VK_NULL_HANDLE;
        VkSemaphore signal = VK_NULL_HANDLE;
        VulkanFrameGraph* frameGraph = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // shutdown sets workReady together with quit so that this wait wakes up.
            condition.wait(lock, [this] { return workReady; });
            if (quit)
                return;
            workReady = false;
            frame = pendingFrame;
            wait = waitSemaphore;
            signal = signalSemaphore;
            frameGraph = pendingGraph;
        }

        VulkanContext& context = *vulkanContext;
        // The render-finished semaphore is signaled only when an external target exists that may
        // present and wait on it.
        bool presents = frameGraph && !frameGraph->externalTargets.empty();
        const std::vector<VkCommandBuffer>& list = frameCommandBuffers[frame];
        // When there is an acquire semaphore, it holds back every stage of the submission.
        VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = wait ? 1 : 0;
        submit.pWaitSemaphores = wait ? &wait : nullptr;
        submit.pWaitDstStageMask = wait ? &waitStage : nullptr;
        submit.commandBufferCount = uint32_t(list.size());
        submit.pCommandBuffers = list.data();
        submit.signalSemaphoreCount = presents ? 1 : 0;
        submit.pSignalSemaphores = presents ? &signal : nullptr;
        {
            // The queue mutex spans the submit, the presents and the fence submit, so other users
            // of the queue cannot slip work between them.
            std::lock_guard<std::mutex> queueLock(device->queueMutex());
            vkQueueSubmit(context.queue, 1, &submit, VK_NULL_HANDLE);
            if (frameGraph)
            {
                VulkanPresentArgument argument{frame, signal, context.queue};
                for (gfx::RenderGraphNode* node : frameGraph->externalTargets)
                {
                    const gfx::TargetHook& present = target(node)->present;
                    if (present.function)
                        present.function(&argument, present.user);
                }
            }
            // Signals once everything submitted before it has completed.
            VkSubmitInfo empty{};
            empty.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
            vkQueueSubmit(context.queue, 1, &empty, context.frameFences[frame]);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Clearing busy lets a waiting handOverFrame or waitIdle go on.
            busy = false;
        }
        condition.notify_all();
    }
}

void VulkanQueue::waitIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    waitUntilNotBusy(lock);
    // The frame mutex stays held during the device wait, so the main thread cannot hand over
    // another frame meanwhile.
    std::lock_guard<std::mutex> queueLock(device->queueMutex());
    vkDeviceWaitIdle(vulkanContext->device);
}

void VulkanQueue::shutdown()
{
    // A thread that was already joined makes a second call return here.
    if (!thread.joinable())
        return;
    // The pending frame finishes first, so the thread exits with nothing in flight.
    waitIdle();
    {
        std::lock_guard<std::mutex> lock(mutex);
        workReady = true;
        quit = true;
    }
    condition.notify_all();
    thread.join();
}

namespace gfx
{

void setRenderGraph(Queue* queue, RenderGraph* graph)
{
    // The casts assume that the Vulkan backend created both objects.
    static_cast<VulkanQueue*>(queue)->setRenderGraph(static_cast<VulkanFrameGraph*>(graph));
}

void waitIdle(Queue* queue)
{
    static_cast<VulkanQueue*>(queue)->waitIdle();
}

} // namespace gfx
