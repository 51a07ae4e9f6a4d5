#pragma once

#include "RenderPipeline.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gfx
{
class RenderGraph;
struct Queue;
} // namespace gfx
namespace ts
{
class ResourceRegistry;
}
class DebugDraw;
class DynamicRenderObject;
class LightManager;
class RenderCommon;
class RenderObject;
class RenderOutput;
class RenderSet;
class SceneRenderObject;
struct FrameConstants;

// The engine's frame owner on the main thread: keeps the render objects and the lights, owns what
// every pipeline shares (the render common and the debug draw), builds the frame graph with the
// pipelines and outputs it is given, and once per frame hands the pipelines every light,
// render-object and render-set change at one point.
class Renderer
{
  public:
    Renderer(gfx::Queue* queue, ts::ResourceRegistry* registry);
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the render common; once only.
    void init();
    // Initialises the debug draw (made with the renderer) on this renderer.
    void setupDebugDraw();
    SceneRenderObject* createSceneRenderObject(uint64_t itemCount, bool firstFlag, bool secondFlag);
    DynamicRenderObject* createDynamicRenderObject(uint64_t capacity);
    // Detaches the object at once; it is deleted at the next update (or at shutdown).
    void destroyRenderObject(RenderObject* object);
    void activateRenderObjects();
    // False (after a FatalError line) when the graph does not compile: the frame is torn down again
    // and no graph runs, so nothing is measured or drawn on a half-built frame.
    bool buildFrame(RenderPipeline* const* pipelineList, uint64_t pipelineCount, uint64_t views,
                    RenderOutput* const* outputs, uint64_t outputCount, uint32_t useCommandStreams);
    void update(const FrameConstants* views, uint64_t count);
    void releaseFrame();
    void shutdown();

    void queueRenderSetAdded(RenderSet* set);
    void queueRenderSetRemoved(RenderSet* set);
    void flushRenderSetChanges();

    gfx::Queue* getQueue() const { return queue; }
    ts::ResourceRegistry* getRegistry() const { return registry; }
    LightManager* getLightManager() const { return lightManager; }
    // Null before init.
    RenderCommon* getRenderCommon() const { return renderCommon; }
    DebugDraw* getDebugDraw() const { return debugDraw; }
    gfx::RenderGraph* getGraph() const { return graph; }
    uint64_t getViewCount() const { return viewCount; }
    const std::vector<RenderObject*>& getPendingObjects() const { return pendingObjects; }
    const std::unordered_set<RenderObject*>& getActiveObjects() const { return activeObjects; }

  private:
    using RenderSetMap = std::unordered_map<uint64_t, std::vector<RenderSet*>>;

    void deleteQueuedRenderObjects();
    static void fillChanges(RenderSetMap& map, std::vector<RenderSetChange>& out);
    static uint64_t mapKey(const RenderSet* set);

    gfx::Queue* queue;
    std::vector<RenderObject*> pendingObjects;
    std::unordered_set<RenderObject*> activeObjects;
    std::vector<RenderObject*> deletionQueue;
    ts::ResourceRegistry* registry;
    RenderCommon* renderCommon = nullptr;
    LightManager* lightManager;
    DebugDraw* debugDraw;
    RenderSetMap addedSets;
    RenderSetMap removedSets;
    gfx::RenderGraph* graph = nullptr;
    std::vector<RenderPipeline*> pipelines;
    uint64_t viewCount = 0;
    // Refilled at every flush; kept so that a frame without changes allocates nothing.
    std::vector<RenderSetChange> addedChanges;
    std::vector<RenderSetChange> removedChanges;
};
