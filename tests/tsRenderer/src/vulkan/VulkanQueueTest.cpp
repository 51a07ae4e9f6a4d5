#include "VulkanTestDevice.h"
#include "vulkan/VulkanFrameGraph.h"
#include "vulkan/VulkanUtil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace
{

using VulkanQueueTest = vktest::ValidatedTest;

// A graph without stages that counts the queue's calls.
class CountingGraph : public VulkanFrameGraph
{
  public:
    // Each override only bumps a counter, so a test can compare how often the queue called each
    // hook with the number of frames it ran.
    CountingGraph() : VulkanFrameGraph(0) {}
    void beginFrameRecording() override { ++begun; }
    void runStageCallbacks() override { ++ran; }
    void endFrameRecording() override { ++ended; }
    void appendPrimaryCommandBuffers(std::vector<VkCommandBuffer>&) override { ++appended; }

    // Read by the tests only after waitIdle or the context's destruction has returned.
    int begun = 0, ran = 0, ended = 0, appended = 0;

  protected:
    gfx::Stage* newStage() override { return nullptr; }
};

// The least a presenter does: acquire a swapchain image, clear it, present it.
class ClearingPresenter
{
  public:
    // The pool is created with the reset flag because record resets and re-records the same buffer
    // each time a frame slot comes round. The three buffers are indexed by the frame slot passed
    // to record.
    explicit ClearingPresenter(VkDevice device) : device(device)
    {
        VkCommandPoolCreateInfo poolInfo{};
        poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        poolInfo.queueFamilyIndex = vulkanContext->queueFamilyIndex;
        vkCreateCommandPool(device, &poolInfo, nullptr, &pool);
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 3;
        vkAllocateCommandBuffers(device, &allocate, commandBuffers);
        // Each hook gets this presenter as its user pointer, so the presenter must stay alive for
        // as long as the graph can call the target.
        target.acquire = {&ClearingPresenter::acquire, this};
        target.record = {&ClearingPresenter::record, this};
        target.present = {&ClearingPresenter::present, this};
    }
    // Destroying the pool also frees the three command buffers allocated from it.
    ~ClearingPresenter() { vkDestroyCommandPool(device, pool, nullptr); }

    gfx::ExternalTarget target;
    // presented is atomic because present runs on the submission thread while the test reads it.
    // acquired is only touched on the main thread.
    int acquired = 0;
    std::atomic<int> presented{0};

  private:
    // Acquires into the semaphore of the frame's slot and stores the acquired image index in that
    // slot for record and present. It waits without a timeout, uses no fence, and returns the
    // semaphore as the hook's result.
    static void* acquire(void* argument, void* user)
    {
        auto* self = static_cast<ClearingPresenter*>(user);
        auto* frame = static_cast<VulkanAcquireArgument*>(argument);
        VkSemaphore semaphore = vulkanContext->imageAcquiredSemaphores[frame->frame];
        // Taken only around the acquire call, because present may be using the same swapchain at
        // the same moment.
        std::lock_guard<std::mutex> lock(self->swapchainLock);
        vulkanContext->wsi.acquireNextImageKHR(vulkanContext->device, vulkanContext->swapchain, UINT64_MAX,
                                               semaphore, VK_NULL_HANDLE, &self->imageIndex[frame->frame]);
        ++self->acquired;
        return semaphore;
    }

    // The argument is the frame slot, which must be below 3. It selects both the command buffer
    // and the image index that acquire stored for the same slot.
    static void* record(void* argument, void* user)
    {
        auto* self = static_cast<ClearingPresenter*>(user);
        uint32_t frame = *static_cast<uint32_t*>(argument);
        VkCommandBuffer commandBuffer = self->commandBuffers[frame];
        VkImage image = vulkanContext->swapchainImages[self->imageIndex[frame]];
        vkResetCommandBuffer(commandBuffer, 0);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commandBuffer, &begin);
        // UNDEFINED as the old layout discards the previous contents, which the clear overwrites
        // anyway.
        vkutil::transitionImageLayout(&commandBuffer, image, VK_IMAGE_ASPECT_COLOR_BIT,
                                      VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        // The blue channel depends on the slot: 0, 1/3 or 2/3 for slots 0, 1 and 2.
        VkClearColorValue color{{0.2f, 0.4f, float(frame) / 3.0f, 1.0f}};
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &color, 1, &range);
        // Leaves the image in present layout, which present needs.
        vkutil::transitionImageLayout(&commandBuffer, image, VK_IMAGE_ASPECT_COLOR_BIT,
                                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
        vkEndCommandBuffer(commandBuffer);
        return commandBuffer;
    }

    // Waits on the frame's signal semaphore and presents the image index that acquire stored for
    // the same slot. The result of queuePresentKHR is not checked, so presented counts calls, not
    // successful presents.
    static void* present(void* argument, void* user)
    {
        auto* self = static_cast<ClearingPresenter*>(user);
        auto* frame = static_cast<VulkanPresentArgument*>(argument);
        VkPresentInfoKHR info{};
        info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &frame->signal;
        info.swapchainCount = 1;
        info.pSwapchains = &vulkanContext->swapchain;
        info.pImageIndices = &self->imageIndex[frame->frame];
        // The info struct is filled outside the lock; only the present call itself is serialised
        // against acquire.
        std::lock_guard<std::mutex> lock(self->swapchainLock);
        vulkanContext->wsi.queuePresentKHR(frame->queue, &info);
        ++self->presented;
        return nullptr;
    }

    VkDevice device;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffers[3] = {};
    // Holds, for each slot, the swapchain image acquired for it, from acquire until present.
    uint32_t imageIndex[3] = {};
    // Acquire (main thread) and present (submission thread) both use the swapchain.
    std::mutex swapchainLock;
};

// An external target whose record hook has nothing to add.
struct IdleTarget
{
    // Sets only the record hook on its target.
    IdleTarget() { target.record = {&IdleTarget::record, this}; }
    static void* record(void*, void* user)
    {
        // Counting here lets the test check that the queue still calls a record hook that returns
        // null, once per frame.
        ++static_cast<IdleTarget*>(user)->records;
        return nullptr;
    }
    gfx::ExternalTarget target;
    int records = 0;
};

// Five hundred frames, each with a buffer upload. The checks require every hook to run once per
// frame and every fence to be signalled at the end.
TEST_F(VulkanQueueTest, FiveHundredFramesSubmitAndPresentWithoutADeadlock)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open(16, 16));
    CountingGraph graph;
    ClearingPresenter presenter(device.vkDevice());
    IdleTarget idle;
    graph.addNode(&presenter.target);
    graph.addNode(&idle.target);
    gfx::setRenderGraph(device.graphics->queue, &graph);

    gfx::Buffer* buffer =
        gfx::createBuffer(device.dev(), gfx::BufferUsage::TransferDst | gfx::BufferUsage::Storage, 64);
    gfx::MemoryBlock* memory = gfx::allocateMemory(device.dev(), 1, &buffer, 0, nullptr);
    const int frames = 500;
    for (int f = 0; f < frames; ++f)
    {
        device.graphics->beginFrame();
        uint32_t value = uint32_t(f);
        // Writes the frame index each frame, so every frame carries device work besides the
        // presenter's clear.
        gfx::updateBuffer(device.dev(), buffer, 0, sizeof(value), &value);
        device.graphics->endFrame();
    }
    // Waiting for idle returns only once the last handed-over frame is submitted and presented.
    gfx::waitIdle(device.graphics->queue);
    EXPECT_EQ(presenter.presented.load(), frames);
    EXPECT_EQ(presenter.acquired, frames);
    EXPECT_EQ(idle.records, frames);
    EXPECT_EQ(graph.begun, frames);
    EXPECT_EQ(graph.ran, frames);
    EXPECT_EQ(graph.ended, frames);
    EXPECT_EQ(graph.appended, frames);
    // The counter advances once per frame over three slots, so 500 frames leave it at 500 % 3 = 2.
    EXPECT_EQ(vulkanContext->currentFrame, uint32_t(frames % 3));
    // A timeout of 0 makes this a check that all three fences are already signalled, not a wait.
    EXPECT_EQ(vkWaitForFences(device.vkDevice(), 3, vulkanContext->frameFences.data(), VK_TRUE, 0),
              VK_SUCCESS);

    // Cleared before the graph, the presenter and the idle target are destroyed at the end of the
    // scope.
    gfx::setRenderGraph(device.graphics->queue, nullptr);
    gfx::destroyBuffer(device.dev(), buffer);
    gfx::freeMemory(device.dev(), memory);
}

// For 1 and for 4 frames, destroys the context right after the last frame. The presenter must
// still have presented every one of them.
TEST_F(VulkanQueueTest, ShutdownRightAfterAHandOverStillPresentsThePendingFrame)
{
    for (int frames : {1, 4})
    {
        vktest::TestDevice device;
        ASSERT_TRUE(device.open(16, 16));
        CountingGraph graph;
        ClearingPresenter presenter(device.vkDevice());
        graph.addNode(&presenter.target);
        gfx::setRenderGraph(device.graphics->queue, &graph);
        for (int f = 0; f < frames; ++f)
            device.frame();
        // No wait for idle first: the context's own shutdown finishes the pending frame.
        VulkanGraphicsContext::destroy(device.graphics);
        // Nulled after the destroy, so the device no longer holds the freed context.
        device.graphics = nullptr;
        EXPECT_EQ(presenter.presented.load(), frames);
    }
}

// Runs four frames without a graph, then seven with one. begun counts only the seven, while
// currentFrame counts all eleven: 11 % 3 = 2.
TEST_F(VulkanQueueTest, FramesWithoutPresentingTargetsOrWithoutAGraphStillSignalTheirFences)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open(16, 16));
    // No graph at all: the device's copies are still submitted and the frames still paced.
    for (int f = 0; f < 4; ++f)
        device.frame();
    CountingGraph graph;
    gfx::setRenderGraph(device.graphics->queue, &graph);
    for (int f = 0; f < 7; ++f)
        device.frame();
    gfx::waitIdle(device.graphics->queue);
    EXPECT_EQ(graph.begun, 7);
    EXPECT_EQ(vulkanContext->currentFrame, 11u % 3);
    EXPECT_EQ(vkWaitForFences(device.vkDevice(), 3, vulkanContext->frameFences.data(), VK_TRUE, 0),
              VK_SUCCESS);
    gfx::setRenderGraph(device.graphics->queue, nullptr);
}

} // namespace
