/*
 * Creates and tears down a graphics context pairing a VulkanDevice built on the given VkDevice and
 * VkQueue with a VulkanQueue over it, and publishes the device through vulkanContext; beginFrame
 * goes to the device, endFrame submits through the queue.
 */
#include "vulkan/VulkanGraphicsContext.h"

#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanQueue.h"

VulkanGraphicsContext* VulkanGraphicsContext::create(VkDevice device, VkQueue queue)
{
    auto* vulkanDevice = new VulkanDevice(queue, device);
    // An unusable device is deleted here, so nothing is published and no queue is made.
    if (!vulkanDevice->isValid())
    {
        delete vulkanDevice;
        return nullptr;
    }
    auto* context = new VulkanGraphicsContext();
    context->device = vulkanDevice;
    context->queue = new VulkanQueue(vulkanDevice);
    vulkanContext->graphicsDevice = vulkanDevice;
    return context;
}

void VulkanGraphicsContext::destroy(VulkanGraphicsContext* context)
{
    if (!context)
        return;
    // The submission thread uses the device's queue lock, so it ends first.
    delete context->queue;
    // The global is cleared only while it still names this context's device, leaving any later
    // registration untouched.
    if (vulkanContext && vulkanContext->graphicsDevice == context->device)
        vulkanContext->graphicsDevice = nullptr;
    delete context->device;
    delete context;
}

void VulkanGraphicsContext::beginFrame()
{
    device->beginFrame();
}

void VulkanGraphicsContext::endFrame()
{
    queue->submitFrame();
}
