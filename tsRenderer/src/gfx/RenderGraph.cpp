/*
 * Builds the back-end independent frame graph: nodes with numbered slots, the attachments that
 * join them, and the stages and graph that own them. A node's constructor copies its declarations,
 * and buildSlots then gives every slot one connection pointer and one attachment of its own, whose
 * kind follows the range the slot falls in. setInput points a consumer's slot at another node's
 * attachment and records the consumer on that attachment. Stages create and own passes through the
 * back end's factory methods and create graph textures directly; the graph owns stages and
 * constants, and sortNodes orders every stage's nodes by dependency. The free functions at the end
 * forward to these members.
 */
#include "gfx/RenderGraph.h"

#include "app/Logger.h"
#include "gfx/RenderGraphResources.h"

namespace gfx
{

// ---- RenderGraphNode ----------------------------------------------------------------------------

RenderGraphNode::RenderGraphNode(uint32_t nodeType, const GraphicsPassDesc* desc, uint32_t inputCount,
                                 const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                 const ResourceOutputDesc* resourceOutputDescs)
    : type(nodeType)
{
    // Only graphics passes pass a desc; every other node keeps zero attachment outputs, zeroed
    // formats and a 0 by 0 size from the member defaults.
    if (desc)
    {
        attachmentOutputCount = desc->attachmentCount;
        // All MaxAttachmentOutputs formats are copied, not just the first attachmentCount of them.
        for (uint32_t i = 0; i < MaxAttachmentOutputs; ++i)
            formats[i] = desc->formats[i];
        width = desc->width;
        height = desc->height;
    }
    // The descriptor pointers are read only when their count is nonzero, so a null array with a
    // zero count is accepted.
    if (resourceOutputCount)
        resourceOutputs.assign(resourceOutputDescs, resourceOutputDescs + resourceOutputCount);
    if (inputCount)
        inputs.assign(inputDescs, inputDescs + inputCount);
    // Must run after inputs and resourceOutputs are filled, because the slot count and each slot's
    // kind come from their sizes.
    buildSlots();
}

RenderGraphNode::~RenderGraphNode() = default;

void RenderGraphNode::buildSlots()
{
    // Example: 2 attachment outputs, 1 resource output and 3 inputs give 6 slots: 0 and 1 render
    // outputs, 2 a buffer or storage-image output, 3 to 5 inputs.
    const uint32_t slotCount = attachmentOutputCount + getResourceOutputCount() + getInputCount();
    // Running this again (as ExternalTarget::setSlotCount does) drops every existing connection.
    connections.assign(slotCount, nullptr);
    // Clearing before resizing replaces every attachment with a fresh one, so consumer lists and
    // bound values are lost and any Attachment pointer handed out earlier no longer points into
    // this vector.
    attachments.clear();
    attachments.resize(slotCount);
    for (uint32_t slot = 0; slot < slotCount; ++slot)
    {
        Attachment& attachment = attachments[slot];
        // Input slots get an attachment too; outputIndex equal to the slot is what lets
        // producerBinding find the matching entry in the producer's bindings.
        attachment.producer = this;
        attachment.outputIndex = slot;
        if (slot < attachmentOutputCount)
            attachment.kind = AttachmentKind::RenderOutput;
        else if (slot < getFirstInputSlot())
            attachment.kind = resourceOutputs[slot - attachmentOutputCount].kind == ResourceOutputKind::Buffer
                                  ? AttachmentKind::BufferOutput
                                  : AttachmentKind::StorageImageOutput;
        else
            attachment.kind = AttachmentKind::Input;
    }
}

// Requires slot below getSlotCount() and a non-null attachment; neither is checked here.
void RenderGraphNode::setInput(uint32_t slot, Attachment* attachment)
{
    connections[slot] = attachment;
    // consumers and consumerSlots are appended together, which keeps them parallel.
    attachment->consumers.push_back(this);
    attachment->consumerSlots.push_back(slot);
}

// The index is not checked; a graph texture has only index 0, and the pointer stays valid only
// until buildSlots runs again on this node.
Attachment* RenderGraphNode::getOutput(uint32_t index)
{
    return &attachments[index];
}

// A connected slot reports its source's value (a constant's components or what compilation bound);
// an unconnected slot reports its own attachment's, and a slot past the attachments reports a
// default value.
AttachmentDesc RenderGraphNode::getSlotDesc(uint32_t slot) const
{
    if (isSlotConnected(slot))
        return connections[slot]->value;
    return slot < attachments.size() ? attachments[slot].value : AttachmentDesc{};
}

AttachmentImage RenderGraphNode::getSlotImage(uint32_t slot) const
{
    const Attachment* source = nullptr;
    // A constant carries no image, so a constant-fed slot falls back to the node's own attachment.
    if (isSlotConnected(slot) && connections[slot]->kind != AttachmentKind::Constant)
        source = connections[slot];
    else if (slot < attachments.size())
        source = &attachments[slot];
    if (!source)
        return AttachmentImage{};
    // Only the view and size are copied out.
    return AttachmentImage{source->value.image.view, source->value.image.width, source->value.image.height};
}

// ---- Node kinds ---------------------------------------------------------------------------------

GraphicsPass::GraphicsPass(Stage* owner, const GraphicsPassDesc& desc, uint32_t inputCount,
                           const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                           const ResourceOutputDesc* resourceOutputDescs)
    : RenderGraphNode(NodeType::GraphicsPass, &desc, inputCount, inputDescs, resourceOutputCount,
                      resourceOutputDescs),
      stage(owner)
{
}

// Without a desc a compute pass has no attachment outputs, so its slots start with its resource
// outputs.
ComputePass::ComputePass(Stage* owner, uint32_t inputCount, const InputSlotDesc* inputDescs,
                         uint32_t resourceOutputCount, const ResourceOutputDesc* resourceOutputDescs)
    : RenderGraphNode(NodeType::ComputePass, nullptr, inputCount, inputDescs, resourceOutputCount,
                      resourceOutputDescs),
      stage(owner)
{
}

// The base constructor is given no declarations, so buildSlots makes no slots; the body sets up
// the texture's slots itself.
GraphTexture::GraphTexture(uint32_t imageKind, uint32_t pixelFormat, uint32_t textureWidth,
                           uint32_t textureHeight, uint32_t textureDepth, uint32_t layerCount,
                           uint32_t mipCount)
    : RenderGraphNode(NodeType::GraphTexture, nullptr, 0, nullptr, 0, nullptr), kind(imageKind),
      format(pixelFormat), depth(textureDepth), layers(layerCount), mips(mipCount)
{
    width = textureWidth;
    height = textureHeight;
    // One slot per layer and level, but a single attachment through which the whole texture is read.
    const uint64_t slotCount = uint64_t{layers} * mips;
    // Example: 6 layers and 3 mips give 18 input slots; slot 7 is layer 2, level 1. With no
    // outputs, input k is slot k.
    inputs.assign(slotCount, InputSlotDesc{});
    connections.assign(slotCount, nullptr);
    attachments.clear();
    // Only slot 0 has an attachment, so getSlotDesc and getSlotImage on an unconnected slot above
    // 0 return default values.
    attachments.resize(1);
    attachments[0].producer = this;
    attachments[0].outputIndex = 0;
    attachments[0].kind = AttachmentKind::GraphTexture;
    // The texture's size is placed on the attachment so consumers can read it before anything
    // binds a view.
    attachments[0].value.image.width = width;
    attachments[0].value.image.height = height;
}

// Starts with no slots; setSlotCount gives it its inputs.
ExternalTarget::ExternalTarget() : RenderGraphNode(NodeType::ExternalTarget, nullptr, 0, nullptr, 0, nullptr)
{
}

// Resets inputs, usage words, connections and attachments, so it must be called before anything is
// connected or any output pointer is taken.
void ExternalTarget::setSlotCount(uint32_t count)
{
    inputs.assign(count, InputSlotDesc{SlotKind::PresentedImage, 0, 0});
    slotUsage.assign(count, 0);
    buildSlots();
}

void ExternalTarget::addSlotUsage(uint32_t slot, uint32_t imageUsageBits)
{
    // Bits accumulate across calls; slot must be below the count given to setSlotCount.
    slotUsage[slot] |= imageUsageBits;
}

// ---- Stage --------------------------------------------------------------------------------------

Stage::Stage(RenderGraph* owner) : graph(owner)
{
    nodes.reserve(8);
}

// The stage owns its nodes; deleting through the virtual destructor runs the back end's pass
// destructors.
Stage::~Stage()
{
    for (RenderGraphNode* node : nodes)
        delete node;
}

void Stage::setCallback(StageCallback function, void* user)
{
    callback = function;
    userData = user;
}

GraphicsPass* Stage::createGraphicsPass(const GraphicsPassDesc& desc, uint32_t inputCount,
                                        const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                        const ResourceOutputDesc* resourceOutputDescs)
{
    // The back end makes the concrete pass; recording it here gives the stage ownership and fixes
    // its place in collectNodes order.
    GraphicsPass* pass =
        newGraphicsPass(desc, inputCount, inputDescs, resourceOutputCount, resourceOutputDescs);
    nodes.push_back(pass);
    return pass;
}

ComputePass* Stage::createComputePass(uint32_t inputCount, const InputSlotDesc* inputDescs,
                                      uint32_t resourceOutputCount,
                                      const ResourceOutputDesc* resourceOutputDescs)
{
    ComputePass* pass = newComputePass(inputCount, inputDescs, resourceOutputCount, resourceOutputDescs);
    nodes.push_back(pass);
    return pass;
}

GraphTexture* Stage::createGraphTexture(uint32_t kind, uint32_t format, uint32_t width, uint32_t height,
                                        uint32_t depth, uint32_t layers, uint32_t mips)
{
    // Graph textures have no back-end class, so the stage constructs them itself.
    auto* texture = new GraphTexture(kind, format, width, height, depth, layers, mips);
    nodes.push_back(texture);
    return texture;
}

// ---- RenderGraph --------------------------------------------------------------------------------

namespace
{
// The single input declaration of outputNode; the node's constructor copies it into its inputs.
const InputSlotDesc outputNodeInput{SlotKind::PresentedImage, 0, 0};
}

// outputNode has no desc and one input, so it has a single slot 0; it belongs to no stage, so
// collectNodes never returns it.
RenderGraph::RenderGraph(uint32_t useCommandStreamsFlags)
    : outputNode(NodeType::GraphicsPass, nullptr, 1, &outputNodeInput, 0, nullptr),
      useCommandStreams(useCommandStreamsFlags)
{
}

RenderGraph::~RenderGraph()
{
    // Releases stages, nodes and constants and disconnects the external targets; the back end's
    // destructor has already run by this point.
    releaseModel();
}

Stage* RenderGraph::createStage()
{
    Stage* stage = newStage();
    stages.push_back(stage);
    return stage;
}

// Records the pointer only: the graph never deletes it, and releaseModel only clears its
// connections.
void RenderGraph::addNode(RenderGraphNode* node)
{
    externalTargets.push_back(node);
}

Attachment* RenderGraph::createConstantColor(float r, float g, float b, float a)
{
    // A constant has no producer, so sorting never follows it and producerBinding returns null for
    // it.
    auto* constant = new Attachment;
    constant->kind = AttachmentKind::Constant;
    constant->value.constant.type = ConstantType::Float;
    constant->value.constant.components.f[0] = r;
    constant->value.constant.components.f[1] = g;
    constant->value.constant.components.f[2] = b;
    constant->value.constant.components.f[3] = a;
    // Owned by the graph and deleted in releaseModel.
    constants.push_back(constant);
    return constant;
}

Attachment* RenderGraph::createConstantColorUint(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    auto* constant = new Attachment;
    constant->kind = AttachmentKind::Constant;
    constant->value.constant.type = ConstantType::Uint;
    constant->value.constant.components.u[0] = r;
    constant->value.constant.components.u[1] = g;
    constant->value.constant.components.u[2] = b;
    constant->value.constant.components.u[3] = a;
    constants.push_back(constant);
    return constant;
}

// Pointers are copied, stage by stage in creation order.
std::vector<RenderGraphNode*> RenderGraph::collectNodes() const
{
    std::vector<RenderGraphNode*> all;
    for (const Stage* stage : stages)
        all.insert(all.end(), stage->nodes.begin(), stage->nodes.end());
    return all;
}

// sortedNodes is cleared first; on a cycle it holds only the nodes placed before the cycle was
// found.
bool RenderGraph::sortNodes()
{
    const std::vector<RenderGraphNode*> all = collectNodes();
    sortedNodes.clear();
    return sortRenderGraph(all.data(), all.size(), sortedNodes);
}

void RenderGraph::releaseModel()
{
    for (Stage* stage : stages)
        delete stage;
    // Clearing every list makes a second call do nothing more than the disconnect loop.
    stages.clear();
    sortedNodes.clear();
    for (Attachment* constant : constants)
        delete constant;
    constants.clear();
    // The targets outlive this graph; they must not keep pointers into it.
    for (RenderGraphNode* target : externalTargets)
        for (Attachment*& connection : target->connections)
            connection = nullptr;
}

// ---- Graph-building operations ------------------------------------------------------------------

Stage* createStage(RenderGraph* graph)
{
    return graph->createStage();
}

void setStageCallback(Stage* stage, StageCallback function, void* user)
{
    stage->setCallback(function, user);
}

GraphicsPass* createGraphicsPass(Stage* stage, GraphicsPassDesc desc, uint32_t inputCount,
                                 const InputSlotDesc* inputs, uint32_t resourceOutputCount,
                                 const ResourceOutputDesc* resourceOutputs)
{
    return stage->createGraphicsPass(desc, inputCount, inputs, resourceOutputCount, resourceOutputs);
}

ComputePass* createComputePass(Stage* stage, uint32_t inputCount, const InputSlotDesc* inputs,
                               uint32_t resourceOutputCount, const ResourceOutputDesc* resourceOutputs)
{
    return stage->createComputePass(inputCount, inputs, resourceOutputCount, resourceOutputs);
}

RenderGraphNode* createGraphTexture(Stage* stage, uint32_t kind, uint32_t format, uint32_t width,
                                    uint32_t height, uint32_t depth, uint32_t layers, uint32_t mips)
{
    return stage->createGraphTexture(kind, format, width, height, depth, layers, mips);
}

Attachment* createConstantColor(RenderGraph* graph, float r, float g, float b, float a)
{
    return graph->createConstantColor(r, g, b, a);
}

Attachment* createConstantColorUint(RenderGraph* graph, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return graph->createConstantColorUint(r, g, b, a);
}

void addNode(RenderGraph* graph, RenderGraphNode* node)
{
    graph->addNode(node);
}

void setInputAttachment(RenderGraphNode* node, uint32_t slot, Attachment* attachment)
{
    // The preconditions of RenderGraphNode::setInput apply: a valid slot and a non-null
    // attachment.
    node->setInput(slot, attachment);
}

Attachment* getOutputAttachment(RenderGraphNode* node, uint32_t index)
{
    return node->getOutput(index);
}

AttachmentDesc getAttachmentDesc(RenderGraphNode* node, uint32_t slot)
{
    return node->getSlotDesc(slot);
}

AttachmentImage getAttachmentImage(RenderGraphNode* node, uint32_t slot)
{
    return node->getSlotImage(slot);
}

} // namespace gfx
