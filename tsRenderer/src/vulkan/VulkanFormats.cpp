/*
 * Translates the engine's numeric codes into Vulkan values. Pixel formats go through a fixed table
 * indexed by code, plus two codes resolved from formats chosen at start-up. Compare operations are
 * cast directly, usages and shader stages are translated bit by bit, and descriptor types go
 * through a switch. Engine bits with no mapping add nothing, and unknown codes fall back to a
 * fixed value.
 */
#include "vulkan/VulkanFormats.h"

#include "gfx/GfxTypes.h"
#include "vulkan/VulkanContext.h"

namespace vkutil
{

namespace
{

// Codes 0 to 91 in code order.
constexpr VkFormat formatTable[92] = {
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8G8_UNORM,
    VK_FORMAT_R8G8B8_UNORM,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8_SNORM,
    VK_FORMAT_R8G8_SNORM,
    VK_FORMAT_R8G8B8_SNORM,
    VK_FORMAT_R8G8B8A8_SNORM,
    VK_FORMAT_R8_UINT,
    VK_FORMAT_R8G8_UINT,
    VK_FORMAT_R8G8B8_UINT,
    VK_FORMAT_R8G8B8A8_UINT,
    VK_FORMAT_R8_SINT,
    VK_FORMAT_R8G8_SINT,
    VK_FORMAT_R8G8B8_SINT,
    VK_FORMAT_R8G8B8A8_SINT,
    VK_FORMAT_R8_SRGB,
    VK_FORMAT_R8G8_SRGB,
    VK_FORMAT_R8G8B8_SRGB,
    VK_FORMAT_R8G8B8A8_SRGB,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_B8G8R8A8_SRGB,
    VK_FORMAT_R16_UNORM,
    VK_FORMAT_R16G16_UNORM,
    VK_FORMAT_R16G16B16_UNORM,
    VK_FORMAT_R16G16B16A16_UNORM,
    VK_FORMAT_R16_SNORM,
    VK_FORMAT_R16G16_SNORM,
    VK_FORMAT_R16G16B16_SNORM,
    VK_FORMAT_R16G16B16A16_SNORM,
    VK_FORMAT_R16_UINT,
    VK_FORMAT_R16G16_UINT,
    VK_FORMAT_R16G16B16_UINT,
    VK_FORMAT_R16G16B16A16_UINT,
    VK_FORMAT_R16_SINT,
    VK_FORMAT_R16G16_SINT,
    VK_FORMAT_R16G16B16_SINT,
    VK_FORMAT_R16G16B16A16_SINT,
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16B16_SFLOAT,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R32_UINT,
    VK_FORMAT_R32G32_UINT,
    VK_FORMAT_R32G32B32_UINT,
    VK_FORMAT_R32G32B32A32_UINT,
    VK_FORMAT_R32_SINT,
    VK_FORMAT_R32G32_SINT,
    VK_FORMAT_R32G32B32_SINT,
    VK_FORMAT_R32G32B32A32_SINT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32B32_SFLOAT,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK,
    VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK,
    VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK,
    VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK,
    VK_FORMAT_EAC_R11_UNORM_BLOCK,
    VK_FORMAT_EAC_R11_SNORM_BLOCK,
    VK_FORMAT_ASTC_4x4_UNORM_BLOCK,
    VK_FORMAT_ASTC_5x4_UNORM_BLOCK,
    VK_FORMAT_ASTC_5x5_UNORM_BLOCK,
    VK_FORMAT_ASTC_6x5_UNORM_BLOCK,
    VK_FORMAT_ASTC_6x6_UNORM_BLOCK,
    VK_FORMAT_ASTC_8x5_UNORM_BLOCK,
    VK_FORMAT_ASTC_8x6_UNORM_BLOCK,
    VK_FORMAT_ASTC_8x8_UNORM_BLOCK,
    VK_FORMAT_ASTC_10x5_UNORM_BLOCK,
    VK_FORMAT_ASTC_10x6_UNORM_BLOCK,
    VK_FORMAT_ASTC_10x8_UNORM_BLOCK,
    VK_FORMAT_ASTC_10x10_UNORM_BLOCK,
    VK_FORMAT_ASTC_12x10_UNORM_BLOCK,
    VK_FORMAT_ASTC_12x12_UNORM_BLOCK,
    VK_FORMAT_ASTC_4x4_SRGB_BLOCK,
    VK_FORMAT_ASTC_5x4_SRGB_BLOCK,
    VK_FORMAT_ASTC_5x5_SRGB_BLOCK,
    VK_FORMAT_ASTC_6x5_SRGB_BLOCK,
    VK_FORMAT_ASTC_6x6_SRGB_BLOCK,
    VK_FORMAT_ASTC_8x5_SRGB_BLOCK,
    VK_FORMAT_ASTC_8x6_SRGB_BLOCK,
    VK_FORMAT_ASTC_8x8_SRGB_BLOCK,
    VK_FORMAT_ASTC_10x5_SRGB_BLOCK,
    VK_FORMAT_ASTC_10x6_SRGB_BLOCK,
    VK_FORMAT_ASTC_10x8_SRGB_BLOCK,
    VK_FORMAT_ASTC_10x10_SRGB_BLOCK,
    VK_FORMAT_ASTC_12x10_SRGB_BLOCK,
    VK_FORMAT_ASTC_12x12_SRGB_BLOCK,
    VK_FORMAT_BC4_UNORM_BLOCK,
    VK_FORMAT_BC4_SNORM_BLOCK,
    VK_FORMAT_BC7_UNORM_BLOCK,
    VK_FORMAT_BC7_SRGB_BLOCK,
};

} // namespace

VkFormat toVkFormat(uint32_t pixelFormat, VkFormat surfaceFormat, VkFormat depthFormat)
{
    // Codes below 92 index the table directly, so code 3 gives VK_FORMAT_R8G8B8A8_UNORM; the bound
    // keeps the lookup inside the table's 92 entries.
    if (pixelFormat < 92)
        return formatTable[pixelFormat];
    if (pixelFormat == gfx::PixelFormat::Presented)
        return surfaceFormat;
    if (pixelFormat == gfx::PixelFormat::Depth)
        return depthFormat;
    return VK_FORMAT_UNDEFINED;
}

VkFormat toVkFormat(uint32_t pixelFormat)
{
    // Before the global context exists, both formats fall back to VK_FORMAT_UNDEFINED. The
    // Presented and Depth codes then translate to undefined, while table codes still work.
    VkFormat surface = vulkanContext ? vulkanContext->surfaceFormat : VK_FORMAT_UNDEFINED;
    VkFormat depth = vulkanContext ? vulkanContext->depthFormat : VK_FORMAT_UNDEFINED;
    return toVkFormat(pixelFormat, surface, depth);
}

VkCompareOp toVkSamplerEnum(uint32_t compareOp)
{
    // The cast takes engine codes 0 to 6 as Vulkan's compare-op values. Code 7 or any larger code
    // gives ALWAYS, which for 7 is the value a direct cast would give as well.
    return compareOp <= 6 ? static_cast<VkCompareOp>(compareOp) : VK_COMPARE_OP_ALWAYS;
}

VkBufferUsageFlags toVkBufferUsage(uint32_t bufferUsage)
{
    // Each engine bit is tested on its own and the Vulkan bits are ORed together. Bits not listed,
    // such as PerFrame, contribute no flag, so a usage of only PerFrame yields 0.
    VkBufferUsageFlags flags = 0;
    if (bufferUsage & gfx::BufferUsage::TransferDst)
        flags |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (bufferUsage & gfx::BufferUsage::TransferSrc)
        flags |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (bufferUsage & gfx::BufferUsage::Uniform)
        flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (bufferUsage & gfx::BufferUsage::Storage)
        flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (bufferUsage & gfx::BufferUsage::Vertex)
        flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (bufferUsage & gfx::BufferUsage::Index)
        flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    // Indirect-draw usage sets only the indirect bit; a transfer destination has to be asked for
    // with its own bit.
    if (bufferUsage & gfx::BufferUsage::IndirectDraw)
        flags |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    return flags;
}

VkImageUsageFlags toVkImageUsage(uint32_t imageUsage)
{
    // Same scheme as buffer usage: unlisted image bits are dropped and no bit is added implicitly.
    VkImageUsageFlags flags = 0;
    if (imageUsage & gfx::ImageUsage::TransferDst)
        flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (imageUsage & gfx::ImageUsage::TransferSrc)
        flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (imageUsage & gfx::ImageUsage::Sampled)
        flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (imageUsage & gfx::ImageUsage::Storage)
        flags |= VK_IMAGE_USAGE_STORAGE_BIT;
    if (imageUsage & gfx::ImageUsage::ColorAttachment)
        flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (imageUsage & gfx::ImageUsage::DepthStencilAttachment)
        flags |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    return flags;
}

VkDescriptorType toVkDescriptorType(uint32_t descriptorType)
{
    switch (descriptorType)
    {
    case gfx::DescriptorType::CombinedImageSampler:
        return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case gfx::DescriptorType::Sampler:
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    case gfx::DescriptorType::SampledImage:
        return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case gfx::DescriptorType::UniformBufferDynamic:
        return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case gfx::DescriptorType::UniformBuffer:
        return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case gfx::DescriptorType::StorageBuffer:
        return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case gfx::DescriptorType::StorageBufferDynamic:
        return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC;
    case gfx::DescriptorType::StorageImage:
        return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    // Unknown codes become samplers, the same fallback descriptorPoolSizes applies when it counts
    // types above StorageImage.
    default:
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    }
}

VkShaderStageFlags toVkShaderStages(uint32_t shaderStages)
{
    // The low six bits of the engine mask are kept as they are and read as Vulkan stage bits; the
    // AllGraphics bit, if set, adds Vulkan's all-graphics mask on top.
    VkShaderStageFlags flags = shaderStages & 0x3Fu;
    if (shaderStages & gfx::ShaderStage::AllGraphics)
        flags |= VK_SHADER_STAGE_ALL_GRAPHICS;
    return flags;
}

} // namespace vkutil
