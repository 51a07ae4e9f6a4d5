#pragma once

// The Vulkan frame graph: stages recorded in parallel on a worker pool, graphics and compute passes
// with their primary command buffers, barriers and clears, compiled once into GPU objects.

#include "ThreadPool.h"
#include "gfx/RenderGraph.h"
#include "vulkan/VulkanCommandBufferPool.h"
#include "vulkan/VulkanFrameGraph.h"

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanDevice;
class VulkanGraphObjects;
class VulkanRenderGraph;
class VulkanStage;
struct VulkanGraphicsPipeline;

constexpr uint32_t maxFramesInFlight = 4;

// One vkCmdPipelineBarrier; records nothing while unused.
struct VulkanBarrierBatch
{
    VkPipelineStageFlags srcStageMask = 0;
    VkPipelineStageFlags dstStageMask = 0;
    VkDependencyFlags dependencyFlags = 0;
    std::vector<VkMemoryBarrier> memoryBarriers;
    std::vector<VkBufferMemoryBarrier> bufferBarriers;
    std::vector<VkImageMemoryBarrier> imageBarriers;
    bool used = false;

    void record(VkCommandBuffer commandBuffer) const;
};

// What a pass records around its work each frame, decided once at compilation.
struct VulkanPassWork
{
    VulkanBarrierBatch beforeBarriers;
    VulkanBarrierBatch afterBarriers;
    std::vector<uint64_t> clearedSlots;
    std::vector<uint32_t> clearedFinalLayouts; // VkImageLayout after each cleared slot's clear
    VkCommandBuffer primaries[maxFramesInFlight] = {};

    // Clears the cleared slots of the node in list order, ending each in its final layout.
    void recordClears(VkCommandBuffer commandBuffer, const gfx::RenderGraphNode& node) const;
};

class VulkanComputePass : public gfx::ComputePass, public VulkanPassWork
{
  public:
    using gfx::ComputePass::ComputePass;
    VulkanStage* vulkanStage() const;
    void beginFrame(uint32_t frame, VkCommandBuffer commandBuffer);
    void endFrame(VkCommandBuffer commandBuffer);
};

class VulkanGraphicsPass : public gfx::GraphicsPass, public VulkanPassWork
{
  public:
    using gfx::GraphicsPass::GraphicsPass;
    VulkanStage* vulkanStage() const;
    void beginFrame(uint32_t frame, VkCommandBuffer commandBuffer, bool inlineContents);
    void endFrame(VkCommandBuffer commandBuffer);
    // One clear value per attachment: a connected constant's, else zero (the load op does not clear).
    // A fixed array, so that beginning the pass allocates nothing each frame.
    std::array<VkClearValue, gfx::MaxAttachmentOutputs> clearValues() const;

    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    uint32_t attachmentCount = 0;
    VkImage attachmentImages[gfx::MaxAttachmentOutputs] = {};
    VkImageView attachmentViews[gfx::MaxAttachmentOutputs] = {};
    VkExtent2D renderArea{};
    VkRenderPass renderPass = VK_NULL_HANDLE;
    uint32_t subpass = 0;
    std::vector<VulkanGraphicsPipeline*> pipelines; // made for this pass; not owned
};

// The pass's barriers, clears and primaries; null for a node that is no pass.
VulkanPassWork* passWork(gfx::RenderGraphNode* node);

class VulkanStage : public gfx::Stage
{
  public:
    VulkanStage(VulkanRenderGraph* graph, uint32_t framesInFlight);
    ~VulkanStage() override;

    void createCommandPools(VkDevice device, uint32_t queueFamilyIndex);
    VulkanRenderGraph* vulkanGraph() const;

    uint32_t framesInFlight;
    VulkanCommandBufferPool framePools[maxFramesInFlight];
    VulkanCommandBufferPool allFramesPool;

  protected:
    gfx::GraphicsPass* newGraphicsPass(const gfx::GraphicsPassDesc& desc, uint32_t inputCount,
                                       const gfx::InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                       const gfx::ResourceOutputDesc* resourceOutputDescs) override;
    gfx::ComputePass* newComputePass(uint32_t inputCount, const gfx::InputSlotDesc* inputDescs,
                                     uint32_t resourceOutputCount,
                                     const gfx::ResourceOutputDesc* resourceOutputDescs) override;
};

// The argument of an external target's create hook.
struct VulkanTargetCreateInfo
{
    VkDevice device;
    uint64_t framesInFlight;
    VulkanDevice* graphicsDevice;
};

class VulkanRenderGraph : public VulkanFrameGraph
{
  public:
    // Without a device the graph can be built and analysed but not compiled (tests of the rules).
    VulkanRenderGraph(uint32_t useCommandStreams, uint32_t framesInFlight, VkDevice device,
                      VulkanDevice* graphicsDevice, uint32_t queueFamilyIndex);
    ~VulkanRenderGraph() override;

    bool compile();
    // GPU objects, pools and the model; the queue must be idle.
    void release();

    void beginFrameRecording() override;
    void runStageCallbacks() override;
    void endFrameRecording() override;
    void appendPrimaryCommandBuffers(std::vector<VkCommandBuffer>& submission) override;

    // The frame slot being recorded.
    uint32_t currentFrame() const;

    uint32_t framesInFlight;
    VkDevice device;
    VulkanDevice* graphicsDevice;
    uint32_t queueFamilyIndex;
    std::unique_ptr<VulkanGraphObjects> objects;
    std::unique_ptr<ts::ThreadPool> workers;
    std::vector<std::future<void>> futures;

  protected:
    gfx::Stage* newStage() override;
};
