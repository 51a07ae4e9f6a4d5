#pragma once

#include <cstdint>
#include <vulkan/vulkan.h>

// Engine codes to Vulkan values.
namespace vkutil
{

// Codes 0-91 by the engine's table, 94 the surface format, 95 the depth format (both given, since
// they are chosen at start-up); 92, 93 and anything above 95 give VK_FORMAT_UNDEFINED.
VkFormat toVkFormat(uint32_t pixelFormat, VkFormat surfaceFormat, VkFormat depthFormat);
// Uses the running context's surface and depth formats.
VkFormat toVkFormat(uint32_t pixelFormat);

// Compare operations 0-6 as they are; anything else is ALWAYS.
VkCompareOp toVkSamplerEnum(uint32_t compareOp);

VkBufferUsageFlags toVkBufferUsage(uint32_t bufferUsage);
VkImageUsageFlags toVkImageUsage(uint32_t imageUsage);
VkDescriptorType toVkDescriptorType(uint32_t descriptorType);
VkShaderStageFlags toVkShaderStages(uint32_t shaderStages);

} // namespace vkutil
