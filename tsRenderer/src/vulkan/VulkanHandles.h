#pragma once

// What the Vulkan back end keeps behind each gfx handle.

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

namespace gfx
{

struct Buffer
{
    VkBuffer buffer = VK_NULL_HANDLE;
    uint64_t size = 0;         // for a per-frame buffer: the stride of one frame's slice
    uint64_t offset = 0;       // in its memory; host-visible buffers only
    uint8_t* mapped = nullptr; // the memory's mapping; host-visible buffers only
    uint32_t usage = 0;        // BufferUsage bits
};

struct Image
{
    VkImage image = VK_NULL_HANDLE;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t layers = 0;
    uint32_t mips = 0;
    uint32_t kind = 0;   // ImageKind
    uint32_t format = 0; // PixelFormat
};

struct ImageView
{
    Image* image = nullptr;
    VkImageView view = VK_NULL_HANDLE;
};

struct Sampler
{
    VkSampler sampler = VK_NULL_HANDLE;
};

struct ShaderModule
{
    VkShaderModule module = VK_NULL_HANDLE;
};

struct MemoryBlock
{
    VkDeviceMemory memory[VK_MAX_MEMORY_TYPES] = {};
    uint8_t* mapped[VK_MAX_MEMORY_TYPES] = {};
};

struct IndirectDrawBuffer
{
    uint64_t drawCount = 0;
    Buffer* buffer = nullptr;
    MemoryBlock* memory = nullptr;
};

struct DescriptorSetLayout
{
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    uint64_t bindingCount = 0;
    std::vector<DescriptorBinding> bindings;
    // Per binding number: its position among the layout's dynamic bindings, ~0 for the others.
    std::vector<uint32_t> dynamicIndex;
    uint64_t dynamicCount = 0;
};

constexpr uint64_t DescriptorSetInUse = ~0ull;

struct DescriptorSet
{
    VkDescriptorSet set = VK_NULL_HANDLE;
    DescriptorSetLayout* layout = nullptr;
    uint64_t releaseFrame = DescriptorSetInUse;
    // Per dynamic binding: the per-frame slice size its offsets move by each frame slot (0: none).
    std::vector<uint64_t> dynamicStrides;
};

struct DescriptorPool
{
    VkDescriptorPool pool = VK_NULL_HANDLE;
    std::vector<DescriptorSet> sets;
    uint32_t handedOut = 0;
};

// The device and the queue are the back end's own classes (VulkanDevice, VulkanQueue).
struct Device
{
    virtual ~Device() = default;
};

struct Queue
{
    virtual ~Queue() = default;
};

} // namespace gfx
