/*
 * Binds a scene node to one light of the light manager. attach stores the manager and the shadow
 * flag, setEnabled creates or removes the light, and the setters and the transform callback
 * forward colour, intensity, position and direction while a light exists. Values set before the
 * light exists are only stored; they reach it through applyAll when the light is created.
 */
#include "scene/LightNode.h"

#include "LightManager.h"

#include <cmath>

LightNode::LightNode(LightKind lightKind) : SceneNode(NodeType::Light), kind(lightKind)
{
    setTransformCallback(&LightNode::onTransformChanged);
}

void LightNode::attach(LightManager* manager, bool shadow)
{
    lightManager = manager;
    castsShadow = shadow;
    // Creates the light at once when the node is already enabled.
    setEnabled(enabled);
}

void LightNode::setEnabled(bool value)
{
    // A node that was never attached has no manager to take a light from.
    if (value && !light && lightManager)
    {
        light = lightManager->createLight(kind, castsShadow);
        applyAll();
    }
    else if (!value && light)
    {
        lightManager->removeLight(light);
        light = nullptr;
    }
}

void LightNode::setColor(const Vec3& value)
{
    colour = value;
    if (light)
        light->setColor(colour.x, colour.y, colour.z);
}

void LightNode::setIntensity(float value)
{
    intensity = value;
    if (light)
        light->setIntensity(intensity);
}

void LightNode::applyAll()
{
    if (!light)
        return;
    applyTransform();
    light->setColor(colour.x, colour.y, colour.z);
    light->setIntensity(intensity);
    light->setParameters(parameters[0], parameters[1]);
}

void LightNode::applyTransform()
{
    if (!light)
        return;
    const Vec3 position = math::translationOf(worldMatrix);
    Vec3 direction;
    // Only kinds other than 0 take a direction from the node. localDirection goes through the
    // upper 3x3 of the column-major normal matrix and is rescaled to length 1, so an identity
    // world matrix keeps (0, 0, -1).
    if (kind != 0)
    {
        const Mat4 n = math::normalMatrix(worldMatrix);
        const Vec3 d = localDirection;
        direction = {n[0] * d.x + n[4] * d.y + n[8] * d.z, n[1] * d.x + n[5] * d.y + n[9] * d.z,
                     n[2] * d.x + n[6] * d.y + n[10] * d.z};
        const float length = std::sqrt(math::dot(direction, direction));
        direction = {direction.x / length, direction.y / length, direction.z / length};
    }
    light->setDirection(direction.x, direction.y, direction.z);
    light->setPosition(position.x, position.y, position.z);
}

void LightNode::onTransformChanged(SceneNode* node)
{
    static_cast<LightNode*>(node)->applyTransform();
}
