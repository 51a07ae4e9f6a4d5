/*
 * Ties a scene node to one render proxy and pushes its world matrix there whenever the transform
 * changes.
 */
#include "scene/MeshNode.h"

MeshNode::MeshNode(uint32_t mesh, const uint32_t* materials, uint64_t count)
    : SceneNode(NodeType::Mesh), meshId(mesh), materialIds(materials, materials + count)
{
    setTransformCallback(&MeshNode::onTransformChanged);
}

void MeshNode::setRenderObject(RenderProxy* proxy)
{
    renderProxy = proxy;
    // Transform changes made before a proxy exists are not sent, so the current matrix is pushed
    // here.
    if (!proxy)
        return;
    proxy->setTransform(worldMatrix.m);
    proxy->setVisible(true);
}

void MeshNode::onTransformChanged(SceneNode* node)
{
    auto* mesh = static_cast<MeshNode*>(node);
    if (mesh->renderProxy)
        mesh->renderProxy->setTransform(mesh->worldMatrix.m);
}
