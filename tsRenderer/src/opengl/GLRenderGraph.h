#pragma once

// The OpenGL frame graph: stages whose callbacks run one after another on the context thread, passes
// that collect command lists, and what compilation makes once: GL textures (shared between images of
// equal description whose lifetimes do not overlap), buffers, framebuffers, the slots' views and the
// memory-barrier bits between passes. Each graphics pass starts every frame with its fixed list: its
// framebuffer, its clears and its render area.

#include "gfx/RenderGraph.h"
#include "gfx/RenderGraphResources.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLDevice.h"
#include "opengl/GLFrameGraph.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class GLRenderGraph;
struct GLGraphicsPipeline;
struct GLComputePipeline;

// A pass's lists of the frame: handed out in turn, rewound for reuse, never freed while the pass lives.
class GLCommandListPool
{
  public:
    GLCommandList* next();
    void reset() { used = 0; }

  private:
    std::vector<std::unique_ptr<GLCommandList>> lists;
    size_t used = 0;
};

// What a pass adds to the frame at replay: its lists in the order they were executed, then its barrier.
struct GLPassWork
{
    uint32_t barrierAfterNode = 0; // glMemoryBarrier bits after the node's lists
    uint32_t barrierPerDraw = 0;   // after every draw or dispatch recorded for the node
    GLCommandListPool pool;
    std::vector<const GLCommandList*> replayList;
};

class GLGraphicsPass : public gfx::GraphicsPass, public GLPassWork
{
  public:
    using gfx::GraphicsPass::GraphicsPass;
    ~GLGraphicsPass() override;

    uint32_t framebuffer = 0;      // of the attachment outputs
    uint32_t clearFramebuffer = 0; // of the resource outputs fed by constants
    GLCommandList fixedList;
    std::vector<GLGraphicsPipeline*> pipelines; // owned
};

class GLComputePass : public gfx::ComputePass, public GLPassWork
{
  public:
    using gfx::ComputePass::ComputePass;
    std::vector<GLComputePipeline*> pipelines; // listed; destroyComputePipeline frees them
};

// The pass's frame work; null for a node that is no pass.
GLPassWork* glPassWork(gfx::RenderGraphNode* node);

class GLStage : public gfx::Stage
{
  public:
    using gfx::Stage::Stage;

  protected:
    gfx::GraphicsPass* newGraphicsPass(const gfx::GraphicsPassDesc& desc, uint32_t inputCount,
                                       const gfx::InputSlotDesc* inputDescs, uint32_t resourceOutputCount,
                                       const gfx::ResourceOutputDesc* resourceOutputDescs) override;
    gfx::ComputePass* newComputePass(uint32_t inputCount, const gfx::InputSlotDesc* inputDescs,
                                     uint32_t resourceOutputCount,
                                     const gfx::ResourceOutputDesc* resourceOutputDescs) override;
};

// Free images of the graph by description, and every image the pool made.
class GLImagePool
{
  public:
    explicit GLImagePool(GLDevice* device) : device(device) {}
    ~GLImagePool();
    GLImagePool(const GLImagePool&) = delete;
    GLImagePool& operator=(const GLImagePool&) = delete;

    // A free image of an equal description, or a new one.
    gfx::Image* take(const gfx::GraphImage& desc);
    void giveBack(const gfx::GraphImage& desc, gfx::Image* image);
    uint64_t createdCount() const { return created.size(); }

  private:
    struct DescHash
    {
        size_t operator()(const gfx::GraphImage& desc) const;
    };
    struct DescEqual
    {
        bool operator()(const gfx::GraphImage& a, const gfx::GraphImage& b) const;
    };

    GLDevice* device;
    std::unordered_multimap<gfx::GraphImage, gfx::Image*, DescHash, DescEqual> freeImages;
    std::vector<gfx::Image*> created;
};

// The GL objects of one compilation, on the shared analysis.
class GLGraphObjects : public gfx::RenderGraphResources
{
  public:
    GLGraphObjects(GLDevice* device, gfx::RenderGraphNode* const* sortedNodes, uint64_t count);
    ~GLGraphObjects() override;

    // Analysis (with the targets' usages), framebuffer descriptions, barrier bits, then the GL objects
    // and the slots' values. False, after an Error line naming what the driver refused, when a
    // texture, a buffer or a framebuffer cannot be made as the frame needs it; nothing is made
    // when the textures or buffers are refused.
    bool build(gfx::RenderGraphNode* const* targets, uint64_t targetCount);

    std::vector<gfx::Image*> images;   // one per analysed image (shared GL objects)
    std::vector<gfx::Buffer*> buffers; // one per analysed buffer
    std::vector<std::vector<GLFramebufferAttachment>> framebufferDescs;
    std::vector<uint32_t> framebuffers; // per description
    struct NodeFramebuffers
    {
        int64_t attachments = -1;
        int64_t clears = -1;
    };
    std::vector<NodeFramebuffers> nodeFramebuffers; // per sorted node
    std::vector<gfx::ImageView*> views;             // made for slots; owned

  private:
    void describeFramebuffers();
    void computeBarriers();
    // Asks the driver, without making anything, whether it can hold every texture and bind every
    // buffer whole.
    bool resourcesFit() const;
    void createImages();
    bool createObjects();
    GLFramebufferAttachment framebufferAttachment(const gfx::OutputBinding& binding) const;

    GLDevice* device;
    GLImagePool pool;
};

class GLRenderGraph : public GLFrameGraph
{
  public:
    GLRenderGraph(GLDevice* device, uint32_t useCommandStreams);
    ~GLRenderGraph() override;

    bool compile();

    void resetFrame() override;
    void runStageCallbacks() override;
    void replay() override;
    void callFrameHooks() override;

    GLDevice* const device;
    std::unique_ptr<GLGraphObjects> objects;

  protected:
    gfx::Stage* newStage() override;

  private:
    void recordFixedList(GLGraphicsPass& pass);
};

// The device of the pass's graph.
GLDevice* glDeviceOf(const gfx::RenderGraphNode* pass);
