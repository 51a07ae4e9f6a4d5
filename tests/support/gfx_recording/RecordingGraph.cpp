// The render graph of the recording back end: the shared model and analysis, with pass records
// that keep what was recorded into them.

#include "support/gfx_recording/RecordingBackend.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using gfxtest::ObjectKind;
using gfxtest::RecordedCommand;
using gfxtest::RecordingBackend;
using gfxtest::RecordingComputePass;
using gfxtest::RecordingGraphicsPass;
using gfxtest::RecordingRenderGraph;

namespace
{

// Anything that is not a graphics pass is read as a compute pass, so only those two node types may
// be passed. The stage's graph pointer must come from a RecordingRenderGraph.
RecordingRenderGraph* graphOf(gfx::RenderGraphNode* pass)
{
    gfx::Stage* stage = pass->type == gfx::NodeType::GraphicsPass
                            ? static_cast<gfx::GraphicsPass*>(pass)->stage
                            : static_cast<gfx::ComputePass*>(pass)->stage;
    return static_cast<RecordingRenderGraph*>(stage->graph);
}

// Frees what compilation made for the graph; it was never handed out for destruction.
template <typename T>
void freeGraphObjects(RecordingBackend& backend, const std::vector<T*>& objects, ObjectKind kind)
{
    // These objects were registered with track during compilation rather than through created. So
    // they are untracked rather than destroyed, and deleted here.
    for (T* object : objects)
    {
        backend.untrack(object, kind, "destroyRenderGraph");
        delete object;
    }
}

} // namespace

namespace gfxtest
{

// The stage hands out recording subclasses, so every pass carries the pipelines and executed lists
// that the functions below cast to and use.
gfx::GraphicsPass* RecordingStage::newGraphicsPass(const gfx::GraphicsPassDesc& desc, uint32_t inputCount,
                                                   const gfx::InputSlotDesc* inputDescs,
                                                   uint32_t resourceOutputCount,
                                                   const gfx::ResourceOutputDesc* resourceOutputDescs)
{
    return new RecordingGraphicsPass(this, desc, inputCount, inputDescs, resourceOutputCount,
                                     resourceOutputDescs);
}

gfx::ComputePass* RecordingStage::newComputePass(uint32_t inputCount, const gfx::InputSlotDesc* inputDescs,
                                                 uint32_t resourceOutputCount,
                                                 const gfx::ResourceOutputDesc* resourceOutputDescs)
{
    return new RecordingComputePass(this, inputCount, inputDescs, resourceOutputCount, resourceOutputDescs);
}

RecordingRenderGraph::RecordingRenderGraph(RecordingBackend* owner, uint32_t useCommandStreams)
    : gfx::RenderGraph(useCommandStreams), backend(owner)
{
}

RecordingRenderGraph::~RecordingRenderGraph()
{
    // External targets' destroy hooks run first, while the graph's images and buffers still exist.
    // Views are freed before the images they point to. Command lists and the analysis go before
    // releaseModel.
    for (gfx::RenderGraphNode* node : externalTargets)
    {
        const gfx::TargetHook& hook = static_cast<gfx::ExternalTarget*>(node)->destroy;
        if (hook.function)
            hook.function(static_cast<gfx::RenderGraph*>(this), hook.user);
    }
    freeGraphObjects(*backend, imageViews, ObjectKind::ImageView);
    freeGraphObjects(*backend, images, ObjectKind::Image);
    freeGraphObjects(*backend, buffers, ObjectKind::Buffer);
    lists.clear();
    resources.reset();
    releaseModel();
}

gfx::Stage* RecordingRenderGraph::newStage()
{
    return new RecordingStage(this);
}

bool sameBlend(const gfx::BlendAttachment& a, const gfx::BlendAttachment& b)
{
    // Every field is compared, because a device without independent blending needs all colour
    // targets to blend and mask alike.
    return a.blendEnable == b.blendEnable && a.srcColorFactor == b.srcColorFactor &&
           a.dstColorFactor == b.dstColorFactor && a.colorBlendOp == b.colorBlendOp &&
           a.srcAlphaFactor == b.srcAlphaFactor && a.dstAlphaFactor == b.dstAlphaFactor &&
           a.alphaBlendOp == b.alphaBlendOp && a.colorWriteMask == b.colorWriteMask;
}

RecordingBackend* backendOf(gfx::RenderGraphNode* pass)
{
    return graphOf(pass)->backend;
}

} // namespace gfxtest

namespace
{

// Caller errors that no back end survives: unconnected inputs and graph-texture slots, inputs fed
// by a constant or by another input's own record, too many attachment outputs.
bool checkConnections(const gfx::RenderGraph& graph)
{
    // Every problem is reported rather than stopping at the first one. The result is false if any
    // was found.
    bool sound = true;
    for (const gfx::RenderGraphNode* node : graph.collectNodes())
    {
        if (node->attachmentOutputCount > gfx::MaxAttachmentOutputs)
        {
            ADD_FAILURE() << "gfx::compileRenderGraph: a pass has " << node->attachmentOutputCount
                          << " attachment outputs, more than " << gfx::MaxAttachmentOutputs;
            sound = false;
        }
        if (node->type == gfx::NodeType::GraphTexture &&
            static_cast<const gfx::GraphTexture*>(node)->mips == 0)
        {
            ADD_FAILURE() << "gfx::compileRenderGraph: a graph texture has no mip level";
            sound = false;
        }
        // Slots from getFirstInputSlot up are inputs. Each must be connected to an attachment that
        // has a producer and is not itself an Input record.
        const uint32_t first = node->getFirstInputSlot();
        for (uint32_t slot = first; slot < node->getSlotCount(); ++slot)
        {
            const gfx::Attachment* source = node->connections[slot];
            if (!source || !source->producer || source->kind == gfx::AttachmentKind::Input)
            {
                ADD_FAILURE() << "gfx::compileRenderGraph: input slot " << slot << " of a node of type "
                              << node->type
                              << (!source             ? " is not connected"
                                  : !source->producer ? " is fed by a constant"
                                                      : " is fed by another node's input record");
                sound = false;
            }
        }
        // Slots below the first input slot may stay unconnected, but must not be fed by an Input
        // record.
        for (uint32_t slot = 0; slot < first; ++slot)
        {
            const gfx::Attachment* source = node->connections[slot];
            if (source && source->kind == gfx::AttachmentKind::Input)
            {
                ADD_FAILURE() << "gfx::compileRenderGraph: output slot " << slot
                              << " is fed by another node's input record";
                sound = false;
            }
        }
    }
    return sound;
}

// Gives every output attachment the object that compilation made for it, the way a real back end
// fills the attachment values that routines read back.
void bindAttachmentValues(RecordingRenderGraph& graph)
{
    // Node n of sortedNodes matches the analysis bindings at index n, and binding i matches
    // attachment i. The loop stops at the shorter of the two lists.
    const gfx::RenderGraphResources& analysis = *graph.resources;
    for (uint64_t n = 0; n < graph.sortedNodes.size(); ++n)
    {
        gfx::RenderGraphNode* node = graph.sortedNodes[n];
        const std::vector<gfx::OutputBinding>& bindings = analysis.getNodeBindings(n);
        for (size_t i = 0; i < bindings.size() && i < node->attachments.size(); ++i)
        {
            const gfx::OutputBinding& binding = bindings[i];
            // An output with no resource keeps whatever value it already had.
            if (binding.resourceIndex == gfx::UnassignedResource)
                continue;
            gfx::AttachmentDesc& value = node->attachments[i].value;
            if (binding.resourceType == gfx::ResourceType::Buffer)
            {
                gfx::Buffer* buffer = graph.buffers[binding.resourceIndex];
                // A buffer output always names the whole graph buffer, from offset 0 to its size.
                value.buffer = gfx::BufferValue{buffer, 0, buffer->size};
            }
            else
            {
                const gfx::GraphImage& image = analysis.getImage(binding.resourceIndex);
                // The view index equals the image index because compileRenderGraph pushes images
                // and views together.
                value.image =
                    gfx::ImageValue{graph.imageViews[binding.resourceIndex],
                                    static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)};
            }
        }
    }
}

template <typename RecordingPass, typename Pipeline>
void destroyPipeline(gfx::RenderGraphNode* pass, Pipeline* pipeline, ObjectKind kind, const char* op)
{
    // When the backend rejects the destroy, nothing else happens. Otherwise a mismatch with the
    // given pass is reported. The pipeline is then removed from the list of the pass read from
    // pipeline->pass, and deleted.
    if (!gfxtest::backendOf(pass)->destroyed(pipeline, kind, op))
        return;
    if (pipeline->pass != pass)
        ADD_FAILURE() << "gfx::" << op << ": pipeline " << pipeline << " belongs to another pass";
    std::erase(static_cast<RecordingPass*>(pipeline->pass)->pipelines, pipeline);
    delete pipeline;
}

} // namespace

namespace gfx
{

RenderGraph* createRenderGraph(Queue* queue, uint32_t useCommandStreams)
{
    // The graph belongs to the queue's backend, which registers it as a RenderGraph object.
    return queue->backend->created(new RecordingRenderGraph(queue->backend, useCommandStreams),
                                   ObjectKind::RenderGraph, "createRenderGraph");
}

void destroyRenderGraph(Queue* queue, RenderGraph* graph)
{
    RecordingBackend& backend = *queue->backend;
    if (!backend.destroyed(graph, ObjectKind::RenderGraph, "destroyRenderGraph"))
        return;
    // A graph still set on the queue is reported, and the queue is cleared so the backend no
    // longer points at it.
    if (backend.currentGraph() == graph)
    {
        ADD_FAILURE() << "gfx::destroyRenderGraph: graph " << graph << " is still set on the queue";
        backend.setGraph(nullptr);
    }
    // Live pipelines on any of the graph's passes are only reported; the graph is deleted anyway.
    for (const Stage* stage : graph->stages)
    {
        for (RenderGraphNode* node : stage->nodes)
        {
            if (node->type == NodeType::GraphicsPass)
                for (GraphicsPipeline* pipeline : static_cast<RecordingGraphicsPass*>(node)->pipelines)
                    if (backend.isLive(pipeline))
                        ADD_FAILURE() << "gfx::destroyRenderGraph: graphics pipeline " << pipeline
                                      << " of one of its passes is still alive";
            if (node->type == NodeType::ComputePass)
                for (ComputePipeline* pipeline : static_cast<RecordingComputePass*>(node)->pipelines)
                    if (backend.isLive(pipeline))
                        ADD_FAILURE() << "gfx::destroyRenderGraph: compute pipeline " << pipeline
                                      << " of one of its passes is still alive";
        }
    }
    delete static_cast<RecordingRenderGraph*>(graph);
}

void setRenderGraph(Queue* queue, RenderGraph* graph)
{
    queue->backend->logCall("setRenderGraph", graph);
    // Null is accepted and clears the queue's graph; a non-null graph must be live.
    if (graph && !queue->backend->expectLive(graph, ObjectKind::RenderGraph, "setRenderGraph"))
        return;
    queue->backend->setGraph(graph);
}

void waitIdle(Queue* queue)
{
    // Only the call is logged; nothing here waits.
    queue->backend->logCall("waitIdle", nullptr);
}

bool compileRenderGraph(RenderGraph* renderGraph)
{
    auto& graph = *static_cast<RecordingRenderGraph*>(renderGraph);
    RecordingBackend& backend = *graph.backend;
    backend.logCall("compileRenderGraph", &graph);
    // Compilation happens once. A second call is reported and returns false without touching the
    // earlier results.
    if (graph.compiled)
    {
        ADD_FAILURE() << "gfx::compileRenderGraph: graph " << &graph << " is compiled a second time";
        return false;
    }
    // Sorting and the connection checks run before compiled is set. A graph that fails either one
    // stays uncompiled, and compiling it can be tried again.
    if (!graph.sortNodes())
        return false;
    if (!checkConnections(graph))
        return false;
    graph.compiled = true;
    graph.resources =
        std::make_unique<RenderGraphResources>(graph.sortedNodes.data(), graph.sortedNodes.size());
    graph.resources->analyse(graph.externalTargets.data(), graph.externalTargets.size());

    const RenderGraphResources& analysis = *graph.resources;
    // Each image the analysis found gets an Image and a view at the same index i.
    // bindAttachmentValues relies on that pairing.
    for (uint64_t i = 0; i < analysis.getImageCount(); ++i)
    {
        const GraphImage& desc = analysis.getImage(i);
        auto* image = new Image;
        image->kind = desc.kind;
        image->usage = desc.usage;
        image->format = desc.format;
        image->width = static_cast<uint32_t>(desc.width);
        image->height = static_cast<uint32_t>(desc.height);
        image->depth = static_cast<uint32_t>(desc.depth);
        image->layers = static_cast<uint32_t>(desc.layers);
        image->mips = static_cast<uint32_t>(desc.mips);
        image->graphOwned = true;
        auto* view = new ImageView{image, true};
        // track is used rather than created because these objects were never returned from a
        // create call. The destructor untracks them through freeGraphObjects.
        backend.track(image, ObjectKind::Image);
        backend.track(view, ObjectKind::ImageView);
        graph.images.push_back(image);
        graph.imageViews.push_back(view);
    }
    for (uint64_t i = 0; i < analysis.getBufferCount(); ++i)
    {
        const GraphBuffer& desc = analysis.getBuffer(i);
        auto* buffer = new Buffer;
        buffer->usage = desc.usage;
        buffer->size = desc.size;
        buffer->sliceSize = desc.size;
        // Graph buffers get one zero-filled slice and point at the graph's own memory member. That
        // gives them a memory link without placing them on any MemoryBlock list.
        buffer->bytes.assign(desc.size, 0);
        buffer->memory = &graph.memory;
        buffer->graphOwned = true;
        backend.track(buffer, ObjectKind::Buffer);
        graph.buffers.push_back(buffer);
    }
    for (Image* image : graph.images)
        image->memory = &graph.memory;
    bindAttachmentValues(graph);

    // Create hooks run last, after attachment values are bound, so they can read the objects made
    // for the graph.
    for (RenderGraphNode* node : graph.externalTargets)
    {
        const TargetHook& hook = static_cast<ExternalTarget*>(node)->create;
        if (hook.function)
            hook.function(static_cast<RenderGraph*>(&graph), hook.user);
    }
    return true;
}

// ---- Pipelines ------------------------------------------------------------------------------------

GraphicsPipeline* createGraphicsPipeline(GraphicsPass* pass, GraphicsPipelineDesc desc,
                                         uint32_t setLayoutCount, const SetLayoutRef* setLayouts,
                                         ShaderPair shaders, VertexInputDesc vertexInput)
{
    // Every problem found here, from an uncompiled graph to layouts or shaders that are not live,
    // is only reported. The pipeline is still created.
    RecordingBackend& backend = *gfxtest::backendOf(pass);
    if (!graphOf(pass)->compiled)
        ADD_FAILURE() << "gfx::createGraphicsPipeline: the pass's graph is not compiled yet";
    auto* pipeline = new GraphicsPipeline;
    pipeline->pass = pass;
    for (uint32_t i = 0; i < setLayoutCount; ++i)
    {
        backend.expectLive(setLayouts[i].layout, ObjectKind::DescriptorSetLayout, "createGraphicsPipeline");
        pipeline->setLayouts.push_back(setLayouts[i]);
    }
    // Layouts are sorted by set number, so layoutsOf returns them in set order and recordDraws
    // takes sets in that order. References given for sets 2 and 0 are stored as 0, 2.
    std::sort(pipeline->setLayouts.begin(), pipeline->setLayouts.end(),
              [](const SetLayoutRef& a, const SetLayoutRef& b) { return a.set < b.set; });
    if (shaders.vertex)
        backend.expectLive(shaders.vertex, ObjectKind::ShaderModule, "createGraphicsPipeline");
    if (shaders.fragment)
        backend.expectLive(shaders.fragment, ObjectKind::ShaderModule, "createGraphicsPipeline");
    pipeline->shaders = shaders;
    for (uint32_t i = 0; i < vertexInput.attributeCount; ++i)
    {
        // A size of 0 marks a format that is not a vertex format. It is still kept and adds
        // nothing to the stride that checkDrawReads sums.
        if (vertexFormatSize(vertexInput.attributeFormats[i]) == 0)
            ADD_FAILURE() << "gfx::createGraphicsPipeline: format " << vertexInput.attributeFormats[i]
                          << " is not a vertex attribute format";
        pipeline->vertexFormats.push_back(vertexInput.attributeFormats[i]);
    }
    pipeline->topology = vertexInput.topology;
    // When an optional description is absent, the pipeline keeps its default for that state.
    pipeline->dynamicStateBits = desc.dynamicStates ? *desc.dynamicStates : 0;
    if (desc.raster)
        pipeline->raster = *desc.raster;
    if (desc.depthStencil)
        pipeline->depthStencil = *desc.depthStencil;
    if (desc.blend && desc.blend->attachments)
        pipeline->blendAttachments.assign(desc.blend->attachments,
                                          desc.blend->attachments + desc.blend->attachmentCount);
    // Only on a device missing independent blending, each attachment is compared with the first.
    // Every one that differs adds its own failure.
    if (backend.missingFeatures.count(DeviceFeature::IndependentBlend))
        for (const BlendAttachment& attachment : pipeline->blendAttachments)
            if (!gfxtest::sameBlend(attachment, pipeline->blendAttachments.front()))
                ADD_FAILURE() << "gfx::createGraphicsPipeline: the colour targets blend or mask differently "
                                 "on a device without independent blending";
    // Listing the pipeline on its pass lets destroyRenderGraph report live pipelines and lets
    // destroyPipeline remove it.
    static_cast<RecordingGraphicsPass*>(pass)->pipelines.push_back(pipeline);
    return backend.created(pipeline, ObjectKind::GraphicsPipeline, "createGraphicsPipeline");
}

void destroyGraphicsPipeline(GraphicsPass* pass, GraphicsPipeline* pipeline)
{
    destroyPipeline<RecordingGraphicsPass>(pass, pipeline, ObjectKind::GraphicsPipeline,
                                           "destroyGraphicsPipeline");
}

void setDynamicStates(GraphicsPipeline* pipeline, const DynamicState* states)
{
    // Only the pointer is stored. takeDynamicState reads states[draw] at record time, so the array
    // must outlive recording and hold an entry for each draw recorded.
    pipeline->dynamicStates = states;
}

// Failures are only reported here, as in the graphics case. Layouts keep the given order, which
// recordDispatch matches against its sets. The constants are copied only when their count is
// positive, so a null pointer with a count of 0 is accepted.
ComputePipeline* createComputePipeline(ComputePass* pass, ShaderModule* shader,
                                       DescriptorSetLayout* const* layouts, uint32_t layoutCount,
                                       uint32_t localSizeX, uint32_t localSizeY, uint32_t localSizeZ,
                                       const uint32_t* constants, uint32_t constantCount)
{
    RecordingBackend& backend = *gfxtest::backendOf(pass);
    if (!graphOf(pass)->compiled)
        ADD_FAILURE() << "gfx::createComputePipeline: the pass's graph is not compiled yet";
    backend.expectLive(shader, ObjectKind::ShaderModule, "createComputePipeline");
    auto* pipeline = new ComputePipeline;
    pipeline->pass = pass;
    pipeline->shader = shader;
    for (uint32_t i = 0; i < layoutCount; ++i)
    {
        backend.expectLive(layouts[i], ObjectKind::DescriptorSetLayout, "createComputePipeline");
        pipeline->layouts.push_back(layouts[i]);
    }
    pipeline->localSize[0] = localSizeX;
    pipeline->localSize[1] = localSizeY;
    pipeline->localSize[2] = localSizeZ;
    if (constantCount > 0)
        pipeline->constants.assign(constants, constants + constantCount);
    static_cast<RecordingComputePass*>(pass)->pipelines.push_back(pipeline);
    return backend.created(pipeline, ObjectKind::ComputePipeline, "createComputePipeline");
}

void destroyComputePipeline(ComputePass* pass, ComputePipeline* pipeline)
{
    destroyPipeline<RecordingComputePass>(pass, pipeline, ObjectKind::ComputePipeline,
                                          "destroyComputePipeline");
}

} // namespace gfx

// ---- Recording ------------------------------------------------------------------------------------

namespace
{

// The graph owns every list. The frame slot is taken when recording begins. An all-frames list
// gets one command vector per frame in flight, while any other list gets a single vector.
gfx::CommandList* newList(gfx::RenderGraphNode* pass, bool allFrames, const char* op)
{
    RecordingRenderGraph* graph = graphOf(pass);
    if (!graph->compiled)
        ADD_FAILURE() << "gfx::" << op << ": the pass's graph is not compiled yet";
    auto list = std::make_unique<gfx::CommandList>();
    list->pass = pass;
    list->allFrames = allFrames;
    list->frameSlot = graph->backend->currentFrame();
    list->entries.resize(allFrames ? gfxtest::FramesInFlight : 1);
    graph->lists.push_back(std::move(list));
    graph->backend->logCall(op, graph->lists.back().get());
    return graph->lists.back().get();
}

bool expectKnownList(gfx::RenderGraphNode* pass, gfx::CommandList* list, const char* op)
{
    const auto& lists = graphOf(pass)->lists;
    // Ownership is checked first, so list->pass is only read from a list the graph actually holds.
    const bool known =
        std::any_of(lists.begin(), lists.end(), [list](const auto& owned) { return owned.get() == list; });
    if (!known)
        ADD_FAILURE() << "gfx::" << op << ": command list " << list
                      << " is not a live recording of the pass's graph";
    else if (list->pass != pass)
        ADD_FAILURE() << "gfx::" << op << ": command list " << list << " was begun for another pass";
    return known && list->pass == pass;
}

// The frame slots a recording call writes: the list's own slot, or every slot of an all-frames list.
std::vector<uint32_t> slotsOf(const gfx::CommandList* list)
{
    // An all-frames list returns every slot from 0 up to FramesInFlight - 1; any other list
    // returns only the slot it was begun in.
    if (!list->allFrames)
        return {list->frameSlot};
    std::vector<uint32_t> slots;
    for (uint32_t f = 0; f < gfxtest::FramesInFlight; ++f)
        slots.push_back(f);
    return slots;
}

std::vector<RecordedCommand>& entryFor(gfx::CommandList* list, uint32_t frameSlot)
{
    // A single-slot list always keeps its commands in entry 0, whatever its frame slot is.
    return list->entries[list->allFrames ? frameSlot : 0];
}

// Checks the sets bound for one draw or dispatch and takes their dynamic offsets, as given and as
// moved to the frame slot's slice of per-frame buffers.
void bindSets(RecordingBackend& backend, const std::vector<gfx::DescriptorSetLayout*>& layouts,
              gfx::DescriptorSet* const* sets, size_t& setCursor, const uint32_t* offsets,
              size_t& offsetCursor, uint32_t frameSlot, RecordedCommand& command, const char* op)
{
    // One set is taken per layout, and one offset per dynamic binding, from cursors the caller
    // keeps between draws. So the sets array holds each draw's group back to back: with two
    // layouts, draw d uses sets[2d] and sets[2d + 1].
    for (gfx::DescriptorSetLayout* layout : layouts)
    {
        // The set is recorded even when it is not live. A non-live set takes no offsets, because
        // the continue comes before the offset loop.
        gfx::DescriptorSet* set = sets[setCursor++];
        command.sets.push_back(set);
        if (!backend.expectLive(set, ObjectKind::DescriptorSet, op))
            continue;
        if (set->layout != layout)
            ADD_FAILURE() << "gfx::" << op << ": set " << set
                          << " has another layout than the pipeline expects";
        for (size_t j = 0; j < set->layout->dynamicBindings.size(); ++j)
        {
            const uint32_t offset = offsets ? offsets[offsetCursor] : 0;
            if (!offsets)
                ADD_FAILURE() << "gfx::" << op << ": set " << set
                              << " has dynamic bindings but no offsets are given";
            // The cursor advances even when no offsets are given, so later sets and draws stay in
            // step.
            ++offsetCursor;
            command.dynamicOffsets.push_back(offset);
            // Per-frame buffers move by whole slices. Offset 64 with a 256-byte stride at slot 2
            // gives 64 + 256 * 2 = 576, while a stride of 0 leaves the offset as given.
            command.frameDynamicOffsets.push_back(
                static_cast<uint32_t>(offset + set->dynamicStrides[j] * frameSlot));
        }
    }
}

std::vector<gfx::DescriptorSetLayout*> layoutsOf(const gfx::GraphicsPipeline* pipeline)
{
    std::vector<gfx::DescriptorSetLayout*> layouts;
    for (const gfx::SetLayoutRef& ref : pipeline->setLayouts)
        layouts.push_back(ref.layout);
    return layouts;
}

bool checkDrawBuffers(RecordingBackend& backend, gfx::Buffer* vertexBuffer, gfx::Buffer* indexBuffer,
                      const char* op)
{
    // Both buffers must be usable before either one's usage bit is read.
    bool sound = backend.expectUsable(vertexBuffer, op) && backend.expectUsable(indexBuffer, op);
    if (sound && !(vertexBuffer->usage & gfx::BufferUsage::Vertex))
    {
        ADD_FAILURE() << "gfx::" << op << ": buffer " << vertexBuffer
                      << " is drawn as vertices without vertex usage";
        sound = false;
    }
    if (sound && !(indexBuffer->usage & gfx::BufferUsage::Index))
    {
        ADD_FAILURE() << "gfx::" << op << ": buffer " << indexBuffer
                      << " is drawn as indices without index usage";
        sound = false;
    }
    return sound;
}

// With the back end's device checks on: the draw's indices lie inside the index buffer, and the
// vertices they name (as the buffer holds them when recorded), moved by the base vertex and stepped
// by the pipeline's vertex stride, inside the vertex buffer. Indices are 32-bit.
void checkDrawReads(const RecordingBackend& backend, const gfx::GraphicsPipeline* pipeline,
                    gfx::Buffer* vertexBuffer, gfx::Buffer* indexBuffer, uint32_t indexCount, uint32_t firstIndex,
                    uint32_t vertexOffset, uint32_t frameSlot, const char* op)
{
    // The checks run only with the device checks on. A draw of zero indices reads nothing.
    if (!backend.checkWhatDevicesTrust || indexCount == 0)
        return;
    // The check counts 4-byte indices within one slice. A 64-byte slice holds 16 of them, so
    // firstIndex 10 with count 8 reaches 18 > 16.
    if (uint64_t{firstIndex} + indexCount > indexBuffer->sliceSize / sizeof(uint32_t))
    {
        ADD_FAILURE() << "gfx::" << op << ": indices " << firstIndex << " to " << uint64_t{firstIndex} + indexCount
                      << " run past the " << indexBuffer->sliceSize / sizeof(uint32_t) << " of buffer "
                      << indexBuffer;
        return;
    }
    // The stride sums every attribute's size as one interleaved vertex. If it comes to 0, the
    // vertex bound cannot be checked.
    uint64_t stride = 0;
    for (uint32_t format : pipeline->vertexFormats)
        stride += gfx::vertexFormatSize(format);
    if (stride == 0)
        return;
    // The indices are read from the given frame slot's slice as they stand when the draw is
    // recorded.
    const uint8_t* indices = gfxtest::sliceBytes(indexBuffer, frameSlot) + uint64_t{firstIndex} * sizeof(uint32_t);
    uint32_t largest = 0;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint32_t index = 0;
        std::memcpy(&index, indices + i * sizeof(uint32_t), sizeof(index));
        largest = std::max(largest, index);
    }
    // The largest index decides the bound. With index 9, base vertex 2 and a 12-byte stride, (9 +
    // 2 + 1) * 12 = 144 bytes must fit in the slice.
    if ((uint64_t{largest} + vertexOffset + 1) * stride > vertexBuffer->sliceSize)
        ADD_FAILURE() << "gfx::" << op << ": vertex " << uint64_t{largest} + vertexOffset << " of " << stride
                      << " bytes lies past the " << vertexBuffer->sliceSize << " bytes of buffer " << vertexBuffer;
}

void takeDynamicState(const gfx::GraphicsPipeline* pipeline, uint64_t draw, RecordedCommand& command,
                      const char* op)
{
    // A pipeline with no dynamic-state bits records none. Otherwise the draw's index d selects its
    // entry in the set array.
    if (!pipeline->dynamicStateBits)
        return;
    if (!pipeline->dynamicStates)
    {
        ADD_FAILURE() << "gfx::" << op << ": pipeline " << pipeline
                      << " has dynamic states but none were set";
        return;
    }
    command.hasDynamicState = true;
    command.dynamicState = pipeline->dynamicStates[draw];
}

template <typename Pipeline>
bool startRecording(Pipeline* pipeline, ObjectKind kind, gfx::CommandList* list, RecordingBackend*& backend,
                    const char* op)
{
    // The backend is set before any check. Then the call is logged, and the pipeline must be live,
    // the list must belong to the pipeline's pass and it must not have ended.
    backend = gfxtest::backendOf(pipeline->pass);
    backend->logCall(op, list);
    if (!backend->expectLive(pipeline, kind, op) || !expectKnownList(pipeline->pass, list, op))
        return false;
    if (list->ended)
    {
        ADD_FAILURE() << "gfx::" << op << ": command list " << list << " has already ended";
        return false;
    }
    return true;
}

} // namespace

namespace gfx
{

CommandList* beginRecording(GraphicsPass* pass)
{
    return newList(pass, false, "beginRecording");
}

CommandList* beginRecordingAllFrames(GraphicsPass* pass)
{
    return newList(pass, true, "beginRecordingAllFrames");
}

CommandList* beginComputeRecording(ComputePass* pass)
{
    return newList(pass, false, "beginComputeRecording");
}

void recordDraws(GraphicsPipeline* pipeline, CommandList* list, uint64_t drawCount,
                 const uint32_t* indexCounts, Buffer* const* vertexBuffers, Buffer* const* indexBuffers,
                 DescriptorSet* const* sets, const uint32_t* dynamicOffsets, const uint32_t* firstIndices,
                 const uint32_t* vertexOffsets)
{
    RecordingBackend* backend = nullptr;
    if (!startRecording(pipeline, ObjectKind::GraphicsPipeline, list, backend, "recordDraws"))
        return;
    // The per-draw arrays are indexed by d. An all-frames list repeats the whole sequence for each
    // slot, with the cursors reset per slot. So every slot sees the same sets and offsets, and
    // differs only in frame-adjusted offsets and which slice's indices are checked.
    const std::vector<DescriptorSetLayout*> layouts = layoutsOf(pipeline);
    for (uint32_t frameSlot : slotsOf(list))
    {
        size_t setCursor = 0;
        size_t offsetCursor = 0;
        for (uint64_t d = 0; d < drawCount; ++d)
        {
            RecordedCommand command;
            command.type = gfxtest::CommandType::Draw;
            command.pipeline = pipeline;
            command.indexCount = indexCounts[d];
            command.firstIndex = firstIndices[d];
            command.vertexOffset = vertexOffsets[d];
            command.vertexBuffer = vertexBuffers[d];
            command.indexBuffer = indexBuffers[d];
            if (checkDrawBuffers(*backend, vertexBuffers[d], indexBuffers[d], "recordDraws"))
                checkDrawReads(*backend, pipeline, vertexBuffers[d], indexBuffers[d], indexCounts[d],
                               firstIndices[d], vertexOffsets[d], frameSlot, "recordDraws");
            bindSets(*backend, layouts, sets, setCursor, dynamicOffsets, offsetCursor, frameSlot, command,
                     "recordDraws");
            takeDynamicState(pipeline, d, command, "recordDraws");
            entryFor(list, frameSlot).push_back(std::move(command));
        }
    }
}

void recordIndirectDraws(GraphicsPipeline* pipeline, CommandList* list, uint64_t drawCount,
                         const uint32_t* indexCounts, Buffer* const* vertexBuffers,
                         Buffer* const* indexBuffers, DescriptorSet* const* sets,
                         const uint32_t* dynamicOffsets, IndirectDrawBuffer* indirectBuffer,
                         uint64_t firstRecord)
{
    RecordingBackend* backend = nullptr;
    if (!startRecording(pipeline, ObjectKind::GraphicsPipeline, list, backend, "recordIndirectDraws"))
        return;
    // Each slot's commands point at that slot's own slice of the indirect buffer, so only an
    // all-frames list fills them all.
    if (!list->allFrames)
    {
        ADD_FAILURE() << "gfx::recordIndirectDraws: needs a list from beginRecordingAllFrames";
        return;
    }
    if (!backend->expectLive(indirectBuffer, ObjectKind::IndirectDrawBuffer, "recordIndirectDraws"))
        return;
    if (firstRecord + drawCount > indirectBuffer->drawCount)
    {
        ADD_FAILURE() << "gfx::recordIndirectDraws: records " << firstRecord << " to "
                      << firstRecord + drawCount << " run past the " << indirectBuffer->drawCount
                      << " records of the indirect-draw buffer";
        return;
    }
    const std::vector<DescriptorSetLayout*> layouts = layoutsOf(pipeline);
    // The slice size comes from the buffer's own record count, not this call's. The records
    // written start at firstRecord within the slot's slice.
    const uint64_t sliceSize = indirectBuffer->drawCount * sizeof(IndirectDrawRecord);
    for (uint32_t frameSlot : slotsOf(list))
    {
        size_t setCursor = 0;
        size_t offsetCursor = 0;
        for (uint64_t d = 0; d < drawCount; ++d)
        {
            uint8_t* record = indirectBuffer->bytes.data() + frameSlot * sliceSize +
                              (firstRecord + d) * sizeof(IndirectDrawRecord);
            IndirectDrawRecord values;
            // A read-modify-write: fields not set below, instanceCount among them, keep the bytes
            // already in the record, such as those written through getIndirectInstanceCounts.
            std::memcpy(&values, record, sizeof values);
            values.indexCount = indexCounts[d];
            values.firstIndex = 0;
            values.vertexOffset = 0;
            values.firstInstance = 0;
            std::memcpy(record, &values, sizeof values);

            RecordedCommand command;
            command.type = gfxtest::CommandType::IndirectDraw;
            command.pipeline = pipeline;
            command.indexCount = indexCounts[d];
            command.vertexBuffer = vertexBuffers[d];
            command.indexBuffer = indexBuffers[d];
            command.indirectBuffer = indirectBuffer;
            command.indirectRecord = firstRecord + d;
            // The reads are checked with firstIndex and base vertex 0, matching the values just
            // written into the record.
            if (checkDrawBuffers(*backend, vertexBuffers[d], indexBuffers[d], "recordIndirectDraws"))
                checkDrawReads(*backend, pipeline, vertexBuffers[d], indexBuffers[d], indexCounts[d], 0, 0,
                               frameSlot, "recordIndirectDraws");
            bindSets(*backend, layouts, sets, setCursor, dynamicOffsets, offsetCursor, frameSlot, command,
                     "recordIndirectDraws");
            takeDynamicState(pipeline, d, command, "recordIndirectDraws");
            entryFor(list, frameSlot).push_back(std::move(command));
        }
    }
}

void recordDispatch(ComputePipeline* pipeline, CommandList* list, uint32_t groupsX, uint32_t groupsY,
                    uint32_t groupsZ, uint32_t setCount, DescriptorSet* const* sets,
                    uint32_t dynamicOffsetCount, const uint32_t* dynamicOffsets)
{
    RecordingBackend* backend = nullptr;
    if (!startRecording(pipeline, ObjectKind::ComputePipeline, list, backend, "recordDispatch"))
        return;
    // A count mismatch is only reported. The sets are matched against the first min(setCount,
    // layout count) layouts.
    if (setCount != pipeline->layouts.size())
        ADD_FAILURE() << "gfx::recordDispatch: " << setCount << " sets for a pipeline of "
                      << pipeline->layouts.size() << " layouts";
    RecordedCommand command;
    command.type = gfxtest::CommandType::Dispatch;
    command.pipeline = pipeline;
    command.groups[0] = groupsX;
    command.groups[1] = groupsY;
    command.groups[2] = groupsZ;
    size_t setCursor = 0;
    size_t offsetCursor = 0;
    const std::vector<DescriptorSetLayout*> layouts(pipeline->layouts.begin(),
                                                    pipeline->layouts.begin() +
                                                        std::min<size_t>(setCount, pipeline->layouts.size()));
    // A dispatch goes only into the list's own frame slot, with offsets adjusted for that slot
    // alone.
    bindSets(*backend, layouts, sets, setCursor, dynamicOffsets, offsetCursor, list->frameSlot, command,
             "recordDispatch");
    // The offsets bindSets consumed must equal the count the caller gave.
    if (offsetCursor != dynamicOffsetCount)
        ADD_FAILURE() << "gfx::recordDispatch: " << dynamicOffsetCount << " dynamic offsets for sets with "
                      << offsetCursor << " dynamic bindings";
    entryFor(list, list->frameSlot).push_back(std::move(command));
}

void endRecording(GraphicsPass* pass, CommandList* list)
{
    gfxtest::backendOf(pass)->logCall("endRecording", list);
    if (!expectKnownList(pass, list, "endRecording"))
        return;
    // A second end is reported, and the list stays ended.
    if (list->ended)
        ADD_FAILURE() << "gfx::endRecording: command list " << list << " has already ended";
    list->ended = true;
}

namespace
{

void execute(RenderGraphNode* pass, CommandList* list, std::vector<RecordedCommand>& executed, const char* op)
{
    RecordingBackend& backend = *gfxtest::backendOf(pass);
    backend.logCall(op, list);
    if (!expectKnownList(pass, list, op))
        return;
    // A single-slot list run in another frame slot is reported, but its commands are still
    // appended.
    const uint32_t frameSlot = backend.currentFrame();
    if (!list->allFrames && list->frameSlot != frameSlot)
        ADD_FAILURE() << "gfx::" << op << ": command list " << list << " was recorded for frame slot "
                      << list->frameSlot << ", the current one is " << frameSlot;
    const std::vector<RecordedCommand>& entry = entryFor(list, frameSlot);
    // The commands are copied, so the same list can be executed again.
    executed.insert(executed.end(), entry.begin(), entry.end());
}

} // namespace

void executeRecording(GraphicsPass* pass, CommandList* list)
{
    // A list that has not ended is reported and still executed.
    if (!list->ended)
        ADD_FAILURE() << "gfx::executeRecording: command list " << list << " has not ended";
    execute(pass, list, static_cast<RecordingGraphicsPass*>(pass)->executed, "executeRecording");
}

void executeComputeRecording(ComputePass* pass, CommandList* list)
{
    execute(pass, list, static_cast<RecordingComputePass*>(pass)->executed, "executeComputeRecording");
}

void freeRecording(GraphicsPass* pass, CommandList* list)
{
    RecordingBackend& backend = *gfxtest::backendOf(pass);
    backend.logCall("freeRecording", list);
    if (!expectKnownList(pass, list, "freeRecording"))
        return;
    // The list is removed and freed through its owning pointer even after the all-frames
    // complaint. Its handle must not be used afterwards.
    if (!list->allFrames)
        ADD_FAILURE() << "gfx::freeRecording: command list " << list << " is not an all-frames recording";
    std::erase_if(graphOf(pass)->lists, [list](const auto& owned) { return owned.get() == list; });
}

} // namespace gfx
