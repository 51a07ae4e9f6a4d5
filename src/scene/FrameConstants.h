#pragma once

#include "scene/SceneMath.h"

// The camera of one view for one frame, handed to the renderer.
struct FrameConstants
{
    Mat4 clipProjection; // back-end clip-space correction * projection
    Mat4 projection;
    Mat4 view;
    Vec4 cameraPosition; // w = 1
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float time = 0.0f;
    float deltaTime = 0.0f;
};
