/*
 * Keeps the scene graph's per-node state and walks it recursively. The setters store position,
 * scale or rotation and mark the node dirty. updateTransform, called from a root with its parent's
 * world matrix, rebuilds each dirty local matrix, recomputes world matrices wherever the node or
 * an ancestor changed, and then runs the transform callbacks. Enabling or disabling a node reaches
 * mesh proxies, lights and every descendant. Children are held as raw pointers and are never
 * deleted here.
 */
#include "scene/SceneNode.h"

#include "scene/LightNode.h"
#include "scene/MeshNode.h"

#include <algorithm>

namespace
{
// Process-wide and unsynchronised: nodes are made on the main thread.
uint64_t nextNodeId = 0;
} // namespace

// Each node takes the next value of the counter, so ids rise in creation order.
SceneNode::SceneNode(NodeType nodeType) : type(nodeType), id(nextNodeId++) {}

SceneNode::~SceneNode() = default;

void SceneNode::setPosition(const Vec3& value)
{
    position = value;
    // Only marks the node. The local and world matrices stay stale until the next updateTransform.
    dirty = true;
}

void SceneNode::setScale(const Vec3& value)
{
    scale = value;
    dirty = true;
}

void SceneNode::setRotation(const Quaternion& value)
{
    rotation = math::normalize(value);
    dirty = true;
}

void SceneNode::setEnabled(bool value)
{
    if (type == NodeType::Mesh)
    {
        // The type tag stands in for a dynamic cast. The cast is valid only if nodes tagged Mesh
        // or Light really are MeshNode or LightNode.
        auto* mesh = static_cast<MeshNode*>(this);
        if (mesh->renderProxy)
            mesh->renderProxy->setVisible(value);
    }
    else if (type == NodeType::Light)
    {
        static_cast<LightNode*>(this)->setEnabled(value);
    }
    for (SceneNode* child : children)
        child->setEnabled(value);
    enabled = value;
}

void SceneNode::addChild(SceneNode* child)
{
    children.push_back(child);
    child->parent = this;
}

void SceneNode::removeChild(SceneNode* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    *it = children.back();
    children.pop_back();
    child->parent = nullptr;
}

SceneNode* SceneNode::findChild(std::string_view childName) const
{
    for (SceneNode* child : children)
    {
        if (child->name == childName)
            return child;
        if (SceneNode* found = child->findChild(childName))
            return found;
    }
    return nullptr;
}

void SceneNode::updateTransform(const Mat4& parentWorld, bool parentChanged)
{
    if (dirty)
    {
        Mat4 translation;
        translation[12] = position.x;
        translation[13] = position.y;
        translation[14] = position.z;
        Mat4 scaling;
        scaling[0] = scale.x;
        scaling[5] = scale.y;
        scaling[10] = scale.z;
        // T·R·S applies scale first, then rotation, then translation. Scale (2, 2, 2), no rotation
        // and position (1, 0, 0) map local (1, 0, 0) to (3, 0, 0).
        localMatrix = math::multiply(math::multiply(translation, math::matrixFromQuat(rotation)), scaling);
    }
    // A change in any ancestor forces this world matrix, and every world matrix below it, to be
    // recomputed even when this node is clean.
    const bool changed = parentChanged || dirty;
    if (changed)
        worldMatrix = math::multiply(parentWorld, localMatrix);
    for (SceneNode* child : children)
        child->updateTransform(worldMatrix, changed);
    if (changed && transformCallback)
        transformCallback(this);
    // Cleared only after the children are done, so a setter called from a callback during this
    // walk is wiped out.
    dirty = false;
}
