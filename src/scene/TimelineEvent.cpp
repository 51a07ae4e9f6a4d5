/*
 * Gives each timeline event kind its apply step. The three transform kinds and the field-of-view
 * kind pass play a setter and a blend for their value type, and play picks the start value, the
 * end value or the blend depending on where the time falls. Camera switches and node enables act
 * on their target directly. asCamera guards the two camera kinds against a target that is not a
 * camera.
 */
#include "scene/TimelineEvent.h"

#include "scene/CameraNode.h"

namespace
{

// Events built from a package may name any node; only camera nodes take camera changes.
CameraNode* asCamera(SceneNode* node)
{
    if (!node || node->getType() != NodeType::Camera)
        return nullptr;
    return static_cast<CameraNode*>(node);
}

} // namespace

bool TranslationEvent::apply(float time, float)
{
    // Positions are blended linearly. A fraction of 0.25 between (0, 0, 0) and (4, 0, 0) sets (1,
    // 0, 0).
    return play(
        time, [this](const Vec3& v) { target->setPosition(v); },
        [this](float f) { return math::lerp(from, to, f); });
}

bool ScaleEvent::apply(float time, float)
{
    return play(
        time, [this](const Vec3& v) { target->setScale(v); },
        [this](float f) { return math::lerp(from, to, f); });
}

bool RotationEvent::apply(float time, float)
{
    // nlerp normalises the blended quaternion, and setRotation normalises it again.
    return play(
        time, [this](const Quaternion& q) { target->setRotation(q); },
        [this](float f) { return math::nlerp(from, to, f); });
}

bool FieldOfViewEvent::apply(float time, float)
{
    CameraNode* camera = asCamera(target);
    // With a non-camera target the event changes nothing and reports that it is not running.
    if (!camera)
        return false;
    return play(
        time, [camera](float v) { camera->setFieldOfView(v); },
        [this](float f) { return (1.0f - f) * from + f * to; });
}

bool CameraSwitchEvent::apply(float time, float)
{
    // The switch happens on every apply, even outside the time range. The return value only says
    // whether the time lies inside it.
    if (CameraNode* camera = asCamera(target))
        currentCamera = camera;
    return time >= startTime && time < endTime;
}

bool NodeEnableEvent::apply(float, float progress)
{
    // The event holds off until its frame has fully passed, so it fires on a later frame or once
    // time has moved a whole period past its start. It then sets the state again on every apply.
    if (progress < 1.0f)
        return false;
    target->setEnabled(enable);
    return true;
}
