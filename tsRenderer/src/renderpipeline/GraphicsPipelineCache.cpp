/*
 * Returns the cached pipeline for an effect and topology, or creates it in the cache's pass the
 * first time that pair is asked for. Only the creation step holds the shared first-use lock; the
 * map lookup and insert do not. release destroys every pipeline and shrinks the map.
 */
#include "renderpipeline/GraphicsPipelineCache.h"

#include "Effect.h"
#include "Mesh.h"
#include "RoutinePass.h"
#include "renderpipeline/RoutineBindingSet.h"

gfx::GraphicsPipeline* GraphicsPipelineCache::getPipeline(ts::Effect* effect,
                                                          const RoutineEffectBinding& binding,
                                                          const RenderElement& first)
{
    // Keyed by the effect's address and the topology of the batch's first element only.
    const RenderBatchKey key{reinterpret_cast<uint64_t>(effect), first.mesh->getTopology()};
    auto it = pipelines.find(key);
    if (it != pipelines.end())
        return it->second;
    gfx::GraphicsPipeline* pipeline = nullptr;
    {
        const std::lock_guard<std::mutex> guard(firstUseCreationLock());
        pipeline = createEffectPipeline(pass, *effect, binding.description, key.topology);
    }
    pipelines.emplace(key, pipeline);
    return pipeline;
}

void GraphicsPipelineCache::release()
{
    for (auto& [key, pipeline] : pipelines)
        gfx::destroyGraphicsPipeline(pass, pipeline);
    pipelines.clear();
    pipelines.rehash(8);
}
