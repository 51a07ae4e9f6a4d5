#pragma once

#include <cstdint>

namespace ts
{
class Mesh;
class Material;
} // namespace ts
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

// Handle of one render-object item: the scene sets transform and visibility through it.
class RenderProxy
{
  public:
    RenderProxy(const RenderProxyCallbacks& callbacks, uint64_t itemIndex)
        : itemIndex(itemIndex), callbacks(callbacks)
    {
    }

    // Column-major model matrix of 16 floats.
    void setTransform(const float* matrix) { callbacks.transform(this, matrix, callbacks.context); }
    void setVisible(bool visible) { callbacks.visibility(this, visible, callbacks.context); }

    uint64_t itemIndex = 0;
    RenderProxyCallbacks callbacks;
    uint32_t dirtyBits = 0;
};
