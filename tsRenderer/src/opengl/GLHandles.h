#pragma once

// What the OpenGL back end keeps behind each gfx handle. Records exist before their GL objects: a
// memory block gives buffers and images their GL names (0 until then).

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <vector>

namespace gfx
{

struct Buffer
{
    uint32_t name = 0;
    uint64_t size = 0;  // as created, rounded up to the alignment of uniform and storage usage
    uint32_t usage = 0; // BufferUsage bits
    // The CPU copy getFrameData hands out: the whole buffer, made at the first call and never moved,
    // so that its address stays valid for as long as the buffer lives.
    std::vector<uint8_t> frameCopy;
    uint64_t frameCopyStagedIn = ~uint64_t{0}; // the frame whose staging lists the copy
};

struct Image
{
    uint32_t name = 0; // a texture, or a renderbuffer when isRenderbuffer
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t layers = 0;
    uint32_t mips = 0;
    uint32_t usage = 0;  // ImageUsage bits
    uint32_t format = 0; // PixelFormat
    uint32_t kind = 0;   // ImageKind
    bool isRenderbuffer = false;
};

// Levels baseLevel to maxLevel of an image (createImageView: 0 to 1000, every level).
struct ImageView
{
    Image* image = nullptr;
    uint32_t baseLevel = 0;
    uint32_t maxLevel = 1000;
};

struct Sampler
{
    uint32_t name = 0;
};

// The SPIR-V words, translated to GLSL when a pipeline is made.
struct ShaderModule
{
    std::vector<uint32_t> words;
};

// The buffers and images whose GL objects the block made; freeMemory deletes those objects.
struct MemoryBlock
{
    std::vector<Buffer*> buffers;
    std::vector<Image*> images;
};

// Instance counts in CPU memory, read when a draw is recorded; no GL buffer exists for it.
struct IndirectDrawBuffer
{
    std::vector<uint32_t> instanceCounts;
};

struct DescriptorSetLayout
{
    uint64_t totalDescriptors = 0;
    uint32_t largestBinding = 0;
    std::vector<uint64_t> firstEntry;        // by binding number: the binding's first entry
    std::vector<DescriptorBinding> bindings; // sorted by binding number
};

// Kind of an entry no binding stamped.
constexpr uint32_t UnstampedDescriptor = 8;

struct DescriptorEntry
{
    uint32_t kind = UnstampedDescriptor; // the binding's DescriptorType
    ImageView* view = nullptr;
    Sampler* sampler = nullptr;
    Buffer* buffer = nullptr;
    uint64_t offset = 0;
    uint64_t range = 0;
};

// One entry per descriptor, in the layout's binding order, a binding's count consecutive entries.
struct DescriptorSet
{
    std::vector<DescriptorEntry> entries;
    DescriptorSetLayout* layout = nullptr;
};

struct DescriptorPool
{
    std::vector<DescriptorSet> sets; // sized at creation, so handed-out sets never move
    uint64_t used = 0;
};

// The device and the queue are the back end's own classes (GLDevice, GLQueue).
struct Device
{
    virtual ~Device() = default;
};

struct Queue
{
    virtual ~Queue() = default;
};

} // namespace gfx
