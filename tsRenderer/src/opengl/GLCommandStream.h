#pragma once

// The OpenGL back end records GPU work as a byte stream and issues it later on the context thread.
// A record is a u32 opcode followed by the GL call's arguments in call order, each at its natural
// width with no padding: u32 for enumerations, names, counts and masks (signed values in two's
// complement), f32 for floats, one byte for booleans, u64 for buffer offsets, sizes and strides.
// Opcodes 7, 49 to 51 and 52 carry data inline behind their arguments.

#include "CommandStreamReader.h"
#include "gfx/GfxTypes.h"

#include <cstdint>
#include <type_traits>
#include <vector>

enum class GLCommandOp : uint32_t
{
    Viewport = 0,
    Scissor = 1,
    DepthRangef = 2,
    Enable = 3,
    Disable = 4,
    Enablei = 5,
    Disablei = 6,
    DrawBuffers = 7, // u32 n, then n u32 buffer enums (at most 32)
    PolygonMode = 8,
    CullFace = 9,
    FrontFace = 10,
    PolygonOffset = 11,
    LineWidth = 12,
    MinSampleShading = 13,
    SampleCoverage = 14,
    DepthMask = 15,
    DepthFunc = 16,
    StencilMaskSeparate = 17,
    StencilFuncSeparate = 18,
    StencilOpSeparate = 19,
    BlendFuncSeparatei = 20,
    BlendEquationSeparatei = 21,
    ColorMaski = 22,
    BlendFuncSeparate = 23,
    BlendEquationSeparate = 24,
    ColorMask = 25,
    BlendColor = 26,
    LogicOp = 27,
    BindVertexArray = 28,
    BindVertexBuffer = 29,
    EnableVertexAttribArray = 30,
    DisableVertexAttribArray = 31,
    VertexAttribFormat = 32,
    VertexAttribIFormat = 33,
    VertexAttribBinding = 34,
    BindBuffer = 35,
    BindBufferBase = 36,
    BindBufferRange = 37,
    UseProgram = 38,
    UniformBlockBinding = 39,
    ActiveTexture = 40,
    BindTexture = 41,
    BindSampler = 42,
    BindImageTexture = 43,
    DrawElements = 44, // the last argument is the byte offset into the bound index buffer
    DispatchCompute = 45,
    BindFramebuffer = 46,
    TexParameteri = 47,
    MemoryBarrier = 48,
    ClearBufferiv = 49, // u32 buffer, i32 draw buffer, then 16 bytes for GL_COLOR, else 4
    ClearBufferuiv = 50,
    ClearBufferfv = 51,
    BufferSubData = 52, // u32 buffer, u64 offset, u64 size, then size bytes: bound to GL_COPY_WRITE_BUFFER
    // DrawElements's arguments, then the u64 address of an instance-count word: the draw is issued only
    // when the word is not 0 at replay (indirect draws recorded once, whose counts change every frame).
    DrawElementsCounted = 53,
};

constexpr uint32_t GLCommandOpCount = 54;
constexpr uint32_t GLMaxInlineDrawBuffers = 32;

// Bytes of the inline clear values behind a clear record of that buffer.
constexpr uint64_t glClearValueBytes(uint32_t buffer)
{
    return buffer == 0x1800 /* GL_COLOR */ ? 16 : 4;
}

// The back end's gfx::CommandList: one recording's records.
struct gfx::CommandList
{
    CommandList() { bytes.reserve(512); }

    // Ready for a new recording; the capacity stays.
    void rewind()
    {
        bytes.clear();
        lastPipeline = nullptr;
    }

    std::vector<uint8_t> bytes;
    // The graphics pipeline whose fixed-function state was encoded last into this list.
    const void* lastPipeline = nullptr;
};

using GLCommandList = gfx::CommandList;

// Appends records to a list. One operation per call the back end records, named after it.
class GLCommandWriter
{
  public:
    explicit GLCommandWriter(GLCommandList& list) : out(&list.bytes) {}

    void viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void scissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void depthRangef(float nearValue, float farValue);
    void enable(uint32_t capability);
    void disable(uint32_t capability);
    void enablei(uint32_t capability, uint32_t index);
    void disablei(uint32_t capability, uint32_t index);
    void polygonMode(uint32_t face, uint32_t mode);
    void cullFace(uint32_t mode);
    void frontFace(uint32_t mode);
    void polygonOffset(float factor, float units);
    void lineWidth(float width);
    void minSampleShading(float value);
    void sampleCoverage(float value, bool invert);
    void depthMask(bool flag);
    void depthFunc(uint32_t function);
    void stencilMaskSeparate(uint32_t face, uint32_t mask);
    void stencilFuncSeparate(uint32_t face, uint32_t function, int32_t reference, uint32_t mask);
    void stencilOpSeparate(uint32_t face, uint32_t stencilFail, uint32_t depthFail, uint32_t depthPass);
    void blendFuncSeparatei(uint32_t buffer, uint32_t srcColor, uint32_t dstColor, uint32_t srcAlpha,
                            uint32_t dstAlpha);
    void blendEquationSeparatei(uint32_t buffer, uint32_t colorMode, uint32_t alphaMode);
    void colorMaski(uint32_t buffer, bool red, bool green, bool blue, bool alpha);
    void blendFuncSeparate(uint32_t srcColor, uint32_t dstColor, uint32_t srcAlpha, uint32_t dstAlpha);
    void blendEquationSeparate(uint32_t colorMode, uint32_t alphaMode);
    void colorMask(bool red, bool green, bool blue, bool alpha);
    void blendColor(float red, float green, float blue, float alpha);
    void logicOp(uint32_t operation);
    void bindVertexArray(uint32_t vertexArray);
    void bindVertexBuffer(uint32_t bindingIndex, uint32_t buffer, uint64_t offset, uint64_t stride);
    void bindBuffer(uint32_t target, uint32_t buffer);
    void bindBufferRange(uint32_t target, uint32_t index, uint32_t buffer, uint64_t offset, uint64_t size);
    void useProgram(uint32_t program);
    void activeTexture(uint32_t unit);
    void bindTexture(uint32_t target, uint32_t texture);
    void bindSampler(uint32_t unit, uint32_t sampler);
    void bindImageTexture(uint32_t unit, uint32_t texture, uint32_t level, bool layered, uint32_t layer,
                          uint32_t access, uint32_t format);
    void drawElements(uint32_t mode, uint32_t count, uint32_t indexType, uint64_t byteOffset);
    // The word must outlive the list.
    void drawElementsCounted(uint32_t mode, uint32_t count, uint32_t indexType, uint64_t byteOffset,
                             const uint32_t* instanceCount);
    void dispatchCompute(uint32_t x, uint32_t y, uint32_t z);
    void bindFramebuffer(uint32_t target, uint32_t framebuffer);
    void texParameteri(uint32_t target, uint32_t parameter, int32_t value);
    void memoryBarrier(uint32_t barriers);
    // values: four components for GL_COLOR, one for any other buffer.
    void clearBufferiv(uint32_t buffer, int32_t drawBuffer, const int32_t* values);
    void clearBufferuiv(uint32_t buffer, int32_t drawBuffer, const uint32_t* values);
    void clearBufferfv(uint32_t buffer, int32_t drawBuffer, const float* values);

    // Any record: the opcode, then each argument at its own width (bool as one byte).
    template <typename... Args> void record(GLCommandOp op, Args... args)
    {
        ts::CommandStreamAppender appender(out);
        appender.put(static_cast<uint32_t>(op));
        (put(appender, args), ...);
    }
    void putBytes(const void* data, uint64_t size) { ts::CommandStreamAppender(out).putBytes(data, size); }

  private:
    template <typename T> static void put(ts::CommandStreamAppender& appender, T value)
    {
        if constexpr (std::is_same_v<T, bool>)
            appender.put(static_cast<uint8_t>(value ? 1 : 0));
        else
            appender.put(value);
    }

    std::vector<uint8_t>* out;
};

// Issues a list's records as GL calls, in order, through the GL function table.
class GLCommandReplayer : public ts::CommandStreamReader
{
  public:
    GLCommandReplayer(void* executorContext, const GLCommandList& list)
        : ts::CommandStreamReader(executorContext, &list.bytes)
    {
    }

    // Reads one record and issues its call. An opcode above 53 consumes only its own word; a record
    // whose inline data runs past the end of the list is consumed without a call.
    void executeNext();
    void executeAll();

  private:
    template <typename Value> void replayClear(void (*call)(uint32_t, int32_t, const Value*));
};

// Replays every record of the list from its start.
void replayCommandList(void* executorContext, const GLCommandList& list);
