#pragma once

#include "Light.h"
#include "scene/SceneNode.h"

class LightManager;

// Drives one light of the light manager while attached and enabled.
class LightNode : public SceneNode
{
  public:
    explicit LightNode(LightKind kind);

    void attach(LightManager* manager, bool castsShadow);
    // Creates or removes the light only; the node's enabled flag belongs to SceneNode::setEnabled.
    void setEnabled(bool value);
    void setColor(const Vec3& value);
    void setIntensity(float value);
    void applyAll();
    void applyTransform();
    static void onTransformChanged(SceneNode* node);

    LightKind kind;
    float intensity = 0.0f;
    Vec3 colour;
    Vec3 localDirection{0.0f, 0.0f, -1.0f};
    float parameters[2] = {0.0f, 0.0f};
    LightManager* lightManager = nullptr;
    Light* light = nullptr;
    bool castsShadow = false;
};
