#pragma once

// Which outputs of a sorted frame graph need a resource of their own, which write into one made
// elsewhere, the usage bits of each resource, the order in which nodes touch it and how long it
// lives. Both back ends build their compiled graph on this; it knows nothing of a graphics API.

#include "gfx/RenderGraph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx
{

namespace ResourceType
{
enum Value : uint32_t
{
    Image = 0,
    Buffer = 1
};
}

constexpr uint64_t UnassignedResource = ~uint64_t{0};

// The resource an output slot names.
struct OutputBinding
{
    uint64_t resourceIndex = UnassignedResource;
    uint32_t resourceType = ResourceType::Image;
    bool subRange = false; // names one layer and level of a graph texture
    uint64_t layer = 0;
    uint64_t reserved = 0;
    uint64_t mipLevel = 0;
};

struct GraphBuffer
{
    uint32_t usage; // BufferUsage bits
    uint64_t size;
};

struct GraphImage
{
    uint32_t kind;   // ImageKind
    uint32_t format; // PixelFormat
    uint64_t width;
    uint64_t height;
    uint64_t layers;
    uint64_t mips;
    uint64_t depth;
    uint32_t usage; // ImageUsage bits
};

struct ResourceUsage
{
    uint64_t node; // order index
    uint64_t slot;
    uint32_t kind;   // SlotKind of an input, AttachmentKind of an output (7 for an attachment output)
    uint32_t access; // AccessKind bits
    uint32_t stages; // ShaderStage bits
    const OutputBinding* binding;
};

struct ResourceLifetime
{
    uint64_t firstNode;
    uint64_t lastNode;
    uint64_t resourceIndex;
    bool lastUseFeedsOthers; // the attachment of the last usage's slot has a consumer
};

// Appends the nodes to out so that every node follows the producers of whatever its slots are
// connected to, and stores each node's order index. Independent nodes keep their input order.
// A cycle is reported with an Error line and yields false; out then holds a partial order.
bool sortRenderGraph(RenderGraphNode* const* nodes, uint64_t count, std::vector<RenderGraphNode*>& out);
// The recursive step of the sort; false when a cycle runs through the node.
bool visitRenderGraphNode(RenderGraphNode* node, std::vector<RenderGraphNode*>& out);

class RenderGraphResources
{
  public:
    RenderGraphResources(RenderGraphNode* const* sortedNodes, uint64_t count);
    virtual ~RenderGraphResources();

    // The whole analysis: the three steps in their order, then the external targets' usages.
    void analyse(RenderGraphNode* const* targets, uint64_t targetCount);

    // The three steps, called in this order.
    void assignResources();
    void collectUsages();
    void computeLifetimes();

    // ORs each external target's declared slot usage into the image that feeds the slot.
    void addTargetUsages(RenderGraphNode* const* targets, uint64_t count);

    const std::vector<OutputBinding>& getNodeBindings(uint64_t node) const { return nodeBindings[node]; }
    uint64_t getBufferCount() const { return buffers.size(); }
    uint64_t getImageCount() const { return images.size(); }
    const GraphBuffer& getBuffer(uint64_t i) const { return buffers[i]; }
    const GraphImage& getImage(uint64_t i) const { return images[i]; }
    const std::vector<ResourceUsage>& getBufferUsages(uint64_t i) const { return bufferUsages[i]; }
    const std::vector<ResourceUsage>& getImageUsages(uint64_t i) const { return imageUsages[i]; }
    const ResourceLifetime& getBufferLifetime(uint64_t i) const { return bufferLifetimes[i]; }
    const ResourceLifetime& getImageLifetime(uint64_t i) const { return imageLifetimes[i]; }
    RenderGraphNode* const* getSortedNodes() const { return sortedNodes; }
    uint64_t getSortedNodeCount() const { return sortedNodeCount; }

    // How an Error line names a resource the device refused ("the frame's 1280x720 render target of
    // pixel format 41", "the frame's buffer of 1048576 bytes").
    std::string describeImage(uint64_t i) const;
    std::string describeBuffer(uint64_t i) const;
    // The passes bind each buffer whole: why a device whose storage and uniform bindings reach that
    // many bytes cannot bind buffer i, empty when it can.
    std::string bufferBindingRefusal(uint64_t i, uint64_t storageRange, uint64_t uniformRange) const;
    // An Error line "The device refused <what>: <why>"; false, for the caller to pass on.
    static bool refuse(const std::string& what, const std::string& why);

    // Empties the buffers, the images and the node bindings (usages and lifetimes stay).
    void clear();

  protected:
    void assignGraphTexture(GraphTexture* texture);
    void assignAttachmentOutputs(RenderGraphNode* node);
    void assignResourceOutputs(RenderGraphNode* node);
    void accumulateInputUsage(RenderGraphNode* node);
    // The binding that names the resource behind an attachment; null for a constant, an attachment
    // without a sorted producer, or one that is not an output of its producer.
    OutputBinding* producerBinding(const Attachment* attachment);
    void addUsage(const OutputBinding& binding, const ResourceUsage& usage);

    std::vector<std::vector<OutputBinding>> nodeBindings;
    std::vector<GraphBuffer> buffers;
    std::vector<GraphImage> images;
    std::vector<std::vector<ResourceUsage>> bufferUsages;
    std::vector<std::vector<ResourceUsage>> imageUsages;
    std::vector<ResourceLifetime> imageLifetimes;
    std::vector<ResourceLifetime> bufferLifetimes;
    RenderGraphNode* const* sortedNodes;
    uint64_t sortedNodeCount;
};

} // namespace gfx
