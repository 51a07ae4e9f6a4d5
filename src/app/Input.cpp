/*
 * Keeps keyboard and mouse listeners in priority order. Key and character events wait in queues
 * until update dispatches them, while mouse buttons reach listeners as soon as they arrive, and a
 * per-button table records each button's last action.
 */
#include "app/Input.h"

#include <algorithm>

namespace
{
// Compares every field except priority, so removal finds a listener whatever priority it was added
// with.
bool sameListener(const InputListener& a, const InputListener& b)
{
    return a.action == b.action && a.code == b.code && a.userData == b.userData && a.ctrl == b.ctrl &&
           a.shift == b.shift && a.alt == b.alt && a.keyCallback == b.keyCallback &&
           a.charCallback == b.charCallback && a.mouseCallback == b.mouseCallback;
}

// Removes every entry equal to the listener; true when there was one.
template <typename List> bool removeFrom(List& list, const InputListener& listener)
{
    const auto end = std::remove_if(list.begin(), list.end(),
                                    [&](const InputListener& entry) { return sameListener(entry, listener); });
    const bool found = end != list.end();
    list.erase(end, list.end());
    return found;
}

// The stable sort keeps listeners of equal priority in the order they were added.
template <typename List> void insertSorted(List& list, const InputListener& listener)
{
    list.push_back(listener);
    std::stable_sort(list.begin(), list.end(),
                     [](const InputListener& a, const InputListener& b) { return a.priority > b.priority; });
}

// All ten buttons start released.
uint32_t buttonStates[mouseButtonStateCount] = {Release, Release, Release, Release, Release,
                                                Release, Release, Release, Release, Release};
} // namespace

bool KeyboardInput::addKeyListener(const InputListener& listener)
{
    insertSorted(keyListeners, listener);
    return true;
}

bool KeyboardInput::removeListener(const InputListener& listener)
{
    // The listener is removed from both lists; true when either held it.
    const bool key = removeFrom(keyListeners, listener);
    const bool character = removeFrom(charListeners, listener);
    return key || character;
}

bool KeyboardInput::addCharListener(const InputListener& listener)
{
    insertSorted(charListeners, listener);
    return true;
}

void KeyboardInput::onKey(const KeyEvent& event)
{
    keyQueue.push_back(event);
}

// Each character is paired with a copy of every character listener present now, so a listener
// added after this but before update still misses it.
void KeyboardInput::onChar(uint32_t character)
{
    for (const InputListener& listener : charListeners)
        charQueue.emplace_back(listener, character);
}

void KeyboardInput::update()
{
    // Characters are offered first; the first callback that returns true ends the whole frame's
    // dispatch, so no queued key event reaches the key listeners.
    for (const auto& [listener, character] : charQueue)
    {
        if (listener.charCallback && listener.charCallback(listener.userData, character))
        {
            // The text was taken: the keys that typed it are hidden from the key listeners,
            // in this frame and at their next event (normally the release).
            for (const KeyEvent& event : keyQueue)
                swallowedKeys.insert(event.code);
            keyQueue.clear();
            charQueue.clear();
            return;
        }
    }
    for (const KeyEvent& event : keyQueue)
    {
        // Each swallowed code hides just one later event of that key, then is forgotten.
        if (swallowedKeys.erase(event.code) > 0)
            continue;
        for (const InputListener& listener : keyListeners)
        {
            // Listeners are tried in priority order; one must match action, code and all three
            // modifier flags, and the first whose callback returns true stops the rest.
            if (listener.action == event.action && listener.code == event.code &&
                listener.ctrl == event.ctrl && listener.shift == event.shift && listener.alt == event.alt &&
                listener.keyCallback && listener.keyCallback(listener.userData))
                break;
        }
    }
    keyQueue.clear();
    charQueue.clear();
}

bool MouseInput::addButtonListener(const InputListener& listener)
{
    insertSorted(buttonListeners, listener);
    return true;
}

bool MouseInput::removeListener(const InputListener& listener)
{
    return removeFrom(buttonListeners, listener);
}

void MouseInput::onCursorPos(float x, float y)
{
    // The delta is the change since the previous cursor event; the first event measures from (0,
    // 0).
    delta[0] = x - position[0];
    delta[1] = y - position[1];
    position[0] = x;
    position[1] = y;
}

void MouseInput::onButton(uint32_t button, uint32_t action)
{
    for (const InputListener& listener : buttonListeners)
    {
        // The first matching listener whose callback returns true keeps the others from seeing the
        // event.
        if (listener.code == button && listener.action == action && listener.mouseCallback &&
            listener.mouseCallback(listener.userData, position[0], position[1], delta[0], delta[1]))
            break;
    }
}

KeyboardInput& keyboardInput()
{
    static KeyboardInput* keyboard = new KeyboardInput; // never destroyed: callbacks may outlive main
    return *keyboard;
}

MouseInput& mouseInput()
{
    static MouseInput* mouse = new MouseInput;
    return *mouse;
}

uint32_t mouseButtonState(uint32_t button)
{
    // Buttons beyond the table read as released.
    return button < mouseButtonStateCount ? buttonStates[button] : static_cast<uint32_t>(Release);
}

void resetInput(InputContext& context)
{
    context.keyboard = &keyboardInput();
    context.mouse = &mouseInput();
    std::fill(std::begin(buttonStates), std::end(buttonStates), static_cast<uint32_t>(Release));
}

void setMouseButtonState(uint32_t button, uint32_t action)
{
    // Out-of-range buttons are ignored.
    if (button < mouseButtonStateCount)
        buttonStates[button] = action;
}
