#pragma once

// What compiling a render graph leaves on the Vulkan side: the transient images and buffers with
// their memory, one render pass and framebuffer per graphics pass, the views, and the barriers and
// clears each pass records around its work. Every layout, load/store and access decision of the
// frame is taken here once.

#include "gfx/GfxTypes.h"
#include "gfx/RenderGraphResources.h"

#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanDevice;

struct VulkanAttachmentEntry
{
    uint64_t imageIndex = 0;
    uint64_t layer = 0;
    uint64_t reserved = 0;
    uint64_t mipLevel = 0;
    uint32_t loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    uint32_t storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    uint32_t initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    uint32_t finalLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    uint32_t srcStageMask = 0;
    uint32_t dstStageMask = 0;
    uint32_t srcAccessMask = 0;
    uint32_t dstAccessMask = 0;
};

struct VulkanRenderPassSetup
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<VulkanAttachmentEntry> entries;
};

struct VulkanRenderPassObject
{
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    std::vector<VkImageView> views;
};

namespace vkgraph
{

constexpr uint64_t noSetup = ~0ull;

// The rules, free of Vulkan objects.
// Load and store side of attachment output `slot` of a graphics pass, image and sub-range from binding.
VulkanAttachmentEntry attachmentEntry(const gfx::RenderGraphNode& pass, uint32_t slot,
                                      const gfx::OutputBinding& binding);
VulkanRenderPassSetup renderPassSetup(const gfx::RenderGraphNode& pass,
                                      const std::vector<gfx::OutputBinding>& bindings);
// Stage of a sampled read by its shader-stage word: vertex, fragment or compute, else top of pipe.
VkPipelineStageFlags sampledReadStage(uint32_t shaderStages);
VkAccessFlags accessMaskOf(const gfx::ResourceUsage& usage, bool depth);
VkPipelineStageFlags stageMaskOf(const gfx::ResourceUsage& usage);
VkImageLayout layoutOf(const gfx::ResourceUsage& usage);
// The two subpass dependencies of a render pass over the setup's entries.
void subpassDependencies(const VulkanRenderPassSetup& setup, VkSubpassDependency out[2]);

} // namespace vkgraph

class VulkanGraphObjects : public gfx::RenderGraphResources
{
  public:
    VulkanGraphObjects(VulkanDevice* graphicsDevice, VkDevice device,
                       gfx::RenderGraphNode* const* sortedNodes, uint64_t nodeCount,
                       gfx::RenderGraphNode* const* targets, uint64_t targetCount);
    ~VulkanGraphObjects() override;

    // False, after an Error line naming what the device refused, when a render target, a buffer or
    // the memory behind them cannot be made; the frame cannot then be drawn.
    bool build();

    // The shared analysis, with the presenter's copy or blit reaching the creation of the image it reads.
    void analyse() { RenderGraphResources::analyse(targets, targetCount); }
    void buildPassTables();
    bool createTransientResources();
    void createRenderPasses();
    void bindAttachments();
    // Needs the images and buffers lists (one handle per resource of the analysis).
    void buildBarriers();
    void destroyGpuObjects();

    std::vector<VulkanRenderPassSetup> setups;
    std::vector<gfx::Image*> images;
    std::vector<gfx::ImageView*> imageViews;
    std::vector<gfx::Buffer*> buffers;
    std::vector<VulkanRenderPassObject> renderPassObjects;
    std::vector<uint64_t> setupIndex; // per sorted node; vkgraph::noSetup for a graph texture
    gfx::MemoryBlock* memory = nullptr;

  private:
    // The view holders handed to the passes' attachments; owned here.
    std::vector<gfx::ImageView*> attachmentViewHolders;
    VulkanDevice* graphicsDevice;
    VkDevice device;
    gfx::RenderGraphNode* const* targets;
    uint64_t targetCount;
};
