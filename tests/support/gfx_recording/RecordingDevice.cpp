// Device objects of the recording back end: CPU-side records with the checks a real device would
// leave undefined.

#include "support/gfx_recording/RecordingBackend.h"

#include "loader/SpirvValidation.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using gfxtest::ObjectKind;
using gfxtest::RecordingBackend;

namespace
{

// Every gfx entry point below reaches the recording back end through this reference, for call
// logging, object tracking and the configured device limits. Both dev and its backend must be
// non-null.
RecordingBackend& backendOf(gfx::Device* dev)
{
    return *dev->backend;
}

// Rounds up by integer division. For example, alignUp(100, 64) = (100 + 63) / 64 * 64 = 2 * 64 =
// 128, while an exact multiple such as 128 stays 128. The alignment must be nonzero.
uint64_t alignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// A test failure when [offset, offset + size) does not lie inside the buffer's bytes.
bool expectInside(const gfx::Buffer* buffer, uint64_t offset, uint64_t size, const char* op)
{
    // Testing size against bytes.size() - offset, and only once offset is known not to exceed the
    // size, keeps the subtraction from wrapping; offset + size could wrap instead. For a 16-byte
    // buffer, offset 12 with size 8 fails (8 > 4). Offset 16 with size 0 passes as an empty write
    // at the end.
    if (offset > buffer->bytes.size() || size > buffer->bytes.size() - offset)
    {
        ADD_FAILURE() << "gfx::" << op << ": writing " << size << " bytes at offset " << offset
                      << " runs past the end of buffer " << buffer << " (" << buffer->bytes.size()
                      << " bytes)";
        return false;
    }
    return true;
}

// Uploads and updates alike copy into the buffer's bytes at once.
void writeBytes(RecordingBackend& backend, gfx::Buffer* buffer, uint64_t offset, uint64_t size,
                const void* data, const char* op)
{
    // The call is logged before any check, so a rejected write still shows up in the backend's
    // call log.
    backend.logCall(op, buffer);
    // The usability check runs first, so the range check only reads the bytes of a usable buffer.
    // A zero-size write passes both checks but skips memcpy, so a null data pointer with size 0 is
    // never handed to it. The offset counts from the start of all slices, not from the current
    // frame's slice.
    if (backend.expectUsable(buffer, op) && expectInside(buffer, offset, size, op) && size)
        std::memcpy(buffer->bytes.data() + offset, data, size);
}

// Bytes a level needs by its extent and format; 0 when the format's size is chosen at run time.
uint64_t levelSize(const ImageData& level)
{
    // An undefined format, or one with zero bytes per block, yields 0. uploadImage then skips its
    // size comparison for that level.
    const gfx::PixelFormatInfo& info = gfx::pixelFormatInfo(level.format);
    if (!info.defined || info.bytesPerBlock == 0)
        return 0;
    // Block counts round up. A 10x6 level in a format with 4x4 blocks needs 3x2 blocks; at 16
    // bytes per block and depth 1 that is 3 * 2 * 1 * 16 = 96 bytes. A depth of 0 counts as 1.
    const uint64_t blocksWide = (level.width + info.blockWidth - 1) / info.blockWidth;
    const uint64_t blocksHigh = (level.height + info.blockHeight - 1) / info.blockHeight;
    return blocksWide * blocksHigh * std::max<uint64_t>(1, level.depth) * info.bytesPerBlock;
}

} // namespace

namespace gfx
{

// Only the shape of the buffer is recorded here. Its bytes are made by allocateMemory, sized
// sliceSize * sliceCount, so a buffer has no storage until it is bound. Unless a branch below
// changes it, sliceSize equals size.
Buffer* createBuffer(Device* dev, uint32_t usage, uint64_t size)
{
    auto* buffer = new Buffer;
    buffer->usage = usage;
    buffer->size = size;
    buffer->sliceSize = size;
    // An indirect-draw buffer gets one unpadded slice per frame in flight. A per-frame buffer gets
    // slices padded to PerFrameSliceAlignment, so each frame's slice starts aligned: with an
    // alignment of 256, size 100 gives 256-byte slices. When both bits are set, the indirect-draw
    // branch wins.
    if (usage & BufferUsage::IndirectDraw)
        buffer->sliceCount = gfxtest::FramesInFlight;
    else if (usage & BufferUsage::PerFrame)
    {
        buffer->sliceSize = alignUp(size, PerFrameSliceAlignment);
        buffer->sliceCount = gfxtest::FramesInFlight;
    }
    return backendOf(dev).created(buffer, ObjectKind::Buffer, "createBuffer");
}

void destroyBuffer(Device* dev, Buffer* buffer)
{
    // When the backend's destroyed check fails, nothing is touched, so the buffer and its memory
    // block stay as they were.
    if (!backendOf(dev).destroyed(buffer, ObjectKind::Buffer, "destroyBuffer"))
        return;
    // Removing the buffer from its block keeps freeMemory from later writing through a pointer to
    // this deleted buffer.
    if (buffer->memory)
        std::erase(buffer->memory->buffers, buffer);
    delete buffer;
}

Image* createImage(Device* dev, uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                   uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    auto* image = new Image;
    image->kind = kind;
    image->usage = usage;
    image->format = format;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->layers = layers;
    image->mips = mips;
    return backendOf(dev).created(image, ObjectKind::Image, "createImage");
}

void destroyImage(Device* dev, Image* image)
{
    // As with buffers, a rejected destroy leaves the image and its memory block untouched.
    if (!backendOf(dev).destroyed(image, ObjectKind::Image, "destroyImage"))
        return;
    // The image is taken off its block's list, so freeMemory no longer reaches it after the
    // delete.
    if (image->memory)
        std::erase(image->memory->images, image);
    delete image;
}

ImageView* createImageView(Device* dev, Image* image)
{
    // A non-live image is only reported. The view is still made and registered, holding the image
    // pointer.
    backendOf(dev).expectLive(image, ObjectKind::Image, "createImageView");
    auto* view = new ImageView{image};
    return backendOf(dev).created(view, ObjectKind::ImageView, "createImageView");
}

void destroyImageView(Device* dev, ImageView* view)
{
    if (backendOf(dev).destroyed(view, ObjectKind::ImageView, "destroyImageView"))
        delete view;
}

Sampler* createSampler(Device* dev, const SamplerDesc* desc)
{
    // The sampler takes a copy of the descriptor, so desc must be non-null but need not outlive
    // this call.
    auto* sampler = new Sampler{*desc};
    return backendOf(dev).created(sampler, ObjectKind::Sampler, "createSampler");
}

void destroySampler(Device* dev, Sampler* sampler)
{
    if (backendOf(dev).destroyed(sampler, ObjectKind::Sampler, "destroySampler"))
        delete sampler;
}

ShaderModule* createShaderModule(Device* dev, uint64_t codeSize, const uint32_t* code)
{
    auto* module = new ShaderModule;
    // codeSize is in bytes and is turned into whole 32-bit words. Trailing bytes that do not fill
    // a word are dropped: 10 bytes give 2 words.
    module->code.assign(code, code + codeSize / sizeof(uint32_t));
    // Validation runs only when the backend's checkWhatDevicesTrust flag is set. An invalid module
    // is reported but still created and returned.
    if (backendOf(dev).checkWhatDevicesTrust)
    {
        const std::string invalid = ts::validateSpirv(module->code.data(), module->code.size());
        if (!invalid.empty())
            ADD_FAILURE() << "gfx::createShaderModule: the code is no valid SPIR-V for Vulkan 1.0: " << invalid;
    }
    return backendOf(dev).created(module, ObjectKind::ShaderModule, "createShaderModule");
}

void destroyShaderModule(Device* dev, ShaderModule* module)
{
    if (backendOf(dev).destroyed(module, ObjectKind::ShaderModule, "destroyShaderModule"))
        delete module;
}

// One block is shared by all the given buffers and images. Each object that is not live, or is
// already bound, is reported and skipped, while the rest are bound. The block is created and
// registered even when nothing ends up bound to it.
MemoryBlock* allocateMemory(Device* dev, uint64_t bufferCount, Buffer* const* buffers, uint64_t imageCount,
                            Image* const* images)
{
    RecordingBackend& backend = backendOf(dev);
    auto* block = new MemoryBlock;
    for (uint64_t i = 0; i < bufferCount; ++i)
    {
        Buffer* buffer = buffers[i];
        if (!backend.expectLive(buffer, ObjectKind::Buffer, "allocateMemory"))
            continue;
        if (buffer->memory)
        {
            ADD_FAILURE() << "gfx::allocateMemory: buffer " << buffer << " already has memory bound";
            continue;
        }
        buffer->memory = block;
        // The bytes are zero-filled and cover every slice. A per-frame buffer with 256-byte slices
        // and three slices gets 768 bytes.
        buffer->bytes.assign(buffer->sliceSize * buffer->sliceCount, 0);
        block->buffers.push_back(buffer);
    }
    for (uint64_t i = 0; i < imageCount; ++i)
    {
        Image* image = images[i];
        if (!backend.expectLive(image, ObjectKind::Image, "allocateMemory"))
            continue;
        if (image->memory)
        {
            ADD_FAILURE() << "gfx::allocateMemory: image " << image << " already has memory bound";
            continue;
        }
        // Images get no byte storage here. uploadImage stores their level bytes later and requires
        // this memory link to be set.
        image->memory = block;
        block->images.push_back(image);
    }
    return backend.created(block, ObjectKind::MemoryBlock, "allocateMemory");
}

void freeMemory(Device* dev, MemoryBlock* block)
{
    // A rejected free leaves every link in place. Otherwise each bound object loses its link and
    // is marked memoryFreed, which lets uploadImage tell a freed binding from one never made. The
    // buffers and images themselves survive.
    if (!backendOf(dev).destroyed(block, ObjectKind::MemoryBlock, "freeMemory"))
        return;
    for (Buffer* buffer : block->buffers)
    {
        buffer->memory = nullptr;
        buffer->memoryFreed = true;
    }
    for (Image* image : block->images)
    {
        image->memory = nullptr;
        image->memoryFreed = true;
    }
    delete block;
}

IndirectDrawBuffer* createIndirectDrawBuffer(Device* dev, uint64_t drawCount)
{
    auto* buffer = new IndirectDrawBuffer;
    buffer->drawCount = drawCount;
    // There is one zero-filled slice per frame in flight, each holding drawCount records. With 4
    // draws and three frames the buffer holds 12 records.
    buffer->bytes.assign(gfxtest::FramesInFlight * drawCount * sizeof(IndirectDrawRecord), 0);
    return backendOf(dev).created(buffer, ObjectKind::IndirectDrawBuffer, "createIndirectDrawBuffer");
}

void destroyIndirectDrawBuffer(Device* dev, IndirectDrawBuffer* buffer)
{
    if (backendOf(dev).destroyed(buffer, ObjectKind::IndirectDrawBuffer, "destroyIndirectDrawBuffer"))
        delete buffer;
}

// The result points at the instanceCount field of the first record in the current frame's slice.
// The caller steps getIndirectDrawStride words to reach the next record's count. Returns nullptr
// for a non-live buffer or one with no draws.
uint32_t* getIndirectInstanceCounts(Device* dev, IndirectDrawBuffer* buffer)
{
    backendOf(dev).logCall("getIndirectInstanceCounts", buffer);
    if (!backendOf(dev).expectLive(buffer, ObjectKind::IndirectDrawBuffer, "getIndirectInstanceCounts") ||
        buffer->drawCount == 0)
        return nullptr;
    const uint64_t slice = buffer->drawCount * sizeof(IndirectDrawRecord);
    // The current frame picks the slice: frame slot 1 with 4 draws starts 4 *
    // sizeof(IndirectDrawRecord) bytes in.
    uint8_t* first = buffer->bytes.data() + backendOf(dev).currentFrame() * slice;
    return reinterpret_cast<uint32_t*>(first + offsetof(IndirectDrawRecord, instanceCount));
}

uint64_t getIndirectDrawStride()
{
    // The stride is counted in uint32_t units rather than bytes, to match arithmetic on the
    // pointer that getIndirectInstanceCounts returns.
    return sizeof(IndirectDrawRecord) / sizeof(uint32_t);
}

// Only the current frame's slice of a per-frame buffer is returned, so writes through the pointer
// leave the slices of other frames as they were.
void* getFrameData(Device* dev, Buffer* buffer)
{
    backendOf(dev).logCall("getFrameData", buffer);
    if (!backendOf(dev).expectUsable(buffer, "getFrameData"))
        return nullptr;
    if (!(buffer->usage & BufferUsage::PerFrame))
    {
        ADD_FAILURE() << "gfx::getFrameData: buffer " << buffer << " is not a per-frame buffer";
        return nullptr;
    }
    return gfxtest::sliceBytes(buffer, backendOf(dev).currentFrame());
}

uint64_t getBufferAlignment(Device* dev, uint32_t usage)
{
    // Only uniform usage is held to the backend's configured alignment. Every other usage gets 1,
    // which any offset meets.
    return (usage & BufferUsage::Uniform) ? backendOf(dev).uniformAlignment : 1;
}

float getMaxSamplerAnisotropy(Device* dev)
{
    return backendOf(dev).maxAnisotropy;
}

bool canSampleFormat(Device* dev, uint32_t format)
{
    // A format counts as sampleable when the format table defines it and the test has not listed
    // it in unsampledFormats.
    return pixelFormatInfo(format).defined && backendOf(dev).unsampledFormats.count(format) == 0;
}

bool hasDeviceFeature(Device* dev, uint32_t feature)
{
    // Every feature is present by default. A test takes one away by adding it to missingFeatures.
    return backendOf(dev).missingFeatures.count(feature) == 0;
}

DescriptorSetLayout* createDescriptorSetLayout(Device* dev, uint64_t count, const DescriptorBinding* bindings)
{
    auto* layout = new DescriptorSetLayout;
    // Dynamic bindings are collected in declaration order. An index into dynamicBindings is also
    // the index into each set's dynamicStrides, and the order in which bindSets takes dynamic
    // offsets.
    layout->bindings.assign(bindings, bindings + count);
    for (const DescriptorBinding& binding : layout->bindings)
        if (DescriptorType::isDynamic(binding.type))
            layout->dynamicBindings.push_back(binding.binding);
    return backendOf(dev).created(layout, ObjectKind::DescriptorSetLayout, "createDescriptorSetLayout");
}

void destroyDescriptorSetLayout(Device* dev, DescriptorSetLayout* layout)
{
    if (backendOf(dev).destroyed(layout, ObjectKind::DescriptorSetLayout, "destroyDescriptorSetLayout"))
        delete layout;
}

// A linear search that returns the first binding with that number, or nullptr, which
// updateDescriptorSets reports.
const DescriptorBinding* DescriptorSetLayout::find(uint32_t number) const
{
    for (const DescriptorBinding& binding : bindings)
        if (binding.binding == number)
            return &binding;
    return nullptr;
}

// layouts, capacity and allocated are parallel arrays with one entry per layout given. The same
// layout may appear in several entries, and allocateDescriptorSets sums over them. A layout that
// is not live is reported but still added.
DescriptorPool* createDescriptorPool(Device* dev, uint64_t layoutCount, const uint64_t* setCounts,
                                     DescriptorSetLayout* const* layouts)
{
    auto* pool = new DescriptorPool;
    for (uint64_t i = 0; i < layoutCount; ++i)
    {
        backendOf(dev).expectLive(layouts[i], ObjectKind::DescriptorSetLayout, "createDescriptorPool");
        pool->layouts.push_back(layouts[i]);
        pool->capacity.push_back(setCounts[i]);
        pool->allocated.push_back(0);
    }
    return backendOf(dev).created(pool, ObjectKind::DescriptorPool, "createDescriptorPool");
}

void destroyDescriptorPool(Device* dev, DescriptorPool* pool)
{
    if (!backendOf(dev).destroyed(pool, ObjectKind::DescriptorPool, "destroyDescriptorPool"))
        return;
    // The pool owns its sets, so each is untracked here and freed along with the pool. Set handles
    // from this pool must not be used afterwards.
    for (const auto& set : pool->sets)
        backendOf(dev).untrack(set.get(), ObjectKind::DescriptorSet, "destroyDescriptorPool");
    delete pool;
}

void allocateDescriptorSets(Device* dev, DescriptorPool* pool, DescriptorSetLayout* layout, uint64_t count,
                            DescriptorSet** out)
{
    RecordingBackend& backend = backendOf(dev);
    backend.logCall("allocateDescriptorSets", pool);
    if (!backend.expectLive(pool, ObjectKind::DescriptorPool, "allocateDescriptorSets") ||
        !backend.expectLive(layout, ObjectKind::DescriptorSetLayout, "allocateDescriptorSets"))
        return;
    // Room is counted over every entry of the pool made for this layout.
    uint64_t room = 0;
    uint64_t taken = 0;
    for (size_t i = 0; i < pool->layouts.size(); ++i)
    {
        if (pool->layouts[i] == layout)
        {
            room += pool->capacity[i];
            taken += pool->allocated[i];
        }
    }
    // Suppose the layout's entries have capacities 2 and 3 with 1 and 0 allocated: room is 5 and
    // taken is 1. Asking for 4 passes; asking for 5 fails, and then nothing is allocated.
    if (taken + count > room)
    {
        ADD_FAILURE() << "gfx::allocateDescriptorSets: pool " << pool << " has room for " << room - taken
                      << " more sets of layout " << layout << ", " << count << " asked";
        return;
    }
    // The count is spread greedily over the layout's entries in order. In the example above, 4
    // sets take 1 from the first entry (now 2 of 2) and 3 from the second. Because the total was
    // checked first, capacity minus allocated never goes negative.
    for (size_t i = 0, left = count; i < pool->layouts.size() && left; ++i)
    {
        if (pool->layouts[i] != layout)
            continue;
        const uint64_t take = std::min<uint64_t>(left, pool->capacity[i] - pool->allocated[i]);
        pool->allocated[i] += take;
        left -= take;
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        auto set = std::make_unique<DescriptorSet>();
        set->layout = layout;
        set->pool = pool;
        // Each set gets one stride per dynamic binding, starting at 0, so a dynamic binding not
        // yet written adds nothing to per-frame offsets.
        set->dynamicStrides.assign(layout->dynamicBindings.size(), 0);
        out[i] = set.get();
        backend.track(set.get(), ObjectKind::DescriptorSet);
        // The pool keeps the owning pointer; the caller receives only the raw handle in out.
        pool->sets.push_back(std::move(set));
    }
}

void updateDescriptorSets(Device* dev, DescriptorSet* set, uint64_t writeCount, const DescriptorWrite* writes)
{
    RecordingBackend& backend = backendOf(dev);
    backend.logCall("updateDescriptorSets", set);
    if (!backend.expectLive(set, ObjectKind::DescriptorSet, "updateDescriptorSets"))
        return;
    // Each write is checked on its own. A bad write is reported and skipped while the writes after
    // it still apply.
    for (uint64_t w = 0; w < writeCount; ++w)
    {
        const DescriptorWrite& write = writes[w];
        const DescriptorBinding* binding = set->layout->find(static_cast<uint32_t>(write.binding));
        if (!binding)
        {
            ADD_FAILURE() << "gfx::updateDescriptorSets: binding " << write.binding
                          << " is not in the layout of set " << set;
            continue;
        }
        // With a binding of count 4, firstElement 3 and count 2 reach element 5 > 4 and are
        // rejected.
        if (write.firstElement + write.count > binding->count)
        {
            ADD_FAILURE() << "gfx::updateDescriptorSets: elements " << write.firstElement << " to "
                          << write.firstElement + write.count << " do not fit binding " << write.binding
                          << " of " << binding->count;
            continue;
        }
        const uint32_t type = binding->type;
        const bool usesSamplers = DescriptorType::usesSamplers(type);
        const bool usesViews = DescriptorType::usesImageViews(type);
        const bool usesBuffers = DescriptorType::usesBuffers(type);
        // Only the arrays the binding's type uses are required. Offsets are optional and default
        // to 0.
        if ((usesSamplers && !write.samplers) || (usesViews && !write.imageViews) ||
            (usesBuffers && (!write.buffers || !write.ranges)))
        {
            ADD_FAILURE() << "gfx::updateDescriptorSets: binding " << write.binding << " of type " << type
                          << " is written without the arrays its type needs";
            continue;
        }
        // Written state is keyed by binding number and appears on the first write. Its arrays grow
        // lazily to the binding's full count.
        gfxtest::WrittenBinding& target = set->written[binding->binding];
        target.type = type;
        // place sizes the array to the binding's full count, so a later write to other elements
        // keeps earlier ones. element counts from the write's firstElement.
        auto place = [&write, binding](auto& elements, auto value, size_t element)
        {
            if (elements.size() < binding->count)
                elements.resize(binding->count);
            elements[write.firstElement + element] = value;
        };
        for (uint64_t e = 0; e < write.count; ++e)
        {
            if (usesSamplers)
            {
                backend.expectLive(write.samplers[e], ObjectKind::Sampler, "updateDescriptorSets");
                place(target.samplers, write.samplers[e], e);
            }
            if (usesViews)
            {
                backend.expectLive(write.imageViews[e], ObjectKind::ImageView, "updateDescriptorSets");
                place(target.imageViews, write.imageViews[e], e);
            }
            if (usesBuffers)
            {
                Buffer* buffer = write.buffers[e];
                const uint64_t offset = write.offsets ? write.offsets[e] : 0;
                if (backend.expectUsable(buffer, "updateDescriptorSets"))
                {
                    // The range is checked against one slice, not all the bytes. With 256-byte
                    // slices, offset 200 and range 100 fail. A range of all ones stands for the
                    // rest of the buffer and is exempt. The element is stored even when this check
                    // or the usability check fails.
                    const uint64_t end = buffer->sliceSize;
                    if (offset > end || (write.ranges[e] != ~uint64_t{0} && write.ranges[e] > end - offset))
                        ADD_FAILURE()
                            << "gfx::updateDescriptorSets: range " << offset << " + " << write.ranges[e]
                            << " runs past the end of buffer " << buffer << " (" << end << " bytes)";
                }
                place(target.buffers, buffer, e);
                place(target.offsets, offset, e);
                place(target.ranges, write.ranges[e], e);
            }
        }
        // The stride comes from the first element's buffer alone: its slice size if it is
        // per-frame, otherwise 0. bindSets multiplies this stride by the frame slot. The find
        // succeeds because the layout built dynamicBindings from these same bindings.
        if (usesBuffers && DescriptorType::isDynamic(type) && write.count > 0)
        {
            const auto& dynamic = set->layout->dynamicBindings;
            const auto index = std::find(dynamic.begin(), dynamic.end(), binding->binding) - dynamic.begin();
            const Buffer* buffer = write.buffers[0];
            set->dynamicStrides[index] = (buffer->usage & BufferUsage::PerFrame) ? buffer->sliceSize : 0;
        }
    }
}

void releaseDescriptorSet(Device* dev, DescriptorSet* set)
{
    backendOf(dev).logCall("releaseDescriptorSet", set);
    // Only the frame of release is stored. isDescriptorSetReusable decides later when the set may
    // be written again.
    if (backendOf(dev).expectLive(set, ObjectKind::DescriptorSet, "releaseDescriptorSet"))
        set->releaseFrame = backendOf(dev).frameCounter();
}

bool isDescriptorSetReusable(Device* dev, DescriptorSet* set)
{
    if (!backendOf(dev).expectLive(set, ObjectKind::DescriptorSet, "isDescriptorSetReusable"))
        return false;
    // A set can be in use by every frame still in flight; the device's rule waits one frame more.
    return set->releaseFrame != ~uint64_t{0} &&
           set->releaseFrame + gfxtest::FramesInFlight + 1 < backendOf(dev).frameCounter();
}

void uploadBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    // Upload and update share one path; they differ only in the operation name that is logged and
    // reported.
    writeBytes(backendOf(dev), buffer, offset, size, data, "uploadBuffer");
}

void updateBuffer(Device* dev, Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    writeBytes(backendOf(dev), buffer, offset, size, data, "updateBuffer");
}

// data is mip-major: entry m * layerCount + l holds mip m, layer l. The bytes land in
// image->levels, a flat grid indexed by mip * image->layers + layer.
void uploadImage(Device* dev, Image* image, uint32_t mipCount, uint32_t layerCount,
                 const ImageData* const* data)
{
    backendOf(dev).logCall("uploadImage", image);
    if (!backendOf(dev).expectLive(image, ObjectKind::Image, "uploadImage"))
        return;
    if (!image->memory)
    {
        ADD_FAILURE() << "gfx::uploadImage: image " << image
                      << (image->memoryFreed ? " is used after its memory was freed"
                                             : " has no memory bound yet");
        return;
    }
    if (mipCount > image->mips || layerCount > image->layers)
    {
        ADD_FAILURE() << "gfx::uploadImage: " << mipCount << " levels x " << layerCount
                      << " layers do not fit image " << image << " (" << image->mips << " x " << image->layers
                      << ")";
        return;
    }
    // Each call is appended to uploads. The resize keeps levels stored by earlier uploads and only
    // grows the grid to the image's full mips x layers.
    image->uploads.push_back(Image::Upload{mipCount, layerCount});
    image->levels.resize(uint64_t{image->mips} * image->layers);
    for (uint32_t m = 0; m < mipCount; ++m)
    {
        for (uint32_t l = 0; l < layerCount; ++l)
        {
            // The source index uses this call's layerCount, the target index the image's layer
            // count. For a 3-layer image uploaded with 2 layers, mip 1 layer 0 comes from data[2]
            // and goes to levels[3].
            const ImageData* level = data[m * layerCount + l];
            // The allowed extent halves per mip and never drops below 1. Width 100 at mip 3 gives
            // 12, and at mip 7 the shift gives 0, which becomes 1.
            const uint64_t width = std::max<uint64_t>(1, image->width >> m);
            const uint64_t height = std::max<uint64_t>(1, image->height >> m);
            const uint64_t depth = std::max<uint64_t>(1, image->depth >> m);
            if (level->width > width || level->height > height || level->depth > depth)
            {
                ADD_FAILURE() << "gfx::uploadImage: level " << m << " layer " << l << " is " << level->width
                              << "x" << level->height << "x" << level->depth << ", larger than the image's "
                              << width << "x" << height << "x" << depth;
                continue;
            }
            // A size mismatch is only reported, and level->size bytes are still copied. Only an
            // oversized extent skips the copy.
            const uint64_t expected = levelSize(*level);
            if (expected && level->size != expected)
                ADD_FAILURE() << "gfx::uploadImage: level " << m << " layer " << l << " holds " << level->size
                              << " bytes, its extent and format need " << expected;
            image->levels[uint64_t{m} * image->layers + l].assign(level->pixels.get(),
                                                                  level->pixels.get() + level->size);
        }
    }
}

} // namespace gfx
