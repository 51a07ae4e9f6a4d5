/*
 * Defines the global current camera, builds a camera's projection from its stored parameters, and
 * builds its view as the inverse of its world matrix.
 */
#include "scene/CameraNode.h"

CameraNode* currentCamera = nullptr;

CameraNode::CameraNode(float fov, float nearPlane, float farPlane, float ratio)
    : SceneNode(NodeType::Camera), fieldOfView(fov), near(nearPlane), far(farPlane), aspect(ratio)
{
}

Mat4 CameraNode::getProjection() const
{
    return math::perspective(fieldOfView, aspect, near, far);
}

Mat4 CameraNode::getView() const
{
    return math::inverse(worldMatrix);
}
