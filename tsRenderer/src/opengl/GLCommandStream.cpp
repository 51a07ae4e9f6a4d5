/*
 * Turns GL calls into byte records appended to a command list, and later reads those records back
 * and issues them through the gl function table. Each writer method passes its opcode and
 * arguments to record, which stores each argument at its own width. The clear methods also append
 * inline clear values, whose length glClearValueBytes derives from the buffer enum. executeNext
 * reads one opcode word, then reads that record's arguments in exactly the order and widths its
 * writer put them, so any change to one side must be made to the other or every later record is
 * misread. Records with inline data check the bytes remaining first and skip them without a call
 * when the list is too short. replayCommandList wraps a list in a replayer and runs executeAll
 * from its first byte.
 */
#include "opengl/GLCommandStream.h"

#include "opengl/GLFunctions.h"

#include <cstring>

// ---- Writer ---------------------------------------------------------------------------------------

void GLCommandWriter::viewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A Viewport record is 20 bytes: the opcode word, then four i32 words in x, y, width, height
    // order, which is the order the replay case reads them.
    record(GLCommandOp::Viewport, x, y, width, height);
}

void GLCommandWriter::scissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    record(GLCommandOp::Scissor, x, y, width, height);
}

void GLCommandWriter::depthRangef(float nearValue, float farValue)
{
    // Floats go into the stream as 4-byte f32 values and come back through readF32, with no
    // conversion on either side.
    record(GLCommandOp::DepthRangef, nearValue, farValue);
}

void GLCommandWriter::enable(uint32_t capability)
{
    record(GLCommandOp::Enable, capability);
}

void GLCommandWriter::disable(uint32_t capability)
{
    record(GLCommandOp::Disable, capability);
}

void GLCommandWriter::enablei(uint32_t capability, uint32_t index)
{
    // The capability comes before the index, matching the order of the two readU32 calls in the
    // Enablei replay case.
    record(GLCommandOp::Enablei, capability, index);
}

void GLCommandWriter::disablei(uint32_t capability, uint32_t index)
{
    record(GLCommandOp::Disablei, capability, index);
}

void GLCommandWriter::polygonMode(uint32_t face, uint32_t mode)
{
    record(GLCommandOp::PolygonMode, face, mode);
}

void GLCommandWriter::cullFace(uint32_t mode)
{
    record(GLCommandOp::CullFace, mode);
}

void GLCommandWriter::frontFace(uint32_t mode)
{
    record(GLCommandOp::FrontFace, mode);
}

void GLCommandWriter::polygonOffset(float factor, float units)
{
    record(GLCommandOp::PolygonOffset, factor, units);
}

void GLCommandWriter::lineWidth(float width)
{
    record(GLCommandOp::LineWidth, width);
}

void GLCommandWriter::minSampleShading(float value)
{
    record(GLCommandOp::MinSampleShading, value);
}

// put writes the bool as a single byte holding 1 or 0, so this record is 4 + 4 + 1 = 9 bytes with
// nothing between the fields.
void GLCommandWriter::sampleCoverage(float value, bool invert)
{
    record(GLCommandOp::SampleCoverage, value, invert);
}

void GLCommandWriter::depthMask(bool flag)
{
    record(GLCommandOp::DepthMask, flag);
}

void GLCommandWriter::depthFunc(uint32_t function)
{
    record(GLCommandOp::DepthFunc, function);
}

void GLCommandWriter::stencilMaskSeparate(uint32_t face, uint32_t mask)
{
    record(GLCommandOp::StencilMaskSeparate, face, mask);
}

void GLCommandWriter::stencilFuncSeparate(uint32_t face, uint32_t function, int32_t reference, uint32_t mask)
{
    record(GLCommandOp::StencilFuncSeparate, face, function, reference, mask);
}

void GLCommandWriter::stencilOpSeparate(uint32_t face, uint32_t stencilFail, uint32_t depthFail,
                                        uint32_t depthPass)
{
    record(GLCommandOp::StencilOpSeparate, face, stencilFail, depthFail, depthPass);
}

void GLCommandWriter::blendFuncSeparatei(uint32_t buffer, uint32_t srcColor, uint32_t dstColor,
                                         uint32_t srcAlpha, uint32_t dstAlpha)
{
    record(GLCommandOp::BlendFuncSeparatei, buffer, srcColor, dstColor, srcAlpha, dstAlpha);
}

void GLCommandWriter::blendEquationSeparatei(uint32_t buffer, uint32_t colorMode, uint32_t alphaMode)
{
    record(GLCommandOp::BlendEquationSeparatei, buffer, colorMode, alphaMode);
}

void GLCommandWriter::colorMaski(uint32_t buffer, bool red, bool green, bool blue, bool alpha)
{
    // The opcode, a u32 buffer and four one-byte booleans make a 12-byte record, and the replay
    // reads them back with readU32 and four readBool calls.
    record(GLCommandOp::ColorMaski, buffer, red, green, blue, alpha);
}

void GLCommandWriter::blendFuncSeparate(uint32_t srcColor, uint32_t dstColor, uint32_t srcAlpha,
                                        uint32_t dstAlpha)
{
    record(GLCommandOp::BlendFuncSeparate, srcColor, dstColor, srcAlpha, dstAlpha);
}

void GLCommandWriter::blendEquationSeparate(uint32_t colorMode, uint32_t alphaMode)
{
    record(GLCommandOp::BlendEquationSeparate, colorMode, alphaMode);
}

void GLCommandWriter::colorMask(bool red, bool green, bool blue, bool alpha)
{
    record(GLCommandOp::ColorMask, red, green, blue, alpha);
}

void GLCommandWriter::blendColor(float red, float green, float blue, float alpha)
{
    record(GLCommandOp::BlendColor, red, green, blue, alpha);
}

void GLCommandWriter::logicOp(uint32_t operation)
{
    record(GLCommandOp::LogicOp, operation);
}

void GLCommandWriter::bindVertexArray(uint32_t vertexArray)
{
    record(GLCommandOp::BindVertexArray, vertexArray);
}

void GLCommandWriter::bindVertexBuffer(uint32_t bindingIndex, uint32_t buffer, uint64_t offset,
                                       uint64_t stride)
{
    // Offset and stride are stored as u64 words, and the replay narrows them to GLintptr and
    // GLsizei when it issues the call.
    record(GLCommandOp::BindVertexBuffer, bindingIndex, buffer, offset, stride);
}

void GLCommandWriter::bindBuffer(uint32_t target, uint32_t buffer)
{
    record(GLCommandOp::BindBuffer, target, buffer);
}

void GLCommandWriter::bindBufferRange(uint32_t target, uint32_t index, uint32_t buffer, uint64_t offset,
                                      uint64_t size)
{
    // Offset and size are u64 here; the replay reads target, index and buffer as u32 first, then
    // these two as u64.
    record(GLCommandOp::BindBufferRange, target, index, buffer, offset, size);
}

void GLCommandWriter::useProgram(uint32_t program)
{
    record(GLCommandOp::UseProgram, program);
}

void GLCommandWriter::activeTexture(uint32_t unit)
{
    record(GLCommandOp::ActiveTexture, unit);
}

void GLCommandWriter::bindTexture(uint32_t target, uint32_t texture)
{
    record(GLCommandOp::BindTexture, target, texture);
}

void GLCommandWriter::bindSampler(uint32_t unit, uint32_t sampler)
{
    record(GLCommandOp::BindSampler, unit, sampler);
}

void GLCommandWriter::bindImageTexture(uint32_t unit, uint32_t texture, uint32_t level, bool layered,
                                       uint32_t layer, uint32_t access, uint32_t format)
{
    // Level and layer are stored unsigned and cast to int32 at replay; with layered as one byte
    // the record is 4 + 12 + 1 + 12 = 29 bytes.
    record(GLCommandOp::BindImageTexture, unit, texture, level, layered, layer, access, format);
}

void GLCommandWriter::drawElements(uint32_t mode, uint32_t count, uint32_t indexType, uint64_t byteOffset)
{
    // byteOffset is a u64 offset into the bound index buffer, which the replay passes back to GL
    // in the pointer parameter.
    record(GLCommandOp::DrawElements, mode, count, indexType, byteOffset);
}

void GLCommandWriter::drawElementsCounted(uint32_t mode, uint32_t count, uint32_t indexType, uint64_t byteOffset,
                                          const uint32_t* instanceCount)
{
    // The pointer itself is stored as a u64 address, not the count it points at, so the replay
    // reads the word's value at that moment and a count changed after recording still takes
    // effect; the word must stay valid as long as the list can be replayed.
    record(GLCommandOp::DrawElementsCounted, mode, count, indexType, byteOffset,
           static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instanceCount)));
}

void GLCommandWriter::dispatchCompute(uint32_t x, uint32_t y, uint32_t z)
{
    record(GLCommandOp::DispatchCompute, x, y, z);
}

void GLCommandWriter::bindFramebuffer(uint32_t target, uint32_t framebuffer)
{
    record(GLCommandOp::BindFramebuffer, target, framebuffer);
}

void GLCommandWriter::texParameteri(uint32_t target, uint32_t parameter, int32_t value)
{
    record(GLCommandOp::TexParameteri, target, parameter, value);
}

void GLCommandWriter::memoryBarrier(uint32_t barriers)
{
    // The barrier bits are stored as one u32 and passed unchanged to gl.MemoryBarrier at replay.
    record(GLCommandOp::MemoryBarrier, barriers);
}

void GLCommandWriter::clearBufferiv(uint32_t buffer, int32_t drawBuffer, const int32_t* values)
{
    // The record holds only buffer and drawBuffer; the clear values follow it as raw bytes
    // appended by putBytes.
    record(GLCommandOp::ClearBufferiv, buffer, drawBuffer);
    // values must point at glClearValueBytes(buffer) bytes: 16 for GL_COLOR, 4 otherwise. A float
    // colour clear therefore totals 4 + 4 + 4 + 16 = 28 bytes.
    putBytes(values, glClearValueBytes(buffer));
}

void GLCommandWriter::clearBufferuiv(uint32_t buffer, int32_t drawBuffer, const uint32_t* values)
{
    record(GLCommandOp::ClearBufferuiv, buffer, drawBuffer);
    putBytes(values, glClearValueBytes(buffer));
}

void GLCommandWriter::clearBufferfv(uint32_t buffer, int32_t drawBuffer, const float* values)
{
    record(GLCommandOp::ClearBufferfv, buffer, drawBuffer);
    putBytes(values, glClearValueBytes(buffer));
}

// ---- Replayer -------------------------------------------------------------------------------------

template <typename Value> void GLCommandReplayer::replayClear(void (*call)(uint32_t, int32_t, const Value*))
{
    // One body serves all three clear opcodes; call is the gl entry point whose value pointer type
    // matches Value.
    uint32_t buffer = readU32();
    int32_t drawBuffer = readI32();
    // The value length comes from the buffer word just read, using the same rule the writer used,
    // so the two sides stay in step.
    const uint64_t bytes = glClearValueBytes(buffer);
    // When the list ends before the values do, the bytes are skipped and no clear is issued.
    if (remaining() < bytes)
    {
        skip(bytes);
        return;
    }
    // The array is zeroed and holds four components, so a 4-byte depth or stencil clear fills only
    // values[0] and the other components stay 0.
    Value values[4] = {};
    // The inline values follow the header with no padding, so they may be unaligned; memcpy copies
    // them without needing alignment, where reading through a cast pointer would.
    std::memcpy(values, current(), bytes);
    skip(bytes);
    call(buffer, drawBuffer, values);
}

void GLCommandReplayer::executeNext()
{
    // Every record starts with this opcode word; each case below then consumes exactly the
    // arguments of its own record and nothing more.
    const uint32_t op = readU32();
    switch (static_cast<GLCommandOp>(op))
    {
    case GLCommandOp::Viewport:
    {
        int32_t x = readI32(), y = readI32(), w = readI32(), h = readI32();
        gl.Viewport(x, y, w, h);
        break;
    }
    case GLCommandOp::Scissor:
    {
        int32_t x = readI32(), y = readI32(), w = readI32(), h = readI32();
        gl.Scissor(x, y, w, h);
        break;
    }
    case GLCommandOp::DepthRangef:
    {
        float n = readF32(), f = readF32();
        gl.DepthRangef(n, f);
        break;
    }
    case GLCommandOp::Enable:
        gl.Enable(readU32());
        break;
    case GLCommandOp::Disable:
        gl.Disable(readU32());
        break;
    case GLCommandOp::Enablei:
    {
        uint32_t capability = readU32(), index = readU32();
        gl.Enablei(capability, index);
        break;
    }
    case GLCommandOp::Disablei:
    {
        uint32_t capability = readU32(), index = readU32();
        gl.Disablei(capability, index);
        break;
    }
    case GLCommandOp::DrawBuffers:
    {
        uint32_t n = readU32();
        // buffers is a fixed array of GLMaxInlineDrawBuffers entries, so a count above 32, or a
        // record shorter than 4n bytes, is skipped without a call instead of overrunning the
        // array.
        if (n > GLMaxInlineDrawBuffers || remaining() < 4ull * n)
        {
            skip(4ull * n);
            break;
        }
        uint32_t buffers[GLMaxInlineDrawBuffers];
        // For n = 3 this reads 12 bytes of buffer enums after the count word.
        for (uint32_t i = 0; i < n; ++i)
            buffers[i] = readU32();
        gl.DrawBuffers(int32_t(n), buffers);
        break;
    }
    case GLCommandOp::PolygonMode:
    {
        uint32_t face = readU32(), mode = readU32();
        gl.PolygonMode(face, mode);
        break;
    }
    case GLCommandOp::CullFace:
        gl.CullFace(readU32());
        break;
    case GLCommandOp::FrontFace:
        gl.FrontFace(readU32());
        break;
    case GLCommandOp::PolygonOffset:
    {
        float factor = readF32(), units = readF32();
        gl.PolygonOffset(factor, units);
        break;
    }
    case GLCommandOp::LineWidth:
        gl.LineWidth(readF32());
        break;
    case GLCommandOp::MinSampleShading:
        gl.MinSampleShading(readF32());
        break;
    case GLCommandOp::SampleCoverage:
    {
        float value = readF32();
        // The float comes before the one-byte boolean, matching the order in which the writer put
        // them.
        bool invert = readBool();
        gl.SampleCoverage(value, invert);
        break;
    }
    case GLCommandOp::DepthMask:
        gl.DepthMask(readBool());
        break;
    case GLCommandOp::DepthFunc:
        gl.DepthFunc(readU32());
        break;
    case GLCommandOp::StencilMaskSeparate:
    {
        uint32_t face = readU32(), mask = readU32();
        gl.StencilMaskSeparate(face, mask);
        break;
    }
    case GLCommandOp::StencilFuncSeparate:
    {
        uint32_t face = readU32(), function = readU32();
        int32_t reference = readI32();
        uint32_t mask = readU32();
        gl.StencilFuncSeparate(face, function, reference, mask);
        break;
    }
    case GLCommandOp::StencilOpSeparate:
    {
        uint32_t face = readU32(), fail = readU32(), depthFail = readU32(), pass = readU32();
        gl.StencilOpSeparate(face, fail, depthFail, pass);
        break;
    }
    case GLCommandOp::BlendFuncSeparatei:
    {
        uint32_t buffer = readU32(), sc = readU32(), dc = readU32(), sa = readU32(), da = readU32();
        gl.BlendFuncSeparatei(buffer, sc, dc, sa, da);
        break;
    }
    case GLCommandOp::BlendEquationSeparatei:
    {
        uint32_t buffer = readU32(), colorMode = readU32(), alphaMode = readU32();
        gl.BlendEquationSeparatei(buffer, colorMode, alphaMode);
        break;
    }
    case GLCommandOp::ColorMaski:
    {
        uint32_t buffer = readU32();
        bool r = readBool(), g = readBool(), b = readBool(), a = readBool();
        gl.ColorMaski(buffer, r, g, b, a);
        break;
    }
    case GLCommandOp::BlendFuncSeparate:
    {
        uint32_t sc = readU32(), dc = readU32(), sa = readU32(), da = readU32();
        gl.BlendFuncSeparate(sc, dc, sa, da);
        break;
    }
    case GLCommandOp::BlendEquationSeparate:
    {
        uint32_t colorMode = readU32(), alphaMode = readU32();
        gl.BlendEquationSeparate(colorMode, alphaMode);
        break;
    }
    case GLCommandOp::ColorMask:
    {
        bool r = readBool(), g = readBool(), b = readBool(), a = readBool();
        gl.ColorMask(r, g, b, a);
        break;
    }
    case GLCommandOp::BlendColor:
    {
        float r = readF32(), g = readF32(), b = readF32(), a = readF32();
        gl.BlendColor(r, g, b, a);
        break;
    }
    case GLCommandOp::LogicOp:
        gl.LogicOp(readU32());
        break;
    case GLCommandOp::BindVertexArray:
        gl.BindVertexArray(readU32());
        break;
    case GLCommandOp::BindVertexBuffer:
    {
        uint32_t index = readU32(), buffer = readU32();
        uint64_t offset = readU64(), stride = readU64();
        // The u64 offset and stride are narrowed to the integer types that gl.BindVertexBuffer
        // takes.
        gl.BindVertexBuffer(index, buffer, GLintptr(offset), GLsizei(stride));
        break;
    }
    case GLCommandOp::EnableVertexAttribArray:
        gl.EnableVertexAttribArray(readU32());
        break;
    case GLCommandOp::DisableVertexAttribArray:
        gl.DisableVertexAttribArray(readU32());
        break;
    case GLCommandOp::VertexAttribFormat:
    {
        uint32_t index = readU32(), size = readU32(), type = readU32();
        bool normalized = readBool();
        uint32_t offset = readU32();
        gl.VertexAttribFormat(index, int32_t(size), type, normalized, offset);
        break;
    }
    case GLCommandOp::VertexAttribIFormat:
    {
        uint32_t index = readU32(), size = readU32(), type = readU32(), offset = readU32();
        gl.VertexAttribIFormat(index, int32_t(size), type, offset);
        break;
    }
    case GLCommandOp::VertexAttribBinding:
    {
        uint32_t attribute = readU32(), binding = readU32();
        gl.VertexAttribBinding(attribute, binding);
        break;
    }
    case GLCommandOp::BindBuffer:
    {
        uint32_t target = readU32(), buffer = readU32();
        gl.BindBuffer(target, buffer);
        break;
    }
    case GLCommandOp::BindBufferBase:
    {
        uint32_t target = readU32(), index = readU32(), buffer = readU32();
        gl.BindBufferBase(target, index, buffer);
        break;
    }
    case GLCommandOp::BindBufferRange:
    {
        uint32_t target = readU32(), index = readU32(), buffer = readU32();
        uint64_t offset = readU64(), size = readU64();
        gl.BindBufferRange(target, index, buffer, GLintptr(offset), GLsizeiptr(size));
        break;
    }
    case GLCommandOp::UseProgram:
        gl.UseProgram(readU32());
        break;
    case GLCommandOp::UniformBlockBinding:
    {
        uint32_t program = readU32(), block = readU32(), binding = readU32();
        gl.UniformBlockBinding(program, block, binding);
        break;
    }
    case GLCommandOp::ActiveTexture:
        gl.ActiveTexture(readU32());
        break;
    case GLCommandOp::BindTexture:
    {
        uint32_t target = readU32(), texture = readU32();
        gl.BindTexture(target, texture);
        break;
    }
    case GLCommandOp::BindSampler:
    {
        uint32_t unit = readU32(), sampler = readU32();
        gl.BindSampler(unit, sampler);
        break;
    }
    case GLCommandOp::BindImageTexture:
    {
        uint32_t unit = readU32(), texture = readU32(), level = readU32();
        bool layered = readBool();
        uint32_t layer = readU32(), access = readU32(), format = readU32();
        gl.BindImageTexture(unit, texture, int32_t(level), layered, int32_t(layer), access, format);
        break;
    }
    case GLCommandOp::DrawElements:
    {
        uint32_t mode = readU32(), count = readU32(), type = readU32();
        uint64_t offset = readU64();
        // The stored offset is turned back into a pointer-typed value, since GL takes the
        // index-buffer offset in the pointer parameter when an element buffer is bound.
        gl.DrawElements(mode, int32_t(count), type, reinterpret_cast<const void*>(uintptr_t(offset)));
        break;
    }
    case GLCommandOp::DrawElementsCounted:
    {
        uint32_t mode = readU32(), count = readU32(), type = readU32();
        uint64_t offset = readU64(), word = readU64();
        // The recorded address becomes a pointer again and is dereferenced now, at replay, not
        // when the record was written.
        const auto* instanceCount = reinterpret_cast<const uint32_t*>(uintptr_t(word));
        // A null address or a count of 0 skips the draw. Only whether the word is nonzero matters,
        // because the call issued is the same DrawElements as the plain opcode.
        if (instanceCount && *instanceCount != 0)
            gl.DrawElements(mode, int32_t(count), type, reinterpret_cast<const void*>(uintptr_t(offset)));
        break;
    }
    case GLCommandOp::DispatchCompute:
    {
        uint32_t x = readU32(), y = readU32(), z = readU32();
        gl.DispatchCompute(x, y, z);
        break;
    }
    case GLCommandOp::BindFramebuffer:
    {
        uint32_t target = readU32(), framebuffer = readU32();
        gl.BindFramebuffer(target, framebuffer);
        break;
    }
    case GLCommandOp::TexParameteri:
    {
        uint32_t target = readU32(), parameter = readU32();
        int32_t value = readI32();
        gl.TexParameteri(target, parameter, value);
        break;
    }
    case GLCommandOp::MemoryBarrier:
        gl.MemoryBarrier(readU32());
        break;
    case GLCommandOp::ClearBufferiv:
        // The template argument picks the value type the inline bytes are copied into, and the gl
        // entry point is passed as a plain function pointer.
        replayClear<int32_t>(gl.ClearBufferiv);
        break;
    case GLCommandOp::ClearBufferuiv:
        replayClear<uint32_t>(gl.ClearBufferuiv);
        break;
    case GLCommandOp::ClearBufferfv:
        replayClear<float>(gl.ClearBufferfv);
        break;
    case GLCommandOp::BufferSubData:
    {
        uint32_t buffer = readU32();
        uint64_t offset = readU64(), size = readU64();
        // A size larger than the bytes left means the data is incomplete, so the record is skipped
        // without an upload.
        if (remaining() < size)
        {
            skip(size);
            break;
        }
        // The upload goes through GL_COPY_WRITE_BUFFER, and that binding stays in place after the
        // record has been replayed.
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        // The data is handed to GL straight from the list's own bytes at the read position, with
        // no separate copy.
        gl.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), current());
        // Moving past the data puts the read position on the next record's opcode.
        skip(size);
        break;
    }
    default:
        // Only the opcode word is consumed, so any argument bytes that follow an unknown opcode
        // are read as the next opcode.
        break; // an unknown opcode is only its own word
    }
}

void GLCommandReplayer::executeAll()
{
    // Each executeNext consumes one whole record, and the loop stops once the reader reports that
    // the list is used up.
    while (!atEnd())
        executeNext();
}

void replayCommandList(void* executorContext, const GLCommandList& list)
{
    // executorContext is passed to the reader together with the list's byte vector, and reading
    // starts at the list's first byte.
    GLCommandReplayer replayer(executorContext, list);
    replayer.executeAll();
}
