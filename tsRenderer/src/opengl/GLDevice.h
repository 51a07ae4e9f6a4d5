#pragma once

#include "gfx/PixelFormat.h"
#include "opengl/GLHandles.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImageData;
struct __GLsync;

// What the context offers. `limited` is false on every context the runner makes; the feature numbers
// name the optional state the back end sets: 0 sRGB framebuffers and logic ops, 1 sample coverage and
// sampler LOD bias, 2 seamless cube maps and mirror-clamp wrapping, 4 per-attachment blending,
// 5 polygon mode, 6 sample shading, 7 alpha-to-one (never available).
struct GLCapabilities
{
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    bool limited = false;
    // Depth in clip space runs 0..1 as in Vulkan (glClipControl: OpenGL 4.5 or ARB_clip_control).
    bool clipControl = false;
    // 0 without anisotropic filtering.
    float maxAnisotropy = 0.0f;

    bool check(uint32_t feature) const { return !limited && feature <= 2; }
    bool isAvailable(uint32_t feature) const { return !limited && feature <= 6; }
};

// Whether the current context has glClipControl (OpenGL 4.5 or GL_ARB_clip_control), which the device
// needs for Vulkan's 0..1 clip depth. The function's address alone does not tell: a driver may give
// it on a context that lacks both.
bool hasClipControl();

// A copy the read-back ring delivers at the start of the frame after next: size bytes from offset 0
// of the source buffer, through the slot's ring buffer at ringOffset, to destination; then the
// callback, when there is one, with the user data.
struct GLReadbackRequest
{
    void (*callback)(void* user) = nullptr;
    gfx::Buffer* source = nullptr;
    void* user = nullptr;
    void* destination = nullptr;
    uint64_t size = 0;
    uint64_t ringOffset = 0;
};

// One framebuffer attachment: a level of an image, with its layer (arrays, cubes) or depth slice (3D).
struct GLFramebufferAttachment
{
    gfx::Image* image = nullptr;
    uint64_t layer = 0;
    uint64_t level = 0;
    uint64_t slice = 0;
};

// The OpenGL gfx::Device: the records behind the gfx handles and their GL objects, image uploads,
// the per-frame staging of buffer data and the read-back ring. Everything runs on the thread that owns
// the context, one frame in flight.
class GLDevice : public gfx::Device
{
  public:
    // The context must be current and the GL function table filled.
    GLDevice();
    ~GLDevice() override;
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    static constexpr uint64_t readbackSlotCount = 2;
    static constexpr uint64_t readbackRingSize = 0x1000000; // 16 MiB per slot

    const GLCapabilities& capabilities() const { return caps; }
    // The driver can make textures of the code (asked once, at construction).
    bool isFormatSupported(uint32_t code) const;
    // Why the driver cannot give the graph texture of that description its storage (a format it
    // lacks, more bytes than it holds), asked of a proxy so that nothing is made; empty when it can.
    std::string graphTextureRefusal(uint32_t kind, uint32_t format, uint64_t width, uint64_t height,
                                    uint64_t layers, uint64_t mips, uint64_t depth) const;
    // The largest storage and uniform block a shader binds (asked once, at construction).
    uint64_t largestStorageBlock() const { return storageBlockSize; }
    uint64_t largestUniformBlock() const { return uniformBlockSize; }

    // Frame: beginFrame delivers the read-back slot's copies (waiting at most 100 ms for its fence),
    // flushStagedUpdates writes the frame's staged buffer data (the queue calls it after the stage
    // callbacks, before the replay), endFrame queues the slot's copies, fences it and moves on.
    void beginFrame();
    void flushStagedUpdates();
    void endFrame();
    uint64_t getFrameCounter() const { return frameCounter; }
    uint64_t getReadbackSlot() const { return readbackSlot; }
    void queueReadback(const GLReadbackRequest& request);

    // The gfx device operations.
    gfx::Buffer* createBuffer(uint32_t usage, uint64_t size);
    void destroyBuffer(gfx::Buffer* buffer);
    gfx::Image* createImage(uint32_t kind, uint32_t usage, uint32_t format, uint32_t width, uint32_t height,
                            uint32_t depth, uint32_t layers, uint32_t mips);
    void destroyImage(gfx::Image* image);
    gfx::ImageView* createImageView(gfx::Image* image);
    void destroyImageView(gfx::ImageView* view);
    gfx::Sampler* createSampler(const gfx::SamplerDesc& desc);
    void destroySampler(gfx::Sampler* sampler);
    gfx::ShaderModule* createShaderModule(uint64_t codeSize, const uint32_t* code);
    void destroyShaderModule(gfx::ShaderModule* module);
    gfx::MemoryBlock* allocateMemory(uint64_t bufferCount, gfx::Buffer* const* buffers, uint64_t imageCount,
                                     gfx::Image* const* images);
    void freeMemory(gfx::MemoryBlock* block);
    gfx::IndirectDrawBuffer* createIndirectDrawBuffer(uint64_t drawCount);
    void destroyIndirectDrawBuffer(gfx::IndirectDrawBuffer* buffer);
    uint32_t* getIndirectInstanceCounts(gfx::IndirectDrawBuffer* buffer);
    // Stages the whole buffer for this frame (once per frame) and returns its CPU copy.
    void* getFrameData(gfx::Buffer* buffer);
    // Uniform usage: the uniform offset alignment; storage usage: at least the storage alignment;
    // any other usage: 1.
    uint64_t getBufferAlignment(uint32_t usage) const;
    // Stages size bytes for the buffer at offset; every update of the frame reaches the GPU, in order.
    void updateBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data);
    void uploadBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data);
    // Levels 0 to mipCount - 1, record m * layerCount + l for layer (or cube face) l of level m.
    void uploadImage(gfx::Image* image, uint32_t mipCount, uint32_t layerCount, const ImageData* const* data);

    // GL objects of the render graph and the presenter.
    // A framebuffer over the attachments (depth for the depth code, colour points in order); it stays
    // bound. 0 (with an Error line) when the driver calls it incomplete.
    uint32_t createFramebuffer(const GLFramebufferAttachment* attachments, uint64_t count);
    void deleteFramebuffer(uint32_t framebuffer);
    // An image with its own GL object: a renderbuffer when it is a single 2D level that is neither
    // sampled nor stored to, else a texture.
    gfx::Image* createGraphTexture(uint32_t kind, uint32_t format, uint32_t width, uint32_t height,
                                   uint32_t layers, uint32_t mips, uint32_t depth, uint32_t usage);
    void deleteGraphTexture(gfx::Image* image);
    gfx::Buffer* createGraphBuffer(uint32_t usage, uint64_t size);
    void deleteGraphBuffer(gfx::Buffer* buffer);

  private:
    struct StagedWrite
    {
        gfx::Buffer* buffer;
        uint64_t offset;
        uint64_t size;
        uint64_t stagedBytesOffset; // where the bytes are in stagedBytes; ~0 for the buffer's frame copy
    };

    void readLimits();
    // Immutable storage for the image's target; false (with an Error line) for a format the driver
    // cannot hold, leaving the image without a GL object.
    bool createTextureStorage(gfx::Image* image);
    // glTexStorage of the image's size and levels on storageTarget: the image's own target or its proxy.
    static void allocateTextureStorage(const gfx::Image& image, uint32_t storageTarget);

    GLCapabilities caps;
    int32_t uniformOffsetAlignment = 256;
    int32_t storageOffsetAlignment = 256;
    int32_t storageBlockSize = 0;
    int32_t uniformBlockSize = 0;
    bool supportedFormats[gfx::PixelFormatCount] = {};
    uint64_t frameCounter = 0;

    std::vector<StagedWrite> stagedWrites;
    std::vector<uint8_t> stagedBytes;

    uint32_t readbackBuffers[readbackSlotCount] = {};
    __GLsync* readbackFences[readbackSlotCount] = {};
    std::vector<GLReadbackRequest> readbackRequests[readbackSlotCount];
    uint64_t readbackSlot = 0;
};
