/*
 * Implements the OpenGL device. Buffers, images, samplers and shader modules are host records
 * here; buffers and images get GL buffer and texture objects in allocateMemory, while render-graph
 * textures, buffers and framebuffers get GL objects when they are created. Buffer writes made
 * during a frame are staged in stagedWrites and stagedBytes and applied by flushStagedUpdates, and
 * getFrameData stages a whole-buffer copy once per frameCounter value. Read-backs cycle through
 * readbackSlotCount ring buffers: endFrame copies the requested sources into the current slot,
 * fences it and moves to the next slot; when beginFrame reaches that slot again, it waits on the
 * fence, maps the buffer and delivers the bytes. Every method issues GL calls and needs a current
 * context.
 */
#include "opengl/GLDevice.h"

#include "ImageData.h"
#include "app/Logger.h"
#include "opengl/GLFormats.h"
#include "opengl/GLFunctions.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

namespace
{

using ull = unsigned long long;

// Walks the indexed extension list, comparing whole names exactly, so a name that is only a prefix
// of another does not match.
bool hasExtension(std::string_view name)
{
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* extension = gl.GetStringi(GL_EXTENSIONS, GLuint(i));
        if (extension && name == reinterpret_cast<const char*>(extension))
            return true;
    }
    return false;
}

// The two clamp modes fall back to clamp-to-edge when the flag is false, and any unknown mode
// repeats.
uint32_t wrapMode(uint32_t mode, bool clampsAvailable)
{
    switch (mode)
    {
    case gfx::AddressMode::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    case gfx::AddressMode::ClampToEdge:
        return GL_CLAMP_TO_EDGE;
    case gfx::AddressMode::ClampToBorder:
        return clampsAvailable ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
    case gfx::AddressMode::MirrorClampToEdge:
        return clampsAvailable ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// A filter that is neither Nearest nor Linear gets plain GL_LINEAR, with no mipmapping, in every
// mode.
uint32_t minFilter(uint32_t mipmapMode, uint32_t filter)
{
    switch (mipmapMode)
    {
    case gfx::MipmapMode::None:
        return filter != gfx::Filter::Nearest ? GL_LINEAR : GL_NEAREST;
    case gfx::MipmapMode::Nearest:
        return filter == gfx::Filter::Nearest  ? GL_NEAREST_MIPMAP_NEAREST
               : filter == gfx::Filter::Linear ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR;
    case gfx::MipmapMode::Linear:
        return filter == gfx::Filter::Nearest  ? GL_NEAREST_MIPMAP_LINEAR
               : filter == gfx::Filter::Linear ? GL_LINEAR_MIPMAP_LINEAR
                                               : GL_LINEAR;
    default:
        return GL_LINEAR;
    }
}

const char* unsupportedReason(uint32_t code)
{
    // Separates formats with no GL mapping from mapped formats that the driver reported it cannot
    // hold.
    return glutil::glPixelFormat(code).internalFormat == 0 ? "has no OpenGL format"
                                                           : "is not supported by the OpenGL driver";
}

bool fitsInBuffer(const gfx::Buffer* buffer, uint64_t offset, uint64_t size, const char* operation)
{
    // Checked without adding offset and size. Example: a 256-byte buffer refuses 100 bytes at
    // offset 200, because 100 > 56.
    if (offset <= buffer->size && size <= buffer->size - offset)
        return true;
    Logger::instance().log(LogLevel::Error, 2048,
                           "OpenGL device: %s of %llu bytes at offset %llu does not fit a buffer of %llu "
                           "bytes; skipped",
                           operation, ull(size), ull(offset), ull(buffer->size));
    return false;
}

} // namespace

bool hasClipControl()
{
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    // Example: a 4.3 context needs the extension, while 4.5 and 5.0 pass on version alone. A
    // missing function pointer fails in every case.
    const bool version45 = major > 4 || (major == 4 && minor >= 5);
    return gl.ClipControl && (version45 || hasExtension("GL_ARB_clip_control"));
}

// ---- Construction and frames ----------------------------------------------------------------------

GLDevice::GLDevice()
{
    // Limits and caps are read first, because the capability checks below depend on them.
    readLimits();
    if (caps.check(2))
        gl.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Image data is tightly packed: rows of any width start right after the previous one.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The engine's projections, shaders and images follow Vulkan: clip depth 0..1, and row 0 of every
    // image is the row the clip-space y of -1 reaches. OpenGL's lower-left origin stores exactly that
    // row first, so only the depth range needs changing; the presenter turns the picture upright.
    if (caps.clipControl)
        gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    else
        Logger::instance().log(LogLevel::Warning, 2048,
                               "OpenGL device: no glClipControl; depth keeps the -1..1 clip range");

    // Every ring slot gets its own buffer of readbackRingSize bytes with no data, as a target for
    // copies that are read back later.
    gl.GenBuffers(GLsizei(readbackSlotCount), readbackBuffers);
    for (uint32_t name : readbackBuffers)
    {
        gl.BindBuffer(GL_ARRAY_BUFFER, name);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(readbackRingSize), nullptr, GL_STREAM_READ);
    }
}

GLDevice::~GLDevice()
{
    // A slot that has never ended a frame has no fence and is skipped.
    for (__GLsync*& fence : readbackFences)
        if (fence)
            gl.DeleteSync(fence);
    gl.DeleteBuffers(GLsizei(readbackSlotCount), readbackBuffers);
}

void GLDevice::readLimits()
{
    // The two offset alignments are later used by getBufferAlignment to size uniform and storage
    // buffers.
    gl.GetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &storageOffsetAlignment);
    gl.GetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformOffsetAlignment);
    gl.GetIntegerv(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &storageBlockSize);
    gl.GetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &uniformBlockSize);
    gl.GetIntegerv(GL_MAJOR_VERSION, &caps.majorVersion);
    gl.GetIntegerv(GL_MINOR_VERSION, &caps.minorVersion);
    caps.clipControl = hasClipControl();
    const bool version46 = caps.majorVersion > 4 || (caps.majorVersion == 4 && caps.minorVersion >= 6);
    if (version46 || hasExtension("GL_ARB_texture_filter_anisotropic") ||
        hasExtension("GL_EXT_texture_filter_anisotropic"))
        gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &caps.maxAnisotropy);

    // Support is asked about 2D textures for every format. Formats with no internal format are not
    // queried and keep whatever supportedFormats already holds.
    for (uint32_t code = 0; code < gfx::PixelFormatCount; ++code)
    {
        const glutil::GLPixelFormat& format = glutil::glPixelFormat(code);
        if (format.internalFormat == 0)
            continue;
        GLint supported = GL_FALSE;
        gl.GetInternalformativ(GL_TEXTURE_2D, format.internalFormat, GL_INTERNALFORMAT_SUPPORTED, 1,
                               &supported);
        supportedFormats[code] = supported == GL_TRUE;
    }
}

bool GLDevice::isFormatSupported(uint32_t code) const
{
    // A code out of range is unsupported, and is never used to index the table.
    return code < gfx::PixelFormatCount && supportedFormats[code];
}

void GLDevice::beginFrame()
{
    std::vector<GLReadbackRequest>& requests = readbackRequests[readbackSlot];
    // This slot was fenced readbackSlotCount frames ago; the wait flushes pending commands and
    // gives up after 100 ms.
    if (readbackFences[readbackSlot])
        gl.ClientWaitSync(readbackFences[readbackSlot], GL_SYNC_FLUSH_COMMANDS_BIT, 100000000); // 100 ms
    if (requests.empty())
        return;
    gl.BindBuffer(GL_COPY_READ_BUFFER, readbackBuffers[readbackSlot]);
    const auto* mapped = static_cast<const uint8_t*>(
        gl.MapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(readbackRingSize), GL_MAP_READ_BIT));
    for (const GLReadbackRequest& request : requests)
    {
        // When mapping fails, the callbacks still run but the destinations are left untouched.
        if (mapped)
            std::memcpy(request.destination, mapped + request.ringOffset, request.size);
        if (request.callback)
            request.callback(request.user);
    }
    gl.UnmapBuffer(GL_COPY_READ_BUFFER);
    // Clearing the slot lets this frame queue new requests into it.
    requests.clear();
}

void GLDevice::queueReadback(const GLReadbackRequest& request)
{
    // The ring bounds are checked without wrapping. The size is also checked against the source,
    // because endFrame copies from the source's offset 0.
    if (request.ringOffset > readbackRingSize || request.size > readbackRingSize - request.ringOffset ||
        !request.source || request.size > request.source->size)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: a read-back of %llu bytes at ring offset %llu does not fit; "
                               "skipped",
                               ull(request.size), ull(request.ringOffset));
        return;
    }
    readbackRequests[readbackSlot].push_back(request);
}

void GLDevice::flushStagedUpdates()
{
    for (const StagedWrite& write : stagedWrites)
    {
        // Buffers with no GL object, either not yet allocated or already freed, are skipped, and
        // their staged data is dropped at the clear below.
        if (write.buffer->name == 0)
            continue;
        // The all-ones offset marks a whole-buffer frame copy, so it is read from the buffer's
        // frameCopy at flush time and includes every change made after getFrameData.
        const uint8_t* bytes = write.stagedBytesOffset == ~uint64_t{0}
                                   ? write.buffer->frameCopy.data()
                                   : stagedBytes.data() + write.stagedBytesOffset;
        // Writes are applied in the order they were staged, so a later write to the same bytes
        // wins.
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, write.buffer->name);
        gl.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(write.offset), GLsizeiptr(write.size), bytes);
    }
    stagedWrites.clear();
    stagedBytes.clear();
}

void GLDevice::endFrame()
{
    __GLsync*& fence = readbackFences[readbackSlot];
    // The previous fence of this slot has already been waited on in beginFrame, so it is released
    // before a new one replaces it.
    if (fence)
        gl.DeleteSync(fence);
    for (const GLReadbackRequest& request : readbackRequests[readbackSlot])
    {
        gl.BindBuffer(GL_COPY_READ_BUFFER, request.source->name);
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, readbackBuffers[readbackSlot]);
        gl.CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, GLintptr(request.ringOffset),
                             GLsizeiptr(request.size));
    }
    // The fence comes after the copies, so when it signals, beginFrame knows the ring contents are
    // complete.
    fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    readbackSlot = (readbackSlot + 1) % readbackSlotCount;
    // A new frameCounter value makes the next getFrameData stage the buffer again.
    ++frameCounter;
}

// ---- Buffers --------------------------------------------------------------------------------------

uint64_t GLDevice::getBufferAlignment(uint32_t usage) const
{
    // Takes the larger alignment when a buffer is both uniform and storage, and treats driver
    // values of 0 or less as 1. Example: uniform 256 and storage 16 give 256.
    uint64_t alignment = 1;
    if (usage & gfx::BufferUsage::Uniform)
        alignment = uint64_t(std::max(uniformOffsetAlignment, 1));
    if (usage & gfx::BufferUsage::Storage)
        alignment = std::max(alignment, uint64_t(std::max(storageOffsetAlignment, 1)));
    return alignment;
}

gfx::Buffer* GLDevice::createBuffer(uint32_t usage, uint64_t size)
{
    auto* buffer = new gfx::Buffer();
    buffer->usage = usage;
    buffer->size = size;
    if (usage & (gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage))
    {
        const uint64_t alignment = getBufferAlignment(usage);
        // Rounds the size up to the alignment: 100 bytes with a 256-byte alignment become 256.
        // Other buffers keep their exact size, and no GL object exists until allocateMemory.
        buffer->size = (size + alignment - 1) / alignment * alignment;
    }
    return buffer;
}

void GLDevice::destroyBuffer(gfx::Buffer* buffer)
{
    // A buffer destroyed with data still staged for it must not be written at the flush.
    std::erase_if(stagedWrites, [buffer](const StagedWrite& write) { return write.buffer == buffer; });
    delete buffer;
}

void* GLDevice::getFrameData(gfx::Buffer* buffer)
{
    // Resizing keeps the old contents up to the smaller size and can move the data, so earlier
    // returned pointers may no longer be valid.
    if (buffer->frameCopy.size() != buffer->size)
        buffer->frameCopy.resize(buffer->size);
    // Staged once per frame as a whole-buffer write, however many times this is called in that
    // frame.
    if (buffer->frameCopyStagedIn != frameCounter)
    {
        buffer->frameCopyStagedIn = frameCounter;
        stagedWrites.push_back({buffer, 0, buffer->size, ~uint64_t{0}});
    }
    return buffer->frameCopy.data();
}

void GLDevice::updateBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    if (size == 0 || !fitsInBuffer(buffer, offset, size, "a buffer update"))
        return;
    // The offset is taken before the insert, and the bytes are copied now, so the caller may reuse
    // its data as soon as this returns.
    stagedWrites.push_back({buffer, offset, size, stagedBytes.size()});
    const auto* bytes = static_cast<const uint8_t*>(data);
    stagedBytes.insert(stagedBytes.end(), bytes, bytes + size);
}

void GLDevice::uploadBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size, const void* data)
{
    if (size == 0 || !fitsInBuffer(buffer, offset, size, "a buffer upload"))
        return;
    // Writes at once, bypassing staging, so a staged write to the same range that is flushed later
    // overwrites this data.
    if (buffer->name == 0)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: upload to a buffer without memory; skipped");
        return;
    }
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->name);
    gl.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
}

gfx::IndirectDrawBuffer* GLDevice::createIndirectDrawBuffer(uint64_t drawCount)
{
    auto* buffer = new gfx::IndirectDrawBuffer();
    // The counts start at zero and live only in host memory.
    buffer->instanceCounts.assign(drawCount, 0);
    return buffer;
}

void GLDevice::destroyIndirectDrawBuffer(gfx::IndirectDrawBuffer* buffer)
{
    delete buffer;
}

uint32_t* GLDevice::getIndirectInstanceCounts(gfx::IndirectDrawBuffer* buffer)
{
    return buffer->instanceCounts.data();
}

// ---- Images, views, samplers, modules --------------------------------------------------------------

gfx::Image* GLDevice::createImage(uint32_t kind, uint32_t usage, uint32_t format, uint32_t width,
                                  uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    auto* image = new gfx::Image();
    image->kind = kind;
    image->usage = usage;
    image->format = format;
    // Every dimension, layer count and level count is at least 1, so later sizes and mip halving
    // never see 0.
    image->width = std::max(width, 1u);
    image->height = std::max(height, 1u);
    image->depth = std::max(depth, 1u);
    image->layers = std::max(layers, 1u);
    image->mips = std::max(mips, 1u);
    return image;
}

void GLDevice::destroyImage(gfx::Image* image)
{
    delete image;
}

gfx::ImageView* GLDevice::createImageView(gfx::Image* image)
{
    auto* view = new gfx::ImageView();
    view->image = image;
    return view;
}

void GLDevice::destroyImageView(gfx::ImageView* view)
{
    delete view;
}

gfx::Sampler* GLDevice::createSampler(const gfx::SamplerDesc& desc)
{
    auto* sampler = new gfx::Sampler();
    gl.GenSamplers(1, &sampler->name);
    const GLuint name = sampler->name;
    gl.SamplerParameteri(name, GL_TEXTURE_MAG_FILTER,
                         desc.magFilter != gfx::Filter::Nearest ? GL_LINEAR : GL_NEAREST);
    gl.SamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(minFilter(desc.mipmapMode, desc.minFilter)));
    // Without this capability, the clamp-to-border and mirror-clamp modes fall back to
    // clamp-to-edge.
    const bool clamps = caps.isAvailable(2);
    gl.SamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(wrapMode(desc.addressModeU, clamps)));
    gl.SamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(wrapMode(desc.addressModeV, clamps)));
    gl.SamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(wrapMode(desc.addressModeW, clamps)));
    gl.SamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.minLod);
    gl.SamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.maxLod);
    if (caps.isAvailable(1))
        gl.SamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
    if (desc.compareEnable)
    {
        gl.SamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.SamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GLint(glutil::compareFunction(desc.compareOp)));
    }
    // Anisotropy is set only when both the request and the device maximum are positive, and the
    // request is capped at the device maximum.
    if (desc.anisotropyEnable && desc.maxAnisotropy > 0.0f && caps.maxAnisotropy > 0.0f)
        gl.SamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY,
                             std::min(desc.maxAnisotropy, caps.maxAnisotropy));
    return sampler;
}

void GLDevice::destroySampler(gfx::Sampler* sampler)
{
    gl.DeleteSamplers(1, &sampler->name);
    delete sampler;
}

gfx::ShaderModule* GLDevice::createShaderModule(uint64_t codeSize, const uint32_t* code)
{
    auto* module = new gfx::ShaderModule();
    // codeSize is in bytes, so any trailing bytes that do not make up a whole 32-bit word are
    // dropped.
    module->words.assign(code, code + codeSize / 4);
    return module;
}

void GLDevice::destroyShaderModule(gfx::ShaderModule* module)
{
    delete module;
}

// ---- Memory -----------------------------------------------------------------------------------------

bool GLDevice::createTextureStorage(gfx::Image* image)
{
    // An unsupported format leaves the name at 0, which makes later uploads refuse the image.
    if (!isFormatSupported(image->format))
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: pixel format %u %s; the %ux%u image gets no storage",
                               image->format, unsupportedReason(image->format), image->width, image->height);
        return false;
    }
    const uint32_t target = glutil::textureTarget(*image);
    gl.GenTextures(1, &image->name);
    // The texture stays bound on whichever unit is active, and allocateTextureStorage allocates
    // through that binding.
    gl.BindTexture(target, image->name);
    allocateTextureStorage(*image, target);
    return true;
}

void GLDevice::allocateTextureStorage(const gfx::Image& image, uint32_t storageTarget)
{
    const GLsizei mips = GLsizei(image.mips);
    const GLenum internal = glutil::glPixelFormat(image.format).internalFormat;
    // The dimensions follow the image's own target, but storage goes to storageTarget, so a proxy
    // target can take the same allocation. A 1D array passes its layers as the height; 2D and cube
    // arrays pass them as the depth.
    switch (glutil::textureTarget(image))
    {
    case GL_TEXTURE_1D:
        gl.TexStorage1D(storageTarget, mips, internal, GLsizei(image.width));
        break;
    case GL_TEXTURE_1D_ARRAY:
        gl.TexStorage2D(storageTarget, mips, internal, GLsizei(image.width), GLsizei(image.layers));
        break;
    case GL_TEXTURE_3D:
        gl.TexStorage3D(storageTarget, mips, internal, GLsizei(image.width), GLsizei(image.height),
                        GLsizei(image.depth));
        break;
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
        gl.TexStorage3D(storageTarget, mips, internal, GLsizei(image.width), GLsizei(image.height),
                        GLsizei(image.layers));
        break;
    default: // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP
        gl.TexStorage2D(storageTarget, mips, internal, GLsizei(image.width), GLsizei(image.height));
        break;
    }
}

std::string GLDevice::graphTextureRefusal(uint32_t kind, uint32_t format, uint64_t width, uint64_t height,
                                          uint64_t layers, uint64_t mips, uint64_t depth) const
{
    // An empty result means the texture is accepted; any other result is the reason it is refused.
    if (!isFormatSupported(format))
        return std::string("pixel format ") + std::to_string(format) + " " + unsupportedReason(format);
    // The driver takes sizes as GLsizei: one past that range is refused here, before it wraps into it.
    constexpr uint64_t largest = uint64_t(std::numeric_limits<GLsizei>::max());
    // Example: a width of 2^31 is refused, while 2^31 - 1 goes on to the proxy test.
    if (std::max({width, height, depth, layers, mips}) > largest)
        return "a texture's sides, layers and levels reach " + std::to_string(largest) + " at most";
    gfx::Image image{};
    image.kind = kind;
    image.format = format;
    image.width = uint32_t(std::max<uint64_t>(width, 1));
    image.height = uint32_t(std::max<uint64_t>(height, 1));
    image.depth = uint32_t(std::max<uint64_t>(depth, 1));
    image.layers = uint32_t(std::max<uint64_t>(layers, 1));
    image.mips = uint32_t(std::max<uint64_t>(mips, 1));
    // A proxy answers without an error: a level of width 0 is one the driver cannot hold. A
    // renderbuffer's storage is held as a texture of its format would be.
    static const std::pair<uint32_t, uint32_t> proxies[] = {
        {GL_TEXTURE_1D, GL_PROXY_TEXTURE_1D},
        {GL_TEXTURE_1D_ARRAY, GL_PROXY_TEXTURE_1D_ARRAY},
        {GL_TEXTURE_2D, GL_PROXY_TEXTURE_2D},
        {GL_TEXTURE_2D_ARRAY, GL_PROXY_TEXTURE_2D_ARRAY},
        {GL_TEXTURE_3D, GL_PROXY_TEXTURE_3D},
        {GL_TEXTURE_CUBE_MAP, GL_PROXY_TEXTURE_CUBE_MAP},
        {GL_TEXTURE_CUBE_MAP_ARRAY, GL_PROXY_TEXTURE_CUBE_MAP_ARRAY},
    };
    const uint32_t target = glutil::textureTarget(image);
    const auto proxy = std::find_if(std::begin(proxies), std::end(proxies),
                                    [target](const auto& entry) { return entry.first == target; });
    // Proxy allocation only asks whether the driver could hold the texture; it does not create
    // storage.
    allocateTextureStorage(image, proxy->second);
    GLint heldWidth = 0;
    gl.GetTexLevelParameteriv(proxy->second, 0, GL_TEXTURE_WIDTH, &heldWidth);
    return heldWidth == 0 ? "it holds more bytes than the driver gives a texture" : "";
}

gfx::MemoryBlock* GLDevice::allocateMemory(uint64_t bufferCount, gfx::Buffer* const* buffers,
                                           uint64_t imageCount, gfx::Image* const* images)
{
    auto* block = new gfx::MemoryBlock();
    if (bufferCount > 0)
    {
        // All buffer names are generated in one call, and each buffer gets storage of its
        // recorded, already aligned size.
        std::vector<GLuint> names(bufferCount);
        gl.GenBuffers(GLsizei(bufferCount), names.data());
        for (uint64_t i = 0; i < bufferCount; ++i)
        {
            buffers[i]->name = names[i];
            gl.BindBuffer(GL_ARRAY_BUFFER, names[i]);
            // Any buffer may be rewritten in a frame (per-frame buffers every frame, others through
            // updateBuffer, such as the debug draw's meshes and the light lists): none is declared static,
            // which drivers would answer with a warning at every such update.
            gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(buffers[i]->size), nullptr, GL_DYNAMIC_DRAW);
            block->buffers.push_back(buffers[i]);
        }
    }
    // createTextureStorage binds on the active unit, so unit 0 is selected first to keep the other
    // units' bindings unchanged.
    gl.ActiveTexture(GL_TEXTURE0);
    for (uint64_t i = 0; i < imageCount; ++i)
        if (createTextureStorage(images[i]))
            block->images.push_back(images[i]);
    return block;
}

void GLDevice::freeMemory(gfx::MemoryBlock* block)
{
    for (gfx::Buffer* buffer : block->buffers)
    {
        gl.DeleteBuffers(1, &buffer->name);
        // Names reset to 0 make staged flushes and uploads skip these objects afterwards. The
        // records themselves stay alive for their owners to destroy.
        buffer->name = 0;
    }
    for (gfx::Image* image : block->images)
    {
        gl.DeleteTextures(1, &image->name);
        image->name = 0;
    }
    delete block;
}

// ---- Uploads ----------------------------------------------------------------------------------------

void GLDevice::uploadImage(gfx::Image* image, uint32_t mipCount, uint32_t layerCount,
                           const ImageData* const* data)
{
    // Renderbuffers are refused because they are not textures and cannot take sub-image uploads.
    if (image->name == 0 || image->isRenderbuffer)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: upload to an image without storage; skipped");
        return;
    }
    if (mipCount > image->mips || layerCount > image->layers)
    {
        Logger::instance().log(
            LogLevel::Error, 2048,
            "OpenGL device: upload of %u levels x %u layers to an image of %u x %u; skipped", mipCount,
            layerCount, image->mips, image->layers);
        return;
    }
    const glutil::GLPixelFormat& format = glutil::glPixelFormat(image->format);
    const uint32_t target = glutil::textureTarget(*image);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(target, image->name);
    uint32_t w = image->width, h = image->height, d = image->depth;
    for (uint32_t level = 0; level < mipCount; ++level)
    {
        const uint64_t expected = glutil::levelByteSize(image->format, w, h, d);
        for (uint32_t layer = 0; layer < layerCount; ++layer)
        {
            // Records are laid out level by level: with 6 layers, level 1 layer 3 is data[9].
            const ImageData* record = data[level * layerCount + layer];
            // A record smaller than the level is skipped, while a larger one uploads only the
            // expected bytes.
            if (!record || record->size < expected)
            {
                Logger::instance().log(
                    LogLevel::Error, 2048,
                    "OpenGL device: level %u layer %u holds %llu bytes where %llu are needed; "
                    "not uploaded",
                    level, layer, ull(record ? record->size : 0), ull(expected));
                continue;
            }
            const void* pixels = record->pixels.get();
            const GLint mip = GLint(level);
            const GLsizei size = GLsizei(expected);
            switch (target)
            {
            case GL_TEXTURE_1D:
                if (format.compressed)
                    gl.CompressedTexSubImage1D(target, mip, 0, GLsizei(w), format.format, size, pixels);
                else
                    gl.TexSubImage1D(target, mip, 0, GLsizei(w), format.format, format.type, pixels);
                break;
            case GL_TEXTURE_3D:
            case GL_TEXTURE_2D_ARRAY:
            case GL_TEXTURE_CUBE_MAP_ARRAY:
            {
                // 3D: the whole level at once; arrays: one layer (or cube face) at a time.
                const bool volume = target == GL_TEXTURE_3D;
                const GLint z = volume ? 0 : GLint(layer);
                const GLsizei slices = volume ? GLsizei(d) : 1;
                if (format.compressed)
                    gl.CompressedTexSubImage3D(target, mip, 0, 0, z, GLsizei(w), GLsizei(h), slices,
                                               format.format, size, pixels);
                else
                    gl.TexSubImage3D(target, mip, 0, 0, z, GLsizei(w), GLsizei(h), slices, format.format,
                                     format.type, pixels);
                break;
            }
            default:
            {
                // 2D, 1D arrays (a layer is a row) and cube faces.
                GLenum face = target;
                GLint y = 0;
                GLsizei rows = GLsizei(h);
                // A cube's layer picks the face, counting from positive X.
                if (target == GL_TEXTURE_CUBE_MAP)
                    face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer;
                else if (target == GL_TEXTURE_1D_ARRAY)
                {
                    y = GLint(layer);
                    rows = 1;
                }
                if (format.compressed)
                    gl.CompressedTexSubImage2D(face, mip, 0, y, GLsizei(w), rows, format.format, size,
                                               pixels);
                else
                    gl.TexSubImage2D(face, mip, 0, y, GLsizei(w), rows, format.format, format.type, pixels);
                break;
            }
            }
        }
        // Level sizes halve, rounding down, with a floor of 1: a width of 5 goes 5, 2, 1.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
        d = std::max(d / 2, 1u);
    }
}

// ---- Render-graph objects ---------------------------------------------------------------------------

uint32_t GLDevice::createFramebuffer(const GLFramebufferAttachment* attachments, uint64_t count)
{
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLenum colorPoints[gfx::MaxAttachmentOutputs] = {};
    GLsizei colorCount = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        const GLFramebufferAttachment& attachment = attachments[i];
        const gfx::Image& image = *attachment.image;
        GLenum point = GL_DEPTH_ATTACHMENT;
        // Only the Depth format takes the depth attachment, and color attachments are numbered in
        // the order they appear.
        if (image.format != gfx::PixelFormat::Depth)
        {
            // Color attachments beyond the maximum are dropped.
            if (colorCount == GLsizei(gfx::MaxAttachmentOutputs))
                continue;
            point = GL_COLOR_ATTACHMENT0 + GLenum(colorCount);
            colorPoints[colorCount++] = point;
        }
        const GLint level = GLint(attachment.level);
        const uint32_t target = glutil::textureTarget(image);
        // 3D images attach one slice, cubes attach one face, and other array images attach the
        // layer.
        if (image.isRenderbuffer)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, image.name);
        else if (target == GL_TEXTURE_3D)
            gl.FramebufferTextureLayer(GL_FRAMEBUFFER, point, image.name, level, GLint(attachment.slice));
        else if (target == GL_TEXTURE_CUBE_MAP)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, point,
                                    GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(attachment.layer), image.name,
                                    level);
        else if (target == GL_TEXTURE_2D)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, image.name, level);
        else
            gl.FramebufferTextureLayer(GL_FRAMEBUFFER, point, image.name, level, GLint(attachment.layer));
    }
    if (colorCount > 0)
        gl.DrawBuffers(colorCount, colorPoints);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: framebuffer of %llu attachments is incomplete (0x%x)",
                               ull(count), status);
        // A failed framebuffer is unbound and deleted, and 0 is returned. A complete one is
        // returned still bound.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    return framebuffer;
}

void GLDevice::deleteFramebuffer(uint32_t framebuffer)
{
    gl.DeleteFramebuffers(1, &framebuffer);
}

gfx::Image* GLDevice::createGraphTexture(uint32_t kind, uint32_t format, uint32_t width, uint32_t height,
                                         uint32_t layers, uint32_t mips, uint32_t depth, uint32_t usage)
{
    gfx::Image* image = createImage(kind, usage, format, width, height, depth, layers, mips);
    const bool readByShaders = usage & (gfx::ImageUsage::Sampled | gfx::ImageUsage::Storage);
    const bool singleLevel2D =
        kind == gfx::ImageKind::Image2D && image->depth == 1 && image->layers == 1 && image->mips == 1;
    // Only a single-level 2D image that no shader reads becomes a renderbuffer; every other image
    // gets texture storage.
    if (readByShaders || !singleLevel2D)
    {
        createTextureStorage(image);
        return image;
    }
    if (!isFormatSupported(format))
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: pixel format %u %s; the %ux%u image gets no storage", format,
                               unsupportedReason(format), image->width, image->height);
        // The image comes back with no GL object and is not marked as a renderbuffer, so
        // deleteGraphTexture later deletes texture name 0, which GL ignores.
        return image;
    }
    image->isRenderbuffer = true;
    gl.GenRenderbuffers(1, &image->name);
    gl.BindRenderbuffer(GL_RENDERBUFFER, image->name);
    gl.RenderbufferStorage(GL_RENDERBUFFER, glutil::glPixelFormat(format).internalFormat,
                           GLsizei(image->width), GLsizei(image->height));
    return image;
}

void GLDevice::deleteGraphTexture(gfx::Image* image)
{
    if (image->isRenderbuffer)
        gl.DeleteRenderbuffers(1, &image->name);
    else
        gl.DeleteTextures(1, &image->name);
    delete image;
}

gfx::Buffer* GLDevice::createGraphBuffer(uint32_t usage, uint64_t size)
{
    auto* buffer = new gfx::Buffer();
    buffer->usage = usage;
    buffer->size = size;
    gl.GenBuffers(1, &buffer->name);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer->name);
    // Unlike createBuffer, the size is not rounded to an alignment, and storage is created at
    // once.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), nullptr, GL_DYNAMIC_COPY);
    return buffer;
}

void GLDevice::deleteGraphBuffer(gfx::Buffer* buffer)
{
    gl.DeleteBuffers(1, &buffer->name);
    // destroyBuffer also drops any writes still staged for the buffer, so the flush never touches
    // the deleted name.
    destroyBuffer(buffer);
}
