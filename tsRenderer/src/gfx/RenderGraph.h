#pragma once

// The back-end independent frame graph: nodes with numbered slots, the attachments that connect
// them, graph textures, external targets, and the common part of the graph and its stages.
// Slots of a node are numbered: attachment outputs, then resource outputs, then inputs.
// Back ends derive their graph, stage and pass classes from the ones here.

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <vector>

namespace gfx
{

// An output end of the graph (or a constant). Each slot of a node owns one.
struct Attachment
{
    RenderGraphNode* producer = nullptr;     // null for a constant
    std::vector<RenderGraphNode*> consumers; // one entry per connection, in connection order
    uint32_t outputIndex = 0;                // the producer's slot
    std::vector<uint32_t> consumerSlots;     // parallel to consumers
    uint32_t kind = 0;                       // AttachmentKind
    AttachmentDesc value{};                  // constant value, or what compilation bound
};

class RenderGraphNode
{
  public:
    // desc is null for every node that is not a graphics pass.
    RenderGraphNode(uint32_t nodeType, const GraphicsPassDesc* desc, uint32_t inputCount,
                    const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                    const ResourceOutputDesc* resourceOutputDescs);
    virtual ~RenderGraphNode();
    RenderGraphNode(const RenderGraphNode&) = delete;
    RenderGraphNode& operator=(const RenderGraphNode&) = delete;

    // Connects the slot. A slot connected twice stays listed in the first attachment's consumers.
    void setInput(uint32_t slot, Attachment* attachment);
    Attachment* getOutput(uint32_t index);
    // The value of what feeds the slot; the node's own attachment's when the slot is unconnected.
    AttachmentDesc getSlotDesc(uint32_t slot) const;
    // The image feeding the slot; the node's own attachment's when unconnected or fed by a constant.
    AttachmentImage getSlotImage(uint32_t slot) const;

    uint32_t getAttachmentOutputCount() const { return attachmentOutputCount; }
    uint32_t getResourceOutputCount() const { return static_cast<uint32_t>(resourceOutputs.size()); }
    uint32_t getInputCount() const { return static_cast<uint32_t>(inputs.size()); }
    uint32_t getFirstInputSlot() const { return attachmentOutputCount + getResourceOutputCount(); }
    uint32_t getSlotCount() const { return static_cast<uint32_t>(connections.size()); }
    bool isSlotConnected(uint32_t slot) const { return slot < connections.size() && connections[slot]; }

    uint32_t type; // NodeType
    uint32_t attachmentOutputCount = 0;
    uint32_t formats[MaxAttachmentOutputs] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<ResourceOutputDesc> resourceOutputs;
    std::vector<InputSlotDesc> inputs;
    std::vector<Attachment*> connections; // one per slot, null when unconnected
    std::vector<Attachment> attachments;  // one per slot (a graph texture has one)
    bool visiting = false;
    bool visited = false;
    int64_t orderIndex = -1; // position in the sorted node list

  protected:
    // Sizes connections and attachments for the slots described by the declarations.
    void buildSlots();
};

class GraphicsPass : public RenderGraphNode
{
  public:
    GraphicsPass(Stage* owner, const GraphicsPassDesc& desc, uint32_t inputCount,
                 const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                 const ResourceOutputDesc* resourceOutputDescs);
    Stage* stage;
};

class ComputePass : public RenderGraphNode
{
  public:
    ComputePass(Stage* owner, uint32_t inputCount, const InputSlotDesc* inputDescs,
                uint32_t resourceOutputCount, const ResourceOutputDesc* resourceOutputDescs);
    Stage* stage;
};

// An image owned by the graph that passes render into layer by layer or level by level.
// Slot s stands for layer s / mips and mip level s % mips; its one attachment (kind GraphTexture)
// gives consumers the whole texture. width and height are the node's own fields.
class GraphTexture : public RenderGraphNode
{
  public:
    GraphTexture(uint32_t kind, uint32_t format, uint32_t width, uint32_t height, uint32_t depth,
                 uint32_t layers, uint32_t mips);
    uint32_t kind;   // ImageKind
    uint32_t format; // PixelFormat
    uint32_t depth;
    uint32_t layers;
    uint32_t mips;
};

// A back-end hook of an external target: called with the back end's argument record and its own
// user value; what the argument and the result are is the back end's contract with the target.
using TargetHookFunction = void* (*)(void* argument, void* user);

struct TargetHook
{
    TargetHookFunction function = nullptr;
    void* user = nullptr;
};

// A node made outside the graph (by the presenter), added with addNode. Its slots are inputs of
// slot kind PresentedImage; each has an image-usage word that the analysis adds to what feeds it.
class ExternalTarget : public RenderGraphNode
{
  public:
    ExternalTarget();
    void setSlotCount(uint32_t count);
    void addSlotUsage(uint32_t slot, uint32_t imageUsageBits);

    TargetHook create;               // once, at compilation
    TargetHook acquire;              // each frame end, before the frame's work is gathered
    TargetHook record;               // then, to add the target's own work after the graph's
    TargetHook present;              // after the frame's submission
    TargetHook destroy;              // when the graph that holds the target is destroyed
    std::vector<uint32_t> slotUsage; // ImageUsage bits per slot
};

// A unit of parallel recording: its callback and the nodes made in it (owned, creation order).
class Stage
{
  public:
    explicit Stage(RenderGraph* owner);
    virtual ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void setCallback(StageCallback function, void* user);
    GraphicsPass* createGraphicsPass(const GraphicsPassDesc& desc, uint32_t inputCount,
                                     const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                     const ResourceOutputDesc* resourceOutputDescs);
    ComputePass* createComputePass(uint32_t inputCount, const InputSlotDesc* inputDescs,
                                   uint32_t resourceOutputCount,
                                   const ResourceOutputDesc* resourceOutputDescs);
    GraphTexture* createGraphTexture(uint32_t kind, uint32_t format, uint32_t width, uint32_t height,
                                     uint32_t depth, uint32_t layers, uint32_t mips);

    StageCallback callback = nullptr;
    void* userData = nullptr;
    std::vector<RenderGraphNode*> nodes;
    RenderGraph* graph;

  protected:
    // The back end's pass classes.
    virtual GraphicsPass* newGraphicsPass(const GraphicsPassDesc& desc, uint32_t inputCount,
                                          const InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                          const ResourceOutputDesc* resourceOutputDescs) = 0;
    virtual ComputePass* newComputePass(uint32_t inputCount, const InputSlotDesc* inputDescs,
                                        uint32_t resourceOutputCount,
                                        const ResourceOutputDesc* resourceOutputDescs) = 0;
};

// The frame graph of a queue. Owns its stages (with their nodes) and constants; external targets
// stay their maker's.
class RenderGraph
{
  public:
    explicit RenderGraph(uint32_t useCommandStreamsFlags);
    virtual ~RenderGraph();
    RenderGraph(const RenderGraph&) = delete;
    RenderGraph& operator=(const RenderGraph&) = delete;

    Stage* createStage();
    void addNode(RenderGraphNode* node);
    Attachment* createConstantColor(float r, float g, float b, float a);
    Attachment* createConstantColorUint(uint32_t r, uint32_t g, uint32_t b, uint32_t a);

    // Every node of every stage: stages in creation order, each stage's nodes in creation order.
    std::vector<RenderGraphNode*> collectNodes() const;
    // Sorts collectNodes() into sortedNodes. False (with an Error line) when the graph has a cycle.
    bool sortNodes();
    // Deletes the stages with their nodes and the constants, and disconnects the external targets
    // so they can join the next graph. Safe to call more than once; the destructor calls it too.
    void releaseModel();

    bool usesCommandStreams() const { return (useCommandStreams & 1u) != 0; }

    std::vector<RenderGraphNode*> externalTargets; // in the order addNode added them
    RenderGraphNode outputNode;                    // type 0, one PresentedImage input; never sorted
    std::vector<Attachment*> constants;            // creation order
    std::vector<Stage*> stages;                    // creation order
    std::vector<RenderGraphNode*> sortedNodes;     // filled by sortNodes()
    uint32_t useCommandStreams;

  protected:
    // The back end's stage class.
    virtual Stage* newStage() = 0;
};

} // namespace gfx
