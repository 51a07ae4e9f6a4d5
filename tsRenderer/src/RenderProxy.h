#pragma once

#include "Material.h"
#include "Mesh.h"
#include "Resource.h"

#include <cstdint>
#include <vector>

class RenderProxy;

// The owner's callbacks, in the order transform, visibility, mesh, materials, then the owner itself.
struct RenderProxyCallbacks
{
    void (*transform)(RenderProxy* proxy, const float* matrix, void* context) = nullptr;
    void (*visibility)(RenderProxy* proxy, bool visible, void* context) = nullptr;
    void (*mesh)(RenderProxy* proxy, ts::Mesh* mesh, void* context) = nullptr;
    void (*materials)(RenderProxy* proxy, ts::Material* const* materials, uint64_t count,
                      void* context) = nullptr;
    void* context = nullptr;
};

// Handle of one render-object item: the scene and the tools set its transform, visibility, mesh and
// materials through it, and the owning render object applies them.
class RenderProxy
{
  public:
    RenderProxy(const RenderProxyCallbacks& callbacks, uint64_t itemIndex);
    ~RenderProxy();
    RenderProxy(RenderProxy&&) = default;
    RenderProxy(const RenderProxy&) = delete;
    RenderProxy& operator=(const RenderProxy&) = delete;

    // Column-major model matrix of 16 floats.
    void setTransform(const float* matrix) { callbacks.transform(this, matrix, callbacks.context); }
    void setVisible(bool visible) { callbacks.visibility(this, visible, callbacks.context); }
    // The proxy keeps the mesh and the materials alive while they are set.
    void setMesh(const ts::ResourceRef<ts::Mesh>& value);
    void setMaterials(const std::vector<ts::ResourceRef<ts::Material>>& values);

    uint64_t itemIndex = 0;
    RenderProxyCallbacks callbacks;
    uint32_t dirtyBits = 0;
    ts::ResourceRef<ts::Mesh> mesh;
    std::vector<ts::ResourceRef<ts::Material>> materials;
};
