// The gfx device operations of the Vulkan back end.

#include "gfx/Gfx.h"
#include "vulkan/VulkanDevice.h"

namespace gfx
{

namespace
{
// Every wrapper below goes through this cast, which does no runtime check, so dev must really
// point at a VulkanDevice. Each wrapper forwards its arguments unchanged and adds nothing of its
// own.
VulkanDevice* vk(Device* dev)
{
    return static_cast<VulkanDevice*>(dev);
}
} // namespace

Buffer* createBuffer(Device* dev, uint32_t usage, uint64_t size)
{
    return vk(dev)->createBuffer(usage, size);
}

void destroyBuffer(Device* dev, Buffer* buffer)
{
    vk(dev)->destroyBuffer(buffer);
}

// All nine arguments pass straight through; zero depth, layers or mips are not defaulted here.
Image* createImage(Device* dev, uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                   uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    return vk(dev)->createImage(kind, usage, format, width, height, depth, layers, mips);
}

void destroyImage(Device* dev, Image* image)
{
    vk(dev)->destroyImage(image);
}

ImageView* createImageView(Device* dev, Image* image)
{
    return vk(dev)->createImageView(image);
}

void destroyImageView(Device* dev, ImageView* view)
{
    vk(dev)->destroyImageView(view);
}

Sampler* createSampler(Device* dev, const SamplerDesc* desc)
{
    return vk(dev)->createSampler(desc);
}

void destroySampler(Device* dev, Sampler* sampler)
{
    vk(dev)->destroySampler(sampler);
}

ShaderModule* createShaderModule(Device* dev, uint64_t codeSize, const uint32_t* code)
{
    return vk(dev)->createShaderModule(codeSize, code);
}

void destroyShaderModule(Device* dev, ShaderModule* module)
{
    vk(dev)->destroyShaderModule(module);
}

// The two arrays are read as bufferCount and imageCount entries; the block returned is the handle
// freeMemory takes back.
MemoryBlock* allocateMemory(Device* dev, uint64_t bufferCount, Buffer* const* buffers, uint64_t imageCount,
                            Image* const* images)
{
    return vk(dev)->allocateMemory(bufferCount, buffers, imageCount, images);
}

void freeMemory(Device* dev, MemoryBlock* block)
{
    vk(dev)->freeMemory(block);
}

IndirectDrawBuffer* createIndirectDrawBuffer(Device* dev, uint64_t drawCount)
{
    return vk(dev)->createIndirectDrawBuffer(drawCount);
}

void destroyIndirectDrawBuffer(Device* dev, IndirectDrawBuffer* buffer)
{
    vk(dev)->destroyIndirectDrawBuffer(buffer);
}

uint32_t* getIndirectInstanceCounts(Device* dev, IndirectDrawBuffer* buffer)
{
    return vk(dev)->getIndirectInstanceCounts(buffer);
}

// The only wrapper that needs no device. The stride is counted in 32-bit words, not bytes: a
// 20-byte record would give 5, and a size that is not a multiple of 4 would round down.
uint64_t getIndirectDrawStride()
{
    return sizeof(IndirectDrawRecord) / sizeof(uint32_t);
}

void* getFrameData(Device* dev, Buffer* buffer)
{
    return vk(dev)->getFrameData(buffer);
}

uint64_t getBufferAlignment(Device* dev, uint32_t usage)
{
    return vk(dev)->getBufferAlignment(usage);
}

float getMaxSamplerAnisotropy(Device* dev)
{
    return vk(dev)->getMaxSamplerAnisotropy();
}

bool canSampleFormat(Device* dev, uint32_t format)
{
    return vk(dev)->canSampleFormat(format);
}

// The gfx name hasDeviceFeature reaches the device's hasFeature; feature is an engine code passed
// as given.
bool hasDeviceFeature(Device* dev, uint32_t feature)
{
    return vk(dev)->hasFeature(feature);
}

DescriptorSetLayout* createDescriptorSetLayout(Device* dev, uint64_t count, const DescriptorBinding* bindings)
{
    return vk(dev)->createDescriptorSetLayout(count, bindings);
}

void destroyDescriptorSetLayout(Device* dev, DescriptorSetLayout* layout)
{
    vk(dev)->destroyDescriptorSetLayout(layout);
}

DescriptorPool* createDescriptorPool(Device* dev, uint64_t layoutCount, const uint64_t* setCounts,
                                     DescriptorSetLayout* const* layouts)
{
    return vk(dev)->createDescriptorPool(layoutCount, setCounts, layouts);
}

void destroyDescriptorPool(Device* dev, DescriptorPool* pool)
{
    vk(dev)->destroyDescriptorPool(pool);
}

// Fills out with count set pointers, so the caller provides an array of at least count entries.
void allocateDescriptorSets(Device* dev, DescriptorPool* pool, DescriptorSetLayout* layout, uint64_t count,
                            DescriptorSet** out)
{
    vk(dev)->allocateDescriptorSets(pool, layout, count, out);
}

void updateDescriptorSets(Device* dev, DescriptorSet* set, uint64_t writeCount, const DescriptorWrite* writes)
{
    vk(dev)->updateDescriptorSets(set, writeCount, writes);
}

void releaseDescriptorSet(Device* dev, DescriptorSet* set)
{
    vk(dev)->releaseDescriptorSet(set);
}

bool isDescriptorSetReusable(Device* dev, DescriptorSet* set)
{
    return vk(dev)->isDescriptorSetReusable(set);
}

// uploadBuffer and updateBuffer take identical arguments and differ only in the device method they
// reach; the bytes cover offset to offset plus size within the buffer.
void uploadBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    vk(dev)->uploadBuffer(buffer, offset, size, data);
}

void updateBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    vk(dev)->updateBuffer(buffer, offset, size, data);
}

} // namespace gfx
