#pragma once

#include "RenderProxy.h"
#include "scene/SceneNode.h"

#include <cstdint>
#include <vector>

// Shows one mesh with its materials through one render-object item.
class MeshNode : public SceneNode
{
  public:
    MeshNode(uint32_t meshId, const uint32_t* materialIds, uint64_t count);

    // Pushes the current world matrix and makes the item visible.
    void setRenderObject(RenderProxy* proxy);
    static void onTransformChanged(SceneNode* node);

    uint32_t meshId;
    std::vector<uint32_t> materialIds;
    RenderProxy* renderProxy = nullptr;
};
