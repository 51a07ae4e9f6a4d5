#pragma once

// The render pipeline as a list of stages, each one gfx::Stage of the frame graph (a unit of
// parallel recording) running its routines in a fixed order. The base owns the routines, wires
// one routine's outputs to another's inputs, routes render-set changes to the routines that draw
// them and keeps the shared records through which routines exchange GPU buffers. Subclasses build
// the routine chain in build().

#include "RenderPipeline.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/SharedData.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gfx
{
class RenderGraph;
class Stage;
struct Attachment;
} // namespace gfx
namespace ts
{
class ResourcePool;
}

struct PipelineStage
{
    gfx::Stage* stage = nullptr;
    std::vector<RenderRoutine*> routines; // in run order; owned
    uint64_t frameCounter = 0;            // updates seen
    int64_t lastExecutedFrame = -1;       // frameCounter at the last stage callback
};

class RenderPipelineBase : public RenderPipeline
{
  public:
    RenderPipelineBase(uint32_t width, uint32_t height);
    ~RenderPipelineBase() override;

    void init(const RendererContext& context) override;
    void createPipelines() override;
    void release() override;
    void dispatchRenderSetChanges(const RenderSetChanges& changes) override;
    void updateFrame(const FrameConstants* views, uint64_t viewCount) override;

    // Per-frame shared data of the subclass, before any routine's update.
    virtual void updateSharedData(const ViewList& views);
    // Creates the routines, sets their parameters, adds the stages, registers render-set consumers
    // and makes the connections.
    virtual void build() = 0;

    // Null when the pipeline holds no routine of that name.
    RenderRoutine* findRoutine(const char* name) const;

    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    const std::vector<PipelineStage*>& getStages() const { return stages; }
    SharedDataMap& getSharedData() { return sharedData; }

    // The stage callback the graph runs once per frame for each stage.
    static void executeStage(void* stage);

  protected:
    // One new stage running the routines in array order; the pipeline takes them over.
    void addStage(uint64_t count, RenderRoutine* const* stageRoutines);
    void addRoutine(RenderRoutine* routine);
    // Feeds src's output into dst's input; a refused side is logged and the edge left out.
    void connect(RenderRoutine* src, ConnectionSemantic srcSemantic, uint32_t srcIndex, RenderRoutine* dst,
                 ConnectionSemantic dstSemantic, uint32_t dstIndex);
    void connect(RenderRoutine* src, ConnectionSemantic srcSemantic, RenderRoutine* dst,
                 ConnectionSemantic dstSemantic);
    // Feeds an attachment no routine made (such as a constant clear colour) into dst's input.
    void setInput(gfx::Attachment* attachment, RenderRoutine* dst, ConnectionSemantic semantic,
                  uint32_t index);
    void registerRenderSetConsumer(RenderSetConsumer* consumer, const char* renderSetName);

    gfx::RenderGraph* getGraph() const { return graph; }
    Renderer* getRenderer() const { return renderer; }
    ts::ResourcePool* getPool() const { return pool; }

    uint32_t shadowMapCount = 0;
    uint32_t lightDataFlags = 0;
    // By getName(); not owning: the stages own the routines. Emptied by release.
    std::unordered_map<std::string, RenderRoutine*> routines;

  private:
    std::vector<PipelineStage*> stages;
    std::unordered_map<uint64_t, std::vector<RenderSetConsumer*>> renderSetConsumers;
    std::vector<uint64_t> viewIndices{0};
    std::vector<const FrameConstants*> viewList;
    gfx::RenderGraph* graph = nullptr;
    Renderer* renderer = nullptr;
    uint32_t width;
    uint32_t height;
    SharedDataMap sharedData;
    ts::ResourcePool* pool = nullptr;
};
