/*
 * Carries out the bookkeeping side of the recording back end: kind names for failure messages, a
 * teardown that reports leaks and frees each record, the frame loop, and the handle checks that
 * the gfx functions call. Each creation enters its handle and kind in the live map, and each
 * destruction is checked against that map through untrack, so a handle destroyed twice or never
 * made becomes a test failure. Frames advance only when a test calls beginFrame and endFrame, or
 * stepFrame. endFrame runs hooks and callbacks only for a graph that was set with setGraph and has
 * been compiled.
 */
#include "support/gfx_recording/RecordingBackend.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace gfxtest
{

// Gives the words used in failure messages; "object" covers a value outside the listed kinds.
const char* objectKindName(ObjectKind kind)
{
    switch (kind)
    {
    case ObjectKind::Buffer:
        return "buffer";
    case ObjectKind::Image:
        return "image";
    case ObjectKind::ImageView:
        return "image view";
    case ObjectKind::Sampler:
        return "sampler";
    case ObjectKind::ShaderModule:
        return "shader module";
    case ObjectKind::MemoryBlock:
        return "memory block";
    case ObjectKind::DescriptorSetLayout:
        return "descriptor-set layout";
    case ObjectKind::DescriptorPool:
        return "descriptor pool";
    case ObjectKind::DescriptorSet:
        return "descriptor set";
    case ObjectKind::IndirectDrawBuffer:
        return "indirect-draw buffer";
    case ObjectKind::RenderGraph:
        return "render graph";
    case ObjectKind::GraphicsPipeline:
        return "graphics pipeline";
    case ObjectKind::ComputePipeline:
        return "compute pipeline";
    }
    return "object";
}

RecordingBackend::RecordingBackend() : deviceHandle{this}, queueHandle{this} {}

namespace
{

// Objects reported here as graph-owned are left out of the leak report; a descriptor set is always
// left out, because its pool holds it.
bool isGraphOwned(const void* handle, ObjectKind kind)
{
    switch (kind)
    {
    case ObjectKind::Buffer:
        return static_cast<const gfx::Buffer*>(handle)->graphOwned;
    case ObjectKind::Image:
        return static_cast<const gfx::Image*>(handle)->graphOwned;
    case ObjectKind::ImageView:
        return static_cast<const gfx::ImageView*>(handle)->graphOwned;
    case ObjectKind::DescriptorSet:
        return true; // belongs to its pool
    default:
        return false;
    }
}

// Deletes through each kind's own type. Descriptor sets are skipped because the unique_ptrs of
// their pool own them, so deleting them here would free them a second time.
void deleteObject(void* handle, ObjectKind kind)
{
    switch (kind)
    {
    case ObjectKind::Buffer:
        delete static_cast<gfx::Buffer*>(handle);
        break;
    case ObjectKind::Image:
        delete static_cast<gfx::Image*>(handle);
        break;
    case ObjectKind::ImageView:
        delete static_cast<gfx::ImageView*>(handle);
        break;
    case ObjectKind::Sampler:
        delete static_cast<gfx::Sampler*>(handle);
        break;
    case ObjectKind::ShaderModule:
        delete static_cast<gfx::ShaderModule*>(handle);
        break;
    case ObjectKind::MemoryBlock:
        delete static_cast<gfx::MemoryBlock*>(handle);
        break;
    case ObjectKind::DescriptorSetLayout:
        delete static_cast<gfx::DescriptorSetLayout*>(handle);
        break;
    case ObjectKind::DescriptorPool:
        delete static_cast<gfx::DescriptorPool*>(handle);
        break;
    case ObjectKind::DescriptorSet:
        break; // freed with its pool
    case ObjectKind::IndirectDrawBuffer:
        delete static_cast<gfx::IndirectDrawBuffer*>(handle);
        break;
    case ObjectKind::RenderGraph:
        delete static_cast<RecordingRenderGraph*>(handle);
        break;
    case ObjectKind::GraphicsPipeline:
        delete static_cast<gfx::GraphicsPipeline*>(handle);
        break;
    case ObjectKind::ComputePipeline:
        delete static_cast<gfx::ComputePipeline*>(handle);
        break;
    }
}

} // namespace

RecordingBackend::~RecordingBackend()
{
    // The leak report runs before any deletion, because isGraphOwned reads fields of the live
    // records.
    for (const auto& [handle, kind] : live)
    {
        if (!isGraphOwned(handle, kind))
            ADD_FAILURE() << "gfx: " << objectKindName(kind) << " " << handle << " was never destroyed";
    }
    // Graphs first (they free what compilation made), then pools (their sets), then the rest.
    for (ObjectKind first : {ObjectKind::RenderGraph, ObjectKind::DescriptorPool})
    {
        // Handles are gathered first because erasing entries from live while iterating over it
        // would break the loop.
        std::vector<const void*> handles;
        for (const auto& [handle, kind] : live)
            if (kind == first)
                handles.push_back(handle);
        for (const void* handle : handles)
        {
            // Graphs and pools are erased from live as they go, so the final loop cannot delete
            // them a second time.
            deleteObject(const_cast<void*>(handle), first);
            live.erase(handle);
        }
    }
    // The rest are deleted without being erased; the map is destroyed along with the back end.
    for (const auto& [handle, kind] : live)
        deleteObject(const_cast<void*>(handle), kind);
}

void RecordingBackend::beginFrame()
{
    ++frames;
    // With three frames in flight, frames 1, 2, 3 and 4 get slots 1, 2, 0 and 1, so the first
    // frame uses slot 1, not 0.
    slot = static_cast<uint32_t>(frames % FramesInFlight);
    if (!graph)
        return;
    auto* recording = static_cast<RecordingRenderGraph*>(graph);
    // One-frame recordings of this slot are over; their lists go back to the pool.
    std::erase_if(recording->lists, [this](const std::unique_ptr<gfx::CommandList>& list)
                  { return !list->allFrames && list->frameSlot == slot; });
    // Each pass's executed record is cleared so that it holds only what the current frame
    // executes.
    for (gfx::RenderGraphNode* node : recording->sortedNodes)
    {
        if (node->type == gfx::NodeType::GraphicsPass)
            static_cast<RecordingGraphicsPass*>(node)->executed.clear();
        else if (node->type == gfx::NodeType::ComputePass)
            static_cast<RecordingComputePass*>(node)->executed.clear();
    }
}

void RecordingBackend::endFrame()
{
    // The call is logged before the graph check, so a test counts endFrame calls even when no
    // graph is set.
    logCall("endFrame", graph);
    if (!graph)
        return;
    if (!static_cast<RecordingRenderGraph*>(graph)->compiled)
    {
        ADD_FAILURE() << "gfx: the queue runs graph " << graph << ", which is not compiled";
        return;
    }
    auto call = [](const gfx::TargetHook& hook, void* argument)
    {
        if (hook.function)
            hook.function(argument, hook.user);
    };
    // Hooks are given a pointer to this local copy, not to the member, so a hook that writes
    // through it leaves the slot unchanged.
    uint32_t frameSlot = slot;
    // Every external target is acquired before any stage callback runs; all record hooks then run
    // before any present hook.
    for (gfx::RenderGraphNode* node : graph->externalTargets)
        call(static_cast<gfx::ExternalTarget*>(node)->acquire, &frameSlot);
    for (gfx::Stage* stage : graph->stages)
        if (stage->callback)
            stage->callback(stage->userData);
    for (gfx::RenderGraphNode* node : graph->externalTargets)
        call(static_cast<gfx::ExternalTarget*>(node)->record, &frameSlot);
    for (gfx::RenderGraphNode* node : graph->externalTargets)
        call(static_cast<gfx::ExternalTarget*>(node)->present, &frameSlot);
}

void RecordingBackend::stepFrame()
{
    beginFrame();
    endFrame();
}

size_t RecordingBackend::countCalls(const std::string& op) const
{
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&op](const LoggedCall& call) { return call.op == op; }));
}

size_t RecordingBackend::liveCount(ObjectKind kind) const
{
    return static_cast<size_t>(
        std::count_if(live.begin(), live.end(), [kind](const auto& entry) { return entry.second == kind; }));
}

bool RecordingBackend::expectLive(const void* handle, ObjectKind kind, const char* op) const
{
    const auto found = live.find(handle);
    if (found == live.end())
    {
        ADD_FAILURE() << "gfx::" << op << ": " << objectKindName(kind) << " " << handle
                      << " is not a live object (never made, or already destroyed)";
        return false;
    }
    // A handle that is live but of another kind fails too, naming both kinds.
    if (found->second != kind)
    {
        ADD_FAILURE() << "gfx::" << op << ": " << handle << " is a " << objectKindName(found->second)
                      << ", not a " << objectKindName(kind);
        return false;
    }
    return true;
}

bool RecordingBackend::untrack(const void* handle, ObjectKind kind, const char* op)
{
    if (!expectLive(handle, kind, op))
        return false;
    // The entry is erased only after the check passes, so a second destroy of the same handle
    // reports a failure and leaves the map as it was.
    live.erase(handle);
    return true;
}

bool RecordingBackend::expectUsable(const gfx::Buffer* buffer, const char* op) const
{
    if (!expectLive(buffer, ObjectKind::Buffer, op))
        return false;
    if (!buffer->memory)
    {
        // The message says which case applies: memoryFreed tells use after the memory was freed
        // apart from memory never bound.
        ADD_FAILURE() << "gfx::" << op << ": buffer " << buffer
                      << (buffer->memoryFreed ? " is used after its memory was freed"
                                              : " has no memory bound yet");
        return false;
    }
    return true;
}

uint8_t* sliceBytes(gfx::Buffer* buffer, uint32_t frameSlot)
{
    // Single-slice buffers always start at byte 0. For example, with sliceCount 3, sliceSize 256
    // and frame slot 2, the slice starts at byte 512.
    const uint32_t index = buffer->sliceCount > 1 ? frameSlot % buffer->sliceCount : 0;
    return buffer->bytes.data() + index * buffer->sliceSize;
}

} // namespace gfxtest
