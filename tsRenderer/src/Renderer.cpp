/*
 * Moves render objects through three stages: pending until activation, active, then queued for
 * deletion. It collects render-set changes per id, hands them to the application's pipelines, and
 * builds and releases the frame graph around those pipelines. update works in a fixed order:
 * lights and debug draw, commits, one flush, post-flush work, deletions, object updates, pipeline
 * updates, then registry collection.
 */
#include "Renderer.h"

#include "DebugDraw.h"
#include "DynamicRenderObject.h"
#include "LightManager.h"
#include "RenderCommon.h"
#include "RenderOutput.h"
#include "RenderSet.h"
#include "ResourceRegistry.h"
#include "SceneRenderObject.h"
#include "app/Logger.h"
#include "gfx/Gfx.h"

#include <algorithm>

Renderer::Renderer(gfx::Queue* frameQueue, ts::ResourceRegistry* resourceRegistry)
    : queue(frameQueue), registry(resourceRegistry), lightManager(new LightManager), debugDraw(new DebugDraw)
{
}

Renderer::~Renderer()
{
    // What a renderer destroyed without its shutdown still owns is released here rather than leaked.
    delete debugDraw;
    if (renderCommon)
        renderCommon->release();
    delete renderCommon;
    // Pending and active objects join the deletion queue, so each gets releaseGpuResources before
    // delete; none is detached here.
    for (RenderObject* object : pendingObjects)
        deletionQueue.push_back(object);
    for (RenderObject* object : activeObjects)
        deletionQueue.push_back(object);
    pendingObjects.clear();
    activeObjects.clear();
    deleteQueuedRenderObjects();
    delete lightManager;
}

void Renderer::init()
{
    // A second init keeps the first RenderCommon.
    if (renderCommon)
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Renderer::init() called more than once");
        return;
    }
    renderCommon = new RenderCommon(this);
}

void Renderer::setupDebugDraw()
{
    debugDraw->init(this);
}

SceneRenderObject* Renderer::createSceneRenderObject(uint64_t itemCount, bool firstFlag, bool secondFlag)
{
    // The object waits in pendingObjects until activateRenderObjects attaches it.
    auto* object = new SceneRenderObject(this);
    object->init(itemCount, firstFlag, secondFlag);
    pendingObjects.push_back(object);
    return object;
}

DynamicRenderObject* Renderer::createDynamicRenderObject(uint64_t capacity)
{
    auto* object = new DynamicRenderObject(this);
    object->init(capacity);
    pendingObjects.push_back(object);
    return object;
}

void Renderer::destroyRenderObject(RenderObject* object)
{
    // Detaching queues the object's sets as removed. The next flush in update tells the pipelines,
    // and only after that flush is the object deleted.
    object->detach();
    deletionQueue.push_back(object);
    // Active objects are searched first; only an object that is not active is looked for among the
    // pending ones.
    if (activeObjects.erase(object) == 0)
    {
        auto it = std::find(pendingObjects.begin(), pendingObjects.end(), object);
        if (it != pendingObjects.end())
            pendingObjects.erase(it);
    }
}

void Renderer::activateRenderObjects()
{
    for (RenderObject* object : pendingObjects)
    {
        // Attach gets the view count of the last built frame, which is 0 before any build.
        object->attach(viewCount);
        activeObjects.insert(object);
    }
    pendingObjects.clear();
}

void Renderer::deleteQueuedRenderObjects()
{
    for (RenderObject* object : deletionQueue)
    {
        object->releaseGpuResources();
        delete object;
    }
    deletionQueue.clear();
}

uint64_t Renderer::mapKey(const RenderSet* set)
{
    // Only the low 32 bits key the maps, so ids 0x100000003 and 0x3 share one change entry.
    return set->id & 0xffffffffu;
}

void Renderer::queueRenderSetAdded(RenderSet* set)
{
    addedSets[mapKey(set)].push_back(set);
}

void Renderer::queueRenderSetRemoved(RenderSet* set)
{
    removedSets[mapKey(set)].push_back(set);
}

void Renderer::fillChanges(RenderSetMap& map, std::vector<RenderSetChange>& out)
{
    // The entries point into the maps' vectors, which stay in place until the clears after
    // dispatch.
    out.reserve(map.size());
    for (const auto& [id, sets] : map)
        out.push_back(RenderSetChange{id, sets.data(), sets.size()});
}

void Renderer::flushRenderSetChanges()
{
    fillChanges(addedSets, addedChanges);
    fillChanges(removedSets, removedChanges);
    // Pipelines hear only about real changes, but the maps are cleared either way.
    if (!addedChanges.empty() || !removedChanges.empty())
    {
        const RenderSetChanges changes{addedChanges.data(), addedChanges.size(), removedChanges.data(),
                                       removedChanges.size()};
        for (RenderPipeline* pipeline : pipelines)
            pipeline->dispatchRenderSetChanges(changes);
    }
    addedChanges.clear();
    removedChanges.clear();
    addedSets.clear();
    removedSets.clear();
}

bool Renderer::buildFrame(RenderPipeline* const* pipelineList, uint64_t pipelineCount, uint64_t views,
                          RenderOutput* const* outputs, uint64_t outputCount, uint32_t useCommandStreams)
{
    // Rebuilding first releases the old frame, which waits for the queue and detaches every active
    // object.
    if (graph)
        releaseFrame();
    graph = gfx::createRenderGraph(queue, useCommandStreams);
    gfx::setRenderGraph(queue, graph);
    for (uint64_t i = 0; i < outputCount; ++i)
        outputs[i]->addToGraph(graph);
    pipelines.assign(pipelineList, pipelineList + pipelineCount);
    const RendererContext context{graph, this};
    for (RenderPipeline* pipeline : pipelines)
        pipeline->init(context);
    if (!gfx::compileRenderGraph(graph))
    {
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "The frame graph does not compile: no frame is built.");
        // The pipelines made no GPU objects yet; the graph owns their stages and passes.
        for (RenderPipeline* pipeline : pipelines)
            pipeline->release();
        pipelines.clear();
        gfx::setRenderGraph(queue, nullptr);
        gfx::destroyRenderGraph(queue, graph);
        graph = nullptr;
        return false;
    }
    // GPU pipelines are made only once the graph has compiled.
    for (RenderPipeline* pipeline : pipelines)
        pipeline->createPipelines();
    // Every active object is attached again, also on the first build: objects activated before any
    // frame existed were attached with no views and the new pipelines have not seen their sets.
    for (RenderObject* object : activeObjects)
        object->attach(views);
    // viewCount is stored last; the attach calls above take views directly.
    viewCount = views;
    return true;
}

void Renderer::releaseFrame()
{
    // Without a frame there is no graph to tear down and no pipeline to tell.
    if (!graph)
        return;
    // The queue must be idle before anything is torn down.
    gfx::waitIdle(queue);
    // This first flush delivers changes queued earlier, so the second one carries only the detach
    // removals, and the pipelines hear them before release.
    flushRenderSetChanges();
    for (RenderObject* object : activeObjects)
        object->detach();
    flushRenderSetChanges();
    for (RenderPipeline* pipeline : pipelines)
        pipeline->release();
    pipelines.clear();
    gfx::setRenderGraph(queue, nullptr);
    gfx::destroyRenderGraph(queue, graph);
    graph = nullptr;
}

void Renderer::update(const FrameConstants* views, uint64_t count)
{
    lightManager->update();
    debugDraw->update();
    for (RenderObject* object : activeObjects)
    {
        if (object->commitPending)
            object->commitRenderSets();
    }
    flushRenderSetChanges();
    for (RenderObject* object : activeObjects)
    {
        if (object->postFlushPending)
            object->afterRenderSetFlush();
    }
    // By now the pipelines have heard the removed sets of every destroyed object.
    deleteQueuedRenderObjects();
    for (RenderObject* object : activeObjects)
        object->update(views, count);
    for (RenderPipeline* pipeline : pipelines)
        pipeline->updateFrame(views, count);
    registry->collectDestroyed();
}

void Renderer::shutdown()
{
    // The frame goes first, so pipelines destroy their passes while renderCommon still exists.
    releaseFrame();
    if (renderCommon)
    {
        renderCommon->release();
        delete renderCommon;
        renderCommon = nullptr;
    }
    delete lightManager;
    lightManager = nullptr;
    // Its render objects go through destroyRenderObject, into the deletion below.
    delete debugDraw;
    debugDraw = nullptr;
    // This deletes objects queued by destroy calls, including debug draw's; objects still active
    // or pending are left for the destructor.
    deleteQueuedRenderObjects();
}
