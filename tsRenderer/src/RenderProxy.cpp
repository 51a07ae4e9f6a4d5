/*
 * The proxy setters keep references to the mesh and materials, then hand raw pointers to the
 * owner's callbacks.
 */
#include "RenderProxy.h"

RenderProxy::RenderProxy(const RenderProxyCallbacks& table, uint64_t index)
    : itemIndex(index), callbacks(table)
{
}

RenderProxy::~RenderProxy()
{
    materials.clear();
    mesh.reset();
}

void RenderProxy::setMesh(const ts::ResourceRef<ts::Mesh>& value)
{
    // The reference is reassigned only when it differs, but the callback fires either way, even
    // for the same mesh.
    if (!(mesh == value))
        mesh = value;
    callbacks.mesh(this, mesh.get(), callbacks.context);
}

void RenderProxy::setMaterials(const std::vector<ts::ResourceRef<ts::Material>>& values)
{
    materials = values;
    // The raw pointer array is local, so the callback may use it only during the call.
    std::vector<ts::Material*> raw;
    raw.reserve(materials.size());
    for (const auto& material : materials)
        raw.push_back(material.get());
    callbacks.materials(this, raw.data(), raw.size(), callbacks.context);
}
