/*
 * Builds small frame graphs for tests on the recording back end. Each GraphBuilder owns a
 * RecordingBackend, a render graph made on its queue and one stage. pass and compute add nodes to
 * that stage from lists of formats, input slots and outputs. connect links a consumer's slot to a
 * producer's output, compile runs the graph compiler, and analysis and binding read back the
 * compiled resource assignment. backend is declared first so the graph and stage initialisers can
 * use its queue, and the destructor body destroys the graph while the backend is still alive.
 */
#pragma once

// Small frame graphs on the recording back end, built in a line or two per node.

#include "support/GraphOutputs.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <initializer_list>
#include <vector>

namespace gfxtest
{

// A fragment-stage read of a sampled image: the usual input slot of a graphics pass in these
// tests.
inline gfx::InputSlotDesc sampledInput()
{
    return {gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read};
}

// A compute-stage read of the given slot kind, used for uniform, indirect and storage-image
// inputs.
inline gfx::InputSlotDesc input(uint32_t kind)
{
    return {kind, gfx::ShaderStage::Compute, gfx::AccessKind::Read};
}

struct GraphBuilder
{
    RecordingBackend backend;
    gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 0);
    gfx::Stage* stage = gfx::createStage(graph);

    ~GraphBuilder() { gfx::destroyRenderGraph(backend.queue(), graph); }

    // Formats fill desc.formats in the order given, and attachmentCount counts them. Sizes default
    // to 64×32. Empty input or output lists are passed as a count of 0.
    gfx::GraphicsPass* pass(std::initializer_list<uint32_t> formats,
                            std::vector<gfx::InputSlotDesc> inputs = {},
                            std::vector<gfx::ResourceOutputDesc> outputs = {}, uint32_t width = 64,
                            uint32_t height = 32)
    {
        gfx::GraphicsPassDesc desc{};
        for (uint32_t format : formats)
            desc.formats[desc.attachmentCount++] = format;
        desc.width = width;
        desc.height = height;
        return gfx::createGraphicsPass(stage, desc, static_cast<uint32_t>(inputs.size()), inputs.data(),
                                       static_cast<uint32_t>(outputs.size()), outputs.data());
    }

    gfx::ComputePass* compute(std::vector<gfx::InputSlotDesc> inputs,
                              std::vector<gfx::ResourceOutputDesc> outputs)
    {
        return gfx::createComputePass(stage, static_cast<uint32_t>(inputs.size()), inputs.data(),
                                      static_cast<uint32_t>(outputs.size()), outputs.data());
    }

    // Connects a node's slot to another node's output.
    static void connect(gfx::RenderGraphNode* consumer, uint32_t slot, gfx::RenderGraphNode* producer,
                        uint32_t output)
    {
        gfx::setInputAttachment(consumer, slot, gfx::getOutputAttachment(producer, output));
    }

    // Returns false when the graph cannot be compiled, for example when it has a cycle.
    bool compile() { return gfx::compileRenderGraph(graph); }

    const gfx::RenderGraphResources& analysis() const
    {
        // The cast holds only because the graph was created by the recording back end. The
        // resources it reads are the ones filled in by compile.
        return *static_cast<RecordingRenderGraph*>(graph)->resources;
    }

    const gfx::OutputBinding& binding(const gfx::RenderGraphNode* node, uint32_t slot) const
    {
        // Bindings are looked up by the node's orderIndex, which the sort assigns, so this is
        // meaningful only after a successful compile.
        return analysis().getNodeBindings(static_cast<uint64_t>(node->orderIndex))[slot];
    }
};

} // namespace gfxtest
