#pragma once

#include "scene/SceneNode.h"

// Projection parameters of a camera; it looks along -Z of its own space.
class CameraNode : public SceneNode
{
  public:
    CameraNode(float fieldOfView, float nearPlane, float farPlane, float aspect);

    Mat4 getProjection() const;
    Mat4 getView() const;
    float getNear() const { return near; }
    float getFar() const { return far; }
    void setFieldOfView(float value) { fieldOfView = value; }
    void setTarget(SceneNode* node) { target = node; }

    SceneNode* target = nullptr;
    float fieldOfView; // vertical, radians
    float near;
    float far;
    float aspect; // width over height
};

// The camera frames are rendered from; null until a scene or the free camera sets it.
extern CameraNode* currentCamera;
