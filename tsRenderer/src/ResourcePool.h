/*
 * Declares a pool of device buffers and images whose memory is bound in batches. The pool creates
 * each PoolBuffer and PoolImage, flags them as they get memory in allocate, and owns them and the
 * views made from its images until release or its destruction. Entries keep their creation
 * parameters and the device, so uploads and views need nothing else.
 */
#pragma once

#include "gfx/Gfx.h"

#include <cstdint>
#include <vector>

struct ImageData;

namespace ts
{

// A view of a whole pool image, destroyed with the image.
struct PoolImageView
{
    gfx::ImageView* view;
    gfx::Device* device;

    gfx::ImageView* getView() const { return view; }
};

// A device buffer made by ResourcePool::createBuffer; the pool, as a friend, sets allocated once
// the buffer is bound into a memory block.
class PoolBuffer
{
  public:
    PoolBuffer(gfx::Device* device, uint64_t size, uint32_t usage);

    void upload(uint64_t size, uint64_t destinationOffset, const void* data);

    uint64_t getSize() const { return size; }
    uint32_t getUsage() const { return usage; }
    gfx::Buffer* getBuffer() const { return buffer; }
    gfx::Device* getDevice() const { return device; }
    bool isAllocated() const { return allocated; }

  private:
    friend class ResourcePool;

    uint64_t size;
    uint32_t usage;
    gfx::Buffer* buffer;
    gfx::Device* device;
    bool allocated = false;
};

// A device image made by ResourcePool::createImage, together with the views created from it; the
// pool destroys the views before the image.
class PoolImage
{
  public:
    PoolImage(gfx::Device* device, uint32_t kind, uint32_t width, uint32_t height, uint32_t depth,
              uint32_t format, uint32_t mips, uint32_t layers, uint32_t usage);

    // Record (mip m, layer l) is data[m * layers + l].
    void upload(uint32_t mips, uint32_t layers, const ImageData* const* data);
    // The returned view is owned through this image by its pool and lives until release or the
    // pool's destruction.
    PoolImageView* createView();

    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    uint32_t getDepth() const { return depth; }
    uint32_t getFormat() const { return format; }
    uint32_t getMips() const { return mips; }
    uint32_t getLayers() const { return layers; }
    uint32_t getUsage() const { return usage; }
    gfx::Image* getImage() const { return image; }
    gfx::Device* getDevice() const { return device; }
    bool isAllocated() const { return allocated; }
    const std::vector<PoolImageView*>& getViews() const { return views; }

  private:
    friend class ResourcePool;

    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t format;
    uint32_t mips;
    uint32_t layers;
    uint32_t usage;
    gfx::Image* image;
    gfx::Device* device;
    bool allocated = false;
    std::vector<PoolImageView*> views;
};

// Buffers and images that are created together and get their memory in one allocation.
class ResourcePool
{
  public:
    explicit ResourcePool(gfx::Device* device);
    ~ResourcePool();

    ResourcePool(const ResourcePool&) = delete;
    ResourcePool& operator=(const ResourcePool&) = delete;

    PoolBuffer* createBuffer(uint64_t size, uint32_t usage);
    PoolImage* createImage(uint32_t kind, uint32_t width, uint32_t height, uint32_t depth, uint32_t format,
                           uint32_t mips, uint32_t layers, uint32_t usage);

    void allocate();
    void release();

    const std::vector<PoolImage*>& getImages() const { return images; }
    const std::vector<PoolBuffer*>& getBuffers() const { return buffers; }
    // The first allocation's block (objects created after it get blocks of their own).
    gfx::MemoryBlock* getMemory() const { return memory.empty() ? nullptr : memory.front(); }
    gfx::Device* getDevice() const { return device; }
    bool isAllocated() const { return allocated; }

  private:
    std::vector<PoolImage*> images;
    std::vector<PoolBuffer*> buffers;
    // One block for each allocate call that requested memory, in call order; release frees them
    // all.
    std::vector<gfx::MemoryBlock*> memory;
    gfx::Device* device;
    // True from the first allocate until release; a later allocate uses it to skip the request
    // when nothing new was created.
    bool allocated = false;
};

} // namespace ts
