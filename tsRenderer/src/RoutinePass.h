#pragma once

// The records through which a routine owns its graphics passes: the pass with its pipeline,
// descriptor set 0 and per-frame uniform buffer (RoutinePass), the record it is made from
// (RoutinePassDesc), its graphics state (RoutinePassState) and the bindings of its set 0. They live
// in the engine core because the renderer's RenderCommon makes and records them for every routine.

#include "gfx/Gfx.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts
{
class Effect;
class ResourcePool;
} // namespace ts

// One colour attachment's blending: {enable, src colour, dst colour, colour op, src alpha, dst alpha,
// alpha op, write mask}, in the gfx codes.
using BlendState = gfx::BlendAttachment;

// Blending off: the output replaces what is there, every channel written. Its factors are the
// additive ones, so a pass made with either differs only in the enable bit.
constexpr BlendState blendOffState()
{
    return BlendState{false,
                      gfx::BlendFactor::One,
                      gfx::BlendFactor::One,
                      gfx::BlendOp::Add,
                      gfx::BlendFactor::One,
                      gfx::BlendFactor::One,
                      gfx::BlendOp::Add,
                      gfx::ColorWrite::All};
}

// The output added to what is there, colour and alpha; every channel written.
constexpr BlendState additiveBlendState()
{
    BlendState state = blendOffState();
    state.blendEnable = true;
    return state;
}

// A pipeline's whole graphics state. describe() gives the records in the form createGraphicsPipeline
// takes them, pointing into this state (so call it on the copy that is used).
struct RoutinePassState
{
    gfx::RasterState raster{};
    BlendState blendStates[gfx::MaxAttachmentOutputs]{};
    gfx::BlendState blend{};
    gfx::Viewport viewport{};
    gfx::Rect scissor{};
    gfx::ViewportState viewportState{};
    gfx::ScissorState scissorState{};
    gfx::DepthStencilState depthStencil{};
    gfx::MultisampleState multisample{};
    uint32_t dynamicStates = 0; // gfx::DynamicStateBit bits

    // The state of a full-screen pass of that size: fill, back faces culled, counter-clockwise front,
    // no depth bias, line width 1, the blend states given, blend constants 1, the whole viewport and
    // scissor, depth compare less-or-equal with depth test and write on, stencil always-keep, one
    // sample, no dynamic state.
    static RoutinePassState fullscreenDefaults(uint32_t width, uint32_t height, uint32_t attachmentCount,
                                               const BlendState* states);
    gfx::GraphicsPipelineDesc describe();
};

// How RenderCommon::createPass makes a pass.
struct RoutinePassDesc
{
    gfx::Stage* stage = nullptr;
    const uint32_t* formats = nullptr; // gfx::PixelFormat codes
    uint32_t formatCount = 1;          // 1: the first code for every attachment
    uint32_t width = 0;
    uint32_t height = 0;
    ts::ResourcePool* pool = nullptr; // for the uniform buffer; null: a pool of the pass's own
    uint64_t uniformSize = 0;         // 0: no uniform buffer
};

struct RoutinePass
{
    gfx::GraphicsPass* pass = nullptr;
    gfx::GraphicsPipeline* pipeline = nullptr;
    ts::Effect* effect = nullptr; // the registry keeps it; no reference held
    RoutinePassState state;
    gfx::DescriptorSet* descriptorSet = nullptr; // set 0 of the effect, written once
    uint64_t descriptorLayoutId = 0;
    gfx::GraphicsPipelineDesc description{};
    uint32_t dynamicOffsets[8] = {};
    uint32_t dynamicOffsetCount = 0;
    uint32_t pipelineSetCount = 0;        // the descriptor sets the pipeline takes at a draw
    gfx::Buffer* uniformBuffer = nullptr; // per-frame ring buffer, or null
    ts::ResourcePool* ownPool = nullptr;  // the pool made for uniformBuffer when the desc gave none
    uint32_t uniformSize = 0;
};

struct RoutineUniformBinding
{
    uint32_t binding = 0;
    gfx::Buffer* buffer = nullptr;
    uint64_t range = 0;
    uint64_t offset = 0;
    uint32_t descriptorType = gfx::DescriptorType::UniformBufferDynamic;
};

struct RoutineImage
{
    gfx::ImageView* view = nullptr;
    gfx::Sampler* sampler = nullptr;
};

struct RoutineImageBinding
{
    uint32_t binding = 0;
    uint32_t firstElement = 0;
    std::vector<RoutineImage> images;
};

// A package's effects are made for the chain they are drawn with; one made for another chain must be
// refused before anything is written into its sets or bound with them, since a descriptor left
// unwritten or written with the wrong kind, or a set the pipeline expects but nobody binds, brings the
// device down. Each check says why the effect does not fit ("set 0 binding 2 is ..."), or is empty.

// A set against what a routine writes into it: every uniform binding with its own kind, every image
// binding as textures of the same array size, and nothing declared that the routine does not write.
std::string setMismatch(const ts::Effect& effect, uint64_t set, const RoutineUniformBinding* uniforms,
                        uint32_t uniformCount, const RoutineImageBinding* images, uint32_t imageBindingCount);
// The sets from firstSet on, which the routine does not write, against the boundSetCount sets (from
// set 0) a draw binds: a set past those with bindings is refused, and so is a dynamic buffer in a
// bound one (the routine gives no offset for it).
std::string laterSetsMismatch(const ts::Effect& effect, uint64_t firstSet, uint32_t boundSetCount);
// True, after one Error line naming the effect and why, when why is not empty.
bool refuseUnfitEffect(const ts::Effect& effect, const std::string& why);

// Writes the uniform bindings (in order), then the image bindings, into the set in one call.
void writeRoutineBindings(gfx::Device* device, gfx::DescriptorSet* set, const RoutineUniformBinding* uniforms,
                          uint32_t uniformCount, const RoutineImageBinding* images,
                          uint32_t imageBindingCount);

// A pipeline of the effect's vertex and fragment shaders and vertex layout with that topology, its
// descriptor-set layouts (every set of the effect that has bindings, at its own index) and the
// state described.
gfx::GraphicsPipeline* createEffectPipeline(gfx::GraphicsPass* pass, const ts::Effect& effect,
                                            const gfx::GraphicsPipelineDesc& description, uint32_t topology);
