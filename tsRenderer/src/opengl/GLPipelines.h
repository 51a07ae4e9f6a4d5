#pragma once

// Pipelines on OpenGL: the SPIR-V of each stage translated to GLSL 4.30 by SPIRV-Cross with the
// descriptor decorations turned into flat binding points (GLPipelineLayout), linked into one program,
// and a copy of every fixed-function state record. Recording encodes the state, the set bindings and
// the draw or dispatch calls into a command list; GL state changes only when the list is replayed.

#include "gfx/GfxTypes.h"
#include "opengl/GLDescriptorSets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GLCapabilities;
class GLCommandWriter;
class GLGraphicsPass;
class GLComputePass;

namespace gfx
{
// The OpenGL back end's pipelines are the classes below.
struct GraphicsPipeline
{
};
struct ComputePipeline
{
};
} // namespace gfx

// One vertex attribute of the single interleaved stream (binding 0).
struct GLVertexAttribute
{
    uint32_t size = 0; // components; 0 for a format vertex input cannot take
    uint32_t type = 0; // GL component type
    uint32_t offset = 0;
    bool normalized = false;
};

struct GLGraphicsPipeline : gfx::GraphicsPipeline
{
    GLGraphicsPass* owner = nullptr;
    const GLCapabilities* caps = nullptr;
    uint32_t program = 0;
    uint32_t vertexArray = 0;
    uint64_t vertexStride = 0;
    std::unique_ptr<GLPipelineLayout> layout;
    uint32_t setCount = 0;

    std::vector<gfx::Viewport> viewports;
    std::vector<gfx::Rect> scissors;
    gfx::RasterState raster{};
    gfx::MultisampleState multisample{};
    std::vector<uint32_t> sampleMask; // copied; multisample.sampleMask points nowhere
    gfx::DepthStencilState depthStencil{};
    gfx::BlendState blend{};
    std::vector<gfx::BlendAttachment> blendAttachments;
    uint32_t dynamicFlags = 0;
    std::vector<GLVertexAttribute> attributes;
    uint32_t topology = 0; // GL primitive mode
    const gfx::DynamicState* dynamicStates = nullptr; // the caller's, one per draw

    // The sets (and their dynamic offsets) last bound in the current recording.
    std::vector<const gfx::DescriptorSet*> boundSets;
    std::vector<std::vector<uint32_t>> boundOffsets;
};

struct GLComputePipeline : gfx::ComputePipeline
{
    GLComputePass* owner = nullptr;
    uint32_t program = 0;
    std::unique_ptr<GLPipelineLayout> layout;
    std::vector<gfx::DescriptorSetLayout*> setLayouts;
};

namespace glpipe
{

// Engine codes as GL values.
uint32_t stencilOp(uint32_t value);
uint32_t blendFactor(uint32_t value);
uint32_t blendOp(uint32_t value);
uint32_t logicOp(uint32_t value);
uint32_t topology(uint32_t value);
GLVertexAttribute vertexAttribute(uint32_t format);
// The attributes of the formats packed in order; stride = the bytes of one vertex.
std::vector<GLVertexAttribute> vertexAttributes(const uint32_t* formats, uint32_t count, uint64_t& stride);
// glSampleCoverage's value: the share of set bits among the first `samples` bits of the mask (1 without
// a mask; a sample count that is not a power of two from 2 to 64 counts as 1).
float sampleCoverageValue(uint32_t samples, const uint32_t* mask);
// The dynamic offsets a set takes: one per entry of a dynamic type.
uint32_t dynamicOffsetCount(const gfx::DescriptorSet* set);

// The GLSL 4.30 text of each module, the bindings turned into the layout's flat points. For compute
// (workGroupX not 0) the work-group size is set, its specialisation constants too where the module
// has them; the `constantCount` values of `constants` go to the module's constants 4, 5, ... where it
// has them. False (with an Error line naming the stage and the reason) when a module cannot be
// translated.
bool translateToGlsl(const gfx::ShaderModule* const* modules, const uint32_t* stageBits, uint32_t count,
                     uint32_t workGroupX, uint32_t workGroupY, uint32_t workGroupZ,
                     std::vector<std::string>& out, const uint32_t* constants = nullptr,
                     uint32_t constantCount = 0);
// Compiles and links the stages (stage bits: 16 fragment, 32 compute, any other vertex). 0 (with an
// Error line holding the info log) when a stage does not compile or the program does not link.
uint32_t createProgram(const std::string* sources, const uint32_t* stageBits, uint32_t count);

// Null (with an Error line) when a stage does not translate, compile or link.
GLGraphicsPipeline* createGraphicsPipeline(GLGraphicsPass* owner, const GLCapabilities& caps,
                                           const gfx::GraphicsPipelineDesc& desc, uint32_t setLayoutCount,
                                           const gfx::SetLayoutRef* setLayouts, gfx::ShaderPair shaders,
                                           const gfx::VertexInputDesc& vertexInput);
void destroyGraphicsPipeline(GLGraphicsPipeline* pipeline);
GLComputePipeline* createComputePipeline(GLComputePass* owner, gfx::ShaderModule* shader,
                                         gfx::DescriptorSetLayout* const* layouts, uint32_t layoutCount,
                                         uint32_t x, uint32_t y, uint32_t z, const uint32_t* constants,
                                         uint32_t constantCount);
void destroyComputePipeline(GLComputePipeline* pipeline);

// The pipeline's fixed-function state, program and vertex array.
void encodeState(const GLGraphicsPipeline& pipeline, GLCommandWriter& writer);
// The fields of the draw's dynamic-state record that the pipeline takes per draw.
void encodeDynamicState(const GLGraphicsPipeline& pipeline, const gfx::DynamicState& state,
                        GLCommandWriter& writer);

} // namespace glpipe
