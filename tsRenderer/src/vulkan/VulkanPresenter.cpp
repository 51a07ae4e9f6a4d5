/*
 * Puts a render graph's output on the swapchain as a plain copy, a scaled blit, or one tile of a
 * mosaic that fills the screen over several frames. An optional progress bar is drawn at the
 * top-left corner of the image with a mosaic's last tile. The target's hooks drive the presenter:
 * create builds one command buffer per frame in flight, acquire takes a swapchain image when a new
 * one is needed, record fills that frame's buffer, and present queues the image once it is
 * finished. acquireImage and presentImage share two FIFO queues under the mutex: one present flag
 * per acquire call, and one image index per actual acquisition. They must therefore see frames in
 * the same order.
 */
#include "vulkan/VulkanPresenter.h"

#include "SharedScreenSize.h"
#include "app/ConfigVariableStore.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanFormats.h"
#include "vulkan/VulkanFrameGraph.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanRenderGraph.h"
#include "vulkan/VulkanSelection.h"
#include "vulkan/VulkanUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

uint32_t screenWidth()
{
    // A set ts::screenSize takes precedence over the context's own size.
    return ts::screenSize ? ts::screenSize->width : vulkanContext->width;
}

uint32_t screenHeight()
{
    return ts::screenSize ? ts::screenSize->height : vulkanContext->height;
}

VkImageSubresourceLayers colourLayer()
{
    // Mip 0, base layer 0, one layer.
    return {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
}

} // namespace

// ---- Progress bar -------------------------------------------------------------------------------

VulkanProgressBar::~VulkanProgressBar()
{
    release();
}

void VulkanProgressBar::release()
{
    // Without a context nothing is destroyed and the handles are kept.
    if (!vulkanContext)
        return;
    if (image)
        vkDestroyImage(vulkanContext->device, image, nullptr);
    if (memory)
        vkFreeMemory(vulkanContext->device, memory, nullptr);
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    // Cleared so that a re-created image gets its first layout change again.
    transitioned = false;
}

void VulkanProgressBar::init()
{
    ProgressBarBase::init();
    // The base init runs on every call, but the image is made only once.
    if (image || !vulkanContext)
        return;
    VkDevice device = vulkanContext->device;
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = VK_FORMAT_R8G8B8A8_UNORM;
    // A single texel with linear tiling, so its layout can be queried and its memory written by
    // the CPU.
    info.extent = {1, 1, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_LINEAR;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Pre-initialised, so the texel the CPU writes survives the first layout change.
    info.initialLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
    vkCreateImage(device, &info, nullptr, &image);

    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, image, &requirements);
    uint32_t type = 0;
    // A nonzero return means no match. Host-coherent memory is preferred, and any host-visible
    // type is the fallback.
    if (VulkanContext::findMemoryType(
            vulkanContext, requirements.memoryTypeBits,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, &type) != 0)
        VulkanContext::findMemoryType(vulkanContext, requirements.memoryTypeBits,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, &type);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = type;
    vkAllocateMemory(device, &allocate, nullptr, &memory);
    vkBindImageMemory(device, image, memory, 0);

    VkImageSubresource subresource{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout layout{};
    // Gives the offset of texel 0 inside the linear image's memory.
    vkGetImageSubresourceLayout(device, image, &subresource, &layout);
    void* mapped = nullptr;
    if (vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS)
    {
        // Opaque green, in R8G8B8A8 byte order.
        const uint8_t green[4] = {0, 255, 0, 255};
        std::memcpy(static_cast<uint8_t*>(mapped) + layout.offset, green, sizeof(green));
        // The flush makes the write visible even when the chosen memory type is not coherent.
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, memory, 0, VK_WHOLE_SIZE};
        vkFlushMappedMemoryRanges(device, 1, &range);
        vkUnmapMemory(device, memory);
    }
}

void VulkanProgressBar::advance()
{
    count += 1;
    // Each step adds 1/64, so 64 advances fill the bar; at a count of 32, progress is 0.5.
    progress = float(count) * 0.015625f;
}

void VulkanProgressBar::record(VkCommandBuffer commandBuffer, VkImage swapchainImage)
{
    if (!image)
        return;
    // Done once, in the first recorded command buffer: the host-write to transfer-read barrier
    // moves the texel to TRANSFER_SRC, where it stays.
    if (!transitioned)
    {
        VkImageMemoryBarrier barrier = vkutil::imageBarrier(
            image, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}, VK_IMAGE_LAYOUT_PREINITIALIZED,
            VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, {VK_ACCESS_HOST_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT});
        vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &barrier);
        transitioned = true;
    }
    // Clamped to the full width. For example, width 800 with progress 0.5 gives 400 pixels, and
    // progress 1.5 gives 800.
    const int32_t length = int32_t(std::min(progress * width, width));
    if (length <= 0 || barHeight <= 0)
        return;
    VkImageBlit region{};
    region.srcSubresource = colourLayer();
    // The single source texel is stretched by the linear filter over a length by barHeight area at
    // the image's origin.
    region.srcOffsets[1] = {1, 1, 1};
    region.dstSubresource = colourLayer();
    region.dstOffsets[1] = {length, barHeight, 1};
    // The swapchain image must already be in TRANSFER_DST, as recordBlit leaves it.
    vkCmdBlitImage(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swapchainImage,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_LINEAR);
}

// ---- Presenter ----------------------------------------------------------------------------------

VulkanPresenter::VulkanPresenter()
{
    // A single slot, declared as a transfer source so the presenter can copy or blit from it.
    target.setSlotCount(1);
    target.addSlotUsage(0, gfx::ImageUsage::TransferSrc);
    // Each hook receives its argument plus this presenter as `user`; here the argument is a
    // VulkanTargetCreateInfo.
    target.create = {[](void* argument, void* user) -> void*
                     {
                         auto* info = static_cast<VulkanTargetCreateInfo*>(argument);
                         static_cast<VulkanPresenter*>(user)->createCommandBuffers(
                             uint32_t(info->framesInFlight));
                         return nullptr;
                     },
                     this};
    target.acquire = {[](void* argument, void* user) -> void*
                      {
                          auto* acquire = static_cast<VulkanAcquireArgument*>(argument);
                          // The returned semaphore is the one this frame's work must wait on.
                          return static_cast<VulkanPresenter*>(user)->acquireImage(uint32_t(acquire->frame),
                                                                                   acquire->renderFinished);
                      },
                      this};
    target.record = {
        [](void* argument, void* user) -> void*
        { return static_cast<VulkanPresenter*>(user)->onRecord(*static_cast<uint32_t*>(argument)); },
        this};
    target.present = {[](void* argument, void* user) -> void*
                      {
                          auto* present = static_cast<VulkanPresentArgument*>(argument);
                          static_cast<VulkanPresenter*>(user)->presentImage(uint32_t(present->frame),
                                                                            present->signal, present->queue);
                          return nullptr;
                      },
                      this};
}

VulkanPresenter::~VulkanPresenter()
{
    // The progress bar's image and memory are freed before the command pool goes.
    progressBar.release();
    destroyCommandPool();
}

void VulkanPresenter::destroyCommandPool()
{
    if (commandPool && vulkanContext)
        vkDestroyCommandPool(vulkanContext->device, commandPool, nullptr);
    // The handle and buffer list are reset, so a second call does nothing.
    commandPool = VK_NULL_HANDLE;
    commandBuffers.clear();
}

uint32_t VulkanPresenter::gridSizeFor(uint32_t count)
{
    // The smallest side n with n * n >= count: 5 and 9 give 3, 10 gives 4, and 0 gives 0.
    return uint32_t(std::ceil(std::sqrt(double(count))));
}

VulkanPresenter::TileRect VulkanPresenter::tileRect(uint32_t index, uint32_t grid, uint32_t width,
                                                    uint32_t height)
{
    // A grid of 0 comes from a count of 0; the tile is then the whole screen.
    if (grid == 0)
        return {0, 0, width, height};
    // Integer division, so any remainder pixels at the right and bottom edges stay uncovered. For
    // example, 1920 / 3 gives 640.
    const uint32_t tileWidth = width / grid;
    const uint32_t tileHeight = height / grid;
    // Tiles run row by row. For example, index 4 in a 3-wide grid is column 1, row 1.
    return {tileWidth * (index % grid), tileHeight * (index / grid), tileWidth, tileHeight};
}

void VulkanPresenter::configure(bool isTiled, uint32_t count)
{
    {
        // The tile state is held under the mutex because acquireImage reads it. Resetting
        // tileIndex restarts the mosaic at tile 0.
        std::lock_guard<std::mutex> lock(mutex);
        tiled = isTiled;
        tileCount = count;
        tileIndex = 0;
        gridSize = gridSizeFor(count);
    }
    // prepare runs only if blit is already on or the mode is tiled.
    if (blit || tiled)
        prepare();
}

void VulkanPresenter::prepare()
{
    // Once prepared, later calls change nothing, including the progress-bar setting.
    if (prepared)
        return;
    // Without a connected slot, blit is turned off and `prepared` stays false, so a later call
    // tries again.
    if (target.isSlotConnected(0))
    {
        gfx::AttachmentImage source = target.getSlotImage(0);
        blit = true;
        blitSourceWidth = source.width;
        blitSourceHeight = source.height;
        prepared = true;
    }
    else
    {
        blit = false;
    }
    const TypedConfigVariable<bool>* setting = ConfigVariableStore::instance().getBool("ProgressBar");
    // An absent "ProgressBar" setting means no bar.
    progressBarEnabled = setting && setting->value;
    if (progressBarEnabled)
        progressBar.init();
}

void VulkanPresenter::createCommandBuffers(uint32_t framesInFlight)
{
    gfx::AttachmentImage source = target.getSlotImage(0);
    // Null when the slot image has no view or no image; onRecord then records only a layout
    // change.
    sourceImage = source.view && source.view->image ? source.view->image->image : VK_NULL_HANDLE;
    sourceWidth = source.width;
    sourceHeight = source.height;
    // A byte copy onto a swapchain of another channel order (BGRA on most X11 drivers) would
    // exchange red and blue: such a swapchain is given the image by a same-size blit instead.
    const VkFormat sourceFormat =
        sourceImage ? vkutil::toVkFormat(source.view->image->format) : VK_FORMAT_UNDEFINED;
    // Decides between a byte copy and a same-size blit for the full-screen path.
    plainCopy = vkutil::copyKeepsColours(sourceFormat, vulkanContext->surfaceFormat);
    // A mosaic is drawn by blits, even when the presenter was configured before this graph existed.
    if (sourceWidth != screenWidth() || sourceHeight != screenHeight() || tiled)
        blit = true;
    // The blit source size always follows the current source, replacing the one set by prepare.
    blitSourceWidth = sourceWidth;
    blitSourceHeight = sourceHeight;

    // The queue is idle while a graph compiles: the previous pool's buffers are no longer in use.
    destroyCommandPool();
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // The reset flag lets beginCommands reset each buffer on its own.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = vulkanContext->queueFamilyIndex;
    vkCreateCommandPool(vulkanContext->device, &poolInfo, nullptr, &commandPool);
    // One primary buffer per frame in flight, indexed by the frame number.
    commandBuffers.assign(framesInFlight, VK_NULL_HANDLE);
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = commandPool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = framesInFlight;
    vkAllocateCommandBuffers(vulkanContext->device, &allocate, commandBuffers.data());
}

VkSemaphore VulkanPresenter::acquireImage(uint32_t frame, VkSemaphore renderFinished)
{
    std::lock_guard<std::mutex> lock(mutex);
    // True when this frame draws a mosaic's last tile. For example, with tileCount 4, tileIndex 3
    // gives (3 + 1) % 4 == 0. A tileCount of 0 makes every frame complete.
    const bool completesMosaic = tileCount == 0 || (tileIndex + 1) % tileCount == 0;
    // Whether this frame presents is settled now, with the mode it is drawn in: a configure between
    // this frame and its presentation must not change it.
    presentFlags.push_back(completesMosaic || !tiled);
    // When no image is acquired, the frame waits on the previous frame's render-finished
    // semaphore, so tiles on one image run in order.
    previousSignal = currentSignal;
    currentSignal = renderFinished;
    VkSemaphore wait = previousSignal;
    // Tells the recorders whether the image's earlier contents may be discarded.
    imageFresh = false;
    // Outside a mosaic an image is acquired every frame; inside one, only at the start of a new
    // mosaic.
    if (acquireNeeded || !tiled)
    {
        VulkanContext& context = *vulkanContext;
        context.wsi.acquireNextImageKHR(context.device, context.swapchain, UINT64_MAX,
                                        context.imageAcquiredSemaphores[frame], VK_NULL_HANDLE,
                                        &context.currentImageIndex);
        // presentImage takes this index from the queue when the frame presents.
        acquiredImageIndices.push_back(context.currentImageIndex);
        acquireNeeded = false;
        imageFresh = true;
        wait = context.imageAcquiredSemaphores[frame];
    }
    // Decided here, on the main thread, rather than when the submission thread presents: the frame
    // after a presenting frame must start on a new image whether or not the presentation has run.
    if (completesMosaic || !tiled)
        acquireNeeded = true;
    return wait;
}

VkCommandBuffer VulkanPresenter::onRecord(uint32_t frame)
{
    // A frame with no buffer, for example before the create hook has run, records nothing.
    if (frame >= commandBuffers.size())
        return VK_NULL_HANDLE;
    // With no source there is only a layout change. Otherwise blit mode uses tiles or a scaled
    // blit, and the rest use a copy.
    if (!sourceImage)
        recordWithoutImage(frame);
    else if (blit)
        recordTile(frame);
    else
        recordCopy(frame);
    return commandBuffers[frame];
}

// Nothing feeds the target: the acquired image still has to reach the layout it is presented in,
// and a mosaic still advances so that it is presented.
void VulkanPresenter::recordWithoutImage(uint32_t frame)
{
    VulkanContext& context = *vulkanContext;
    VkCommandBuffer commandBuffer = beginCommands(frame);
    // Coming from UNDEFINED discards contents, so inside a mosaic this is done only on a fresh
    // image. Later frames leave the image in PRESENT_SRC as it is.
    if (!tiled || imageFresh)
        vkutil::transitionImageLayout(&commandBuffer, context.swapchainImages[context.currentImageIndex],
                                      VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                      VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    vkEndCommandBuffer(commandBuffer);
    if (tiled)
        tileIndex = (tileIndex + 1) % std::max<uint32_t>(tileCount, 1);
}

VkCommandBuffer VulkanPresenter::beginCommands(uint32_t frame)
{
    VkCommandBuffer commandBuffer = commandBuffers[frame];
    // Resetting the buffer on its own is allowed by the pool's reset flag.
    vkResetCommandBuffer(commandBuffer, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // Marked one-time because the buffer is recorded again every frame.
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &begin);
    return commandBuffer;
}

void VulkanPresenter::finishSwapchainImage(VkCommandBuffer commandBuffer, VkImage swapchainImage)
{
    // Every recorder that writes the swapchain image leaves it in TRANSFER_DST; this moves it to
    // PRESENT_SRC and ends recording.
    vkutil::transitionImageLayout(&commandBuffer, swapchainImage, VK_IMAGE_ASPECT_COLOR_BIT,
                                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    vkEndCommandBuffer(commandBuffer);
}

void VulkanPresenter::recordCopy(uint32_t frame)
{
    VulkanContext& context = *vulkanContext;
    VkCommandBuffer commandBuffer = beginCommands(frame);
    VkImage swapchainImage = context.swapchainImages[context.currentImageIndex];
    // UNDEFINED discards the old contents, since the whole image is written over.
    vkutil::transitionImageLayout(&commandBuffer, swapchainImage, VK_IMAGE_ASPECT_COLOR_BIT,
                                  VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // The source is taken to be in COLOR_ATTACHMENT_OPTIMAL, as the graph renders into it.
    vkutil::transitionImageLayout(&commandBuffer, sourceImage, VK_IMAGE_ASPECT_COLOR_BIT,
                                  VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                  VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    if (plainCopy)
    {
        VkImageCopy region{};
        region.srcSubresource = colourLayer();
        region.dstSubresource = colourLayer();
        // Copies the context's full width and height from the source's origin.
        region.extent = {context.width, context.height, 1};
        vkCmdCopyImage(commandBuffer, sourceImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swapchainImage,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    }
    else
    {
        // Texel for texel: a blit moves each channel to its place; between two sRGB formats it decodes
        // and encodes again, which gives back the same bytes.
        const VkOffset3D end{int32_t(context.width), int32_t(context.height), 1};
        VkImageBlit region{};
        region.srcSubresource = colourLayer();
        region.srcOffsets[1] = end;
        region.dstSubresource = colourLayer();
        region.dstOffsets[1] = end;
        vkCmdBlitImage(commandBuffer, sourceImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swapchainImage,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_NEAREST);
    }
    finishSwapchainImage(commandBuffer, swapchainImage);
}

void VulkanPresenter::recordTile(uint32_t frame)
{
    if (!tiled)
    {
        // Outside a mosaic, the whole source is scaled onto the whole screen, with no bar.
        recordBlit(frame, 0, 0, screenWidth(), screenHeight(), false);
        return;
    }
    const uint32_t count = std::max<uint32_t>(tileCount, 1);
    TileRect rect = tileRect(tileIndex, gridSize, screenWidth(), screenHeight());
    recordBlit(frame, int32_t(rect.x), int32_t(rect.y), rect.width, rect.height,
               tileIndex == count - 1 && progressBarEnabled);
    // Advanced after recording; the next acquireImage reads the new value.
    tileIndex = (tileIndex + 1) % count;
}

void VulkanPresenter::recordBlit(uint32_t frame, int32_t x, int32_t y, uint32_t w, uint32_t h, bool withBar)
{
    VulkanContext& context = *vulkanContext;
    VkCommandBuffer commandBuffer = beginCommands(frame);
    VkImage swapchainImage = context.swapchainImages[context.currentImageIndex];
    // A later tile of a mosaic keeps the tiles already drawn on the image.
    const bool keep = tiled && !imageFresh;
    // PRESENT_SRC as the old layout keeps the earlier tiles, matching where finishSwapchainImage
    // left them. A fresh image starts from UNDEFINED.
    vkutil::transitionImageLayout(&commandBuffer, swapchainImage, VK_IMAGE_ASPECT_COLOR_BIT,
                                  keep ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_UNDEFINED,
                                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    vkutil::transitionImageLayout(&commandBuffer, sourceImage, VK_IMAGE_ASPECT_COLOR_BIT,
                                  VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                  VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkImageBlit region{};
    region.srcSubresource = colourLayer();
    // The whole source is scaled into the target rectangle. For example, a 1920x1080 source goes
    // into a 640x360 tile.
    region.srcOffsets[1] = {int32_t(blitSourceWidth), int32_t(blitSourceHeight), 1};
    region.dstSubresource = colourLayer();
    region.dstOffsets[0] = {x, y, 0};
    region.dstOffsets[1] = {x + int32_t(w), y + int32_t(h), 1};
    vkCmdBlitImage(commandBuffer, sourceImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, swapchainImage,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region, VK_FILTER_LINEAR);
    // Recorded after the tile blit, so the bar is drawn on top of it.
    if (withBar)
    {
        progressBar.advance();
        progressBar.record(commandBuffer, swapchainImage);
    }
    finishSwapchainImage(commandBuffer, swapchainImage);
}

void VulkanPresenter::presentImage(uint32_t, VkSemaphore signal, VkQueue queue)
{
    std::lock_guard<std::mutex> lock(mutex);
    // With no queued flag there is nothing to present.
    if (presentFlags.empty())
        return;
    const bool presents = presentFlags.front();
    presentFlags.pop_front();
    // The flag is popped even when the frame does not present, keeping the flags in frame order.
    // The image index waits until a frame does present, so a mosaic's image goes out with its last
    // tile.
    if (!presents || acquiredImageIndices.empty())
        return;
    const uint32_t imageIndex = acquiredImageIndices.front();
    acquiredImageIndices.pop_front();
    VulkanContext& context = *vulkanContext;
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    // Presentation waits on the semaphore this frame's submission signals.
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &signal;
    info.swapchainCount = 1;
    info.pSwapchains = &context.swapchain;
    info.pImageIndices = &imageIndex;
    context.wsi.queuePresentKHR(queue, &info);
}
