#pragma once

// Reading a frame's image back on the test device: an external target that only asks for its image
// to be readable, and a copy of a colour attachment into host memory.

#include "VulkanTestDevice.h"
#include "gfx/Gfx.h"
#include "vulkan/VulkanFrameGraph.h"
#include "vulkan/VulkanUtil.h"

#include <cstdint>
#include <vector>

namespace vktest
{

// A target that only asks for the image to be readable. It presents nothing, but takes the
// frame's render-finished signal as a presentation would.
struct ReadBackTarget
{
    ReadBackTarget()
    {
        target.setSlotCount(1);
        target.addSlotUsage(0, gfx::ImageUsage::TransferSrc);
        target.present = {&ReadBackTarget::consumeSignal, nullptr};
    }
    static void* consumeSignal(void* argument, void*)
    {
        auto* present = static_cast<VulkanPresentArgument*>(argument);
        const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &present->signal;
        submit.pWaitDstStageMask = &stage;
        vkQueueSubmit(present->queue, 1, &submit, VK_NULL_HANDLE);
        return nullptr;
    }
    gfx::ExternalTarget target;
};

// The pixels (4 bytes each unless said) of a colour attachment left in the attachment layout after the
// frames so far.
inline std::vector<uint8_t> readColorAttachment(TestDevice& device, gfx::ImageView* view, uint32_t width,
                                                uint32_t height, uint32_t bytesPerPixel = 4)
{
    gfx::waitIdle(device.graphics->queue);
    const uint64_t size = uint64_t(width) * height * bytesPerPixel;
    TestDevice::HostBuffer host = device.hostBuffer(size);
    device.runCommands(
        [&](VkCommandBuffer commandBuffer)
        {
            vkutil::transitionImageLayout(&commandBuffer, view->image->image, VK_IMAGE_ASPECT_COLOR_BIT,
                                          VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {width, height, 1};
            vkCmdCopyImageToBuffer(commandBuffer, view->image->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   host.buffer->buffer, 1, &region);
        });
    std::vector<uint8_t> bytes(host.bytes(), host.bytes() + size);
    device.release(host);
    return bytes;
}

// RGBA of pixel (x, y) of a tightly packed image.
inline std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& bytes, uint32_t imageWidth, uint32_t x,
                                    uint32_t y)
{
    const size_t at = (size_t(y) * imageWidth + x) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

} // namespace vktest
