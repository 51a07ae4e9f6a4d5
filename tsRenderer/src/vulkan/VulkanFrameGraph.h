#pragma once

#include "gfx/RenderGraph.h"

#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

// What the queue asks of a render graph each frame, on the main thread, in this order: begin the
// passes' primaries of the current frame slot, run the stage callbacks (and wait for them), end the
// primaries, append them in submission order. The Vulkan render graph implements it.
class VulkanFrameGraph : public gfx::RenderGraph
{
  public:
    using gfx::RenderGraph::RenderGraph;

    virtual void beginFrameRecording() = 0;
    virtual void runStageCallbacks() = 0;
    virtual void endFrameRecording() = 0;
    virtual void appendPrimaryCommandBuffers(std::vector<VkCommandBuffer>& submission) = 0;
};

// Arguments of the external targets' hooks (gfx::ExternalTarget), as the queue calls them:
// - acquire (main thread, frame end): VulkanAcquireArgument*; returns the VkSemaphore the frame's
//   submission waits on, or null.
// - record (main thread, after the graph's work is gathered): uint32_t* frame slot; returns a primary
//   VkCommandBuffer submitted after the graph's, or null.
// - present (submission thread, after the frame's submission, holding the queue lock):
//   VulkanPresentArgument*; result ignored.
// Acquire and present run on different threads and both use the swapchain, which Vulkan requires to
// be externally synchronised: a target guards the two with a lock of its own.
struct VulkanAcquireArgument
{
    uint64_t frame;
    VkSemaphore renderFinished;
};

struct VulkanPresentArgument
{
    uint64_t frame;
    VkSemaphore signal;
    VkQueue queue;
};
