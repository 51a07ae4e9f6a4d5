/*
 * Wraps device buffers and images in pool entries that are created first and bound to memory
 * later. createBuffer and createImage make the device object at once, and allocate gathers every
 * entry not yet bound and requests one memory block for them together. release frees the blocks
 * before destroying every entry and its views. The pool owns each entry and view it hands out, so
 * their pointers stay valid only until release or the pool's destruction, and entries created
 * after an allocate wait for the next allocate to get memory.
 */
#include "ResourcePool.h"

#include "ImageData.h"
#include "app/Logger.h"

namespace ts
{

PoolBuffer::PoolBuffer(gfx::Device* device_, uint64_t size_, uint32_t usage_)
    : size(size_), usage(usage_), device(device_)
{
    buffer = gfx::createBuffer(device, usage, size);
}

void PoolBuffer::upload(uint64_t uploadSize, uint64_t destinationOffset, const void* data)
{
    gfx::uploadBuffer(device, buffer, destinationOffset, uploadSize, data);
}

PoolImage::PoolImage(gfx::Device* device_, uint32_t kind, uint32_t width_, uint32_t height_, uint32_t depth_,
                     uint32_t format_, uint32_t mips_, uint32_t layers_, uint32_t usage_)
    : width(width_), height(height_), depth(depth_), format(format_), mips(mips_), layers(layers_),
      usage(usage_), device(device_)
{
    // gfx::createImage takes usage and format before the extent, and layers before mips, unlike
    // this constructor's parameter order.
    image = gfx::createImage(device, kind, usage, format, width, height, depth, layers, mips);
}

void PoolImage::upload(uint32_t mipCount, uint32_t layerCount, const ImageData* const* data)
{
    gfx::uploadImage(device, image, mipCount, layerCount, data);
}

PoolImageView* PoolImage::createView()
{
    // The view is recorded on its image so that release and the pool's destructor delete it with
    // the image; the caller never deletes it.
    auto* view = new PoolImageView{gfx::createImageView(device, image), device};
    views.push_back(view);
    return view;
}

ResourcePool::ResourcePool(gfx::Device* device_) : device(device_) {}

ResourcePool::~ResourcePool()
{
    // Owners release before destroying; entries left over are only freed here, the device objects
    // behind them are the owner's to release.
    for (PoolBuffer* buffer : buffers)
        delete buffer;
    for (PoolImage* image : images)
    {
        for (PoolImageView* view : image->views)
            delete view;
        delete image;
    }
}

PoolBuffer* ResourcePool::createBuffer(uint64_t size, uint32_t usage)
{
    buffers.push_back(new PoolBuffer(device, size, usage));
    return buffers.back();
}

PoolImage* ResourcePool::createImage(uint32_t kind, uint32_t width, uint32_t height, uint32_t depth,
                                     uint32_t format, uint32_t mips, uint32_t layers, uint32_t usage)
{
    images.push_back(new PoolImage(device, kind, width, height, depth, format, mips, layers, usage));
    return images.back();
}

void ResourcePool::allocate()
{
    // A repeated call only logs the error and goes on, so objects created since the last call are
    // still bound.
    if (allocated)
        Logger::instance().log(LogLevel::Error, 2048, "Resource pool is alrealy allocated");
    if (buffers.empty() && images.empty())
        Logger::instance().log(LogLevel::Warning, 2048,
                               "Trying to allocate from a resource pool but no buffers or images have been "
                               "created");

    // Objects that already have memory are never bound again: a later call only covers what was created
    // since the previous one.
    std::vector<gfx::Buffer*> newBuffers;
    for (PoolBuffer* buffer : buffers)
    {
        if (!buffer->allocated)
        {
            buffer->allocated = true;
            newBuffers.push_back(buffer->buffer);
        }
    }
    std::vector<gfx::Image*> newImages;
    for (PoolImage* image : images)
    {
        if (!image->allocated)
        {
            image->allocated = true;
            newImages.push_back(image->image);
        }
    }
    // The request is skipped only once a first allocation exists. For example, after two buffers
    // were bound, a call with nothing new returns here, while a call after one new image was
    // created gets a second block holding just that image.
    if (allocated && newBuffers.empty() && newImages.empty())
        return;
    memory.push_back(gfx::allocateMemory(device, newBuffers.size(), newBuffers.data(), newImages.size(),
                                         newImages.data()));
    allocated = true;
}

void ResourcePool::release()
{
    // Memory blocks are freed first, then the objects that were bound into them; afterwards the
    // pool is empty and unallocated, and can be filled and allocated again.
    for (gfx::MemoryBlock* block : memory)
        gfx::freeMemory(device, block);
    memory.clear();
    for (PoolBuffer* buffer : buffers)
    {
        gfx::destroyBuffer(device, buffer->buffer);
        delete buffer;
    }
    buffers.clear();
    for (PoolImage* image : images)
    {
        // Views go before the image they look into.
        for (PoolImageView* view : image->views)
        {
            gfx::destroyImageView(device, view->view);
            delete view;
        }
        gfx::destroyImage(device, image->image);
        delete image;
    }
    images.clear();
    allocated = false;
}

} // namespace ts
