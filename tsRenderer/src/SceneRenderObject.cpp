/*
 * Keeps the scene's items in parallel per-item arrays that proxies fill through static callbacks,
 * with the object passed as context. init must run first. attach rebuilds the render sets when the
 * view count changes, making one element per item and material, grouped by the material's
 * render-set id, each pointing into those arrays. commitRenderSets and detach queue the sets'
 * addition and removal. Each update turns queued transforms into world bounds, marks those items
 * changed, culls, and writes item records when they exist.
 */
#include "SceneRenderObject.h"

#include "RenderObjectRecords.h"
#include "RenderSet.h"
#include "Renderer.h"
#include "ResourceRegistry.h"

#include <cstring>
#include <unordered_map>

SceneRenderObject::SceneRenderObject(Renderer* owner)
    : RenderObject(SceneKind, owner), uniformBuffers(owner->getRegistry())
{
}

SceneRenderObject::~SceneRenderObject()
{
    deleteRenderSets();
}

// Each array gets one entry per item. Rebuilt sets point into these arrays, so resizing them after
// a rebuild would leave those pointers dangling.
void SceneRenderObject::init(uint64_t itemCount, bool first, bool second)
{
    firstFlag = first;
    secondFlag = second;
    transforms.resize(itemCount);
    localBounds.assign(itemCount, {0.0f, 0.0f, 0.0f, 0.0f});
    worldBounds.assign(itemCount, {0.0f, 0.0f, 0.0f, 0.0f});
    visibility.assign(itemCount, 0);
    changed.assign(itemCount, 0);
    meshes.assign(itemCount, nullptr);
    materials.resize(itemCount);
    transformQueue.reserve(itemCount);
    const RenderProxyCallbacks callbacks{&onTransform, &onVisibility, &onMesh, &onMaterials, this};
    proxies.reserve(itemCount);
    for (uint64_t i = 0; i < itemCount; ++i)
        proxies.emplace_back(callbacks, i);
}

void SceneRenderObject::onTransform(RenderProxy* proxy, const float* matrix, void* context)
{
    auto* self = static_cast<SceneRenderObject*>(context);
    std::memcpy(self->transforms[proxy->itemIndex].m, matrix, sizeof(Mat4));
    // Only the first call since the last update queues the item, so the queue holds each index
    // once. update clears the bit again.
    if (proxy->dirtyBits == 0)
    {
        proxy->dirtyBits = 1;
        self->transformQueue.push_back(proxy->itemIndex);
    }
}

void SceneRenderObject::onVisibility(RenderProxy* proxy, bool visible, void* context)
{
    setVisibleBit(static_cast<SceneRenderObject*>(context)->visibility[proxy->itemIndex], visible);
}

void SceneRenderObject::onMesh(RenderProxy* proxy, ts::Mesh* mesh, void* context)
{
    static_cast<SceneRenderObject*>(context)->meshes[proxy->itemIndex] = mesh;
}

void SceneRenderObject::onMaterials(RenderProxy* proxy, ts::Material* const* list, uint64_t count,
                                    void* context)
{
    static_cast<SceneRenderObject*>(context)->materials[proxy->itemIndex].assign(list, list + count);
}

void SceneRenderObject::attach(uint64_t views)
{
    if (views != viewCount)
    {
        // Resized before the rebuild because the new sets take the address of viewRecords'
        // storage.
        uniformBuffers.resize(proxies.size(), views);
        deleteRenderSets();
        rebuildRenderSets();
        viewCount = views;
    }
    commitPending = true;
}

void SceneRenderObject::rebuildRenderSets()
{
    std::unordered_map<uint64_t, std::vector<RenderElement>> elementsById;
    for (uint64_t i = 0; i < proxies.size(); ++i)
    {
        // An item whose mesh could not be loaded has nothing to draw.
        if (!meshes[i])
            continue;
        // The mesh's bounding sphere, four floats, becomes the item's local bounds, which update
        // transforms into world space.
        std::memcpy(localBounds[i].data(), meshes[i]->getBoundingSphere(), sizeof(float) * 4);
        for (ts::Material* material : materials[i])
        {
            RenderElement element;
            element.transform = transforms[i].m;
            element.bounds = worldBounds[i].data();
            element.mesh = meshes[i];
            element.material = material;
            element.objectRecordIndex = static_cast<uint32_t>(i);
            element.viewRecordIndex = static_cast<uint32_t>(i);
            element.visibility = &visibility[i];
            element.changed = &changed[i];
            // An item with two materials, of render-set ids 3 and 7, gives one element in each of
            // those two sets.
            elementsById[material->renderSetId].push_back(element);
        }
    }
    // The first flag gives 5 (bits 0 and 2), otherwise 1; the second flag adds bit 1, so both give
    // 7 and neither gives 1.
    const uint32_t flags = (firstFlag ? 5u : 1u) | (secondFlag ? 2u : 0u);
    for (const auto& [id, elements] : elementsById)
    {
        renderSets.push_back(new RenderSet(id, ownerTag, elements.size(), elements.data(),
                                           &uniformBuffers.objectRecords, uniformBuffers.viewRecords.data(),
                                           flags));
    }
    setsBuilt = true;
}

void SceneRenderObject::deleteRenderSets()
{
    for (RenderSet* set : renderSets)
        delete set;
    renderSets.clear();
    setsBuilt = false;
}

void SceneRenderObject::commitRenderSets()
{
    for (RenderSet* set : renderSets)
        queueRenderSetAdded(set);
    registered = true;
    commitPending = false;
}

void SceneRenderObject::detach()
{
    for (RenderSet* set : renderSets)
        queueRenderSetRemoved(set);
    registered = false;
}

void SceneRenderObject::releaseGpuResources()
{
    uniformBuffers.release();
    deleteRenderSets();
}

void SceneRenderObject::update(const FrameConstants* views, uint64_t count)
{
    // Cleared first, so changed marks only items whose transform was applied in this update.
    std::fill(changed.begin(), changed.end(), 0u);
    for (uint64_t i : transformQueue)
    {
        transformBoundingSphere(transforms[i], localBounds[i].data(), worldBounds[i].data());
        proxies[i].dirtyBits &= ~1u;
        changed[i] = 1;
    }
    transformQueue.clear();
    // Runs after the loop so culling tests this update's world bounds.
    cullItems(views, count, worldBounds.data(), proxies.size(), visibility.data());
    if (uniformBuffers.objectRecordsExist)
        writeItemRecords(renderer->getRegistry()->getDevice(), uniformBuffers, views, transforms.data(),
                         proxies.size());
}
