#pragma once

#include <vulkan/vulkan.h>

class VulkanDevice;
class VulkanQueue;

// The Vulkan runner's graphics context: its gfx::Device and gfx::Queue.
class VulkanGraphicsContext
{
  public:
    // Null (with an Error line) when the device could not be set up.
    static VulkanGraphicsContext* create(VkDevice device, VkQueue queue);
    // After the queue has gone idle: ends the submission thread, then destroys the device.
    static void destroy(VulkanGraphicsContext* context);

    void beginFrame();
    void endFrame();

    VulkanDevice* device = nullptr;
    VulkanQueue* queue = nullptr;
};
