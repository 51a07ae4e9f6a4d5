// The free camera flown by keys and mouse drags: its moves along its own axes, its speed keys, the
// exact modifier match of its listeners, the turn by the last drag and the reset to the origin.

#include "debugui/FreeCamera.h"

#include "app/Input.h"
#include "app/WindowApplication.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

constexpr uint32_t W = KEY_A + 22, A = KEY_A, S = KEY_A + 18, D = KEY_A + 3, K = KEY_A + 10, R = KEY_A + 17;

class FreeCameraTest : public ::testing::Test
{
  protected:
    FreeCameraTest()
    {
        window.getInputContext()->keyboard = &keyboard;
        window.getInputContext()->mouse = &mouse;
        camera = std::make_unique<FreeCamera>(&window);
        camera->active = true;
        camera->speed = 0.5f;
    }

    void key(uint32_t action, uint32_t code, bool shift = false)
    {
        keyboard.onKey(KeyEvent{action, code, 0, static_cast<uint8_t>(shift ? 1 : 0), 0});
        keyboard.update();
    }

    Vec3 position() const { return camera->camera.getPosition(); }

    KeyboardInput keyboard;
    MouseInput mouse;
    WindowApplication window{800, 450, false};
    std::unique_ptr<FreeCamera> camera;
};

void expectNear(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(FreeCameraTest, DirectionKeysMoveAlongTheCameraAxesBySpeedPerFrame)
{
    // Looking down -x: forward is (-1, 0, 0), right is (0, 0, -1).
    camera->camera.setRotation(Quaternion{0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)});
    key(Press, W);
    key(Press, D);
    camera->update();
    expectNear(position(), Vec3{-0.5f, 0.0f, -0.5f});
    camera->update();
    expectNear(position(), Vec3{-1.0f, 0.0f, -1.0f});
    key(Release, W);
    key(Release, D);
    key(Press, S);
    key(Press, A);
    camera->update();
    expectNear(position(), Vec3{-0.5f, 0.0f, -0.5f});
    key(Release, S);
    key(Release, A);

    // Inactive, the keys still set the flags but nothing moves.
    camera->active = false;
    key(Press, W);
    camera->update();
    expectNear(position(), Vec3{-0.5f, 0.0f, -0.5f});
    EXPECT_TRUE(camera->moveForward);
}

TEST_F(FreeCameraTest, ShiftDoublesTheSpeedAndListenersMatchModifiersExactly)
{
    key(Press, KEY_SHIFT);
    EXPECT_FLOAT_EQ(camera->speed, 1.0f);
    // W pressed while Shift is held carries the shift flag: it does not start forward movement.
    key(Press, W, true);
    EXPECT_FALSE(camera->moveForward);
    key(Release, KEY_SHIFT);
    EXPECT_FLOAT_EQ(camera->speed, 0.5f);
    key(Press, W);
    EXPECT_TRUE(camera->moveForward);
    key(Release, W, true); // released while Shift is held: keeps moving
    EXPECT_TRUE(camera->moveForward);

    // Speed keys act on repeats only.
    key(Press, K);
    EXPECT_FLOAT_EQ(camera->speed, 0.5f);
    key(Repeat, K);
    EXPECT_FLOAT_EQ(camera->speed, 0.55f);
    key(Repeat, KEY_A + 11);
    EXPECT_FLOAT_EQ(camera->speed, 0.55f * 0.9f);
}

TEST_F(FreeCameraTest, DraggingTurnsByTheLastDeltaEveryFrameUntilReleased)
{
    mouse.onCursorPos(100.0f, 100.0f);
    mouse.onButton(Left, Press);
    EXPECT_TRUE(camera->looking);
    mouse.onCursorPos(200.0f, 100.0f); // 100 pixels right
    mouse.onButton(Left, Repeat);
    EXPECT_EQ(camera->lookDelta[0], 100.0f);
    camera->update();
    // 0.002 rad per pixel about +y.
    const float half = 0.1f;
    EXPECT_NEAR(camera->camera.rotation.y, std::sin(half), 1e-5f);
    EXPECT_NEAR(camera->camera.rotation.w, std::cos(half), 1e-5f);
    camera->update(); // the mouse rests, the delta stays
    EXPECT_NEAR(camera->camera.rotation.y, std::sin(2 * half), 1e-5f);
    mouse.onButton(Left, Release);
    camera->update();
    EXPECT_NEAR(camera->camera.rotation.y, std::sin(2 * half), 1e-5f);

    // R puts it back at the origin, looking down -z.
    key(Press, W);
    camera->update();
    key(Release, R);
    expectNear(position(), Vec3{});
    EXPECT_FLOAT_EQ(camera->camera.rotation.w, 1.0f);
    camera->update();
    expectNear(position(), Vec3{0.0f, 0.0f, -0.5f});
}

TEST_F(FreeCameraTest, ACameraGoneTakesItsListenersWithIt)
{
    camera.reset();
    key(Press, W);
    mouse.onButton(Left, Press);
}

} // namespace
