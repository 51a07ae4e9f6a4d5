#pragma once

// The Vulkan runner's output of the rendered image to the window: copied or blitted whole, or, in
// benchmark mode, drawn as one tile of a mosaic that is presented when complete, with the bar.

#include "Presenter.h"
#include "ProgressBarBase.h"
#include "gfx/RenderGraph.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanProgressBar : public ProgressBarBase
{
  public:
    ~VulkanProgressBar() override;
    // Reads the bar's size and makes its one green texel (once; a second call keeps the image).
    void init() override;
    void advance() override;
    // Blits the bar into the top edge of the image (in TRANSFER_DST_OPTIMAL).
    void record(VkCommandBuffer commandBuffer, VkImage swapchainImage);
    void release();

    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    bool transitioned = false;
};

class VulkanPresenter : public Presenter
{
  public:
    VulkanPresenter();
    ~VulkanPresenter() override;

    gfx::ExternalTarget* getRenderTarget() override { return &target; }
    void configure(bool tiled, uint32_t tileCount) override;

    // The target's hooks.
    void createCommandBuffers(uint32_t framesInFlight);
    VkSemaphore acquireImage(uint32_t frame, VkSemaphore renderFinished);
    VkCommandBuffer onRecord(uint32_t frame);
    void presentImage(uint32_t frame, VkSemaphore signal, VkQueue queue);

    // The tile rectangle of a mosaic tile on a screen: x, y, width, height.
    struct TileRect
    {
        uint32_t x, y, width, height;
    };
    static TileRect tileRect(uint32_t tileIndex, uint32_t gridSize, uint32_t screenWidth,
                             uint32_t screenHeight);
    static uint32_t gridSizeFor(uint32_t tileCount);

    bool isBlit() const { return blit; }
    bool isPlainCopy() const { return plainCopy; }
    uint32_t getTileIndex() const { return tileIndex; }
    uint32_t getGridSize() const { return gridSize; }
    const VulkanProgressBar& getProgressBar() const { return progressBar; }

  private:
    void prepare();
    void recordCopy(uint32_t frame);
    void recordWithoutImage(uint32_t frame);
    void recordTile(uint32_t frame);
    void recordBlit(uint32_t frame, int32_t x, int32_t y, uint32_t w, uint32_t h, bool withBar);
    VkCommandBuffer beginCommands(uint32_t frame);
    void finishSwapchainImage(VkCommandBuffer commandBuffer, VkImage swapchainImage);
    void destroyCommandPool();

    gfx::ExternalTarget target;
    VkImage sourceImage = VK_NULL_HANDLE;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    std::mutex mutex;
    std::deque<uint32_t> acquiredImageIndices;
    std::vector<VkCommandBuffer> commandBuffers;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    bool blit = false;
    bool plainCopy = true; // the copy path copies bytes; false: it blits to reorder the channels
    bool tiled = false;
    bool acquireNeeded = true;
    bool imageFresh = true; // the frame being recorded starts on a newly acquired image
    uint32_t tileCount = 0;
    uint32_t tileIndex = 0;
    uint32_t gridSize = 0;
    uint32_t blitSourceWidth = 0;
    uint32_t blitSourceHeight = 0;
    VkSemaphore previousSignal = VK_NULL_HANDLE;
    VkSemaphore currentSignal = VK_NULL_HANDLE;
    std::deque<bool> presentFlags;
    bool prepared = false;
    bool progressBarEnabled = false;
    VulkanProgressBar progressBar;
};
