#pragma once

#include "scene/SceneMath.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class NodeType : uint32_t
{
    Group = 1,
    Mesh = 2,
    Camera = 4,
    Light = 8
};

// A node of the scene graph. Nodes do not own their children.
class SceneNode
{
  public:
    using TransformCallback = void (*)(SceneNode* node);

    explicit SceneNode(NodeType type);
    virtual ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    void setPosition(const Vec3& value);
    void setScale(const Vec3& value);
    // Stores the normalised quaternion (a zero one becomes the identity).
    void setRotation(const Quaternion& value);

    const Vec3& getPosition() const { return position; }
    const Mat4& getWorldMatrix() const { return worldMatrix; }
    NodeType getType() const { return type; }

    // Switches the whole subtree: mesh visibility and lights first, the flag last.
    void setEnabled(bool value);

    void addChild(SceneNode* child);
    void removeChild(SceneNode* child);
    // Depth-first, pre-order over the subtree below this node; the first match wins.
    SceneNode* findChild(std::string_view childName) const;

    void setTransformCallback(TransformCallback callback) { transformCallback = callback; }

    // Recomputes dirty subtrees; callbacks run children first.
    void updateTransform(const Mat4& parentWorld, bool parentChanged);

    Quaternion rotation;
    Vec3 position;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Mat4 worldMatrix;
    Mat4 localMatrix;
    bool dirty = true;
    bool enabled = true;
    NodeType type;
    uint64_t id;
    SceneNode* parent = nullptr;
    std::vector<SceneNode*> children;
    TransformCallback transformCallback = nullptr;
    std::string name;
};
