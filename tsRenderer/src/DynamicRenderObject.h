#pragma once

#include "ObjectUniformBuffers.h"
#include "RenderObject.h"
#include "RenderProxy.h"
#include "scene/SceneMath.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

// A fixed pool of items acquired and released at run time. Active items occupy the indices 0 to
// active count - 1; each change is tracked per item and applied to the render sets at the next
// commit.
class DynamicRenderObject : public RenderObject
{
  public:
    // Dirty bits of an item's proxy.
    enum : uint32_t
    {
        TransformDirty = 1,
        MeshDirty = 2,
        MaterialsDirty = 4,
        MovedDirty = 8,
    };

    // One element of an item in one set.
    struct Registration
    {
        uint64_t handle = 0;
        RenderSet* set = nullptr;
    };

    struct ItemRecord
    {
        std::array<float, 4> localBounds{};
        std::vector<ts::Material*> wantedMaterials;
        std::vector<Registration> registrations;
        ts::Mesh* mesh = nullptr;
    };

    struct OwnedSet
    {
        bool registered = false;
        RenderSet* set = nullptr;
    };

    explicit DynamicRenderObject(Renderer* renderer);
    ~DynamicRenderObject() override;

    void init(uint64_t capacity);
    // Null when every item is in use.
    RenderProxy* acquireItem();
    // The proxy must be active; the last active item takes its index.
    void releaseItem(RenderProxy* proxy);
    uint64_t getCapacity() const { return allItems.size(); }
    uint64_t getActiveCount() const { return activeItems.size(); }

    void attach(uint64_t viewCount) override;
    void detach() override;
    void releaseGpuResources() override;
    void commitRenderSets() override;
    void afterRenderSetFlush() override { postFlushPending = false; }
    void update(const FrameConstants* views, uint64_t viewCount) override;

    RenderSet* getRenderSet(uint64_t renderSetId);

    std::vector<RenderProxy*> allItems;
    std::vector<RenderProxy*> activeItems;
    std::vector<RenderProxy*> freeItems;
    std::vector<RenderProxy*> dirtyItems;
    std::vector<ItemRecord> itemRecords;
    std::vector<uint32_t> visibility;
    std::vector<Mat4> transforms;
    std::vector<std::array<float, 4>> worldBounds;
    std::vector<uint32_t> changed;
    std::unordered_map<uint64_t, OwnedSet> renderSets;
    ObjectUniformBuffers uniformBuffers;
    uint32_t ownerTag = 0;

  private:
    void markDirty(RenderProxy* proxy, uint32_t bits);
    void unregisterItem(ItemRecord& record);
    void registerItem(uint64_t index);
    void deleteRenderSets();

    static void onTransform(RenderProxy* proxy, const float* matrix, void* context);
    static void onVisibility(RenderProxy* proxy, bool visible, void* context);
    static void onMesh(RenderProxy* proxy, ts::Mesh* mesh, void* context);
    static void onMaterials(RenderProxy* proxy, ts::Material* const* list, uint64_t count, void* context);
};
