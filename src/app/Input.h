#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

enum KeyAction : uint32_t
{
    Press = 0,
    Repeat = 1, // for mouse buttons: still held while the cursor moves
    Release = 2,
};

enum KeyCode : uint32_t
{
    KEY_A = 1, // A to Z are 1 to 26
    KEY_Z = 26,
    KEY_0 = 27, // 0 to 9 of the main keyboard are 27 to 36
    KEY_9 = 36,
    KEY_TAB = 37,
    KEY_ENTER = 38,
    KEY_PAUSE = 39,
    KEY_CAPS_LOCK = 40,
    KEY_SPACE = 41,
    KEY_END = 42,
    KEY_HOME = 43,
    KEY_PAGE_UP = 44,
    KEY_PAGE_DOWN = 45,
    KEY_LEFT = 46,
    KEY_UP = 47,
    KEY_RIGHT = 48,
    KEY_DOWN = 49,
    KEY_NONE = 50,
    KEY_BACKSPACE = 51,
    KEY_DELETE = 52,
    KEY_ESCAPE = 53,
    KEY_CONTROL = 54,
    KEY_SHIFT = 55,
    KEY_ALT = 56,
    KEY_KP_0 = 57, // keypad 0 to 9 are 57 to 66
    KEY_KP_9 = 66,
    KEY_KP_MULTIPLY = 67,
    KEY_KP_ADD = 68,
    KEY_KP_SUBTRACT = 69,
    KEY_KP_DIVIDE = 70,
    KEY_KP_DECIMAL = 71,
    KEY_KP_ENTER = 72,
    KEY_F1 = 73, // F1 to F12 are 73 to 84
    KEY_F10 = 82,
    KEY_F12 = 84,
};

enum MouseButton : uint32_t
{
    Right = 0,
    Left = 1,
    Middle = 2,
    WheelUp = 3,
    WheelDown = 4,
};

constexpr uint32_t mouseButtonStateCount = 10;

using KeyCallback = bool (*)(void* userData);
using CharCallback = bool (*)(void* userData, uint32_t character);
using MouseCallback = bool (*)(void* userData, float x, float y, float dx, float dy);

struct InputListener
{
    uint32_t action = Press;
    uint32_t code = 0;
    void* userData = nullptr;
    uint8_t ctrl = 0;
    uint8_t shift = 0;
    uint8_t alt = 0;
    uint32_t priority = 0; // highest first
    KeyCallback keyCallback = nullptr;
    CharCallback charCallback = nullptr;
    MouseCallback mouseCallback = nullptr;
};

struct KeyEvent
{
    uint32_t action = Press;
    uint32_t code = 0;
    uint8_t ctrl = 0;
    uint8_t shift = 0;
    uint8_t alt = 0;
};

// Keyboard and character input: events are queued by the window callbacks and dispatched
// once per frame by update().
class KeyboardInput
{
  public:
    virtual ~KeyboardInput() = default;
    virtual bool addKeyListener(const InputListener& listener);
    virtual bool removeListener(const InputListener& listener);

    bool addCharListener(const InputListener& listener);
    void onKey(const KeyEvent& event);
    void onChar(uint32_t character);
    void update();

  private:
    std::vector<InputListener> keyListeners;
    std::vector<InputListener> charListeners;
    std::vector<KeyEvent> keyQueue;
    std::vector<std::pair<InputListener, uint32_t>> charQueue;
    std::unordered_set<uint32_t> swallowedKeys;
};

// Mouse input: button events reach the listeners at once.
class MouseInput
{
  public:
    virtual ~MouseInput() = default;
    virtual bool addButtonListener(const InputListener& listener);
    virtual bool removeListener(const InputListener& listener);

    void onCursorPos(float x, float y);
    void onButton(uint32_t button, uint32_t action);

    float getX() const { return position[0]; }
    float getY() const { return position[1]; }

  private:
    std::vector<InputListener> buttonListeners;
    float position[2] = {0.0f, 0.0f};
    float delta[2] = {0.0f, 0.0f};
};

struct InputContext
{
    KeyboardInput* keyboard = nullptr;
    MouseInput* mouse = nullptr;
};

// The process-wide input objects; they live until the process ends.
KeyboardInput& keyboardInput();
MouseInput& mouseInput();

// Last action seen per mouse button (all Release after resetInput).
uint32_t mouseButtonState(uint32_t button);
void setMouseButtonState(uint32_t button, uint32_t action);

// Points the context at the process-wide input objects and releases every mouse button.
void resetInput(InputContext& context);

struct GLFWwindow;

// Window callbacks that translate the window system's keys, buttons and actions.
void windowKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void windowCharCallback(GLFWwindow* window, unsigned int character);
void windowMouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
void windowScrollCallback(GLFWwindow* window, double xoffset, double yoffset);
void windowCursorPosCallback(GLFWwindow* window, double x, double y);

// The engine's code of a window-system key; 0 for keys the engine ignores.
uint32_t keyCodeFromGlfw(int key);
