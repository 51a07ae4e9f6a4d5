/*
 * Tests KeyboardInput and the process-wide keyboard and mouse objects by registering listeners
 * whose callbacks append tagged strings to a Recorder, then comparing the order of what was
 * recorded. Key and character events are handed over with onKey and onChar, and each test calls
 * update() before it reads the recorder. The window callbacks take GLFW codes and feed the shared
 * objects. Mouse listeners fire without any update() call, and they write into a file-level vector
 * because they get no user data.
 */
#include "app/Input.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Records every call of a listener as "<tag>" or "<tag>:<character>".
struct Recorder
{
    std::vector<std::string> calls;
};

// The user data of one listener. tag names it in the recording, and consume is what its callback
// returns. Tests flip consume between updates to change whether dispatch stops at this listener.
struct Tagged
{
    Recorder* recorder;
    std::string tag;
    bool consume;
};

bool recordKey(void* userData)
{
    // The listener holds userData only as a void pointer, so the callback casts it back to the
    // Tagged it was built with.
    auto* t = static_cast<Tagged*>(userData);
    t->recorder->calls.push_back(t->tag);
    return t->consume;
}

bool recordChar(void* userData, uint32_t character)
{
    auto* t = static_cast<Tagged*>(userData);
    // The cast keeps only the low byte of the character, so only single-byte characters are
    // recorded as themselves.
    t->recorder->calls.push_back(t->tag + ":" + static_cast<char>(character));
    return t->consume;
}

// Matches one key code and action at the given priority. The modifier flags keep InputListener's
// defaults; test code sets shift afterwards when a listener must require Shift.
InputListener keyListener(Tagged& tagged, uint32_t code, uint32_t action, uint32_t priority = 0)
{
    InputListener l;
    l.action = action;
    l.code = code;
    l.userData = &tagged;
    l.priority = priority;
    l.keyCallback = recordKey;
    return l;
}

// Sets no code, action or priority. Only charCallback is filled, so the listener receives every
// character.
InputListener charListener(Tagged& tagged)
{
    InputListener l;
    l.userData = &tagged;
    l.charCallback = recordChar;
    return l;
}

// The modifier flags keep KeyEvent's defaults, so a test sets shift itself to send a shifted key.
KeyEvent key(uint32_t code, uint32_t action)
{
    KeyEvent e;
    e.code = code;
    e.action = action;
    return e;
}
} // namespace

// Trace: on the first Press, "high" runs first because it has the largest int32 priority, and it
// consumes the event, so "low" never runs. "other" waits for Release and is never called. Once
// high stops consuming, one Press reaches both listeners, high first, and the Repeat event matches
// neither.
TEST(KeyboardInput, HigherPriorityRunsFirstAndConsumingStopsTheWalk)
{
    Recorder r;
    Tagged low{&r, "low", false}, high{&r, "high", true}, other{&r, "other", false};
    KeyboardInput keyboard;
    keyboard.addKeyListener(keyListener(low, KEY_ESCAPE, Press, 0));
    keyboard.addKeyListener(keyListener(high, KEY_ESCAPE, Press, 2147483647));
    keyboard.addKeyListener(keyListener(other, KEY_ESCAPE, Release, 0));

    keyboard.onKey(key(KEY_ESCAPE, Press));
    keyboard.update();
    EXPECT_EQ(r.calls, std::vector<std::string>{"high"});

    high.consume = false;
    keyboard.onKey(key(KEY_ESCAPE, Press));
    keyboard.onKey(key(KEY_ESCAPE, Repeat)); // no listener waits for a repeat
    keyboard.update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"high", "high", "low"}));
}

// The listener's shift flag is left unset, and that does not act as a wildcard: an event carrying
// Shift is not delivered to it.
TEST(KeyboardInput, ModifierFlagsMustMatch)
{
    Recorder r;
    Tagged plain{&r, "plain", false};
    KeyboardInput keyboard;
    keyboard.addKeyListener(keyListener(plain, KEY_SPACE, Release));
    KeyEvent withShift = key(KEY_SPACE, Release);
    withShift.shift = 1;
    keyboard.onKey(withShift);
    keyboard.update();
    EXPECT_TRUE(r.calls.empty());
}

TEST(KeyboardInput, CharactersReachListenersInOrderUntilOneIsConsumed)
{
    Recorder r;
    Tagged reader{&r, "c", false};
    KeyboardInput keyboard;
    keyboard.addCharListener(charListener(reader));
    keyboard.onChar('a');
    keyboard.onChar('b');
    keyboard.update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"c:a", "c:b"}));

    r.calls.clear();
    // Once a character is consumed, the later characters of the same update are dropped as well,
    // so 'y' never arrives.
    reader.consume = true;
    keyboard.onChar('x');
    keyboard.onChar('y');
    keyboard.update();
    EXPECT_EQ(r.calls, std::vector<std::string>{"c:x"});
}

TEST(KeyboardInput, KeyWhoseTextWasConsumedIsSwallowedUntilItsNextEvent)
{
    Recorder r;
    Tagged text{&r, "text", true}, keys{&r, "key", false};
    KeyboardInput keyboard;
    keyboard.addCharListener(charListener(text));
    keyboard.addKeyListener(keyListener(keys, KEY_A, Press));
    keyboard.addKeyListener(keyListener(keys, KEY_A, Release));

    // The press and its character arrive in the same update. Because the text listener consumes
    // 'a', the A press never reaches the key listener, and the release that follows is dropped
    // too.
    keyboard.onKey(key(KEY_A, Press));
    keyboard.onChar('a');
    keyboard.update();
    keyboard.onKey(key(KEY_A, Release)); // dropped: the swallowed key's next event
    keyboard.update();
    EXPECT_EQ(r.calls, std::vector<std::string>{"text:a"});

    keyboard.onKey(key(KEY_A, Press)); // later events pass again
    keyboard.update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"text:a", "key"}));
}

namespace
{
// One recorded mouse callback: the tag of the listener that fired, the cursor position and the
// movement delta.
struct MouseCall
{
    uint32_t button;
    float x, y, dx, dy;
};
// File-level because listenMouse sets no userData. The callbacks can only append here, and the
// vector keeps its contents across the whole test.
std::vector<MouseCall> mouseCalls;

// Button is a tag rather than a real button. The test passes Left + 10 to tell the Repeat listener
// apart from the Press listener. Returning false never consumes the event.
template <uint32_t Button> bool recordMouse(void*, float x, float y, float dx, float dy)
{
    mouseCalls.push_back({Button, x, y, dx, dy});
    return false;
}

// Registers on the process-wide mouseInput(), so the listener stays registered after this function
// returns.
void listenMouse(uint32_t button, uint32_t action, MouseCallback callback)
{
    InputListener l;
    l.code = button;
    l.action = action;
    l.mouseCallback = callback;
    mouseInput().addButtonListener(l);
}
} // namespace

// The window callbacks feed the process-wide input objects, so their cases share one test.
TEST(WindowInputCallbacks, TranslateKeysButtonsAndScrolling)
{
    // resetInput points the context at the shared keyboard and mouse objects. It runs first so the
    // test starts from released buttons.
    InputContext context;
    resetInput(context);
    EXPECT_EQ(context.keyboard, &keyboardInput());
    EXPECT_EQ(context.mouse, &mouseInput());

    // Keys: a modifier's own event never carries its own flag; unknown keys are ignored.
    Recorder r;
    Tagged shiftAlone{&r, "shift", false}, shiftedA{&r, "A", false}, numpad{&r, "kp7", false};
    keyboardInput().addKeyListener(keyListener(shiftAlone, KEY_SHIFT, Press));
    InputListener capitalA = keyListener(shiftedA, KEY_A, Press);
    capitalA.shift = 1;
    keyboardInput().addKeyListener(capitalA);
    keyboardInput().addKeyListener(keyListener(numpad, KEY_KP_0 + 7, Repeat));
    // Left Shift arrives with GLFW_MOD_SHIFT set, yet it reaches the "shift" listener, which has
    // no shift flag. The A press that follows keeps the flag and reaches capitalA.
    windowKeyCallback(nullptr, GLFW_KEY_LEFT_SHIFT, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    windowKeyCallback(nullptr, GLFW_KEY_A, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
    // Keypad keys map to consecutive engine codes, so keypad 7 is KEY_KP_0 + 7.
    windowKeyCallback(nullptr, GLFW_KEY_KP_7, 0, GLFW_REPEAT, 0);
    // This key has no engine code, so it adds nothing to the recording.
    windowKeyCallback(nullptr, GLFW_KEY_WORLD_1, 0, GLFW_PRESS, 0);
    keyboardInput().update();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shift", "A", "kp7"}));

    // Mouse: the first cursor report's delta is its position; a held button repeats with each move.
    listenMouse(Left, Press, recordMouse<Left>);
    listenMouse(Left, Repeat, recordMouse<Left + 10>);
    listenMouse(WheelUp, Press, recordMouse<WheelUp>);
    listenMouse(WheelDown, Press, recordMouse<WheelDown>);
    // Trace: no earlier report exists, so this move's delta is the position itself, (10, 20), and
    // the press reports that delta. The move to (13, 24) with Left held fires the Repeat listener
    // with delta (3, 4).
    windowCursorPosCallback(nullptr, 10.0, 20.0);
    windowMouseButtonCallback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    windowCursorPosCallback(nullptr, 13.0, 24.0);
    ASSERT_EQ(mouseCalls.size(), 2u);
    EXPECT_EQ(mouseCalls[0].button, Left);
    EXPECT_EQ(mouseCalls[0].dx, 10.0f);
    EXPECT_EQ(mouseCalls[0].dy, 20.0f);
    EXPECT_EQ(mouseCalls[1].button, Left + 10u);
    EXPECT_EQ(mouseCalls[1].dx, 3.0f);
    EXPECT_EQ(mouseCalls[1].dy, 4.0f);
    windowMouseButtonCallback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(mouseButtonState(Left), static_cast<uint32_t>(Release));
    windowMouseButtonCallback(nullptr, GLFW_MOUSE_BUTTON_4, GLFW_PRESS, 0); // not an engine button

    // Scrolling: up is WheelUp; down and a purely horizontal scroll are WheelDown.
    mouseCalls.clear();
    windowScrollCallback(nullptr, 0.0, 1.0);
    windowScrollCallback(nullptr, 0.0, -1.0);
    // With y offsets of 1, -1 and 0 the buttons are WheelUp, WheelDown and WheelDown, so a y
    // offset of 0 counts as down.
    windowScrollCallback(nullptr, 2.0, 0.0);
    ASSERT_EQ(mouseCalls.size(), 3u);
    EXPECT_EQ(mouseCalls[0].button, WheelUp);
    EXPECT_EQ(mouseCalls[1].button, WheelDown);
    EXPECT_EQ(mouseCalls[2].button, WheelDown);

    // A second reset sets every button index below mouseButtonStateCount back to Release.
    resetInput(context);
    for (uint32_t button = 0; button < mouseButtonStateCount; ++button)
        EXPECT_EQ(mouseButtonState(button), static_cast<uint32_t>(Release));
}
