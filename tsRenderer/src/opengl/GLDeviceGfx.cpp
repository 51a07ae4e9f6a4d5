// The gfx device, queue and recording-list operations of the OpenGL back end.

#include "gfx/Gfx.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLDescriptorSets.h"
#include "opengl/GLDevice.h"
#include "opengl/GLFrameGraph.h"
#include "opengl/GLQueue.h"

namespace gfx
{

namespace
{
// Unchecked downcast: every gfx::Device handed to the functions below must really be a GLDevice.
GLDevice* glDevice(Device* dev)
{
    return static_cast<GLDevice*>(dev);
}
} // namespace

// Each device operation here forwards to the GLDevice member of the same name with its arguments
// unchanged. The records and GL objects live in that class.
Buffer* createBuffer(Device* dev, uint32_t usage, uint64_t size)
{
    return glDevice(dev)->createBuffer(usage, size);
}

void destroyBuffer(Device* dev, Buffer* buffer)
{
    glDevice(dev)->destroyBuffer(buffer);
}

Image* createImage(Device* dev, uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                   uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    return glDevice(dev)->createImage(kind, usage, format, width, height, depth, layers, mips);
}

void destroyImage(Device* dev, Image* image)
{
    glDevice(dev)->destroyImage(image);
}

ImageView* createImageView(Device* dev, Image* image)
{
    return glDevice(dev)->createImageView(image);
}

void destroyImageView(Device* dev, ImageView* view)
{
    glDevice(dev)->destroyImageView(view);
}

// desc is dereferenced before the call, so it must not be null.
Sampler* createSampler(Device* dev, const SamplerDesc* desc)
{
    return glDevice(dev)->createSampler(*desc);
}

void destroySampler(Device* dev, Sampler* sampler)
{
    glDevice(dev)->destroySampler(sampler);
}

ShaderModule* createShaderModule(Device* dev, uint64_t codeSize, const uint32_t* code)
{
    return glDevice(dev)->createShaderModule(codeSize, code);
}

void destroyShaderModule(Device* dev, ShaderModule* module)
{
    glDevice(dev)->destroyShaderModule(module);
}

MemoryBlock* allocateMemory(Device* dev, uint64_t bufferCount, Buffer* const* buffers, uint64_t imageCount,
                            Image* const* images)
{
    return glDevice(dev)->allocateMemory(bufferCount, buffers, imageCount, images);
}

void freeMemory(Device* dev, MemoryBlock* block)
{
    glDevice(dev)->freeMemory(block);
}

IndirectDrawBuffer* createIndirectDrawBuffer(Device* dev, uint64_t drawCount)
{
    return glDevice(dev)->createIndirectDrawBuffer(drawCount);
}

void destroyIndirectDrawBuffer(Device* dev, IndirectDrawBuffer* buffer)
{
    glDevice(dev)->destroyIndirectDrawBuffer(buffer);
}

uint32_t* getIndirectInstanceCounts(Device* dev, IndirectDrawBuffer* buffer)
{
    return glDevice(dev)->getIndirectInstanceCounts(buffer);
}

// The instance counts are one u32 per draw.
uint64_t getIndirectDrawStride()
{
    return 1;
}

void* getFrameData(Device* dev, Buffer* buffer)
{
    return glDevice(dev)->getFrameData(buffer);
}

uint64_t getBufferAlignment(Device* dev, uint32_t usage)
{
    return glDevice(dev)->getBufferAlignment(usage);
}

// The value read at construction. It is 0 when the context has no anisotropic filtering.
float getMaxSamplerAnisotropy(Device* dev)
{
    return glDevice(dev)->capabilities().maxAnisotropy;
}

// Answers from the support table filled once at construction. It reports whether the driver can
// make textures of the code, with no separate check for sampling.
bool canSampleFormat(Device* dev, uint32_t format)
{
    return glDevice(dev)->isFormatSupported(format);
}

// Only IndependentBlend reports true; every other feature is false whatever the device.
bool hasDeviceFeature(Device*, uint32_t feature)
{
    // OpenGL 4.3 has a colour mask and blend state per draw buffer.
    return feature == DeviceFeature::IndependentBlend;
}

// Descriptor layouts, pools and sets live in gldesc and need no state from the device, so the
// Device argument is ignored.
DescriptorSetLayout* createDescriptorSetLayout(Device*, uint64_t count, const DescriptorBinding* bindings)
{
    return gldesc::createDescriptorSetLayout(count, bindings);
}

void destroyDescriptorSetLayout(Device*, DescriptorSetLayout* layout)
{
    gldesc::destroyDescriptorSetLayout(layout);
}

// The layouts are ignored. The pool is sized from layoutCount and setCounts alone.
DescriptorPool* createDescriptorPool(Device*, uint64_t layoutCount, const uint64_t* setCounts,
                                     DescriptorSetLayout* const*)
{
    return gldesc::createDescriptorPool(layoutCount, setCounts);
}

void destroyDescriptorPool(Device*, DescriptorPool* pool)
{
    gldesc::destroyDescriptorPool(pool);
}

void allocateDescriptorSets(Device*, DescriptorPool* pool, DescriptorSetLayout* layout, uint64_t count,
                            DescriptorSet** out)
{
    gldesc::allocateDescriptorSets(pool, layout, count, out);
}

void updateDescriptorSets(Device*, DescriptorSet* set, uint64_t writeCount, const DescriptorWrite* writes)
{
    gldesc::updateDescriptorSets(set, writeCount, writes);
}

// One frame in flight: a recording refers to a set only until its replay in the same frame.
void releaseDescriptorSet(Device*, DescriptorSet*) {}

// Always true, matching the empty releaseDescriptorSet: with one frame in flight no earlier frame
// can still be reading the set.
bool isDescriptorSetReusable(Device*, DescriptorSet*)
{
    return true;
}

void uploadBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    glDevice(dev)->uploadBuffer(buffer, offset, size, data);
}

// Staged, not written now. The bytes reach the GPU in flushStagedUpdates, after the stage
// callbacks and before the replay, in call order.
void updateBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    glDevice(dev)->updateBuffer(buffer, offset, size, data);
}

void uploadImage(Device* dev, Image* image, uint32_t mipCount, uint32_t layerCount,
                 const ImageData* const* data)
{
    glDevice(dev)->uploadImage(image, mipCount, layerCount, data);
}

// The queue must be a GLQueue and the graph a GLFrameGraph; neither cast is checked.
void setRenderGraph(Queue* queue, RenderGraph* graph)
{
    static_cast<GLQueue*>(queue)->setRenderGraph(static_cast<GLFrameGraph*>(graph));
}

void waitIdle(Queue* queue)
{
    static_cast<GLQueue*>(queue)->waitIdle();
}

// Recordings are command lists; one made for all frames belongs to the caller until freeRecording.
CommandList* beginRecordingAllFrames(GraphicsPass*)
{
    // The pass is unused. Each call heap-allocates a fresh list, which freeRecording later
    // deletes.
    return new GLCommandList();
}

// No finishing step: commands are already held in the list as they are recorded.
void endRecording(GraphicsPass*, CommandList*) {}

// The list must come from beginRecordingAllFrames, since it is released with delete. Deleting null
// does nothing.
void freeRecording(GraphicsPass*, CommandList* list)
{
    delete list;
}

} // namespace gfx
