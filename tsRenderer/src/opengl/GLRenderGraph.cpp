/*
 * Backs the OpenGL render graph: stages make the GL passes, compile sorts the nodes and builds the
 * GL objects once, and each frame GLQueue calls resetFrame, runStageCallbacks, replay and
 * callFrameHooks in that order. GLGraphObjects turns the graph's analysis into pooled images whose
 * lifetimes may share textures, buffers, framebuffers and views. It writes these into the nodes'
 * attachment values and derives the memory barriers storage writes need. Each graphics pass gets a
 * fixed list of clears and framebuffer bindings, recorded at compile time and replayed first every
 * frame.
 */
#include "opengl/GLRenderGraph.h"

#include "app/Logger.h"
#include "opengl/GLFunctions.h"
#include "opengl/GLPipelines.h"

#include <GL/glcorearb.h>
#include <algorithm>
#include <functional>

// ---- Pools and passes -------------------------------------------------------------------------------

GLCommandList* GLCommandListPool::next()
{
    // The pool grows only when every list it already holds is in use. A handed-out list is
    // rewound, so it starts empty.
    if (used == lists.size())
        lists.push_back(std::make_unique<GLCommandList>());
    GLCommandList* list = lists[used++].get();
    list->rewind();
    return list;
}

GLGraphicsPass::~GLGraphicsPass()
{
    // A graphics pass owns the pipelines made for it and destroys them with itself.
    for (GLGraphicsPipeline* pipeline : pipelines)
        glpipe::destroyGraphicsPipeline(pipeline);
}

// Both pass kinds derive from GLPassWork. Any other node type returns nullptr, which callers treat
// as carrying no recorded work.
GLPassWork* glPassWork(gfx::RenderGraphNode* node)
{
    if (node->type == gfx::NodeType::GraphicsPass)
        return static_cast<GLGraphicsPass*>(node);
    if (node->type == gfx::NodeType::ComputePass)
        return static_cast<GLComputePass*>(node);
    return nullptr;
}

gfx::GraphicsPass* GLStage::newGraphicsPass(const gfx::GraphicsPassDesc& desc, uint32_t inputCount,
                                            const gfx::InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                            const gfx::ResourceOutputDesc* resourceOutputDescs)
{
    return new GLGraphicsPass(this, desc, inputCount, inputDescs, resourceOutputCount, resourceOutputDescs);
}

gfx::ComputePass* GLStage::newComputePass(uint32_t inputCount, const gfx::InputSlotDesc* inputDescs,
                                          uint32_t resourceOutputCount,
                                          const gfx::ResourceOutputDesc* resourceOutputDescs)
{
    return new GLComputePass(this, inputCount, inputDescs, resourceOutputCount, resourceOutputDescs);
}

GLDevice* glDeviceOf(const gfx::RenderGraphNode* pass)
{
    // Any node that is not a graphics pass is read as a compute pass, so only pass nodes may be
    // given.
    const gfx::Stage* stage = pass->type == gfx::NodeType::GraphicsPass
                                  ? static_cast<const gfx::GraphicsPass*>(pass)->stage
                                  : static_cast<const gfx::ComputePass*>(pass)->stage;
    return static_cast<GLRenderGraph*>(stage->graph)->device;
}

// ---- Image pool -------------------------------------------------------------------------------------

size_t GLImagePool::DescHash::operator()(const gfx::GraphImage& d) const
{
    size_t h = 0;
    // Mixes every field that DescEqual compares, so equal descriptions hash alike.
    for (uint64_t v : {uint64_t(d.kind), uint64_t(d.format), d.width, d.height, d.layers, d.mips, d.depth,
                       uint64_t(d.usage)})
        h = h * 1000003u ^ std::hash<uint64_t>()(v);
    return h;
}

bool GLImagePool::DescEqual::operator()(const gfx::GraphImage& a, const gfx::GraphImage& b) const
{
    // A freed image is reused only for a description matching in kind, format, size, layers, mips,
    // depth and usage.
    return a.kind == b.kind && a.format == b.format && a.width == b.width && a.height == b.height &&
           a.layers == b.layers && a.mips == b.mips && a.depth == b.depth && a.usage == b.usage;
}

GLImagePool::~GLImagePool()
{
    // Every texture ever made is deleted here, whether it is currently taken or given back.
    for (gfx::Image* image : created)
        device->deleteGraphTexture(image);
}

gfx::Image* GLImagePool::take(const gfx::GraphImage& desc)
{
    // An image given back under an identical description is reused before a new texture is made.
    auto found = freeImages.find(desc);
    if (found != freeImages.end())
    {
        gfx::Image* image = found->second;
        freeImages.erase(found);
        return image;
    }
    gfx::Image* image = device->createGraphTexture(desc.kind, desc.format, uint32_t(desc.width),
                                                   uint32_t(desc.height), uint32_t(desc.layers),
                                                   uint32_t(desc.mips), uint32_t(desc.depth), desc.usage);
    created.push_back(image);
    return image;
}

void GLImagePool::giveBack(const gfx::GraphImage& desc, gfx::Image* image)
{
    freeImages.emplace(desc, image);
}

// ---- Compiled objects -------------------------------------------------------------------------------

GLGraphObjects::GLGraphObjects(GLDevice* device, gfx::RenderGraphNode* const* sortedNodes, uint64_t count)
    : gfx::RenderGraphResources(sortedNodes, count), device(device), pool(device)
{
}

GLGraphObjects::~GLGraphObjects()
{
    for (gfx::ImageView* view : views)
        delete view;
    for (uint32_t framebuffer : framebuffers)
        if (framebuffer)
            device->deleteFramebuffer(framebuffer);
    for (gfx::Buffer* buffer : buffers)
        device->deleteGraphBuffer(buffer);
    // The pool deletes the images it made.
}

bool GLGraphObjects::build(gfx::RenderGraphNode* const* targets, uint64_t targetCount)
{
    // The later steps read nodeBindings and the image and buffer descriptions, usages and
    // lifetimes. resourcesFit runs before createImages, so a graph that does not fit makes no
    // textures or buffers.
    analyse(targets, targetCount);
    describeFramebuffers();
    computeBarriers();
    if (!resourcesFit())
        return false;
    createImages();
    return createObjects();
}

bool GLGraphObjects::resourcesFit() const
{
    // Every image and buffer is checked, so each refusal is reported, not just the first.
    bool fit = true;
    for (uint64_t i = 0; i < getImageCount(); ++i)
    {
        const gfx::GraphImage& image = getImage(i);
        const std::string refusal = device->graphTextureRefusal(image.kind, image.format, image.width,
                                                                image.height, image.layers, image.mips,
                                                                image.depth);
        if (!refusal.empty())
            fit = refuse(describeImage(i), refusal);
    }
    for (uint64_t b = 0; b < getBufferCount(); ++b)
    {
        // Buffers are checked against the device's largest storage and uniform blocks.
        const std::string refusal =
            bufferBindingRefusal(b, device->largestStorageBlock(), device->largestUniformBlock());
        if (!refusal.empty())
            fit = refuse(describeBuffer(b), refusal);
    }
    return fit;
}

GLFramebufferAttachment GLGraphObjects::framebufferAttachment(const gfx::OutputBinding& binding) const
{
    GLFramebufferAttachment attachment;
    // An out-of-range resource index leaves the image null. createObjects then makes no
    // framebuffer for that description and refuses it.
    attachment.image = binding.resourceIndex < images.size() ? images[binding.resourceIndex] : nullptr;
    // Only a sub-range binding picks a layer, a level and a slice; otherwise the attachment keeps
    // its defaults.
    if (binding.subRange)
    {
        attachment.layer = binding.layer;
        attachment.level = binding.mipLevel;
        attachment.slice = binding.reserved;
    }
    return attachment;
}

void GLGraphObjects::describeFramebuffers()
{
    // A negative index means the node has no such framebuffer; createObjects and the pass
    // assignment skip those.
    nodeFramebuffers.assign(sortedNodeCount, {});
    for (uint64_t n = 0; n < sortedNodeCount; ++n)
    {
        const gfx::RenderGraphNode* node = sortedNodes[n];
        if (node->type == gfx::NodeType::GraphTexture)
            continue;
        // Sized here; createObjects fills the entries once the images exist.
        const std::vector<gfx::OutputBinding>& bindings = nodeBindings[n];
        // One description per node with attachment outputs, with one empty entry per output. Its
        // index into framebufferDescs is kept for createObjects.
        if (node->attachmentOutputCount > 0)
        {
            nodeFramebuffers[n].attachments = int64_t(framebufferDescs.size());
            framebufferDescs.emplace_back();
            for (uint32_t i = 0; i < node->attachmentOutputCount; ++i)
                framebufferDescs.back().push_back({});
        }
        std::vector<GLFramebufferAttachment> clears;
        // Image resource outputs fed by a constant get a separate clear framebuffer. For a pass
        // with 2 attachment outputs whose resource output 1 is fed by a constant, slot 3 is
        // counted, giving a one-entry clear framebuffer.
        for (uint32_t j = 0; j < node->getResourceOutputCount(); ++j)
        {
            const uint32_t slot = node->attachmentOutputCount + j;
            const gfx::Attachment* source = node->connections[slot];
            if (source && source->kind == gfx::AttachmentKind::Constant &&
                bindings[slot].resourceType == gfx::ResourceType::Image)
                clears.push_back({});
        }
        if (!clears.empty())
        {
            nodeFramebuffers[n].clears = int64_t(framebufferDescs.size());
            framebufferDescs.push_back(std::move(clears));
        }
    }
}

void GLGraphObjects::computeBarriers()
{
    // Maps the kind of the next use to the barrier that makes an earlier storage write visible to
    // it; unlisted kinds need none.
    auto barrierFor = [](uint32_t nextKind) -> uint32_t
    {
        switch (nextKind)
        {
        case gfx::SlotKind::StorageBuffer:
            return GL_SHADER_STORAGE_BARRIER_BIT;
        case gfx::SlotKind::UniformBuffer:
            return GL_UNIFORM_BARRIER_BIT;
        case gfx::SlotKind::VertexBuffer:
            return GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT;
        case gfx::SlotKind::IndexBuffer:
            return GL_ELEMENT_ARRAY_BARRIER_BIT;
        case gfx::SlotKind::IndirectBuffer:
            return GL_COMMAND_BARRIER_BIT;
        case gfx::SlotKind::StorageImage:
            return GL_SHADER_IMAGE_ACCESS_BARRIER_BIT;
        case gfx::SlotKind::SampledImage:
            return GL_TEXTURE_FETCH_BARRIER_BIT;
        case gfx::AttachmentKind::RenderOutput:
            return GL_FRAMEBUFFER_BARRIER_BIT;
        case gfx::SlotKind::PresentedImage:
            // An image handed to a presenter waits on every barrier bit.
            return GL_ALL_BARRIER_BITS;
        default:
            return 0;
        }
    };
    // A storage use followed by another use adds that next use's bit to barrierAfterNode, which
    // replay issues after all of the node's lists. The last use adds nothing. A read-write storage
    // use also adds barrierPerDraw, issued after each draw or dispatch. A compute pass writing a
    // buffer later read as a vertex buffer thus gets GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT.
    auto walk = [&](const std::vector<gfx::ResourceUsage>& usages)
    {
        for (size_t i = 0; i < usages.size(); ++i)
        {
            const gfx::ResourceUsage& usage = usages[i];
            GLPassWork* work = glPassWork(sortedNodes[usage.node]);
            if (!work)
                continue;
            const bool storage = usage.kind == gfx::SlotKind::StorageBuffer || usage.kind == gfx::SlotKind::StorageImage;
            if (storage && i + 1 < usages.size())
                work->barrierAfterNode |= barrierFor(usages[i + 1].kind);
            if (usage.access == gfx::AccessKind::ReadWrite)
            {
                if (usage.kind == gfx::SlotKind::StorageImage)
                    work->barrierPerDraw |= GL_SHADER_IMAGE_ACCESS_BARRIER_BIT;
                else if (usage.kind == gfx::SlotKind::StorageBuffer)
                    work->barrierPerDraw |= GL_SHADER_STORAGE_BARRIER_BIT;
            }
        }
    };
    // Only resources with storage usage are written by shaders, so only their usages are walked.
    for (uint64_t b = 0; b < getBufferCount(); ++b)
        if (getBuffer(b).usage & gfx::BufferUsage::Storage)
            walk(getBufferUsages(b));
    for (uint64_t i = 0; i < getImageCount(); ++i)
        if (getImage(i).usage & gfx::ImageUsage::Storage)
            walk(getImageUsages(i));
}

void GLGraphObjects::createImages()
{
    const uint64_t count = getImageCount();
    images.assign(count, nullptr);
    // Both sorted lists are swept over node times. At each time, images first used then are taken
    // before images last used then are given back. An image ending at node t can therefore be
    // reused by one starting at t+1, but not by one starting at t: A over nodes 0–2 and B over 3–4
    // with the same description share a texture, while B over 2–4 would not.
    std::vector<gfx::ResourceLifetime> byStart, byEnd;
    uint64_t lastTime = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        byStart.push_back(getImageLifetime(i));
        lastTime = std::max(lastTime, getImageLifetime(i).lastNode);
    }
    byEnd = byStart;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const auto& a, const auto& b) { return a.firstNode < b.firstNode; });
    std::stable_sort(byEnd.begin(), byEnd.end(), [](const auto& a, const auto& b) { return a.lastNode < b.lastNode; });
    size_t nextStart = 0, nextEnd = 0;
    // The sweep stops as soon as both lists are used up.
    for (uint64_t t = 0; t <= lastTime && (nextStart < byStart.size() || nextEnd < byEnd.size()); ++t)
    {
        for (; nextStart < byStart.size() && byStart[nextStart].firstNode == t; ++nextStart)
        {
            const uint64_t index = byStart[nextStart].resourceIndex;
            images[index] = pool.take(getImage(index));
        }
        // An image whose last use feeds others (the presenter's, a read-back's) is never given back.
        for (; nextEnd < byEnd.size() && byEnd[nextEnd].lastNode == t; ++nextEnd)
            if (!byEnd[nextEnd].lastUseFeedsOthers)
                pool.giveBack(getImage(byEnd[nextEnd].resourceIndex), images[byEnd[nextEnd].resourceIndex]);
    }
}

bool GLGraphObjects::createObjects()
{
    // One GL buffer per graph buffer in index order, so buffers[i] matches resourceIndex i.
    for (uint64_t b = 0; b < getBufferCount(); ++b)
        buffers.push_back(device->createGraphBuffer(getBuffer(b).usage, getBuffer(b).size));

    for (uint64_t n = 0; n < sortedNodeCount; ++n)
    {
        const std::vector<gfx::OutputBinding>& bindings = nodeBindings[n];
        for (const int64_t index : {nodeFramebuffers[n].attachments, nodeFramebuffers[n].clears})
        {
            if (index < 0)
                continue;
            // Attachment outputs are the first slots; clears follow the resource outputs fed by constants.
            std::vector<GLFramebufferAttachment>& desc = framebufferDescs[size_t(index)];
            size_t k = 0;
            const gfx::RenderGraphNode* node = sortedNodes[n];
            // k fills the entries in slot order, the same order describeFramebuffers counted them
            // in.
            for (uint32_t slot = 0; slot < bindings.size() && k < desc.size(); ++slot)
            {
                const bool inDesc =
                    index == nodeFramebuffers[n].attachments
                        ? slot < node->attachmentOutputCount
                        : slot >= node->attachmentOutputCount && node->connections[slot] &&
                              node->connections[slot]->kind == gfx::AttachmentKind::Constant &&
                              bindings[slot].resourceType == gfx::ResourceType::Image;
                if (inDesc)
                    desc[k++] = framebufferAttachment(bindings[slot]);
            }
        }
    }
    // Every description is attempted even after a failure, so each failure is reported. A
    // description with a null or unnamed image gets 0 without a create call.
    bool complete = true;
    for (const auto& desc : framebufferDescs)
    {
        const bool made =
            std::all_of(desc.begin(), desc.end(), [](const auto& a) { return a.image && a.image->name; });
        framebuffers.push_back(made ? device->createFramebuffer(desc.data(), desc.size()) : 0);
        // A pass without its framebuffer would draw nowhere, every frame.
        if (!framebuffers.back())
            complete = refuse("a framebuffer of the frame's " + std::to_string(desc.size()) + " attachments",
                              "it is incomplete");
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

    for (uint64_t n = 0; n < sortedNodeCount; ++n)
    {
        gfx::RenderGraphNode* node = sortedNodes[n];
        // framebuffers is indexed like framebufferDescs, so the stored indices select each pass's
        // GL names.
        if (node->type == gfx::NodeType::GraphicsPass && nodeFramebuffers[n].attachments >= 0)
            static_cast<GLGraphicsPass*>(node)->framebuffer = framebuffers[size_t(nodeFramebuffers[n].attachments)];
        if (node->type == gfx::NodeType::GraphicsPass && nodeFramebuffers[n].clears >= 0)
            static_cast<GLGraphicsPass*>(node)->clearFramebuffer = framebuffers[size_t(nodeFramebuffers[n].clears)];
        const std::vector<gfx::OutputBinding>& bindings = nodeBindings[n];
        // Each assigned output's value is set to the whole created buffer or to a view of its
        // image; unassigned slots keep their value.
        for (uint32_t slot = 0; slot < bindings.size() && slot < node->attachments.size(); ++slot)
        {
            const gfx::OutputBinding& binding = bindings[slot];
            if (binding.resourceIndex == gfx::UnassignedResource)
                continue;
            gfx::AttachmentDesc& value = node->attachments[slot].value;
            if (binding.resourceType == gfx::ResourceType::Buffer)
            {
                gfx::Buffer* buffer = buffers[binding.resourceIndex];
                value.buffer = gfx::BufferValue{buffer, 0, buffer->size};
                continue;
            }
            gfx::Image* image = images[binding.resourceIndex];
            auto* view = new gfx::ImageView{image, 0, 1000};
            // A sub-range pins the view to its one mip level. The views belong to these objects
            // and are deleted with them.
            if (binding.subRange)
                view->baseLevel = view->maxLevel = uint32_t(binding.mipLevel);
            views.push_back(view);
            value.image = gfx::ImageValue{view, image->width, image->height};
        }
    }
    return complete;
}

// ---- Graph ------------------------------------------------------------------------------------------

GLRenderGraph::GLRenderGraph(GLDevice* device, uint32_t useCommandStreams)
    : GLFrameGraph(useCommandStreams), device(device)
{
}

GLRenderGraph::~GLRenderGraph()
{
    // Destroy hooks run first, while the framebuffers and images they refer to still exist.
    for (gfx::RenderGraphNode* node : externalTargets)
    {
        if (node->type != gfx::NodeType::ExternalTarget)
            continue;
        const gfx::TargetHook& destroy = static_cast<gfx::ExternalTarget*>(node)->destroy;
        if (destroy.function)
            destroy.function(device, destroy.user);
    }
    // Stages with their passes (and the passes' pipelines) and constants, then the GL objects.
    releaseModel();
    objects.reset();
}

gfx::Stage* GLRenderGraph::newStage()
{
    return new GLStage(this);
}

bool GLRenderGraph::compile()
{
    // A second compile is refused even when the first failed in build, because objects is set
    // before build runs.
    if (objects)
    {
        Logger::instance().log(LogLevel::Error, 2048, "A render graph is compiled once; make a new graph instead.");
        return false;
    }
    if (!sortNodes())
        return false;
    objects = std::make_unique<GLGraphObjects>(device, sortedNodes.data(), sortedNodes.size());
    if (!objects->build(externalTargets.data(), externalTargets.size()))
        return false;
    // Fixed lists are recorded after build, since they bind the framebuffer names that
    // createObjects stored in the passes.
    for (gfx::Stage* stage : stages)
        for (gfx::RenderGraphNode* node : stage->nodes)
            if (node->type == gfx::NodeType::GraphicsPass)
                recordFixedList(*static_cast<GLGraphicsPass*>(node));
    // Create hooks run last, once the images they connect to exist.
    for (gfx::RenderGraphNode* node : externalTargets)
    {
        if (node->type != gfx::NodeType::ExternalTarget)
            continue;
        const gfx::TargetHook& create = static_cast<gfx::ExternalTarget*>(node)->create;
        if (create.function)
            create.function(device, create.user);
    }
    return true;
}

namespace
{
// A clear obeys the colour mask, so a colour clear first enables all channels of its draw buffer.
// The constant's type picks float, unsigned or signed clearing, the signed case reading the
// unsigned components' bits. Depth always clears draw buffer 0.
void recordClear(GLCommandWriter& writer, const gfx::Attachment& constant, bool depth, int32_t drawBuffer)
{
    const uint32_t buffer = depth ? GL_DEPTH : GL_COLOR;
    const gfx::ConstantValue& value = constant.value.constant;
    if (!depth)
        writer.colorMaski(uint32_t(drawBuffer), true, true, true, true);
    if (value.type == gfx::ConstantType::Float)
        writer.clearBufferfv(buffer, depth ? 0 : drawBuffer, value.components.f);
    else if (value.type == gfx::ConstantType::Uint)
        writer.clearBufferuiv(buffer, depth ? 0 : drawBuffer, value.components.u);
    else
        writer.clearBufferiv(buffer, depth ? 0 : drawBuffer, reinterpret_cast<const int32_t*>(value.components.u));
}
} // namespace

void GLRenderGraph::recordFixedList(GLGraphicsPass& pass)
{
    pass.fixedList.rewind();
    GLCommandWriter writer(pass.fixedList);
    // Resource outputs fed by constants, each on its own draw buffer of the clear framebuffer.
    bool bound = false;
    int32_t clearBuffer = 0;
    // Constant-fed image outputs are cleared through the clear framebuffer, which is bound only if
    // there is at least one. Colour outputs take consecutive draw buffers, and a depth output does
    // not advance the count.
    for (uint32_t j = 0; j < pass.getResourceOutputCount(); ++j)
    {
        const uint32_t slot = pass.attachmentOutputCount + j;
        const gfx::Attachment* source = pass.connections[slot];
        const gfx::ResourceOutputDesc& desc = pass.resourceOutputs[j];
        if (!source || source->kind != gfx::AttachmentKind::Constant || desc.kind == gfx::ResourceOutputKind::Buffer)
            continue;
        if (!bound)
        {
            writer.bindFramebuffer(GL_FRAMEBUFFER, pass.clearFramebuffer);
            bound = true;
        }
        const bool depth = desc.image.format == gfx::PixelFormat::Depth;
        // The scissor is set to each output's size, so the clear covers it whatever the previous
        // draw left.
        writer.scissor(0, 0, int32_t(desc.image.width), int32_t(desc.image.height));
        // A depth clear writes only with depth writes on.
        if (depth)
            writer.depthMask(true);
        recordClear(writer, *source, depth, clearBuffer);
        if (!depth)
            ++clearBuffer;
    }
    writer.bindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
    writer.scissor(0, 0, int32_t(pass.width), int32_t(pass.height));
    // Colour attachments number their draw buffers apart from depth: formats colour, depth, colour
    // clear draw buffers 0 and 1.
    int32_t colour = 0;
    for (uint32_t i = 0; i < pass.attachmentOutputCount; ++i)
    {
        const bool depth = pass.formats[i] == gfx::PixelFormat::Depth;
        if (depth)
            writer.depthMask(true);
        const gfx::Attachment* source = pass.connections[i];
        if (source && source->kind == gfx::AttachmentKind::Constant)
            recordClear(writer, *source, depth, colour);
        if (!depth)
            ++colour;
    }
    if (device->capabilities().isAvailable(0))
        writer.enable(GL_FRAMEBUFFER_SRGB);
}

void GLRenderGraph::resetFrame()
{
    // A graphics pass's fixed list always leads its replay list, so its clears and framebuffer
    // binding come before that frame's draws. A compute pass starts each frame empty.
    for (gfx::Stage* stage : stages)
        for (gfx::RenderGraphNode* node : stage->nodes)
        {
            GLPassWork* work = glPassWork(node);
            if (!work)
                continue;
            work->pool.reset();
            work->replayList.clear();
            if (node->type == gfx::NodeType::GraphicsPass)
                work->replayList.push_back(&static_cast<GLGraphicsPass*>(node)->fixedList);
        }
}

void GLRenderGraph::runStageCallbacks()
{
    // Callbacks run in stage order; GLQueue calls this between resetFrame and the device's staged
    // buffer writes.
    for (gfx::Stage* stage : stages)
        if (stage->callback)
            stage->callback(stage->userData);
}

void GLRenderGraph::replay()
{
    // Nodes replay in sorted order. A node's barrier follows all of its lists, so the next node
    // sees its storage writes.
    for (gfx::RenderGraphNode* node : sortedNodes)
    {
        GLPassWork* work = glPassWork(node);
        if (!work)
            continue;
        for (const GLCommandList* list : work->replayList)
            replayCommandList(nullptr, *list);
        if (work->barrierAfterNode)
            gl.MemoryBarrier(work->barrierAfterNode);
    }
}

void GLRenderGraph::callFrameHooks()
{
    // Present hooks run after replay, in the order of the external targets.
    for (gfx::RenderGraphNode* node : externalTargets)
    {
        if (node->type != gfx::NodeType::ExternalTarget)
            continue;
        const gfx::TargetHook& present = static_cast<gfx::ExternalTarget*>(node)->present;
        if (present.function)
            present.function(device, present.user);
    }
}
