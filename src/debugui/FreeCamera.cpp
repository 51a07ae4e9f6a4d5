/*
 * Turns keyboard and left-button events into a FreeCamera's state and moves its camera node from
 * that state. Each binding registers a listener whose user data points at a heap-held Binding of
 * owner and role; the two shared callbacks read the role and set a flag, the speed or the drag
 * delta. update, called once a frame, then turns the camera by the stored drag and moves it along
 * its rotated axes for each flag set.
 */
#include "debugui/FreeCamera.h"

#include "app/Input.h"
#include "app/Logger.h"
#include "app/WindowApplication.h"

#include <cmath>

namespace
{

// Binding roles: SpeedUp, SlowDown, Reset, Shift and Drag act on each event, while the On and Off
// pairs set and clear a held flag.
enum Role : uint32_t
{
    SpeedUp,
    SlowDown,
    Reset,
    ForwardOn,
    ForwardOff,
    LeftOn,
    LeftOff,
    BackwardOn,
    BackwardOff,
    RightOn,
    RightOff,
    ShiftOn,
    ShiftOff,
    LookOn,
    LookOff,
    Drag,
};

// 0.002 radians per pixel: a 100-pixel drag turns the camera by 0.2 radians in an update.
constexpr float lookRadiansPerPixel = 0.2f * 0.01f;

bool onKey(void* context)
{
    const auto* binding = static_cast<const FreeCamera::Binding*>(context);
    FreeCamera& camera = *binding->owner;
    switch (binding->role)
    {
    case SpeedUp:
        // Bound to Repeat, so holding K compounds: 0.01 becomes 0.011 after one event and about
        // 0.0259 after ten.
        camera.speed *= 1.1f;
        break;
    case SlowDown:
        camera.speed *= 0.9f;
        break;
    case Reset:
        Logger::instance().log(LogLevel::Debug, 2048, "Pressed R");
        camera.camera.setPosition(Vec3{0.0f, 0.0f, 0.0f});
        camera.camera.setRotation(Quaternion::fromEulerAngles(Vec3{0.0f, 0.0f, 0.0f}));
        break;
    case ForwardOn:
    case ForwardOff:
        camera.moveForward = binding->role == ForwardOn;
        break;
    case LeftOn:
    case LeftOff:
        camera.moveLeft = binding->role == LeftOn;
        break;
    case BackwardOn:
    case BackwardOff:
        camera.moveBackward = binding->role == BackwardOn;
        break;
    case RightOn:
    case RightOff:
        camera.moveRight = binding->role == RightOn;
        break;
    case ShiftOn:
        // Press doubles and release halves, so 0.01 goes to 0.02 while Shift is held and back to
        // 0.01 after.
        camera.speed *= 2.0f;
        break;
    case ShiftOff:
        camera.speed *= 0.5f;
        break;
    default:
        break;
    }
    return false;
}

bool onButton(void* context, float, float, float dx, float dy)
{
    const auto* binding = static_cast<const FreeCamera::Binding*>(context);
    FreeCamera& camera = *binding->owner;
    // Press and release set looking; only Repeat events, bound as Drag, store the movement.
    if (binding->role == LookOn || binding->role == LookOff)
        camera.looking = binding->role == LookOn;
    else if (binding->role == Drag)
    {
        camera.lookDelta[0] = dx;
        camera.lookDelta[1] = dy;
    }
    return false;
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 rotate(const Quaternion& q, const Vec3& v)
{
    // Rotates v by a unit quaternion as v + 2w(a x v) + 2a x (a x v), with a the vector part.
    const Vec3 axis{q.x, q.y, q.z};
    const Vec3 t = cross(axis, v);
    const Vec3 u = cross(axis, t);
    return Vec3{v.x + 2.0f * q.w * t.x + 2.0f * u.x, v.y + 2.0f * q.w * t.y + 2.0f * u.y,
                v.z + 2.0f * q.w * t.z + 2.0f * u.z};
}

// The rotation by angle about a unit axis; the identity when it has no length.
Quaternion axisRotation(const Vec3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    Quaternion q{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated test so that a NaN length also returns the default quaternion.
    if (!(length > 0.0f))
        return Quaternion{};
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

Vec3 add(const Vec3& a, const Vec3& b, float scale)
{
    return Vec3{a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale};
}

} // namespace

FreeCamera::FreeCamera(WindowApplication* window)
{
    const std::shared_ptr<InputContext> input = window->getInputContext();
    keyboard = input->keyboard;
    mouse = input->mouse;
    // Without a keyboard no binding is made at all, the mouse's included; with a keyboard but no
    // mouse, only the keys are bound.
    if (!keyboard)
        return;
    addKey(Repeat, KEY_A + 10, SpeedUp);  // K
    addKey(Repeat, KEY_A + 11, SlowDown); // L
    addKey(Release, KEY_A + 17, Reset);   // R
    addKey(Press, KEY_A + 22, ForwardOn); // W
    addKey(Release, KEY_A + 22, ForwardOff);
    addKey(Press, KEY_A, LeftOn); // A
    addKey(Release, KEY_A, LeftOff);
    addKey(Press, KEY_A + 18, BackwardOn); // S
    addKey(Release, KEY_A + 18, BackwardOff);
    addKey(Press, KEY_A + 3, RightOn); // D
    addKey(Release, KEY_A + 3, RightOff);
    addKey(Press, KEY_SHIFT, ShiftOn);
    addKey(Release, KEY_SHIFT, ShiftOff);
    if (!mouse)
        return;
    addButton(Press, LookOn);
    addButton(Release, LookOff);
    addButton(Repeat, Drag);
}

FreeCamera::~FreeCamera()
{
    // keyListeners is filled only when keyboard is set, and mouseListeners only when mouse is, so
    // neither pointer is used unset.
    for (const InputListener& listener : keyListeners)
        keyboard->removeListener(listener);
    for (const InputListener& listener : mouseListeners)
        mouse->removeListener(listener);
}

void FreeCamera::addKey(uint32_t action, uint32_t code, uint32_t role)
{
    // Each Binding lives in its own allocation, so the user-data pointer stays valid when bindings
    // grows.
    bindings.push_back(std::make_unique<Binding>(Binding{this, role}));
    InputListener listener;
    listener.action = action;
    listener.code = code;
    listener.keyCallback = onKey;
    listener.userData = bindings.back().get();
    keyboard->addKeyListener(listener);
    keyListeners.push_back(listener);
}

void FreeCamera::addButton(uint32_t action, uint32_t role)
{
    bindings.push_back(std::make_unique<Binding>(Binding{this, role}));
    InputListener listener;
    listener.action = action;
    listener.code = Left;
    listener.mouseCallback = onButton;
    listener.userData = bindings.back().get();
    mouse->addButtonListener(listener);
    mouseListeners.push_back(listener);
}

void FreeCamera::update()
{
    if (!active)
        return;
    // Forward is -Z and right is +X in the camera's own frame; both are taken before the turn, so
    // this update moves along the previous rotation's axes.
    const Quaternion q = camera.rotation;
    const Vec3 forward = rotate(q, Vec3{0.0f, 0.0f, -1.0f});
    const Vec3 right = rotate(q, Vec3{1.0f, 0.0f, 0.0f});

    if (looking)
    {
        const float yaw = lookDelta[0] * lookRadiansPerPixel;
        const float pitch = lookDelta[1] * lookRadiansPerPixel;
        // Pitch turns about the camera's current right axis and yaw about world up; both are
        // combined with the current rotation through Quaternion's *= operator.
        Quaternion turned = axisRotation(right, pitch);
        turned *= axisRotation(Vec3{0.0f, 1.0f, 0.0f}, yaw);
        turned *= q;
        camera.setRotation(turned);
    }

    // Each held key moves speed units along its axis, so W and S held together cancel out.
    if (moveForward)
        camera.setPosition(add(camera.getPosition(), forward, speed));
    if (moveBackward)
        camera.setPosition(add(camera.getPosition(), forward, -speed));
    if (moveLeft)
        camera.setPosition(add(camera.getPosition(), right, -speed));
    if (moveRight)
        camera.setPosition(add(camera.getPosition(), right, speed));
}
