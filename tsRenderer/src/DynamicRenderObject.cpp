/*
 * Keeps a fixed number of RenderProxy items whose per-item data sits in parallel arrays indexed by
 * itemIndex, with active items packed at the front. Proxy setters write through callbacks into
 * those arrays and mark the item dirty. commitRenderSets turns mesh and material changes into
 * elements of one RenderSet per render set id, and update then recomputes bounds, flags changed
 * transforms, culls and writes item records. update empties the dirty list, so commitRenderSets
 * has to run before it in a frame to see the same changes; attach rebuilds all registrations when
 * the view count changes.
 */
#include "DynamicRenderObject.h"

#include "RenderObjectRecords.h"
#include "RenderSet.h"
#include "Renderer.h"
#include "ResourceRegistry.h"

#include <cstring>
#include <utility>

DynamicRenderObject::DynamicRenderObject(Renderer* owner)
    : RenderObject(DynamicKind, owner), uniformBuffers(owner->getRegistry())
{
}

DynamicRenderObject::~DynamicRenderObject()
{
    for (RenderProxy* proxy : allItems)
        delete proxy;
    deleteRenderSets();
}

void DynamicRenderObject::init(uint64_t capacity)
{
    // Every per-index array is sized to capacity once; the item count never grows past it, and
    // acquireItem returns null when all are taken.
    allItems.reserve(capacity);
    activeItems.reserve(capacity);
    freeItems.reserve(capacity);
    dirtyItems.reserve(capacity);
    itemRecords.resize(capacity);
    visibility.assign(capacity, 0);
    transforms.resize(capacity);
    worldBounds.assign(capacity, {0.0f, 0.0f, 0.0f, 0.0f});
    changed.assign(capacity, 0);
    const RenderProxyCallbacks callbacks{&onTransform, &onVisibility, &onMesh, &onMaterials, this};
    for (uint64_t i = 0; i < capacity; ++i)
    {
        // Each proxy carries the callbacks with this object as context; its index is replaced
        // whenever it is acquired.
        auto* proxy = new RenderProxy(callbacks, i);
        allItems.push_back(proxy);
        freeItems.push_back(proxy);
    }
}

void DynamicRenderObject::markDirty(RenderProxy* proxy, uint32_t bits)
{
    // An item enters dirtyItems only when its bits go from none to some, so the list holds no
    // duplicates.
    if (proxy->dirtyBits == 0)
        dirtyItems.push_back(proxy);
    proxy->dirtyBits |= bits;
}

void DynamicRenderObject::onTransform(RenderProxy* proxy, const float* matrix, void* context)
{
    auto* self = static_cast<DynamicRenderObject*>(context);
    std::memcpy(self->transforms[proxy->itemIndex].m, matrix, sizeof(Mat4));
    // Bounds follow in the update; the render sets need no work.
    self->markDirty(proxy, TransformDirty);
}

void DynamicRenderObject::onVisibility(RenderProxy* proxy, bool visible, void* context)
{
    // No dirty mark is needed: the render set elements hold a pointer to this entry.
    setVisibleBit(static_cast<DynamicRenderObject*>(context)->visibility[proxy->itemIndex], visible);
}

void DynamicRenderObject::onMesh(RenderProxy* proxy, ts::Mesh* mesh, void* context)
{
    auto* self = static_cast<DynamicRenderObject*>(context);
    self->itemRecords[proxy->itemIndex].mesh = mesh;
    self->markDirty(proxy, MeshDirty);
    // Mesh and material changes alter which sets hold the item, so they also need a commit.
    self->commitPending = true;
}

void DynamicRenderObject::onMaterials(RenderProxy* proxy, ts::Material* const* list, uint64_t count,
                                      void* context)
{
    auto* self = static_cast<DynamicRenderObject*>(context);
    self->itemRecords[proxy->itemIndex].wantedMaterials.assign(list, list + count);
    self->markDirty(proxy, MaterialsDirty);
    self->commitPending = true;
}

RenderProxy* DynamicRenderObject::acquireItem()
{
    if (freeItems.empty())
        return nullptr;
    RenderProxy* proxy = freeItems.back();
    freeItems.pop_back();
    // The item takes the first index past the packed active range; all bits are set so its bounds
    // and registrations are rebuilt.
    proxy->itemIndex = activeItems.size();
    activeItems.push_back(proxy);
    markDirty(proxy, TransformDirty | MeshDirty | MaterialsDirty | MovedDirty);
    commitPending = true;
    return proxy;
}

void DynamicRenderObject::releaseItem(RenderProxy* proxy)
{
    // Swap-remove keeps indices 0 to count-1 active: releasing index 2 of 5 moves the item at 4 to
    // 2 and sends the released proxy to index 4.
    RenderProxy* last = activeItems.back();
    const uint64_t p = proxy->itemIndex;
    const uint64_t l = last->itemIndex;
    activeItems[p] = last;
    activeItems.pop_back();

    // Everything stored per index moves with its item.
    std::swap(itemRecords[p], itemRecords[l]);
    std::swap(transforms[p], transforms[l]);
    std::swap(visibility[p], visibility[l]);
    std::swap(worldBounds[p], worldBounds[l]);
    std::swap(changed[p], changed[l]);
    std::swap(proxy->itemIndex, last->itemIndex);

    // Each item is queued at most once; the moved item keeps its own pending bits and gains
    // MovedDirty.
    if (proxy->dirtyBits == 0)
        dirtyItems.push_back(proxy);
    if (last != proxy && last->dirtyBits == 0)
        dirtyItems.push_back(last);
    last->dirtyBits |= MovedDirty;
    // Assigned, not ORed, so commit unregisters the item and, finding no mesh, registers nothing.
    proxy->dirtyBits = MeshDirty | MaterialsDirty | MovedDirty;

    // The cleared record is the one now at the vacated last index; its registrations stay until
    // commit removes them.
    ItemRecord& record = itemRecords[proxy->itemIndex];
    record.wantedMaterials.clear();
    record.mesh = nullptr;
    freeItems.push_back(proxy);
    commitPending = true;
}

void DynamicRenderObject::attach(uint64_t viewCount)
{
    if (viewCount != uniformBuffers.viewCount)
    {
        // Registrations are dropped without removal because their sets are deleted next; marking
        // active items makes commit register them again in new sets.
        uniformBuffers.resize(allItems.size(), viewCount);
        for (ItemRecord& record : itemRecords)
            record.registrations.clear();
        deleteRenderSets();
        for (RenderProxy* proxy : activeItems)
            markDirty(proxy, MeshDirty | MaterialsDirty);
    }
    commitPending = true;
}

void DynamicRenderObject::detach()
{
    for (auto& [id, owned] : renderSets)
    {
        owned.registered = false;
        // The sets stay owned here; the next commitRenderSets queues them as added again.
        queueRenderSetRemoved(owned.set);
    }
}

RenderSet* DynamicRenderObject::getRenderSet(uint64_t renderSetId)
{
    OwnedSet& owned = renderSets[renderSetId];
    if (!owned.set)
    {
        // Created on first use for an id, sized for every item rather than only active ones, and
        // pointing at the uniform buffers' records.
        owned.set = new RenderSet(renderSetId, ownerTag, allItems.size(), &uniformBuffers.objectRecords,
                                  uniformBuffers.viewRecords.data(), 0);
    }
    return owned.set;
}

void DynamicRenderObject::unregisterItem(ItemRecord& record)
{
    for (const Registration& registration : record.registrations)
        registration.set->remove(registration.handle);
    record.registrations.clear();
}

void DynamicRenderObject::registerItem(uint64_t i)
{
    ItemRecord& record = itemRecords[i];
    // Elements always carry a mesh: the routines draw straight from it.
    if (!record.mesh)
        return;
    // One element per wanted material, in the set named by that material's render set id.
    for (ts::Material* material : record.wantedMaterials)
    {
        RenderSet* set = getRenderSet(material->renderSetId);
        const uint64_t handle =
            set->add(record.mesh, material, worldBounds[i].data(), transforms[i].m, &visibility[i],
                     &changed[i], static_cast<uint32_t>(i), static_cast<uint32_t>(i));
        // A full set has logged its message; keeping no registration means no later removal uses the
        // invalid handle.
        if (handle != RenderSet::InvalidHandle)
            record.registrations.push_back(Registration{handle, set});
    }
}

void DynamicRenderObject::commitRenderSets()
{
    for (RenderProxy* proxy : dirtyItems)
    {
        const uint64_t i = proxy->itemIndex;
        ItemRecord& record = itemRecords[i];
        // A mesh or material change re-registers from scratch; a move alone keeps the same sets
        // and materials.
        if (proxy->dirtyBits & (MeshDirty | MaterialsDirty))
        {
            unregisterItem(record);
            registerItem(i);
        }
        else if (proxy->dirtyBits & MovedDirty)
        {
            // Added again so that the elements point at the item's new index.
            for (Registration& registration : record.registrations)
            {
                ts::Material* material = registration.set->elementOf(registration.handle).material;
                registration.set->remove(registration.handle);
                // The material was read from the old element before its removal.
                registration.handle = registration.set->add(
                    record.mesh, material, worldBounds[i].data(), transforms[i].m, &visibility[i],
                    &changed[i], static_cast<uint32_t>(i), static_cast<uint32_t>(i));
            }
        }
    }
    // Sets new since the last commit, or detached, are announced once.
    for (auto& [id, owned] : renderSets)
    {
        if (!owned.registered)
        {
            owned.registered = true;
            queueRenderSetAdded(owned.set);
        }
    }
    commitPending = false;
}

void DynamicRenderObject::update(const FrameConstants* views, uint64_t viewCount)
{
    // changed marks only items whose transform was set since the last update.
    std::fill(changed.begin(), changed.end(), 0u);
    for (RenderProxy* proxy : dirtyItems)
    {
        const uint64_t i = proxy->itemIndex;
        const uint32_t bits = proxy->dirtyBits;
        ItemRecord& record = itemRecords[i];
        // Local bounds are reloaded from the mesh's bounding sphere only on a mesh change; a null
        // mesh keeps the old ones.
        if ((bits & MeshDirty) && record.mesh)
            std::memcpy(record.localBounds.data(), record.mesh->getBoundingSphere(), sizeof(float) * 4);
        if (bits & (TransformDirty | MeshDirty))
            transformBoundingSphere(transforms[i], record.localBounds.data(), worldBounds[i].data());
        if (bits & TransformDirty)
            changed[i] = 1;
        proxy->dirtyBits = 0;
    }
    dirtyItems.clear();
    // Culling and record writing cover only the packed active range.
    cullItems(views, viewCount, worldBounds.data(), activeItems.size(), visibility.data());
    if (uniformBuffers.objectRecordsExist)
        writeItemRecords(renderer->getRegistry()->getDevice(), uniformBuffers, views, transforms.data(),
                         activeItems.size());
}

void DynamicRenderObject::deleteRenderSets()
{
    for (auto& [id, owned] : renderSets)
        delete owned.set;
    renderSets.clear();
}

void DynamicRenderObject::releaseGpuResources()
{
    // Proxies handed out earlier are deleted here too, and the render sets with them.
    uniformBuffers.release();
    for (RenderProxy* proxy : allItems)
        delete proxy;
    allItems.clear();
    activeItems.clear();
    freeItems.clear();
    dirtyItems.clear();
    deleteRenderSets();
}
