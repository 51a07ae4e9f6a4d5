/*
 * Declares the scene render object, whose public per-item arrays share the item index and are read
 * in parallel by proxies, render elements and the per-frame update. The private static callbacks
 * are what the proxies call, with the object as context.
 */
#pragma once

#include "ObjectUniformBuffers.h"
#include "RenderObject.h"
#include "RenderProxy.h"
#include "scene/SceneMath.h"

#include <array>
#include <cstdint>
#include <vector>

// The scene's meshes: a fixed number of items whose meshes and materials are set before the object
// is first attached; afterwards only transforms and visibility change.
class SceneRenderObject : public RenderObject
{
  public:
    explicit SceneRenderObject(Renderer* renderer);
    ~SceneRenderObject() override;

    void init(uint64_t itemCount, bool firstFlag, bool secondFlag);
    RenderProxy* getProxies() { return proxies.data(); }

    void attach(uint64_t viewCount) override;
    void detach() override;
    void releaseGpuResources() override;
    void commitRenderSets() override;
    void afterRenderSetFlush() override {}
    void update(const FrameConstants* views, uint64_t viewCount) override;

    std::vector<RenderProxy> proxies;
    // Indices of items whose transform was set since the last update, each at most once, guarded
    // by the proxy's dirty bit 0.
    std::vector<uint64_t> transformQueue;
    std::vector<ts::Mesh*> meshes;
    std::vector<std::vector<ts::Material*>> materials;
    std::vector<Mat4> transforms;
    std::vector<std::array<float, 4>> localBounds;
    std::vector<std::array<float, 4>> worldBounds;
    // Bits 0 to 7: inside view 0 to 7; bit 30: visible.
    std::vector<uint32_t> visibility;
    // 1 for an item whose transform was applied in the latest update, else 0.
    std::vector<uint32_t> changed;
    std::vector<RenderSet*> renderSets;
    ObjectUniformBuffers uniformBuffers;
    uint64_t viewCount = 0;
    uint32_t ownerTag = 0;
    bool firstFlag = false;
    bool secondFlag = false;
    // True from a rebuild of the render sets until their deletion.
    bool setsBuilt = false;
    // Set by commitRenderSets, cleared by detach.
    bool registered = false;

  private:
    void rebuildRenderSets();
    void deleteRenderSets();

    static void onTransform(RenderProxy* proxy, const float* matrix, void* context);
    static void onVisibility(RenderProxy* proxy, bool visible, void* context);
    static void onMesh(RenderProxy* proxy, ts::Mesh* mesh, void* context);
    static void onMaterials(RenderProxy* proxy, ts::Material* const* list, uint64_t count, void* context);
};
