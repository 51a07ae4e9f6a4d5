#pragma once

#include "vulkan/VulkanHandles.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanDevice;
class VulkanFrameGraph;

// The Vulkan gfx::Queue. At each frame end the main thread gathers the frame's primary command
// buffers and hands them to the submission thread, which submits them, lets the graph's external
// targets present and signals the frame slot's fence; the main thread then waits for the fence of the
// slot it prepares next. At most one frame waits on the submission thread.
class VulkanQueue : public gfx::Queue
{
  public:
    explicit VulkanQueue(VulkanDevice* device);
    ~VulkanQueue() override;

    VulkanQueue(const VulkanQueue&) = delete;
    VulkanQueue& operator=(const VulkanQueue&) = delete;

    // The end of a frame: acquire, gather, record hooks, hand-over.
    void submitFrame();
    void setRenderGraph(VulkanFrameGraph* renderGraph);
    VulkanFrameGraph* getRenderGraph() const { return graph; }
    // Returns once the submission thread is idle and the device has finished everything.
    void waitIdle();
    // Finishes the pending frame, then ends the submission thread. Safe to call more than once.
    void shutdown();

  private:
    void gatherFrame();
    void handOverFrame(VkSemaphore wait);
    void threadMain();
    void waitUntilNotBusy(std::unique_lock<std::mutex>& lock);

    VulkanFrameGraph* graph = nullptr;
    std::vector<VkCommandBuffer> frameCommandBuffers[4];
    std::thread thread;
    std::mutex mutex;
    std::condition_variable condition;
    uint32_t pendingFrame = 0;
    bool busy = false;
    bool workReady = false;
    bool quit = false;
    VkSemaphore waitSemaphore = VK_NULL_HANDLE;
    VkSemaphore signalSemaphore = VK_NULL_HANDLE;
    VulkanFrameGraph* pendingGraph = nullptr; // the graph of the handed-over frame
    VulkanDevice* device;
};
