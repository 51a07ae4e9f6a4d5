/*
 * Turns window-system key, character, button, scroll and cursor events into engine codes and hands
 * them to the shared keyboard and mouse input objects. Keys and characters wait for the keyboard's
 * update, mouse events are dispatched at once, and the last action of each mouse button is
 * recorded so that cursor moves can report buttons still held.
 */
#include "app/Input.h"

#include <GLFW/glfw3.h>

uint32_t keyCodeFromGlfw(int key)
{
    // Letters, digits, keypad digits and F1 to F12 lie in unbroken runs in both numberings and map
    // by offset: key C becomes KEY_A + 2 = 3.
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return KEY_A + static_cast<uint32_t>(key - GLFW_KEY_A);
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return KEY_0 + static_cast<uint32_t>(key - GLFW_KEY_0);
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9)
        return KEY_KP_0 + static_cast<uint32_t>(key - GLFW_KEY_KP_0);
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
        return KEY_F1 + static_cast<uint32_t>(key - GLFW_KEY_F1);
    switch (key)
    {
    case GLFW_KEY_TAB:
        return KEY_TAB;
    case GLFW_KEY_ENTER:
        return KEY_ENTER;
    case GLFW_KEY_PAUSE:
        return KEY_PAUSE;
    case GLFW_KEY_CAPS_LOCK:
        return KEY_CAPS_LOCK;
    case GLFW_KEY_SPACE:
        return KEY_SPACE;
    case GLFW_KEY_END:
        return KEY_END;
    case GLFW_KEY_HOME:
        return KEY_HOME;
    case GLFW_KEY_PAGE_UP:
        return KEY_PAGE_UP;
    case GLFW_KEY_PAGE_DOWN:
        return KEY_PAGE_DOWN;
    case GLFW_KEY_LEFT:
        return KEY_LEFT;
    case GLFW_KEY_UP:
        return KEY_UP;
    case GLFW_KEY_RIGHT:
        return KEY_RIGHT;
    case GLFW_KEY_DOWN:
        return KEY_DOWN;
    case GLFW_KEY_BACKSPACE:
        return KEY_BACKSPACE;
    case GLFW_KEY_DELETE:
        return KEY_DELETE;
    case GLFW_KEY_ESCAPE:
        return KEY_ESCAPE;
    // Left and right modifier keys share one engine code.
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL:
        return KEY_CONTROL;
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT:
        return KEY_SHIFT;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT:
        return KEY_ALT;
    case GLFW_KEY_KP_MULTIPLY:
        return KEY_KP_MULTIPLY;
    case GLFW_KEY_KP_ADD:
        return KEY_KP_ADD;
    case GLFW_KEY_KP_SUBTRACT:
        return KEY_KP_SUBTRACT;
    case GLFW_KEY_KP_DIVIDE:
        return KEY_KP_DIVIDE;
    case GLFW_KEY_KP_DECIMAL:
        return KEY_KP_DECIMAL;
    case GLFW_KEY_KP_ENTER:
        return KEY_KP_ENTER;
    // Any other key gives 0, which the key callback drops.
    default:
        return 0;
    }
}

void windowKeyCallback(GLFWwindow*, int key, int, int action, int mods)
{
    const uint32_t code = keyCodeFromGlfw(key);
    if (code == 0)
        return;
    KeyEvent event;
    // Any action besides press and repeat counts as release.
    if (action == GLFW_PRESS)
        event.action = Press;
    else if (action == GLFW_REPEAT)
        event.action = Repeat;
    else
        event.action = Release;
    event.code = code;
    // A modifier key's own events never carry its own flag.
    event.shift = (mods & GLFW_MOD_SHIFT) != 0 && code != KEY_SHIFT;
    event.ctrl = (mods & GLFW_MOD_CONTROL) != 0 && code != KEY_CONTROL;
    event.alt = (mods & GLFW_MOD_ALT) != 0 && code != KEY_ALT;
    keyboardInput().onKey(event);
}

void windowCharCallback(GLFWwindow*, unsigned int character)
{
    keyboardInput().onChar(character);
}

// Only the left, right and middle buttons are passed on; others are ignored.
void windowMouseButtonCallback(GLFWwindow*, int button, int action, int)
{
    uint32_t engineButton = 0;
    if (button == GLFW_MOUSE_BUTTON_LEFT)
        engineButton = Left;
    else if (button == GLFW_MOUSE_BUTTON_RIGHT)
        engineButton = Right;
    else if (button == GLFW_MOUSE_BUTTON_MIDDLE)
        engineButton = Middle;
    else
        return;
    // Any action other than press is reported as release.
    const uint32_t engineAction = action == GLFW_PRESS ? Press : Release;
    mouseInput().onButton(engineButton, engineAction);
    setMouseButtonState(engineButton, engineAction);
}

void windowScrollCallback(GLFWwindow*, double, double yoffset)
{
    // Each scroll call reports one wheel-button press, its direction taken from the vertical
    // offset alone.
    uint32_t button = 0;
    if (yoffset > 0.0)
        button = WheelUp;
    else if (yoffset <= 0.0)
        button = WheelDown; // a purely horizontal scroll counts as wheel down
    else
        return; // not a number
    mouseInput().onButton(button, Press);
    setMouseButtonState(button, Press);
}

void windowCursorPosCallback(GLFWwindow*, double x, double y)
{
    // Position and delta are updated first, so the Repeat listeners below receive the new cursor
    // values.
    mouseInput().onCursorPos(static_cast<float>(x), static_cast<float>(y));
    // Each button whose last action was Press or Repeat is reported as Repeat and stays Repeat
    // until another action is recorded.
    for (uint32_t button = 0; button < mouseButtonStateCount; ++button)
    {
        const uint32_t state = mouseButtonState(button);
        if (state == Press || state == Repeat)
        {
            mouseInput().onButton(button, Repeat);
            setMouseButtonState(button, Repeat);
        }
    }
}
