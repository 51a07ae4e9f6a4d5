/*
 * Orders the graph's nodes by dependency and works out the frame resources they need.
 * visitRenderGraphNode walks each node's connections depth first, placing producers before
 * consumers and storing each node's position in orderIndex. RenderGraphResources is built over
 * that sorted array and uses orderIndex to map any attachment back to its producer's per-slot
 * binding. analyse runs four passes in a fixed order: bind images and buffers to every output,
 * gather each resource's uses node by node, derive lifetimes from those uses, then add the usage
 * bits external targets ask for. The describe and refusal helpers produce text for the Error line
 * that refuse writes.
 */
#include "gfx/RenderGraphResources.h"

#include "app/Logger.h"

#include <cstdio>

namespace gfx
{

// ---- Sort ---------------------------------------------------------------------------------------

bool visitRenderGraphNode(RenderGraphNode* node, std::vector<RenderGraphNode*>& out)
{
    // A node already placed is not placed again, so a producer shared by several consumers appears
    // once.
    if (node->visited)
        return true;
    // visiting is still set only while this node is on the current walk path, so meeting it again
    // means a cycle.
    if (node->visiting)
    {
        Logger::instance().log(
            LogLevel::Error, 2048,
            "The render graph has a cycle through a node of type %u; it cannot be compiled.", node->type);
        return false;
    }
    node->visiting = true;
    // Every connection counts, including those on output slots (an output fed from an earlier pass
    // depends on it); constants have no producer and are skipped. A producer reached this way is
    // placed even when it is not in the array being sorted.
    for (const Attachment* connection : node->connections)
    {
        if (connection && connection->producer && !visitRenderGraphNode(connection->producer, out))
        {
            // The flag is cleared on the way out, but nodes already marked visited stay marked and
            // placed.
            node->visiting = false;
            return false;
        }
    }
    node->visiting = false;
    node->visited = true;
    // Placement is post-order, so producers get lower positions. Example: A feeds B; visiting B
    // visits A first, A gets 0 and B gets 1 when out starts empty.
    node->orderIndex = static_cast<int64_t>(out.size());
    out.push_back(node);
    return true;
}

bool sortRenderGraph(RenderGraphNode* const* nodes, uint64_t count, std::vector<RenderGraphNode*>& out)
{
    out.reserve(out.size() + count);
    for (uint64_t i = 0; i < count; ++i)
    {
        // Stops at the first cycle; out keeps what was placed so far.
        if (!visitRenderGraphNode(nodes[i], out))
            return false;
    }
    return true;
}

// ---- Analysis -----------------------------------------------------------------------------------

namespace
{

// A null connection, a constant or another node's input-slot attachment brings no resource, so the
// output gets a new one of its own.
bool isFreshSource(const Attachment* connection)
{
    return !connection || connection->kind == AttachmentKind::Constant ||
           connection->kind == AttachmentKind::Input;
}

// A depth format becomes a depth-stencil attachment; every other format is treated as color.
uint32_t attachmentUsageBit(uint32_t format)
{
    return format == PixelFormat::Depth ? ImageUsage::DepthStencilAttachment : ImageUsage::ColorAttachment;
}

} // namespace

// Only the pointer is kept: the array must outlive this object and stay in the order whose
// orderIndex values were assigned.
RenderGraphResources::RenderGraphResources(RenderGraphNode* const* nodes, uint64_t count)
    : sortedNodes(nodes), sortedNodeCount(count)
{
}

RenderGraphResources::~RenderGraphResources() = default;

// The producer must have a position inside the bindings and be the node stored there, so nodes
// from another sort yield null. Bindings cover only outputs: a node with 2 attachment outputs and
// 1 resource output has 3, so an attachment with outputIndex 4 (an input slot) yields null.
OutputBinding* RenderGraphResources::producerBinding(const Attachment* attachment)
{
    if (!attachment || !attachment->producer)
        return nullptr;
    const int64_t order = attachment->producer->orderIndex;
    if (order < 0 || static_cast<uint64_t>(order) >= nodeBindings.size() ||
        sortedNodes[order] != attachment->producer)
        return nullptr;
    std::vector<OutputBinding>& bindings = nodeBindings[order];
    return attachment->outputIndex < bindings.size() ? &bindings[attachment->outputIndex] : nullptr;
}

void RenderGraphResources::analyse(RenderGraphNode* const* targets, uint64_t targetCount)
{
    // The order matters: collectUsages sizes its lists from the resources made here, lifetimes
    // need the collected uses, and target bits are only ORed onto existing images.
    assignResources();
    collectUsages();
    computeLifetimes();
    addTargetUsages(targets, targetCount);
}

void RenderGraphResources::assignResources()
{
    // Resets bindings from any earlier analyse; the assign methods treat a resourceIndex of
    // UnassignedResource as not yet bound.
    nodeBindings.assign(sortedNodeCount, {});
    for (uint64_t i = 0; i < sortedNodeCount; ++i)
    {
        const RenderGraphNode* node = sortedNodes[i];
        // A graph texture's single binding is sized in assignGraphTexture instead.
        if (node->type != NodeType::GraphTexture)
            nodeBindings[i].assign(node->attachmentOutputCount + node->getResourceOutputCount(),
                                   OutputBinding{});
    }
    // Graph textures are handled first so the passes that render into them are bound to the
    // texture before the pass loop, which then skips those bindings.
    for (uint64_t i = 0; i < sortedNodeCount; ++i)
    {
        if (sortedNodes[i]->type == NodeType::GraphTexture)
            assignGraphTexture(static_cast<GraphTexture*>(sortedNodes[i]));
    }
    // Sorted order means any pass an output is fed from was bound earlier, so fed-through outputs
    // can copy its binding.
    for (uint64_t i = 0; i < sortedNodeCount; ++i)
    {
        RenderGraphNode* node = sortedNodes[i];
        if (node->type == NodeType::GraphTexture)
            continue;
        assignAttachmentOutputs(node);
        assignResourceOutputs(node);
        accumulateInputUsage(node);
    }
}

void RenderGraphResources::assignGraphTexture(GraphTexture* texture)
{
    // The texture's image is pushed only after the walk, and nothing in the walk pushes images, so
    // this index stays correct.
    const uint64_t index = images.size();
    nodeBindings[texture->orderIndex].assign(1, OutputBinding{});
    uint32_t usage = 0;
    const uint64_t slotCount = uint64_t{texture->layers} * texture->mips;
    for (uint64_t slot = 0; slot < slotCount && slot < texture->connections.size(); ++slot)
    {
        const Attachment* attachment = texture->connections[slot];
        // Every pass whose output feeds this slot, directly or through a chain of fed-through
        // outputs, renders into the same layer and level. The chain cannot be longer than the graph.
        for (uint64_t step = 0; attachment && attachment->producer && step < sortedNodeCount; ++step)
        {
            // Each pass on the chain is bound to the texture with the layer and level flag set.
            // Example with 3 mips: slot 4 gives layer 1, level 1.
            OutputBinding* binding = producerBinding(attachment);
            if (!binding)
                break;
            *binding = OutputBinding{index, ResourceType::Image, true, slot / texture->mips,
                                     0,     slot % texture->mips};
            // Usage bits follow the kind of each attachment met on the chain.
            if (attachment->kind == AttachmentKind::StorageImageOutput)
                usage |= ImageUsage::Storage | ImageUsage::TransferDst;
            else if (attachment->kind == AttachmentKind::GraphTexture)
                usage |= ImageUsage::Sampled;
            else if (attachment->kind == AttachmentKind::RenderOutput)
                usage |= attachmentUsageBit(attachment->producer->formats[attachment->outputIndex]);
            // Steps back through the producer's own connection at the same slot number, i.e. the
            // output this pass was fed from; the step bound ends the walk after at most
            // sortedNodeCount links.
            const RenderGraphNode* producer = attachment->producer;
            attachment = attachment->outputIndex < producer->connections.size()
                             ? producer->connections[attachment->outputIndex]
                             : nullptr;
        }
    }
    // One image covers the whole texture, with the usage gathered from the chains of all slots.
    images.push_back(GraphImage{texture->kind, texture->format, texture->width, texture->height,
                                texture->layers, texture->mips, texture->depth, usage});
    // Written after the walk, so it replaces any layer-specific value the walk wrote when a chain
    // reached the texture's own attachment.
    nodeBindings[texture->orderIndex][0] = OutputBinding{index, ResourceType::Image, false, 0, 0, 0};
}

void RenderGraphResources::assignAttachmentOutputs(RenderGraphNode* node)
{
    std::vector<OutputBinding>& bindings = nodeBindings[node->orderIndex];
    for (uint32_t i = 0; i < node->attachmentOutputCount; ++i)
    {
        // Already bound by a graph texture's walk.
        if (bindings[i].resourceIndex != UnassignedResource)
            continue;
        const uint32_t bit = attachmentUsageBit(node->formats[i]);
        const Attachment* connection = node->connections[i];
        // An output fed from another pass's output keeps writing that pass's image, which gains
        // this output's usage bit.
        if (!isFreshSource(connection))
        {
            const OutputBinding* source = producerBinding(connection);
            // Only an image binding with a valid index is shared; copying it also carries any
            // layer and level, so a pass fed from a graph-texture output writes the same layer.
            if (source && source->resourceType == ResourceType::Image &&
                source->resourceIndex < images.size())
            {
                bindings[i] = *source;
                images[source->resourceIndex].usage |= bit;
                continue;
            }
        }
        // A new single-layer, single-level 2D image at the pass's size.
        bindings[i] = OutputBinding{images.size(), ResourceType::Image, false, 0, 0, 0};
        images.push_back(
            GraphImage{ImageKind::Image2D, node->formats[i], node->width, node->height, 1, 1, 1, bit});
    }
}

void RenderGraphResources::assignResourceOutputs(RenderGraphNode* node)
{
    std::vector<OutputBinding>& bindings = nodeBindings[node->orderIndex];
    for (uint32_t j = 0; j < node->getResourceOutputCount(); ++j)
    {
        // Resource output j sits after the attachment outputs, at the same index in the bindings.
        const uint32_t slot = node->attachmentOutputCount + j;
        if (bindings[slot].resourceIndex != UnassignedResource)
            continue;
        const ResourceOutputDesc& desc = node->resourceOutputs[j];
        const bool isBuffer = desc.kind == ResourceOutputKind::Buffer;
        const uint32_t type = isBuffer ? ResourceType::Buffer : ResourceType::Image;
        const Attachment* connection = node->connections[slot];
        if (!isFreshSource(connection))
        {
            const OutputBinding* source = producerBinding(connection);
            const uint64_t count = isBuffer ? buffers.size() : images.size();
            // The source must hold the same resource type; a buffer output fed from an image gets
            // a new buffer.
            if (source && source->resourceType == type && source->resourceIndex < count)
            {
                bindings[slot] = *source;
                if (isBuffer)
                    buffers[source->resourceIndex].usage |= BufferUsage::Storage;
                else
                    images[source->resourceIndex].usage |= ImageUsage::Storage | ImageUsage::TransferDst;
                continue;
            }
        }
        if (isBuffer)
        {
            bindings[slot] = OutputBinding{buffers.size(), ResourceType::Buffer, false, 0, 0, 0};
            buffers.push_back(GraphBuffer{BufferUsage::Storage, desc.size});
        }
        else
        {
            bindings[slot] = OutputBinding{images.size(), ResourceType::Image, false, 0, 0, 0};
            // Storage images get one mip level and the layers and depth from the declaration.
            images.push_back(GraphImage{desc.image.imageKind, desc.image.format, desc.image.width,
                                        desc.image.height, desc.image.layers, 1, desc.image.depth,
                                        ImageUsage::Storage | ImageUsage::TransferDst});
        }
    }
}

// Inputs have no bindings of their own; their source's resource gains bits by slot kind, and only
// when the types match, so a sampled-image slot fed by a buffer adds nothing.
void RenderGraphResources::accumulateInputUsage(RenderGraphNode* node)
{
    const uint32_t first = node->getFirstInputSlot();
    for (uint32_t k = 0; k < node->getInputCount(); ++k)
    {
        const OutputBinding* source = producerBinding(node->connections[first + k]);
        if (!source)
            continue;
        uint32_t bufferBits = 0;
        uint32_t imageBits = 0;
        switch (node->inputs[k].kind)
        {
        case SlotKind::StorageBuffer:
            bufferBits = BufferUsage::Storage;
            break;
        case SlotKind::UniformBuffer:
            bufferBits = BufferUsage::Uniform;
            break;
        case SlotKind::VertexBuffer:
            bufferBits = BufferUsage::Vertex;
            break;
        case SlotKind::IndexBuffer:
            bufferBits = BufferUsage::Index;
            break;
        case SlotKind::IndirectBuffer:
            bufferBits = BufferUsage::IndirectDraw;
            break;
        case SlotKind::StorageImage:
            imageBits = ImageUsage::Storage | ImageUsage::TransferDst;
            break;
        case SlotKind::SampledImage:
            imageBits = ImageUsage::Sampled;
            break;
        // Any other slot kind adds nothing here; presented images get their bits in
        // addTargetUsages.
        default:
            break;
        }
        if (bufferBits && source->resourceType == ResourceType::Buffer &&
            source->resourceIndex < buffers.size())
            buffers[source->resourceIndex].usage |= bufferBits;
        if (imageBits && source->resourceType == ResourceType::Image && source->resourceIndex < images.size())
            images[source->resourceIndex].usage |= imageBits;
    }
}

// A use with the wrong type or an index past the lists is dropped.
void RenderGraphResources::addUsage(const OutputBinding& binding, const ResourceUsage& usage)
{
    if (binding.resourceType == ResourceType::Buffer && binding.resourceIndex < bufferUsages.size())
        bufferUsages[binding.resourceIndex].push_back(usage);
    else if (binding.resourceType == ResourceType::Image && binding.resourceIndex < imageUsages.size())
        imageUsages[binding.resourceIndex].push_back(usage);
}

void RenderGraphResources::collectUsages()
{
    bufferUsages.assign(buffers.size(), {});
    imageUsages.assign(images.size(), {});
    // Nodes are visited in sorted order, so every use list is ordered by node position, which
    // computeLifetimes relies on.
    for (uint64_t n = 0; n < sortedNodeCount && n < nodeBindings.size(); ++n)
    {
        RenderGraphNode* node = sortedNodes[n];
        const std::vector<OutputBinding>& bindings = nodeBindings[n];
        if (node->type != NodeType::GraphTexture)
        {
            for (uint32_t i = 0; i < node->attachmentOutputCount; ++i)
            {
                // Attachment outputs are recorded as read-write fragment use; the pointer goes
                // into nodeBindings and stays valid until nodeBindings is reassigned or cleared.
                if (bindings[i].resourceType == ResourceType::Image)
                    addUsage(bindings[i],
                             ResourceUsage{n, i, AttachmentKind::RenderOutput, AccessKind::ReadWrite,
                                           ShaderStage::Fragment, &bindings[i]});
            }
            for (uint32_t j = 0; j < node->getResourceOutputCount(); ++j)
            {
                const uint32_t slot = node->attachmentOutputCount + j;
                const ResourceOutputDesc& desc = node->resourceOutputs[j];
                // The kind comes from the node's own attachment, access and stages from the
                // declaration.
                addUsage(bindings[slot], ResourceUsage{n, slot, node->attachments[slot].kind, desc.access,
                                                       desc.stages, &bindings[slot]});
            }
        }
        // A graph texture's slots are inputs with kind, access and stages all 0.
        const uint32_t first = node->getFirstInputSlot();
        // An input records a use on its source's resource, pointing at the source's binding.
        for (uint32_t k = 0; k < node->getInputCount(); ++k)
        {
            const OutputBinding* source = producerBinding(node->connections[first + k]);
            if (source)
            {
                const InputSlotDesc& input = node->inputs[k];
                addUsage(*source,
                         ResourceUsage{n, first + k, input.kind, input.access, input.stages, source});
            }
        }
    }
}

void RenderGraphResources::computeLifetimes()
{
    auto lifetimeOf = [this](const std::vector<ResourceUsage>& usages, uint64_t index)
    {
        // A resource with no uses gets first and last node 0.
        ResourceLifetime lifetime{0, 0, index, false};
        if (usages.empty())
            return lifetime;
        // Within one node, output uses precede input uses because collectUsages adds them in that
        // order.
        lifetime.firstNode = usages.front().node;
        lifetime.lastNode = usages.back().node;
        const RenderGraphNode* last = sortedNodes[usages.back().node];
        const uint64_t slot = usages.back().slot;
        // True when the last use's own attachment has a consumer, for example an external target,
        // which records no use here.
        lifetime.lastUseFeedsOthers =
            slot < last->attachments.size() && !last->attachments[slot].consumers.empty();
        return lifetime;
    };
    // Stands in for resources without a use list.
    static const std::vector<ResourceUsage> none;
    imageLifetimes.clear();
    bufferLifetimes.clear();
    for (uint64_t i = 0; i < images.size(); ++i)
        imageLifetimes.push_back(lifetimeOf(i < imageUsages.size() ? imageUsages[i] : none, i));
    for (uint64_t i = 0; i < buffers.size(); ++i)
        bufferLifetimes.push_back(lifetimeOf(i < bufferUsages.size() ? bufferUsages[i] : none, i));
}

void RenderGraphResources::addTargetUsages(RenderGraphNode* const* targets, uint64_t count)
{
    for (uint64_t t = 0; t < count; ++t)
    {
        // Only external targets contribute; every other node passed is skipped.
        if (targets[t]->type != NodeType::ExternalTarget)
            continue;
        const auto* target = static_cast<const ExternalTarget*>(targets[t]);
        for (uint64_t slot = 0; slot < target->connections.size() && slot < target->slotUsage.size(); ++slot)
        {
            const OutputBinding* source = producerBinding(target->connections[slot]);
            if (source && source->resourceType == ResourceType::Image &&
                source->resourceIndex < images.size())
                images[source->resourceIndex].usage |= target->slotUsage[slot];
        }
    }
}

std::string RenderGraphResources::describeImage(uint64_t i) const
{
    const GraphImage& image = images[i];
    char size[64];
    // Layered images get a third dimension, as in 1024x1024x6; the pixel format is printed as its
    // number.
    if (image.layers > 1)
        std::snprintf(size, sizeof size, "%llux%llux%llu", static_cast<unsigned long long>(image.width),
                      static_cast<unsigned long long>(image.height),
                      static_cast<unsigned long long>(image.layers));
    else
        std::snprintf(size, sizeof size, "%llux%llu", static_cast<unsigned long long>(image.width),
                      static_cast<unsigned long long>(image.height));
    return std::string("the frame's ") + size + " render target of pixel format " +
           std::to_string(image.format);
}

std::string RenderGraphResources::describeBuffer(uint64_t i) const
{
    return "the frame's buffer of " + std::to_string(buffers[i].size) + " bytes";
}

// Storage is checked before uniform; an empty string means neither range is exceeded.
std::string RenderGraphResources::bufferBindingRefusal(uint64_t i, uint64_t storageRange,
                                                       uint64_t uniformRange) const
{
    const GraphBuffer& buffer = buffers[i];
    if ((buffer.usage & BufferUsage::Storage) && buffer.size > storageRange)
        return "a storage binding reaches " + std::to_string(storageRange) + " bytes at most";
    if ((buffer.usage & BufferUsage::Uniform) && buffer.size > uniformRange)
        return "a uniform binding reaches " + std::to_string(uniformRange) + " bytes at most";
    return "";
}

// Always false, so a caller can return its result directly.
bool RenderGraphResources::refuse(const std::string& what, const std::string& why)
{
    Logger::instance().log(LogLevel::Error, 2048, "The device refused %s: %s", what.c_str(), why.c_str());
    return false;
}

// After this producerBinding finds nothing until analyse runs again.
void RenderGraphResources::clear()
{
    buffers.clear();
    images.clear();
    nodeBindings.clear();
}

} // namespace gfx
