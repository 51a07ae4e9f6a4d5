#pragma once

// A camera a developer flies through the scene in place of the animated one: W, A, S and D move it
// by `speed` per frame along its own axes, Shift doubles the speed while held, holding K or L raises
// or lowers it, R puts it back at the origin, and dragging with the left button turns it.

#include "scene/CameraNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class KeyboardInput;
class MouseInput;
class WindowApplication;
struct InputListener;

class FreeCamera
{
  public:
    explicit FreeCamera(WindowApplication* window);
    // Removes its listeners.
    virtual ~FreeCamera();
    FreeCamera(const FreeCamera&) = delete;
    FreeCamera& operator=(const FreeCamera&) = delete;

    // One step while active: turn by the last drag, then move for each held direction key.
    void update();

    CameraNode camera{0.785398f, 0.01f, 1000.0f, 1.7777778f};
    bool moveForward = false;
    bool moveLeft = false;
    bool moveBackward = false;
    bool moveRight = false;
    bool looking = false;
    float lookDelta[2] = {0.0f, 0.0f}; // window pixels of the last drag event
    float speed = 0.01f;               // scene units per frame
    float frameTime = 0.016f;          // seconds, written by the controller
    bool active = false;

    struct Binding
    {
        FreeCamera* owner;
        uint32_t role;
    };

  private:
    void addKey(uint32_t action, uint32_t code, uint32_t role);
    void addButton(uint32_t action, uint32_t role);

    KeyboardInput* keyboard = nullptr;
    MouseInput* mouse = nullptr;
    std::vector<std::unique_ptr<Binding>> bindings;
    std::vector<InputListener> keyListeners;
    std::vector<InputListener> mouseListeners;
};
