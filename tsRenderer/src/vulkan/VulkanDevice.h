#pragma once

#include "gfx/GfxTypes.h"
#include "gfx/RenderGraphResources.h"
#include "vulkan/VulkanHandles.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct ImageData;

// The Vulkan gfx::Device: creates the objects behind the gfx handles, places their memory, builds
// descriptor layouts, pools and sets, and moves data to the GPU through one persistently mapped
// staging buffer, at once (uploads) or as copies recorded into the frame (updates). Called from the
// main thread only, except that the queue lock is shared with the submission thread.
class VulkanDevice : public gfx::Device {
public:
    VulkanDevice(VkQueue queue, VkDevice device);
    ~VulkanDevice() override;

    VulkanDevice(const VulkanDevice&) = delete;
    VulkanDevice& operator=(const VulkanDevice&) = delete;

    // False when construction failed (an Error line names what); the device is then unusable.
    bool isValid() const { return valid; }

    VkDevice getDevice() const { return device; }
    VkQueue getQueue() const { return queue; }
    // Held around every use of the queue: submissions, presentation and waits for idle.
    std::mutex& queueMutex() { return queueLock; }

    // Frame operations, main thread.
    void beginFrame();
    void endFrameCommandBuffers();
    VkCommandBuffer getFrameCopyCommandBuffer() const;
    VkCommandBuffer getFramePostCommandBuffer() const;
    // Address where the caller writes `size` bytes that this frame's copy buffer moves into the buffer;
    // null (with an Error line) when the frame's staging window has no room left.
    void* stageCopy(gfx::Buffer* buffer, uint64_t offset, uint64_t size);
    uint8_t* getFrameDataAt(gfx::Buffer* buffer, uint32_t frameSlot) const;
    uint64_t getFrameCounter() const { return frameCounter; }

    // The gfx device operations.
    gfx::Buffer* createBuffer(uint32_t usage, uint64_t size);
    void destroyBuffer(gfx::Buffer* buffer);
    // Why the device cannot make (or hold the bytes of) an image of that description, asked without
    // making it; empty when it can.
    std::string imageRefusal(uint32_t kind, uint32_t usage, uint32_t format, uint64_t width, uint64_t height,
                             uint64_t depth, uint64_t layers, uint64_t mips) const;
    gfx::Image* createImage(uint32_t kind, uint32_t usage, uint32_t format, uint32_t width, uint32_t height,
                            uint32_t depth, uint32_t layers, uint32_t mips);
    void destroyImage(gfx::Image* image);
    gfx::ImageView* createImageView(gfx::Image* image);
    void destroyImageView(gfx::ImageView* view);
    gfx::Sampler* createSampler(const gfx::SamplerDesc* desc);
    void destroySampler(gfx::Sampler* sampler);
    gfx::ShaderModule* createShaderModule(uint64_t codeSize, const uint32_t* code);
    void destroyShaderModule(gfx::ShaderModule* module);
    gfx::MemoryBlock* allocateMemory(uint64_t bufferCount, gfx::Buffer* const* buffers, uint64_t imageCount,
                                     gfx::Image* const* images);
    void freeMemory(gfx::MemoryBlock* block);
    // One allocation per memory type for a render graph's transient buffers and images, the images
    // sharing bytes where their lifetimes (one record per image) do not overlap. Nothing is mapped.
    // Every buffer and image must have been created. Null, after an Error line and with nothing
    // left allocated, when the device cannot give a type's bytes.
    gfx::MemoryBlock* allocateAliasedMemory(uint64_t bufferCount, gfx::Buffer* const* buffers, uint64_t imageCount,
                                            gfx::Image* const* images, const gfx::ResourceLifetime* lifetimes);
    gfx::IndirectDrawBuffer* createIndirectDrawBuffer(uint64_t drawCount);
    void destroyIndirectDrawBuffer(gfx::IndirectDrawBuffer* indirect);
    uint32_t* getIndirectInstanceCounts(gfx::IndirectDrawBuffer* indirect) const;
    void* getFrameData(gfx::Buffer* buffer) const;
    uint64_t getBufferAlignment(uint32_t usage) const;
    float getMaxSamplerAnisotropy() const;
    bool canSampleFormat(uint32_t format) const;
    bool hasFeature(uint32_t feature) const;
    gfx::DescriptorSetLayout* createDescriptorSetLayout(uint64_t count, const gfx::DescriptorBinding* bindings);
    void destroyDescriptorSetLayout(gfx::DescriptorSetLayout* layout);
    gfx::DescriptorPool* createDescriptorPool(uint64_t layoutCount, const uint64_t* setCounts,
                                              gfx::DescriptorSetLayout* const* layouts);
    void destroyDescriptorPool(gfx::DescriptorPool* pool);
    void allocateDescriptorSets(gfx::DescriptorPool* pool, gfx::DescriptorSetLayout* layout, uint64_t count,
                                gfx::DescriptorSet** out);
    void updateDescriptorSets(gfx::DescriptorSet* set, uint64_t writeCount, const gfx::DescriptorWrite* writes);
    void releaseDescriptorSet(gfx::DescriptorSet* set);
    bool isDescriptorSetReusable(const gfx::DescriptorSet* set) const;
    void uploadBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data);
    void updateBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data);
    void uploadImage(gfx::Image* image, uint32_t mipCount, uint32_t layerCount, const ImageData* const* data);

private:
    bool create();
    VkCommandBuffer beginUpload();
    void submitUpload();
    void flushStaging(uint64_t offset, uint64_t size);
    uint32_t memoryTypeFor(uint32_t typeBits, VkMemoryPropertyFlags preferred, VkMemoryPropertyFlags required);
    // One allocation per memory type with bytes placed in it; a failed one is logged and stays null,
    // and so is one larger than its type's heap, which the device cannot give. False when any failed.
    bool allocateTypes(gfx::MemoryBlock* block,
                       const std::array<VkDeviceSize, VK_MAX_MEMORY_TYPES>& typeSizes);

    VkFence uploadFence = VK_NULL_HANDLE;
    VkQueue queue;
    VkDevice device;
    VkBuffer stagingBuffer = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VkCommandBuffer uploadCommandBuffer = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> frameCopyCommandBuffers;
    std::vector<VkCommandBuffer> framePostCommandBuffers;
    uint64_t frameCursor = 0;
    uint64_t frameCounter = 0;
    uint8_t* stagingMapped = nullptr;
    bool stagingCoherent = true;
    bool valid = false;
    std::mutex queueLock;
};
