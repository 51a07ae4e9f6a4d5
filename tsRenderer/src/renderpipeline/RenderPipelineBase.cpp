/*
 * Owns a pipeline's stages, where each stage is one graph stage that runs its routines in order.
 * init makes the resource pool and then calls build; addStage passes each routine a shared init
 * context and records it by name. createPipelines allocates the pool before each routine makes its
 * pipelines. Each frame, updateFrame updates shared data and then the routines, and the graph
 * later calls executeStage, which runs them. release undoes everything and leaves the pipeline
 * ready for another init.
 */
#include "renderpipeline/RenderPipelineBase.h"

#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"
#include "gfx/Gfx.h"
#include "scene/FrameConstants.h"

namespace
{

// A routine's id in the connection messages: the address of its name text, low 32 bits.
int routineId(const RenderRoutine* routine)
{
    // The name text's address cut to 32 bits; it matches across messages within one run only.
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(routine->getName())));
}

void logDestinationRefused(ConnectionSemantic semantic, uint32_t index, const RenderRoutine* dst)
{
    Logger::instance().log(
        LogLevel::FatalError, 2048,
        "RenderRoutine dependency failed! Incorrect destination connection for semantic %d at "
        "index %d for routine with id %d",
        static_cast<int>(semantic), static_cast<int>(index), routineId(dst));
}

} // namespace

RenderPipelineBase::RenderPipelineBase(uint32_t width, uint32_t height) : width(width), height(height) {}

// Routines are deleted here without release being called. After release() the list is empty, so
// nothing is deleted twice.
RenderPipelineBase::~RenderPipelineBase()
{
    // A pipeline destroyed with a frame still built gives its routines back all the same.
    for (PipelineStage* stage : stages)
    {
        for (RenderRoutine* routine : stage->routines)
            delete routine;
        delete stage;
    }
}

void RenderPipelineBase::init(const RendererContext& context)
{
    // The pool and renderer are set before build, because addStage copies them into every
    // routine's context.
    graph = context.graph;
    renderer = context.renderer;
    pool = renderer->getRegistry()->createResourcePool();
    build();
}

void RenderPipelineBase::createPipelines()
{
    // Allocation comes after every routine's init, which ran through addStage during build.
    pool->allocate();
    for (PipelineStage* stage : stages)
        for (RenderRoutine* routine : stage->routines)
            routine->createPipelines(sharedData);
}

void RenderPipelineBase::release()
{
    for (PipelineStage* stage : stages)
    {
        for (RenderRoutine* routine : stage->routines)
        {
            // release runs before delete so a routine can give back what it made.
            routine->release();
            delete routine;
        }
        delete stage;
    }
    stages.clear();
    graph = nullptr;
    sharedData.clear();
    routines.clear();
    renderSetConsumers.clear();
    // The check lets release run on a pipeline whose init never ran, or run twice.
    if (pool)
    {
        pool->release();
        renderer->getRegistry()->destroyResourcePool(pool);
        pool = nullptr;
    }
}

void RenderPipelineBase::updateSharedData(const ViewList&) {}

RenderRoutine* RenderPipelineBase::findRoutine(const char* name) const
{
    auto it = routines.find(name);
    return it == routines.end() ? nullptr : it->second;
}

void RenderPipelineBase::addStage(uint64_t count, RenderRoutine* const* stageRoutines)
{
    auto* record = new PipelineStage;
    // The graph stage is made first, because the context hands it to each routine.
    record->stage = gfx::createStage(graph);
    record->routines.reserve(count);
    RoutineInitContext context;
    context.renderer = renderer;
    context.pipeline = this;
    context.sharedData = &sharedData;
    context.pool = pool;
    context.graph = graph;
    context.stage = record->stage;
    context.width = width;
    context.height = height;
    context.shadowMapCount = shadowMapCount;
    context.lightDataFlags = lightDataFlags;
    // Needs viewIndices to be non-empty; every routine gets the first view.
    context.viewIndex = viewIndices.front();
    for (uint64_t i = 0; i < count; ++i)
    {
        RenderRoutine* routine = stageRoutines[i];
        routine->init(context);
        record->routines.push_back(routine);
        // A later routine with the same name replaces the earlier one in findRoutine, although
        // both stay in the stage.
        routines[routine->getName()] = routine;
    }
    // The callback gets the record itself, which must live until release or the destructor deletes
    // it.
    gfx::setStageCallback(record->stage, executeStage, record);
    stages.push_back(record);
}

void RenderPipelineBase::addRoutine(RenderRoutine* routine)
{
    addStage(1, &routine);
}

void RenderPipelineBase::connect(RenderRoutine* src, ConnectionSemantic srcSemantic, uint32_t srcIndex,
                                 RenderRoutine* dst, ConnectionSemantic dstSemantic, uint32_t dstIndex)
{
    // A null output is logged as a FatalError, and the destination is never asked.
    gfx::Attachment* attachment = src->getOutputConnection(RoutineConnection{srcSemantic, srcIndex});
    if (!attachment)
    {
        Logger::instance().log(
            LogLevel::FatalError, 2048,
            "RenderRoutine dependency failed! Incorrect output connection for semantic %d at "
            "index %d for routine with id %d",
            static_cast<int>(srcSemantic), static_cast<int>(srcIndex), routineId(dst));
        return;
    }
    if (!dst->setInputConnection(RoutineConnection{dstSemantic, dstIndex}, attachment))
        logDestinationRefused(dstSemantic, dstIndex, dst);
}

void RenderPipelineBase::connect(RenderRoutine* src, ConnectionSemantic srcSemantic, RenderRoutine* dst,
                                 ConnectionSemantic dstSemantic)
{
    // Index 0 on both sides.
    connect(src, srcSemantic, 0, dst, dstSemantic, 0);
}

void RenderPipelineBase::setInput(gfx::Attachment* attachment, RenderRoutine* dst,
                                  ConnectionSemantic semantic, uint32_t index)
{
    if (!dst->setInputConnection(RoutineConnection{semantic, index}, attachment))
        logDestinationRefused(semantic, index, dst);
}

void RenderPipelineBase::registerRenderSetConsumer(RenderSetConsumer* consumer, const char* renderSetName)
{
    // A consumer registered twice for one set name gets each change twice.
    renderSetConsumers[ts::ResourceRegistry::getRenderSetId(renderSetName)].push_back(consumer);
}

void RenderPipelineBase::dispatchRenderSetChanges(const RenderSetChanges& changes)
{
    const auto deliver = [this](const RenderSetChange* list, uint64_t count, bool added)
    {
        for (uint64_t i = 0; i < count; ++i)
        {
            auto it = renderSetConsumers.find(list[i].renderSetId);
            if (it == renderSetConsumers.end())
                continue;
            for (RenderSetConsumer* consumer : it->second)
            {
                if (added)
                    consumer->onRenderSetsAdded(list[i].count, list[i].sets);
                else
                    consumer->onRenderSetsRemoved(list[i].count, list[i].sets);
            }
        }
    };
    // Removals are delivered before additions.
    deliver(changes.removed, changes.removedCount, false);
    deliver(changes.added, changes.addedCount, true);
}

void RenderPipelineBase::updateFrame(const FrameConstants* views, uint64_t)
{
    viewList.clear();
    // Each index in viewIndices must be valid in views; the list is rebuilt every frame.
    for (uint64_t index : viewIndices)
        viewList.push_back(&views[index]);
    const ViewList list{viewList.data(), viewIndices.size()};
    // Shared data is updated before the routines, so their update sees this frame's values.
    updateSharedData(list);
    for (PipelineStage* stage : stages)
    {
        for (RenderRoutine* routine : stage->routines)
            routine->update(list);
        // Counts updates per stage; executeStage compares it with the last frame it ran.
        ++stage->frameCounter;
    }
}

void RenderPipelineBase::executeStage(void* user)
{
    auto* stage = static_cast<PipelineStage*>(user);
    // Equal counts mean execute already ran since the last update. This is logged as a FatalError,
    // but the routines still run.
    if (static_cast<int64_t>(stage->frameCounter) == stage->lastExecutedFrame)
        Logger::instance().log(
            LogLevel::FatalError, 2048,
            "RenderPipelineBase: Stage callback invoked (execute called) more than once within "
            "the same update frame. Undefined behavior.");
    stage->lastExecutedFrame = static_cast<int64_t>(stage->frameCounter);
    for (RenderRoutine* routine : stage->routines)
        routine->execute();
}
