/*
 * Turns the global context's device and queue into the renderer's resource layer: command pool and
 * command buffers, a mapped staging buffer, buffers, images, views, samplers, shaders, memory
 * blocks, and descriptor layouts, pools and sets. Each frame, beginFrame opens that frame's copy
 * and post command buffers and endFrameCommandBuffers closes them. Between those two calls,
 * updateBuffer writes data into the frame's staging window and records a copy into the copy
 * buffer. Immediate uploads use the start of the staging buffer, one upload command buffer and a
 * fence, and each upload waits for the one before it. Resources are created first and receive
 * memory later through allocateMemory.
 */
#include "vulkan/VulkanDevice.h"

#include "app/Logger.h"
#include "gfx/PixelFormat.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDeviceLayout.h"
#include "vulkan/VulkanFormats.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Logs which call failed and its VkResult, then returns false so callers can return it directly.
bool deviceFailed(const char* what, VkResult result)
{
    Logger::instance().log(LogLevel::Error, 2048, "Vulkan device: %s failed (VkResult %d)", what,
                           static_cast<int>(result));
    return false;
}

// Without a context, these fall back to 3 frames and frame 0, the context's own defaults.
uint32_t framesInFlight()
{
    return vulkanContext ? vulkanContext->framesInFlight : 3;
}

uint32_t currentFrame()
{
    return vulkanContext ? vulkanContext->currentFrame : 0;
}

// Makes the transfers recorded before it visible to whatever runs after it on the queue.
void recordTransferVisibility(VkCommandBuffer commandBuffer)
{
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

} // namespace

// valid records whether create() reached its end. After a failed step, the objects made so far
// stay in place, and the destructor destroys whatever was made.
VulkanDevice::VulkanDevice(VkQueue queue, VkDevice device) : queue(queue), device(device)
{
    valid = create();
}

bool VulkanDevice::create()
{
    // The queue family index and the memory properties are read from the global context below, so
    // it must already exist.
    if (!vulkanContext || !device || !queue) {
        Logger::instance().log(LogLevel::Error, 2048, "Vulkan device: no Vulkan context");
        return false;
    }
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Transient and individually resettable, because every command buffer here is reset and
    // re-recorded for each use.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = vulkanContext->queueFamilyIndex;
    VkResult result = vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool);
    if (result != VK_SUCCESS)
        return deviceFailed("command pool creation", result);

    uint32_t frames = framesInFlight();
    // One allocation split by position. Index 0 is the upload buffer, the next frames entries are
    // the per-frame copy buffers, and the rest are the post buffers. With 3 frames that makes 7
    // buffers: copy buffers 1 to 3 and post buffers 4 to 6.
    std::vector<VkCommandBuffer> buffers(1 + 2 * frames);
    VkCommandBufferAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocateInfo.commandPool = commandPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = uint32_t(buffers.size());
    result = vkAllocateCommandBuffers(device, &allocateInfo, buffers.data());
    if (result != VK_SUCCESS)
        return deviceFailed("command buffer allocation", result);
    uploadCommandBuffer = buffers[0];
    frameCopyCommandBuffers.assign(buffers.begin() + 1, buffers.begin() + 1 + frames);
    framePostCommandBuffers.assign(buffers.begin() + 1 + frames, buffers.end());

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = vkutil::staging::bufferSize;
    bufferInfo.usage =
        VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    result = vkCreateBuffer(device, &bufferInfo, nullptr, &stagingBuffer);
    if (result != VK_SUCCESS)
        return deviceFailed("staging buffer creation", result);
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, stagingBuffer, &requirements);
    VkMemoryAllocateInfo memoryInfo{};
    memoryInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    memoryInfo.allocationSize = requirements.size;
    // Host-visible coherent memory is preferred and host-visible alone is accepted. Whether the
    // chosen type is coherent decides whether flushStaging has any work to do.
    memoryInfo.memoryTypeIndex = memoryTypeFor(requirements.memoryTypeBits,
                                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    stagingCoherent = vulkanContext->memoryProperties.memoryTypes[memoryInfo.memoryTypeIndex].propertyFlags &
                      VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    result = vkAllocateMemory(device, &memoryInfo, nullptr, &stagingMemory);
    if (result != VK_SUCCESS)
        return deviceFailed("staging memory allocation", result);
    vkBindBufferMemory(device, stagingBuffer, stagingMemory, 0);
    void* mapped = nullptr;
    // The whole buffer stays mapped for the device's lifetime and is unmapped in the destructor.
    result = vkMapMemory(device, stagingMemory, 0, vkutil::staging::bufferSize, 0, &mapped);
    if (result != VK_SUCCESS)
        return deviceFailed("staging memory mapping", result);
    stagingMapped = static_cast<uint8_t*>(mapped);

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    // Created signalled, so the first beginUpload does not block.
    fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    result = vkCreateFence(device, &fenceInfo, nullptr, &uploadFence);
    if (result != VK_SUCCESS)
        return deviceFailed("upload fence creation", result);
    return true;
}

VulkanDevice::~VulkanDevice()
{
    // Waits for a pending upload, so its command buffer and staging memory are not destroyed while
    // still in use.
    if (uploadFence)
        vkWaitForFences(device, 1, &uploadFence, VK_TRUE, UINT64_MAX);
    if (stagingMapped)
        vkUnmapMemory(device, stagingMemory);
    vkDestroyBuffer(device, stagingBuffer, nullptr);
    vkFreeMemory(device, stagingMemory, nullptr);
    vkDestroyCommandPool(device, commandPool, nullptr);
    vkDestroyFence(device, uploadFence, nullptr);
}

// Tries the preferred flags, then the required flags, and finally any type the resource allows
// (flags 0), logging before that last try. findMemoryType leaves index alone on a miss, so if even
// the last try fails the result is 0.
uint32_t VulkanDevice::memoryTypeFor(uint32_t typeBits, VkMemoryPropertyFlags preferred,
                                     VkMemoryPropertyFlags required)
{
    uint32_t index = 0;
    if (VulkanContext::findMemoryType(vulkanContext, typeBits, preferred, &index) == 0)
        return index;
    if (VulkanContext::findMemoryType(vulkanContext, typeBits, required, &index) == 0)
        return index;
    Logger::instance().log(LogLevel::Error, 2048, "Vulkan device: no memory type with flags 0x%x for type bits 0x%x",
                           required, typeBits);
    VulkanContext::findMemoryType(vulkanContext, typeBits, 0, &index);
    return index;
}

void VulkanDevice::flushStaging(uint64_t offset, uint64_t size)
{
    // Coherent memory, or a write of zero bytes, needs no flush.
    if (stagingCoherent || size == 0)
        return;
    VkDeviceSize atom = vulkanContext->physicalDeviceProperties.limits.nonCoherentAtomSize;
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = stagingMemory;
    // Non-coherent flushes must be aligned to nonCoherentAtomSize. The start is rounded down, so
    // with an atom of 64 and an offset of 100 the range starts at 64. The end is padded with
    // vkutil::padTo and clamped to the staging buffer's size.
    range.offset = offset / atom * atom;
    range.size = std::min<VkDeviceSize>(vkutil::padTo(offset + size, atom), vkutil::staging::bufferSize) - range.offset;
    vkFlushMappedMemoryRanges(device, 1, &range);
}

// ---- Frames -------------------------------------------------------------------------------------

void VulkanDevice::beginFrame()
{
    // Rises once per frame; descriptor-set reuse is judged against it.
    ++frameCounter;
    uint32_t frame = currentFrame();
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    // The current frame's two buffers are reset and reopened. The copy buffer gathers staged
    // updates, and the post buffer holds whatever callers record through
    // getFramePostCommandBuffer.
    for (VkCommandBuffer commandBuffer : {frameCopyCommandBuffers[frame], framePostCommandBuffers[frame]}) {
        vkResetCommandBuffer(commandBuffer, 0);
        vkBeginCommandBuffer(commandBuffer, &begin);
    }
    // The staging cursor restarts, so this frame's updates fill its window from the beginning.
    frameCursor = 0;

    // The frame's copies wait for the earlier frames' reads and writes of the buffers they update.
    VkMemoryBarrier before{};
    before.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    before.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    before.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(frameCopyCommandBuffers[frame], VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &before, 0, nullptr, 0, nullptr);

    // The post buffer opens with a full memory barrier, so its commands see every earlier write on
    // the queue.
    VkMemoryBarrier after{};
    after.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    after.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    after.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(framePostCommandBuffers[frame], VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &after, 0, nullptr, 0, nullptr);
}

void VulkanDevice::endFrameCommandBuffers()
{
    uint32_t frame = currentFrame();
    // The copy buffer is closed with a barrier that makes its copies visible to everything
    // submitted after it.
    recordTransferVisibility(frameCopyCommandBuffers[frame]);
    vkEndCommandBuffer(frameCopyCommandBuffers[frame]);
    vkEndCommandBuffer(framePostCommandBuffers[frame]);
}

VkCommandBuffer VulkanDevice::getFrameCopyCommandBuffer() const
{
    return frameCopyCommandBuffers[currentFrame()];
}

VkCommandBuffer VulkanDevice::getFramePostCommandBuffer() const
{
    return framePostCommandBuffers[currentFrame()];
}

void* VulkanDevice::stageCopy(gfx::Buffer* buffer, uint64_t offset, uint64_t size)
{
    uint64_t stagingOffset = 0;
    // vkutil::staging::reserveUpdate picks this frame's staging offset for size bytes. The copy is
    // recorded from there to the destination. The caller must fill the returned address before the
    // frame's copy buffer is submitted.
    if (!vkutil::staging::reserveUpdate(currentFrame(), frameCursor, size, stagingOffset)) {
        Logger::instance().log(LogLevel::Error, 2048,
                               "Vulkan device: a per-frame update of %llu bytes does not fit the %llu bytes left in "
                               "this frame's staging window; the update is dropped",
                               static_cast<unsigned long long>(size),
                               static_cast<unsigned long long>(vkutil::staging::frameWindowSize -
                                                               std::min(frameCursor, vkutil::staging::frameWindowSize)));
        return nullptr;
    }
    VkBufferCopy region{stagingOffset, offset, size};
    vkCmdCopyBuffer(frameCopyCommandBuffers[currentFrame()], stagingBuffer, buffer->buffer, 1, &region);
    return stagingMapped + stagingOffset;
}

void VulkanDevice::updateBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    // Zero-sized updates are skipped before any staging space is reserved.
    if (size == 0)
        return;
    void* target = stageCopy(buffer, offset, size);
    if (!target)
        return;
    std::memcpy(target, data, size);
    // The flush offset is the returned pointer's distance into the mapped staging buffer.
    flushStaging(static_cast<uint8_t*>(target) - stagingMapped, size);
}

uint8_t* VulkanDevice::getFrameDataAt(gfx::Buffer* buffer, uint32_t frameSlot) const
{
    // A mapped buffer holds one copy per frame slot, each size bytes long, starting at the
    // buffer's offset in its block. For example, size 256, offset 1024 and slot 2 give mapped +
    // 1024 + 512. mapped is set only for per-frame buffers, in allocateMemory.
    return buffer->mapped + buffer->offset + uint64_t(frameSlot) * buffer->size;
}

void* VulkanDevice::getFrameData(gfx::Buffer* buffer) const
{
    return getFrameDataAt(buffer, currentFrame());
}

// ---- Objects ------------------------------------------------------------------------------------

gfx::Buffer* VulkanDevice::createBuffer(uint32_t usage, uint64_t size)
{
    // buffer->size takes the layout's handleSize, while the Vulkan buffer is created with
    // createdSize.
    vkutil::BufferLayout layout = vkutil::bufferLayout(usage, size, framesInFlight());
    auto* buffer = new gfx::Buffer();
    buffer->size = layout.handleSize;
    buffer->usage = usage;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // At least 1 byte, since Vulkan does not allow a buffer of size 0.
    info.size = std::max<uint64_t>(layout.createdSize, 1);
    info.usage = vkutil::toVkBufferUsage(usage);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult result = vkCreateBuffer(device, &info, nullptr, &buffer->buffer);
    if (result != VK_SUCCESS)
        deviceFailed("buffer creation", result);
    return buffer;
}

void VulkanDevice::destroyBuffer(gfx::Buffer* buffer)
{
    if (!buffer)
        return;
    vkDestroyBuffer(device, buffer->buffer, nullptr);
    delete buffer;
}

namespace {

VkImageCreateInfo imageCreateInfo(uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                                  uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    // Indexed by kind. An out-of-range kind falls back to index 1 (2D), and cube kinds also get
    // the cube-compatible flag.
    static constexpr VkImageType types[] = {VK_IMAGE_TYPE_1D, VK_IMAGE_TYPE_2D, VK_IMAGE_TYPE_3D, VK_IMAGE_TYPE_2D};
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = kind == gfx::ImageKind::Cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    info.imageType = types[kind < 4 ? kind : 1];
    info.format = vkutil::toVkFormat(format);
    info.extent = {width, height, depth};
    info.mipLevels = mips;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = vkutil::toVkImageUsage(usage);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

} // namespace

// Returns an empty string when the device can make the image, otherwise a sentence saying why. It
// checks format support, then the extents, layers and levels against the format's limits, then the
// summed size of every level and layer against maxResourceSize. Example: for a 256x256x1 image
// with 3 levels and 1 layer, where textureLevelSize gives no value, the total is 262144 + 65536 +
// 16384 = 344064 bytes.
std::string VulkanDevice::imageRefusal(uint32_t kind, uint32_t usage, uint32_t format, uint64_t width,
                                       uint64_t height, uint64_t depth, uint64_t layers, uint64_t mips) const
{
    // The limits are asked of the kind, format and usage alone; the sizes are compared in 64 bits, so
    // that none wraps into range.
    const VkImageCreateInfo info = imageCreateInfo(kind, usage, format, 1, 1, 1, 1, 1);
    VkImageFormatProperties limits{};
    const VkResult result =
        vkGetPhysicalDeviceImageFormatProperties(vulkanContext->physicalDevices.front(), info.format,
                                                 info.imageType, info.tiling, info.usage, info.flags, &limits);
    if (result != VK_SUCCESS)
        return "the device makes no such image of pixel format " + std::to_string(format) + " (VkResult " +
               std::to_string(result) + ")";
    if (width > limits.maxExtent.width || height > limits.maxExtent.height ||
        depth > limits.maxExtent.depth || layers > limits.maxArrayLayers || mips > limits.maxMipLevels)
        return "its images of this pixel format are at most " + std::to_string(limits.maxExtent.width) + "x" +
               std::to_string(limits.maxExtent.height) + "x" + std::to_string(limits.maxExtent.depth) + " of " +
               std::to_string(limits.maxArrayLayers) + " layers and " + std::to_string(limits.maxMipLevels) +
               " levels";
    // Every level of every layer; the codes chosen at run time (window, depth) take 4 bytes a texel.
    uint64_t bytes = 0;
    for (uint64_t level = 0; level < mips; ++level)
    {
        // Each level halves every dimension but never goes below 1. Level 9 of a 512x128 image is
        // 1x1, because 128 >> 9 is 0 and is raised to 1.
        const uint64_t w = std::max<uint64_t>(width >> level, 1), h = std::max<uint64_t>(height >> level, 1),
                       d = std::max<uint64_t>(depth >> level, 1);
        bytes += gfx::textureLevelSize(format, w, h, d).value_or(w * h * d * 4) * layers;
    }
    if (bytes > limits.maxResourceSize)
        return "its " + std::to_string(bytes) + " bytes are more than an image of the device holds, " +
               std::to_string(limits.maxResourceSize);
    return "";
}

gfx::Image* VulkanDevice::createImage(uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                                      uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    // The holder keeps the requested dimensions for createImageView. Memory is bound later by
    // allocateMemory.
    auto* image = new gfx::Image{VK_NULL_HANDLE, width, height, depth, layers, mips, kind, format};
    const VkImageCreateInfo info = imageCreateInfo(kind, usage, format, width, height, depth, layers, mips);
    VkResult result = vkCreateImage(device, &info, nullptr, &image->image);
    if (result != VK_SUCCESS)
        deviceFailed("image creation", result);
    return image;
}

void VulkanDevice::destroyImage(gfx::Image* image)
{
    if (!image)
        return;
    vkDestroyImage(device, image->image, nullptr);
    delete image;
}

gfx::ImageView* VulkanDevice::createImageView(gfx::Image* image)
{
    auto* view = new gfx::ImageView{image, VK_NULL_HANDLE};
    VkImageViewType type = VK_IMAGE_VIEW_TYPE_2D;
    // The layer count picks array view types for 1D and 2D images. 3D and cube views take their
    // type from the kind alone. Every view covers all levels and layers.
    switch (image->kind) {
    case gfx::ImageKind::Image1D:
        type = image->layers > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        break;
    case gfx::ImageKind::Image3D:
        type = VK_IMAGE_VIEW_TYPE_3D;
        break;
    case gfx::ImageKind::Cube:
        type = VK_IMAGE_VIEW_TYPE_CUBE;
        break;
    default:
        type = image->layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        break;
    }
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image->image;
    info.viewType = type;
    info.format = vkutil::toVkFormat(image->format);
    info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY};
    // Only the Depth pixel format gets the depth aspect; every other format is viewed as colour.
    VkImageAspectFlags aspect =
        image->format == gfx::PixelFormat::Depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    info.subresourceRange = {aspect, 0, image->mips, 0, image->layers};
    VkResult result = vkCreateImageView(device, &info, nullptr, &view->view);
    if (result != VK_SUCCESS)
        deviceFailed("image view creation", result);
    return view;
}

void VulkanDevice::destroyImageView(gfx::ImageView* view)
{
    if (!view)
        return;
    vkDestroyImageView(device, view->view, nullptr);
    delete view;
}

gfx::Sampler* VulkanDevice::createSampler(const gfx::SamplerDesc* desc)
{
    auto* sampler = new gfx::Sampler();
    // Anisotropy needs both the request and the feature that createDevice enabled.
    bool anisotropy = desc->anisotropyEnable && vulkanContext->enabledFeatures.samplerAnisotropy;
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.mipmapMode = desc->mipmapMode == gfx::MipmapMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                   : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    // Filters, address modes and the border colour are cast straight to the Vulkan enums, so their
    // gfx values are the Vulkan values.
    info.minFilter = static_cast<VkFilter>(desc->minFilter);
    info.magFilter = static_cast<VkFilter>(desc->magFilter);
    info.addressModeU = static_cast<VkSamplerAddressMode>(desc->addressModeU);
    info.addressModeV = static_cast<VkSamplerAddressMode>(desc->addressModeV);
    info.addressModeW = static_cast<VkSamplerAddressMode>(desc->addressModeW);
    // Anisotropy only where the device has it, and never past its limit.
    info.maxAnisotropy = anisotropy ? std::clamp(desc->maxAnisotropy, 1.0f, getMaxSamplerAnisotropy()) : 1.0f;
    info.mipLodBias = desc->mipLodBias;
    info.minLod = desc->minLod;
    info.maxLod = desc->maxLod;
    info.anisotropyEnable = anisotropy ? VK_TRUE : VK_FALSE;
    info.compareEnable = desc->compareEnable ? VK_TRUE : VK_FALSE;
    info.compareOp = vkutil::toVkSamplerEnum(desc->compareOp);
    info.borderColor = static_cast<VkBorderColor>(desc->borderColor);
    info.unnormalizedCoordinates = VK_FALSE;
    VkResult result = vkCreateSampler(device, &info, nullptr, &sampler->sampler);
    if (result != VK_SUCCESS)
        deviceFailed("sampler creation", result);
    return sampler;
}

void VulkanDevice::destroySampler(gfx::Sampler* sampler)
{
    if (!sampler)
        return;
    vkDestroySampler(device, sampler->sampler, nullptr);
    delete sampler;
}

gfx::ShaderModule* VulkanDevice::createShaderModule(uint64_t codeSize, const uint32_t* code)
{
    auto* module = new gfx::ShaderModule();
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = codeSize;
    info.pCode = code;
    VkResult result = vkCreateShaderModule(device, &info, nullptr, &module->module);
    if (result != VK_SUCCESS)
        deviceFailed("shader module creation", result);
    return module;
}

void VulkanDevice::destroyShaderModule(gfx::ShaderModule* module)
{
    if (!module)
        return;
    vkDestroyShaderModule(device, module->module, nullptr);
    delete module;
}

// ---- Memory -------------------------------------------------------------------------------------

bool VulkanDevice::allocateTypes(gfx::MemoryBlock* block,
                                 const std::array<VkDeviceSize, VK_MAX_MEMORY_TYPES>& typeSizes)
{
    bool allocated = true;
    const VkPhysicalDeviceMemoryProperties& properties = vulkanContext->memoryProperties;
    // One allocation per memory type with a non-zero planned size, stored in block->memory. A type
    // whose size is too big for its heap, or whose allocation fails, is logged and left null, and
    // it makes the result false. The other types are still allocated.
    for (uint32_t type = 0; type < VK_MAX_MEMORY_TYPES; ++type) {
        if (typeSizes[type] == 0)
            continue;
        // The device states its heaps' sizes; it may not be asked for more in one allocation.
        const uint32_t heapIndex = properties.memoryTypes[type].heapIndex;
        // A type index at or past memoryTypeCount gets a heap size of 0, so any request for it is
        // refused.
        const VkDeviceSize heap = type < properties.memoryTypeCount ? properties.memoryHeaps[heapIndex].size : 0;
        if (typeSizes[type] > heap) {
            const VkDeviceSize mebibyte = VkDeviceSize(1) << 20;
            Logger::instance().log(LogLevel::Error, 2048,
                                   "Vulkan device: %llu MiB of memory type %u asked for; its heap holds %llu MiB",
                                   static_cast<unsigned long long>((typeSizes[type] + mebibyte - 1) / mebibyte),
                                   type, static_cast<unsigned long long>(heap / mebibyte));
            allocated = false;
            continue;
        }
        VkMemoryAllocateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        info.allocationSize = typeSizes[type];
        info.memoryTypeIndex = type;
        VkResult result = vkAllocateMemory(device, &info, nullptr, &block->memory[type]);
        if (result != VK_SUCCESS) {
            block->memory[type] = VK_NULL_HANDLE;
            // deviceFailed returns false, which clears allocated.
            allocated = deviceFailed("memory allocation", result);
        }
    }
    return allocated;
}

// Reads each image's and buffer's requirements and picks a memory type for each.
// vkutil::planMemory then places them per type, honouring bufferImageGranularity. One block is
// allocated per type, and each resource is bound at its planned offset. Per-frame buffers go to
// host-visible memory; every other buffer and every image prefers device-local memory.
gfx::MemoryBlock* VulkanDevice::allocateMemory(uint64_t bufferCount, gfx::Buffer* const* buffers,
                                               uint64_t imageCount, gfx::Image* const* images)
{
    auto* block = new gfx::MemoryBlock();
    std::vector<vkutil::MemoryRequest> imageRequests;
    for (uint64_t i = 0; i < imageCount; ++i) {
        VkMemoryRequirements requirements{};
        vkGetImageMemoryRequirements(device, images[i]->image, &requirements);
        uint32_t type = memoryTypeFor(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
        imageRequests.push_back({requirements.size, requirements.alignment, type});
    }
    std::vector<vkutil::MemoryRequest> bufferRequests;
    for (uint64_t i = 0; i < bufferCount; ++i) {
        VkMemoryRequirements requirements{};
        vkGetBufferMemoryRequirements(device, buffers[i]->buffer, &requirements);
        bool hostVisible = buffers[i]->usage & gfx::BufferUsage::PerFrame;
        uint32_t type = hostVisible ? memoryTypeFor(requirements.memoryTypeBits,
                                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                        VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)
                                    : memoryTypeFor(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
        bufferRequests.push_back({requirements.size, requirements.alignment, type});
    }
    vkutil::MemoryPlan plan = vkutil::planMemory(imageRequests, bufferRequests,
                                                 vulkanContext->physicalDeviceProperties.limits.bufferImageGranularity);

    // Types that could not be allocated stay null, and the binding loops below skip resources of
    // those types, which then remain unbound.
    allocateTypes(block, plan.typeSizes);
    for (uint64_t i = 0; i < imageCount; ++i) {
        VkDeviceMemory memory = block->memory[imageRequests[i].memoryType];
        if (memory)
            vkBindImageMemory(device, images[i]->image, memory, plan.imageOffsets[i]);
    }
    for (uint64_t i = 0; i < bufferCount; ++i) {
        uint32_t type = bufferRequests[i].memoryType;
        VkDeviceMemory memory = block->memory[type];
        if (!memory)
            continue;
        vkBindBufferMemory(device, buffers[i]->buffer, memory, plan.bufferOffsets[i]);
        if (!(buffers[i]->usage & gfx::BufferUsage::PerFrame))
            continue;
        // Each memory type is mapped whole at most once. Every per-frame buffer in that type
        // shares the mapping and reaches its own bytes through its offset.
        if (!block->mapped[type]) {
            void* mapped = nullptr;
            if (vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS)
                block->mapped[type] = static_cast<uint8_t*>(mapped);
            else
                deviceFailed("memory mapping", VK_ERROR_MEMORY_MAP_FAILED);
        }
        // offset and mapped are set only for per-frame buffers; getFrameDataAt and
        // getIndirectInstanceCounts rely on them.
        buffers[i]->offset = plan.bufferOffsets[i];
        buffers[i]->mapped = block->mapped[type];
    }
    return block;
}

void VulkanDevice::freeMemory(gfx::MemoryBlock* block)
{
    if (!block)
        return;
    for (uint32_t type = 0; type < VK_MAX_MEMORY_TYPES; ++type) {
        // Unmaps before freeing. Types never allocated are null and are skipped.
        if (block->mapped[type])
            vkUnmapMemory(device, block->memory[type]);
        if (block->memory[type])
            vkFreeMemory(device, block->memory[type], nullptr);
    }
    delete block;
}

gfx::IndirectDrawBuffer* VulkanDevice::createIndirectDrawBuffer(uint64_t drawCount)
{
    auto* indirect = new gfx::IndirectDrawBuffer();
    indirect->drawCount = drawCount;
    // Per-frame usage puts the buffer in mapped host-visible memory, which
    // getIndirectInstanceCounts writes into.
    indirect->buffer = createBuffer(gfx::BufferUsage::IndirectDraw | gfx::BufferUsage::PerFrame,
                                    drawCount * sizeof(gfx::IndirectDrawRecord));
    // The buffer gets its own memory block, freed together with it in destroyIndirectDrawBuffer.
    indirect->memory = allocateMemory(1, &indirect->buffer, 0, nullptr);
    return indirect;
}

// Releases the buffer and its memory with the holder; nothing else refers to them.
void VulkanDevice::destroyIndirectDrawBuffer(gfx::IndirectDrawBuffer* indirect)
{
    if (!indirect)
        return;
    destroyBuffer(indirect->buffer);
    freeMemory(indirect->memory);
    delete indirect;
}

uint32_t* VulkanDevice::getIndirectInstanceCounts(gfx::IndirectDrawBuffer* indirect) const
{
    uint8_t* base = indirect->buffer->mapped + indirect->buffer->offset;
    // vkutil::indirectInstanceCountOffset locates the current frame's instance counts within the
    // buffer's mapped bytes.
    return reinterpret_cast<uint32_t*>(base + vkutil::indirectInstanceCountOffset(indirect->drawCount, currentFrame()));
}

uint64_t VulkanDevice::getBufferAlignment(uint32_t usage) const
{
    // Uniform buffers must start at multiples of minUniformBufferOffsetAlignment. Other usages
    // report an alignment of 1.
    if (usage & gfx::BufferUsage::Uniform)
        return vulkanContext->physicalDeviceProperties.limits.minUniformBufferOffsetAlignment;
    return 1;
}

float VulkanDevice::getMaxSamplerAnisotropy() const
{
    // Returns 0 when anisotropy was not enabled. createSampler reads this only when anisotropy is
    // on, so it never clamps to 0.
    return vulkanContext->enabledFeatures.samplerAnisotropy
               ? vulkanContext->physicalDeviceProperties.limits.maxSamplerAnisotropy
               : 0.0f;
}

bool VulkanDevice::hasFeature(uint32_t feature) const
{
    // IndependentBlend is the only feature reported; asking for any other feature returns false.
    return vulkanContext && feature == gfx::DeviceFeature::IndependentBlend &&
           vulkanContext->enabledFeatures.independentBlend == VK_TRUE;
}

bool VulkanDevice::canSampleFormat(uint32_t format) const
{
    const VkFormat vkFormat = vkutil::toVkFormat(format);
    if (vkFormat == VK_FORMAT_UNDEFINED || !vulkanContext || vulkanContext->physicalDevices.empty())
        return false;
    VkFormatProperties properties{};
    vkGetPhysicalDeviceFormatProperties(vulkanContext->physicalDevices.front(), vkFormat, &properties);
    return (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0;
}

// ---- Descriptors --------------------------------------------------------------------------------

gfx::DescriptorSetLayout* VulkanDevice::createDescriptorSetLayout(uint64_t count,
                                                                  const gfx::DescriptorBinding* bindings)
{
    auto* layout = new gfx::DescriptorSetLayout();
    layout->bindingCount = count;
    // The bindings are copied, so pools and descriptor updates can read them after the caller's
    // array is gone.
    layout->bindings.assign(bindings, bindings + count);
    // dynamicIndex maps a binding number to its slot among the dynamic offsets, and dynamicCount
    // sizes each set's dynamicStrides.
    layout->dynamicIndex = vkutil::dynamicOffsetTable(bindings, count, &layout->dynamicCount);
    std::vector<VkDescriptorSetLayoutBinding> vkBindings;
    for (uint64_t i = 0; i < count; ++i) {
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = bindings[i].binding;
        binding.descriptorType = vkutil::toVkDescriptorType(bindings[i].type);
        binding.descriptorCount = bindings[i].count;
        binding.stageFlags = vkutil::toVkShaderStages(bindings[i].stages);
        vkBindings.push_back(binding);
    }
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = uint32_t(vkBindings.size());
    info.pBindings = vkBindings.data();
    VkResult result = vkCreateDescriptorSetLayout(device, &info, nullptr, &layout->layout);
    if (result != VK_SUCCESS)
        deviceFailed("descriptor set layout creation", result);
    return layout;
}

void VulkanDevice::destroyDescriptorSetLayout(gfx::DescriptorSetLayout* layout)
{
    if (!layout)
        return;
    vkDestroyDescriptorSetLayout(device, layout->layout, nullptr);
    delete layout;
}

gfx::DescriptorPool* VulkanDevice::createDescriptorPool(uint64_t layoutCount, const uint64_t* setCounts,
                                                        gfx::DescriptorSetLayout* const* layouts)
{
    auto* pool = new gfx::DescriptorPool();
    uint64_t maxSets = 0;
    std::vector<vkutil::PoolLayoutInput> inputs;
    for (uint64_t i = 0; i < layoutCount; ++i) {
        // maxSets is the sum of every layout's set count, and the pool keeps one DescriptorSet
        // holder for each possible set.
        maxSets += setCounts[i];
        inputs.push_back({&layouts[i]->bindings, setCounts[i]});
    }
    std::vector<VkDescriptorPoolSize> sizes = vkutil::descriptorPoolSizes(inputs);
    pool->sets.resize(maxSets);
    VkDescriptorPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // At least 1, because a descriptor pool cannot be created with maxSets 0.
    info.maxSets = uint32_t(std::max<uint64_t>(maxSets, 1));
    info.poolSizeCount = uint32_t(sizes.size());
    info.pPoolSizes = sizes.data();
    VkResult result = vkCreateDescriptorPool(device, &info, nullptr, &pool->pool);
    if (result != VK_SUCCESS)
        deviceFailed("descriptor pool creation", result);
    return pool;
}

void VulkanDevice::destroyDescriptorPool(gfx::DescriptorPool* pool)
{
    if (!pool)
        return;
    vkDestroyDescriptorPool(device, pool->pool, nullptr);
    delete pool;
}

void VulkanDevice::allocateDescriptorSets(gfx::DescriptorPool* pool, gfx::DescriptorSetLayout* layout,
                                          uint64_t count, gfx::DescriptorSet** out)
{
    if (count == 0)
        return;
    // Sets are handed out in order from pool->sets and are not given back to the pool. A request
    // larger than what is left is refused whole, and out is filled with nulls. For example, a pool
    // of 4 with 3 handed out refuses a request for 2.
    if (pool->handedOut + count > pool->sets.size()) {
        Logger::instance().log(LogLevel::Error, 2048,
                               "Vulkan device: a descriptor pool of %llu sets cannot hand out %llu more",
                               static_cast<unsigned long long>(pool->sets.size()),
                               static_cast<unsigned long long>(count));
        std::fill(out, out + count, nullptr);
        return;
    }
    // Vulkan takes one layout per set, so the same layout is repeated count times.
    std::vector<VkDescriptorSetLayout> vkLayouts(count, layout->layout);
    std::vector<VkDescriptorSet> handles(count, VK_NULL_HANDLE);
    VkDescriptorSetAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.descriptorPool = pool->pool;
    info.descriptorSetCount = uint32_t(count);
    info.pSetLayouts = vkLayouts.data();
    VkResult result = vkAllocateDescriptorSets(device, &info, handles.data());
    // A failed allocation is only logged; the holders are still filled and handed out.
    if (result != VK_SUCCESS)
        deviceFailed("descriptor set allocation", result);
    for (uint64_t i = 0; i < count; ++i) {
        gfx::DescriptorSet& set = pool->sets[pool->handedOut + i];
        set.set = handles[i];
        set.layout = layout;
        // Stays in use until releaseDescriptorSet stamps it with a frame number.
        set.releaseFrame = gfx::DescriptorSetInUse;
        set.dynamicStrides.assign(layout->dynamicCount, 0);
        out[i] = &set;
    }
    pool->handedOut += uint32_t(count);
}

void VulkanDevice::updateDescriptorSets(gfx::DescriptorSet* set, uint64_t writeCount,
                                        const gfx::DescriptorWrite* writes)
{
    const gfx::DescriptorSetLayout& layout = *set->layout;
    for (uint64_t w = 0; w < writeCount; ++w) {
        const gfx::DescriptorWrite& write = writes[w];
        const gfx::DescriptorBinding* binding = nullptr;
        // Finds the layout entry for the written binding number by linear search. The descriptor
        // type comes from that entry, not from the write.
        for (const gfx::DescriptorBinding& candidate : layout.bindings) {
            if (candidate.binding == write.binding) {
                binding = &candidate;
                break;
            }
        }
        if (!binding) {
            Logger::instance().log(LogLevel::Error, 2048,
                                   "Vulkan device: descriptor write to binding %llu, which the set's layout lacks; "
                                   "skipped",
                                   static_cast<unsigned long long>(write.binding));
            continue;
        }
        VkDescriptorType type = vkutil::toVkDescriptorType(binding->type);
        VkWriteDescriptorSet vkWrite{};
        vkWrite.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        vkWrite.dstSet = set->set;
        vkWrite.dstBinding = uint32_t(write.binding);
        vkWrite.dstArrayElement = uint32_t(write.firstElement);
        vkWrite.descriptorCount = uint32_t(write.count);
        vkWrite.descriptorType = type;

        std::vector<VkDescriptorImageInfo> images;
        std::vector<VkDescriptorBufferInfo> buffers;
        bool imageType = type == VK_DESCRIPTOR_TYPE_SAMPLER || type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER ||
                         type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE || type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        if (imageType) {
            for (uint64_t e = 0; e < write.count; ++e) {
                VkDescriptorImageInfo info{};
                bool withSampler =
                    type == VK_DESCRIPTOR_TYPE_SAMPLER || type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                if (withSampler)
                    info.sampler = write.samplers[e]->sampler;
                if (type != VK_DESCRIPTOR_TYPE_SAMPLER)
                    info.imageView = write.imageViews[e]->view;
                // Storage images must be in GENERAL layout and sampled images in
                // SHADER_READ_ONLY_OPTIMAL when the set is used.
                info.imageLayout = type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE ? VK_IMAGE_LAYOUT_GENERAL
                                                                            : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
                images.push_back(info);
            }
            vkWrite.pImageInfo = images.data();
        } else {
            // ~0u marks a binding with no dynamic offset, and also any binding number beyond the
            // table.
            uint32_t dynamicIndex =
                write.binding < layout.dynamicIndex.size() ? layout.dynamicIndex[write.binding] : ~0u;
            for (uint64_t e = 0; e < write.count; ++e) {
                const gfx::Buffer* buffer = write.buffers[e];
                // The offset defaults to 0 when the write gives none; ranges must always be given.
                buffers.push_back({buffer->buffer, write.offsets ? write.offsets[e] : 0, write.ranges[e]});
                // For a dynamic binding backed by a per-frame buffer, the buffer's per-frame size
                // becomes that slot's stride between frame copies.
                if (dynamicIndex != ~0u && (buffer->usage & gfx::BufferUsage::PerFrame))
                    set->dynamicStrides[dynamicIndex] = buffer->size;
            }
            vkWrite.pBufferInfo = buffers.data();
        }
        // Each write is applied on its own, while its images or buffers vector is still alive.
        vkUpdateDescriptorSets(device, 1, &vkWrite, 0, nullptr);
    }
}

void VulkanDevice::releaseDescriptorSet(gfx::DescriptorSet* set)
{
    // The set is not freed. It records the current frame, and isDescriptorSetReusable later
    // compares that frame with frameCounter through vkutil.
    set->releaseFrame = frameCounter;
}

bool VulkanDevice::isDescriptorSetReusable(const gfx::DescriptorSet* set) const
{
    return vkutil::isDescriptorSetReusable(set->releaseFrame, frameCounter);
}

// ---- Immediate uploads --------------------------------------------------------------------------

VkCommandBuffer VulkanDevice::beginUpload()
{
    // Waits for the previous upload, because every upload shares one command buffer and the start
    // of the staging buffer.
    vkWaitForFences(device, 1, &uploadFence, VK_TRUE, UINT64_MAX);
    vkResetFences(device, 1, &uploadFence);
    vkResetCommandBuffer(uploadCommandBuffer, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(uploadCommandBuffer, &begin);
    // The copies wait for whatever was submitted before that still uses their destinations.
    VkMemoryBarrier before{};
    before.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    before.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    before.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(uploadCommandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1,
                         &before, 0, nullptr, 0, nullptr);
    return uploadCommandBuffer;
}

void VulkanDevice::submitUpload()
{
    vkEndCommandBuffer(uploadCommandBuffer);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &uploadCommandBuffer;
    // queueLock serialises submissions to the queue.
    std::lock_guard<std::mutex> lock(queueLock);
    // Returns without waiting. The next beginUpload or the destructor waits on uploadFence.
    vkQueueSubmit(queue, 1, &submit, uploadFence);
}

void VulkanDevice::uploadBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    // Larger uploads go in pieces of the upload area, each waiting for the one before.
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A size of 0 records nothing.
    for (uint64_t done = 0; done < size;) {
        // Every piece is staged at offset 0. If uploadAreaSize were 1 MiB, a 2.5 MiB upload would
        // take three submissions of 1, 1 and 0.5 MiB.
        uint64_t piece = std::min(size - done, vkutil::staging::uploadAreaSize);
        VkCommandBuffer commandBuffer = beginUpload();
        std::memcpy(stagingMapped, bytes + done, piece);
        flushStaging(0, piece);
        VkBufferCopy region{0, offset + done, piece};
        vkCmdCopyBuffer(commandBuffer, stagingBuffer, buffer->buffer, 1, &region);
        recordTransferVisibility(commandBuffer);
        submitUpload();
        done += piece;
    }
}
