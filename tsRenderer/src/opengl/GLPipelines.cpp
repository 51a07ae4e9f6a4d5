/*
 * Builds OpenGL programs and fixed-function state records for graphics and compute pipelines, and
 * encodes that state into a command writer. Creation runs each stage's SPIR-V through
 * translateToGlsl, which does the binding remap, GLSL 4.30 options, work-group size and
 * specialisation constants. createProgram then compiles and links the texts, and any failure logs
 * an Error and yields null. The graphics path also copies the descriptor's optional state records,
 * builds a set-indexed layout and a vertex array whose attributes all read binding 0. At record
 * time encodeState writes the baked state, and encodeDynamicState then overrides only the fields
 * named in dynamicFlags.
 */
#include "opengl/GLPipelines.h"

#include "app/Logger.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLDevice.h"
#include "opengl/GLFormats.h"
#include "opengl/GLFunctions.h"
#include "opengl/GLRenderGraph.h"

#include <bit>
#include <memory>
#include <spirv_glsl.hpp>

namespace glpipe
{

namespace
{
// Names a stage for log lines; any value other than exactly the fragment or compute bit, combined
// bits included, reads as vertex.
const char* stageName(uint32_t stageBits)
{
    switch (stageBits)
    {
    case gfx::ShaderStage::Fragment:
        return "fragment";
    case gfx::ShaderStage::Compute:
        return "compute";
    default:
        return "vertex";
    }
}

// Same fallback as stageName, so a stage value matched by neither case is compiled as a vertex
// shader.
uint32_t shaderType(uint32_t stageBits)
{
    switch (stageBits)
    {
    case gfx::ShaderStage::Fragment:
        return GL_FRAGMENT_SHADER;
    case gfx::ShaderStage::Compute:
        return GL_COMPUTE_SHADER;
    default:
        return GL_VERTEX_SHADER;
    }
}

std::string infoLog(uint32_t object, bool program)
{
    // The queried length counts the terminating null; a zero or negative length returns a fixed
    // placeholder rather than an empty string.
    GLint length = 0;
    if (program)
        gl.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        gl.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return "(no info log)";
    std::string text(size_t(length), '\0');
    if (program)
        gl.GetProgramInfoLog(object, length, nullptr, text.data());
    else
        gl.GetShaderInfoLog(object, length, nullptr, text.data());
    // Trims at the first null byte so the string's size matches the printable text the driver
    // wrote, not the buffer length.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The layouts by set index; gaps stay null.
std::unique_ptr<GLPipelineLayout> layoutOf(uint32_t count, const gfx::SetLayoutRef* refs, uint32_t& setCount)
{
    // setCount becomes the highest set index plus one; e.g. refs naming sets 0 and 2 give setCount
    // 3 with bySet[1] left null. With count 0 the layout gets zero sets.
    setCount = 0;
    for (uint32_t i = 0; i < count; ++i)
        setCount = std::max(setCount, refs[i].set + 1);
    std::vector<const gfx::DescriptorSetLayout*> bySet(setCount, nullptr);
    // If two refs name the same set index, the later ref's layout wins.
    for (uint32_t i = 0; i < count; ++i)
        bySet[refs[i].set] = refs[i].layout;
    return std::make_unique<GLPipelineLayout>(setCount, bySet.data());
}
} // namespace

uint32_t stencilOp(uint32_t value)
{
    static const uint32_t table[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    // Engine codes 0 to 7 index the table in order; any larger code falls back to GL_KEEP.
    return value < 8 ? table[value] : GL_KEEP;
}

uint32_t blendFactor(uint32_t value)
{
    static const uint32_t table[] = {GL_ZERO,
                                     GL_ONE,
                                     GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_CONSTANT_COLOR,
                                     GL_ONE_MINUS_CONSTANT_COLOR,
                                     GL_CONSTANT_ALPHA,
                                     GL_ONE_MINUS_CONSTANT_ALPHA,
                                     GL_SRC_ALPHA_SATURATE,
                                     GL_SRC1_COLOR,
                                     GL_ONE_MINUS_SRC1_COLOR,
                                     GL_SRC1_ALPHA,
                                     GL_ONE_MINUS_SRC1_ALPHA};
    // Codes index the 19 entries in order, e.g. 6 gives GL_SRC_ALPHA and 7 GL_ONE_MINUS_SRC_ALPHA;
    // an out-of-range code yields GL_ZERO.
    return value < std::size(table) ? table[value] : GL_ZERO;
}

uint32_t blendOp(uint32_t value)
{
    static const uint32_t table[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    // Five codes in order from add to max; an unknown code blends additively.
    return value < std::size(table) ? table[value] : GL_FUNC_ADD;
}

uint32_t logicOp(uint32_t value)
{
    static const uint32_t table[] = {GL_CLEAR, GL_AND,   GL_AND_REVERSE, GL_COPY,          GL_AND_INVERTED,
                                     GL_NOOP,  GL_XOR,   GL_OR,          GL_NOR,           GL_EQUIV,
                                     GL_INVERT, GL_OR_REVERSE, GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND,
                                     GL_SET};
    // Sixteen codes in the table's order; an unknown code yields GL_CLEAR, the table's first
    // entry.
    return value < std::size(table) ? table[value] : GL_CLEAR;
}

uint32_t topology(uint32_t value)
{
    // Points, lines, strips and fans map one to one; a triangle list and any unknown code both
    // give GL_TRIANGLES.
    switch (value)
    {
    case gfx::Topology::PointList:
        return GL_POINTS;
    case gfx::Topology::LineList:
        return GL_LINES;
    case gfx::Topology::LineStrip:
        return GL_LINE_STRIP;
    case gfx::Topology::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case gfx::Topology::TriangleFan:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

GLVertexAttribute vertexAttribute(uint32_t format)
{
    // Only these six formats are readable as vertex input; any other returns a zero-size
    // attribute, which createGraphicsPipeline leaves disabled. The 8-bit formats are normalized,
    // so shaders read them as floats in [0,1] or [-1,1]. The offset is filled in by
    // vertexAttributes.
    switch (format)
    {
    case gfx::PixelFormat::R8G8B8A8Unorm:
        return {4, GL_UNSIGNED_BYTE, 0, true};
    case gfx::PixelFormat::R8G8B8A8Snorm:
        return {4, GL_BYTE, 0, true};
    case gfx::PixelFormat::R32Float:
        return {1, GL_FLOAT, 0, false};
    case gfx::PixelFormat::R32G32Float:
        return {2, GL_FLOAT, 0, false};
    case gfx::PixelFormat::R32G32B32Float:
        return {3, GL_FLOAT, 0, false};
    case gfx::PixelFormat::R32G32B32A32Float:
        return {4, GL_FLOAT, 0, false};
    default:
        return {};
    }
}

std::vector<GLVertexAttribute> vertexAttributes(const uint32_t* formats, uint32_t count, uint64_t& stride)
{
    std::vector<GLVertexAttribute> attributes;
    // Packs attributes back to back with no alignment padding: each takes the running stride as
    // its offset, then adds components times 4 bytes for floats or 1 byte otherwise. E.g.
    // R32G32B32Float then R8G8B8A8Unorm gives offsets 0 and 12 and stride 16. An unsupported
    // format has size 0, so it takes no bytes and the next attribute shares its offset.
    stride = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        GLVertexAttribute attribute = vertexAttribute(formats[i]);
        attribute.offset = uint32_t(stride);
        const uint32_t componentBytes = attribute.type == GL_FLOAT ? 4 : 1;
        stride += uint64_t(attribute.size) * componentBytes;
        attributes.push_back(attribute);
    }
    return attributes;
}

float sampleCoverageValue(uint32_t samples, const uint32_t* mask)
{
    if (!mask)
        return 1.0f;
    // A count outside 2..64 or not a power of two is treated as one sample, so only bit 0 is read.
    // E.g. 4 samples with mask 0b0111 count 3 set bits and return 0.75, while 3 samples read only
    // bit 0 and return 0 or 1.
    uint32_t counted = samples;
    if (samples < 2 || samples > 64 || !std::has_single_bit(samples))
        counted = 1;
    uint32_t set = 0;
    for (uint32_t bit = 0; bit < counted; ++bit)
        set += (mask[bit / 32] >> (bit % 32)) & 1u;
    return float(set) / float(counted);
}

uint32_t dynamicOffsetCount(const gfx::DescriptorSet* set)
{
    if (!set)
        return 0;
    // Counts the set's entries whose kind is a dynamic descriptor type; a null set takes no
    // offsets.
    uint32_t count = 0;
    for (const gfx::DescriptorEntry& entry : set->entries)
        count += gfx::DescriptorType::isDynamic(entry.kind) ? 1 : 0;
    return count;
}

bool translateToGlsl(const gfx::ShaderModule* const* modules, const uint32_t* stageBits, uint32_t count,
                     uint32_t workGroupX, uint32_t workGroupY, uint32_t workGroupZ,
                     std::vector<std::string>& out, const uint32_t* constants, uint32_t constantCount)
{
    out.clear();
    // Declared outside the try so the catch can name the stage that threw; after the first loop it
    // equals count, and the log then reports stage bits 0, which stageName calls vertex.
    uint32_t stage = 0;
    try
    {
        // Every compiler is built before any is compiled because remapShaderBindings is handed all
        // stages' compilers together.
        std::vector<std::unique_ptr<spirv_cross::CompilerGLSL>> compilers;
        // Base-class views for remapShaderBindings; the unique_ptrs in compilers keep the objects
        // alive for the whole call.
        std::vector<spirv_cross::Compiler*> plain;
        for (stage = 0; stage < count; ++stage)
        {
            compilers.push_back(std::make_unique<spirv_cross::CompilerGLSL>(modules[stage]->words));
            plain.push_back(compilers.back().get());
        }
        remapShaderBindings(plain.data(), count);
        for (stage = 0; stage < count; ++stage)
        {
            spirv_cross::CompilerGLSL& compiler = *compilers[stage];
            // The runner asks for an OpenGL 4.3 context: its shading language, whatever the module's
            // source declared.
            spirv_cross::CompilerGLSL::Options options = compiler.get_common_options();
            options.version = 430;
            options.es = false;
            compiler.set_common_options(options);
            // Only compute callers pass a nonzero X; graphics passes 0, 0, 0 and keeps the
            // module's own local size.
            if (workGroupX != 0)
            {
                spirv_cross::SpecializationConstant sizes[3];
                // An axis whose size comes from a specialisation constant gets that constant
                // overwritten, and an id of 0 means the axis has none. The execution mode is set
                // too, so the literal local size agrees.
                compiler.get_work_group_size_specialization_constants(sizes[0], sizes[1], sizes[2]);
                const uint32_t values[3] = {workGroupX, workGroupY, workGroupZ};
                for (int axis = 0; axis < 3; ++axis)
                    if (sizes[axis].id != spirv_cross::ID(0))
                        compiler.get_constant(sizes[axis].id).m.c[0].r[0].u32 = values[axis];
                compiler.set_execution_mode(spv::ExecutionModeLocalSize, workGroupX, workGroupY, workGroupZ);
            }
            // Caller values map to the module's constant IDs from 4 upward: constants[0] goes to
            // ID 4 and constants[1] to ID 5. IDs below 4 or at 4 + constantCount and beyond keep
            // their defaults. Only the first scalar u32 slot of each constant is written.
            for (const spirv_cross::SpecializationConstant& constant :
                 compiler.get_specialization_constants())
                if (constant.constant_id >= 4 && constant.constant_id - 4 < constantCount)
                    compiler.get_constant(constant.id).m.c[0].r[0].u32 = constants[constant.constant_id - 4];
            // Texts are appended in module order, so out[i] belongs to modules[i] and
            // stageBits[i].
            out.push_back(compiler.compile());
        }
    }
    catch (const std::exception& error)
    {
        Logger::instance().log(LogLevel::Error, 2048, "OpenGL pipeline: the %s shader does not translate to GLSL: %s",
                               stageName(stage < count ? stageBits[stage] : 0), error.what());
        // An exception from construction, remapping or compiling empties out, so a caller never
        // receives a partial set of texts.
        out.clear();
        return false;
    }
    return true;
}

uint32_t createProgram(const std::string* sources, const uint32_t* stageBits, uint32_t count)
{
    // Stages compile in order and the loop stops at the first failure, deleting that shader at
    // once. The ones already compiled are deleted with the rest at the end, so no shader object
    // outlives the call.
    std::vector<uint32_t> shaders;
    bool compiled = true;
    for (uint32_t i = 0; i < count && compiled; ++i)
    {
        const uint32_t shader = gl.CreateShader(shaderType(stageBits[i]));
        const char* text = sources[i].c_str();
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        GLint status = GL_FALSE;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status != GL_TRUE)
        {
            Logger::instance().log(LogLevel::Error, 2048,
                                   "OpenGL pipeline: the %s shader does not compile:\n%s\nGLSL:\n%s",
                                   stageName(stageBits[i]), infoLog(shader, false).c_str(), text);
            gl.DeleteShader(shader);
            compiled = false;
            break;
        }
        shaders.push_back(shader);
    }
    uint32_t program = 0;
    if (compiled)
    {
        // The program is created only when every stage compiled.
        program = gl.CreateProgram();
        for (uint32_t shader : shaders)
            gl.AttachShader(program, shader);
        gl.LinkProgram(program);
        GLint status = GL_FALSE;
        gl.GetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE)
        {
            Logger::instance().log(LogLevel::Error, 2048, "OpenGL pipeline: the program does not link:\n%s",
                                   infoLog(program, true).c_str());
            // Shaders are detached in both outcomes so the deletes after this block free them
            // instead of leaving them held by an attached program.
            for (uint32_t shader : shaders)
                gl.DetachShader(program, shader);
            gl.DeleteProgram(program);
            program = 0;
        }
        else
        {
            for (uint32_t shader : shaders)
                gl.DetachShader(program, shader);
        }
    }
    for (uint32_t shader : shaders)
        gl.DeleteShader(shader);
    return program;
}

GLGraphicsPipeline* createGraphicsPipeline(GLGraphicsPass* owner, const GLCapabilities& caps,
                                           const gfx::GraphicsPipelineDesc& desc, uint32_t setLayoutCount,
                                           const gfx::SetLayoutRef* setLayouts, gfx::ShaderPair shaders,
                                           const gfx::VertexInputDesc& vertexInput)
{
    // The fragment stage is optional, but a vertex stage is required.
    if (!shaders.vertex)
    {
        Logger::instance().log(LogLevel::Error, 2048, "OpenGL pipeline: a graphics pipeline needs a vertex shader");
        return nullptr;
    }
    // Held in a unique_ptr so every early return below frees the record and its layout; release()
    // hands ownership to the caller only on success.
    auto pipeline = std::make_unique<GLGraphicsPipeline>();
    pipeline->owner = owner;
    pipeline->caps = &caps;
    // Viewports and scissors are copied only when their arrays are set. Otherwise the vectors stay
    // empty, and encodeState then writes no viewport and disables the scissor test.
    if (desc.viewport && desc.viewport->viewports)
        pipeline->viewports.assign(desc.viewport->viewports, desc.viewport->viewports + desc.viewport->count);
    if (desc.scissor && desc.scissor->scissors)
        pipeline->scissors.assign(desc.scissor->scissors, desc.scissor->scissors + desc.scissor->count);
    if (desc.raster)
        pipeline->raster = *desc.raster;
    if (desc.multisample)
    {
        pipeline->multisample = *desc.multisample;
        // Copies samples / 32 + 1 words, e.g. one word for 4 samples and three for 64. The copied
        // record's pointer is then nulled so it never refers to caller memory.
        if (desc.multisample->sampleMask)
            pipeline->sampleMask.assign(desc.multisample->sampleMask,
                                        desc.multisample->sampleMask + desc.multisample->samples / 32 + 1);
        pipeline->multisample.sampleMask = nullptr;
    }
    else
        pipeline->multisample.samples = 1;
    if (desc.depthStencil)
        pipeline->depthStencil = *desc.depthStencil;
    if (desc.blend)
    {
        pipeline->blend = *desc.blend;
        if (desc.blend->attachments)
            pipeline->blendAttachments.assign(desc.blend->attachments,
                                              desc.blend->attachments + desc.blend->attachmentCount);
        // As with the sample mask, the attachments live in blendAttachments and the record's own
        // pointer is cleared.
        pipeline->blend.attachments = nullptr;
    }
    // No dynamic-state word means nothing is dynamic, so encodeDynamicState writes nothing for
    // this pipeline.
    pipeline->dynamicFlags = desc.dynamicStates ? *desc.dynamicStates : 0;
    // Also writes setCount, the highest set index named plus one.
    pipeline->layout = layoutOf(setLayoutCount, setLayouts, pipeline->setCount);

    // A depth-only effect has no fragment stage.
    const gfx::ShaderModule* modules[2] = {shaders.vertex, shaders.fragment};
    const uint32_t stages[2] = {gfx::ShaderStage::Vertex, gfx::ShaderStage::Fragment};
    const uint32_t stageCount = shaders.fragment ? 2 : 1;
    std::vector<std::string> glsl;
    // Graphics stages pass zero work-group sizes and no specialisation constants.
    if (!translateToGlsl(modules, stages, stageCount, 0, 0, 0, glsl))
        return nullptr;
    pipeline->program = createProgram(glsl.data(), stages, stageCount);
    if (pipeline->program == 0)
        return nullptr;

    pipeline->attributes =
        vertexAttributes(vertexInput.attributeFormats, vertexInput.attributeCount, pipeline->vertexStride);
    pipeline->topology = topology(vertexInput.topology);
    // Attribute i uses location i and reads binding 0 at its packed offset. No buffer is bound
    // here; the stride needed for that is kept in vertexStride.
    gl.GenVertexArrays(1, &pipeline->vertexArray);
    gl.BindVertexArray(pipeline->vertexArray);
    for (uint32_t i = 0; i < pipeline->attributes.size(); ++i)
    {
        const GLVertexAttribute& attribute = pipeline->attributes[i];
        if (attribute.size == 0)
            continue; // a format vertex input cannot take: the attribute stays disabled
        gl.EnableVertexAttribArray(i);
        gl.VertexAttribFormat(i, GLint(attribute.size), attribute.type, attribute.normalized, attribute.offset);
        gl.VertexAttribBinding(i, 0);
    }
    // Unbinding keeps later GL calls from altering this pipeline's vertex array.
    gl.BindVertexArray(0);
    return pipeline.release();
}

void destroyGraphicsPipeline(GLGraphicsPipeline* pipeline)
{
    // Null is ignored; the GL program and vertex array are deleted before the record itself.
    if (!pipeline)
        return;
    gl.DeleteProgram(pipeline->program);
    gl.DeleteVertexArrays(1, &pipeline->vertexArray);
    delete pipeline;
}

GLComputePipeline* createComputePipeline(GLComputePass* owner, gfx::ShaderModule* shader,
                                         gfx::DescriptorSetLayout* const* layouts, uint32_t layoutCount,
                                         uint32_t x, uint32_t y, uint32_t z, const uint32_t* constants,
                                         uint32_t constantCount)
{
    if (!shader)
    {
        Logger::instance().log(LogLevel::Error, 2048, "OpenGL pipeline: a compute pipeline needs a shader");
        return nullptr;
    }
    auto pipeline = std::make_unique<GLComputePipeline>();
    pipeline->owner = owner;
    // Layouts are taken in array order as sets 0 to layoutCount - 1, unlike the graphics path,
    // which places them by an explicit set index.
    pipeline->setLayouts.assign(layouts, layouts + layoutCount);
    std::vector<const gfx::DescriptorSetLayout*> bySet(pipeline->setLayouts.begin(), pipeline->setLayouts.end());
    pipeline->layout = std::make_unique<GLPipelineLayout>(layoutCount, bySet.data());
    const gfx::ShaderModule* modules[1] = {shader};
    const uint32_t stages[1] = {gfx::ShaderStage::Compute};
    std::vector<std::string> glsl;
    // When x is nonzero the module's local size and its size constants are rewritten; the caller's
    // constants fill IDs 4 upward.
    if (!translateToGlsl(modules, stages, 1, x, y, z, glsl, constants, constantCount))
        return nullptr;
    pipeline->program = createProgram(glsl.data(), stages, 1);
    if (pipeline->program == 0)
        return nullptr;
    return pipeline.release();
}

void destroyComputePipeline(GLComputePipeline* pipeline)
{
    if (!pipeline)
        return;
    gl.DeleteProgram(pipeline->program);
    delete pipeline;
}

void encodeState(const GLGraphicsPipeline& p, GLCommandWriter& w)
{
    const GLCapabilities& caps = *p.caps;
    // Only records commands; GL state changes when the writer's list is replayed.
    w.useProgram(p.program);
    w.bindVertexArray(p.vertexArray);

    // Zero or several viewports write nothing, leaving whatever viewport was current at replay.
    if (p.viewports.size() == 1)
    {
        const gfx::Viewport& v = p.viewports[0];
        w.viewport(int32_t(v.x), int32_t(v.y), int32_t(v.width), int32_t(v.height));
        w.depthRangef(v.minDepth, v.maxDepth);
    }
    // An empty scissor list disables the test and a single rectangle enables it. Several
    // rectangles leave both the test and the rectangle as they were.
    if (p.scissors.empty())
        w.disable(GL_SCISSOR_TEST);
    else if (p.scissors.size() == 1)
    {
        const gfx::Rect& r = p.scissors[0];
        w.enable(GL_SCISSOR_TEST);
        w.scissor(r.x, r.y, int32_t(r.width), int32_t(r.height));
    }

    const gfx::RasterState& raster = p.raster;
    if (raster.depthClampEnable)
        w.enable(GL_DEPTH_CLAMP);
    else
        w.disable(GL_DEPTH_CLAMP);
    if (raster.depthBiasEnable)
    {
        w.enable(GL_POLYGON_OFFSET_FILL);
        // polygonOffset takes the slope factor first and the constant units second.
        w.polygonOffset(raster.depthBiasSlope, raster.depthBiasConstant);
    }
    else
        w.disable(GL_POLYGON_OFFSET_FILL);
    if (raster.cullMode == gfx::CullMode::None)
        w.disable(GL_CULL_FACE);
    else
    {
        w.enable(GL_CULL_FACE);
        // Both cull bits together cull every face, the front bit alone culls front faces, and any
        // other nonzero value culls back faces.
        w.cullFace(raster.cullMode == (gfx::CullMode::Front | gfx::CullMode::Back) ? GL_FRONT_AND_BACK
                   : raster.cullMode == gfx::CullMode::Front                      ? GL_FRONT
                                                                                   : GL_BACK);
    }
    // The picture is rendered upside down in GL's window coordinates (Vulkan's clip space), and GL
    // measures winding with y up: Vulkan's clockwise is GL's counter-clockwise.
    w.frontFace(raster.frontFace == gfx::FrontFace::Clockwise ? GL_CCW : GL_CW);
    w.lineWidth(raster.lineWidth);
    if (caps.isAvailable(5))
        w.polygonMode(GL_FRONT_AND_BACK, raster.polygonMode == gfx::PolygonMode::Line    ? GL_LINE
                                         : raster.polygonMode == gfx::PolygonMode::Point ? GL_POINT
                                                                                         : GL_FILL);

    const gfx::MultisampleState& ms = p.multisample;
    if (ms.alphaToCoverageEnable)
        w.enable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        w.disable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    if (caps.isAvailable(6))
    {
        if (ms.sampleShadingEnable)
        {
            w.enable(GL_SAMPLE_SHADING);
            w.minSampleShading(ms.minSampleShading);
        }
        else
            w.disable(GL_SAMPLE_SHADING);
    }
    // A multisampled pipeline turns its mask into one coverage fraction, e.g. 4 samples with mask
    // 0b0011 give 0.5. The enable is written only when caps.check(1) passes, but the value is
    // written regardless; with no mask the value is 1.
    if (ms.samples != 1)
    {
        if (caps.check(1))
            w.enable(GL_SAMPLE_COVERAGE);
        w.sampleCoverage(sampleCoverageValue(ms.samples, p.sampleMask.empty() ? nullptr : p.sampleMask.data()),
                         false);
    }
    else if (caps.check(1))
        w.disable(GL_SAMPLE_COVERAGE);

    const gfx::DepthStencilState& ds = p.depthStencil;
    if (ds.depthTestEnable)
    {
        w.enable(GL_DEPTH_TEST);
        w.depthFunc(glutil::compareFunction(ds.depthCompareOp));
    }
    else
        w.disable(GL_DEPTH_TEST);
    // Depth writes follow depthWriteEnable even when the depth test is off.
    w.depthMask(ds.depthWriteEnable);
    if (!ds.stencilTestEnable)
        w.disable(GL_STENCIL_TEST);
    else
    {
        w.enable(GL_STENCIL_TEST);
        // Front and back faces each get their own compare function, reference, compare mask, ops
        // and write mask.
        const std::pair<uint32_t, const gfx::StencilOpState*> faces[2] = {{GL_FRONT, &ds.front},
                                                                          {GL_BACK, &ds.back}};
        for (const auto& [face, s] : faces)
        {
            w.stencilFuncSeparate(face, glutil::compareFunction(s->compareOp), int32_t(s->reference),
                                  s->compareMask);
            // The argument order is stencil fail, depth fail, then pass, matching
            // glStencilOpSeparate.
            w.stencilOpSeparate(face, stencilOp(s->failOp), stencilOp(s->depthFailOp), stencilOp(s->passOp));
            w.stencilMaskSeparate(face, s->writeMask);
        }
    }

    const gfx::BlendState& blend = p.blend;
    if (caps.isAvailable(0))
    {
        if (blend.logicOpEnable)
        {
            w.enable(GL_COLOR_LOGIC_OP);
            w.logicOp(logicOp(blend.logicOp));
        }
        else
            w.disable(GL_COLOR_LOGIC_OP);
    }
    // The blend constant is always written, whether or not any attachment blends.
    w.blendColor(blend.blendConstants[0], blend.blendConstants[1], blend.blendConstants[2],
                 blend.blendConstants[3]);
    if (caps.isAvailable(4))
    {
        // Attachment i maps to draw buffer i. When isAvailable(4) fails, no per-attachment blend
        // state or colour mask is written.
        for (uint32_t i = 0; i < p.blendAttachments.size(); ++i)
        {
            const gfx::BlendAttachment& a = p.blendAttachments[i];
            if (a.blendEnable)
            {
                w.enablei(GL_BLEND, i);
                w.blendEquationSeparatei(i, blendOp(a.colorBlendOp), blendOp(a.alphaBlendOp));
                w.blendFuncSeparatei(i, blendFactor(a.srcColorFactor), blendFactor(a.dstColorFactor),
                                     blendFactor(a.srcAlphaFactor), blendFactor(a.dstAlphaFactor));
            }
            else
                w.disablei(GL_BLEND, i);
            // Each channel flag is its bit tested from colorWriteMask.
            w.colorMaski(i, a.colorWriteMask & gfx::ColorWrite::R, a.colorWriteMask & gfx::ColorWrite::G,
                         a.colorWriteMask & gfx::ColorWrite::B, a.colorWriteMask & gfx::ColorWrite::A);
        }
    }
}

void encodeDynamicState(const GLGraphicsPipeline& p, const gfx::DynamicState& s, GLCommandWriter& w)
{
    const uint32_t flags = p.dynamicFlags;
    // Meant to follow encodeState so these commands override the baked values at replay. Each
    // field is written only when its bit is in the pipeline's dynamicFlags, viewport and scissor
    // also need a non-empty array, and only the first viewport and scissor are used.
    if ((flags & gfx::DynamicStateBit::Viewport) && s.viewportCount > 0 && s.viewports)
    {
        const gfx::Viewport& v = s.viewports[0];
        w.viewport(int32_t(v.x), int32_t(v.y), int32_t(v.width), int32_t(v.height));
        w.depthRangef(v.minDepth, v.maxDepth);
    }
    // Rectangles are measured from the first row in memory, which in this clip space is the picture's
    // top row, as in Vulkan: no turning.
    if ((flags & gfx::DynamicStateBit::Scissor) && s.scissorCount > 0 && s.scissors)
    {
        const gfx::Rect& r = s.scissors[0];
        w.scissor(r.x, r.y, int32_t(r.width), int32_t(r.height));
    }
    if (flags & gfx::DynamicStateBit::LineWidth)
        w.lineWidth(s.lineWidth);
    if (flags & gfx::DynamicStateBit::DepthBias)
        w.polygonOffset(s.depthBiasSlope, s.depthBiasConstant);
    if (flags & gfx::DynamicStateBit::BlendConstants)
        w.blendColor(s.blendConstants[0], s.blendConstants[1], s.blendConstants[2], s.blendConstants[3]);
    const gfx::DepthStencilState& ds = p.depthStencil;
    if (flags & gfx::DynamicStateBit::StencilCompareMask)
    {
        // GL sets the compare mask together with the function and reference, so the baked compare
        // op and reference are sent again with the dynamic masks.
        w.stencilFuncSeparate(GL_FRONT, glutil::compareFunction(ds.front.compareOp), int32_t(ds.front.reference),
                              s.frontCompareMask);
        w.stencilFuncSeparate(GL_BACK, glutil::compareFunction(ds.back.compareOp), int32_t(ds.back.reference),
                              s.backCompareMask);
    }
    if (flags & gfx::DynamicStateBit::StencilWriteMask)
    {
        w.stencilMaskSeparate(GL_FRONT, s.frontWriteMask);
        w.stencilMaskSeparate(GL_BACK, s.backWriteMask);
    }
    if (flags & gfx::DynamicStateBit::StencilReference)
    {
        // Written after the compare-mask block, so the dynamic references are the final values.
        // The mask sent is the dynamic one if that state is dynamic too, otherwise the baked one,
        // so neither block undoes the other.
        const bool dynamicMask = flags & gfx::DynamicStateBit::StencilCompareMask;
        w.stencilFuncSeparate(GL_FRONT, glutil::compareFunction(ds.front.compareOp), int32_t(s.frontReference),
                              dynamicMask ? s.frontCompareMask : ds.front.compareMask);
        w.stencilFuncSeparate(GL_BACK, glutil::compareFunction(ds.back.compareOp), int32_t(s.backReference),
                              dynamicMask ? s.backCompareMask : ds.back.compareMask);
    }
}

} // namespace glpipe
