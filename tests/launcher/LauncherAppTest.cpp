// Where the launcher puts its window: centred on the desktop along each axis that has room for it, at
// the desktop's edge along one that has not.

#include "launcher/LauncherApp.h"

#include <gtest/gtest.h>

namespace CorvaneLauncher
{
namespace
{

TEST(LauncherWindow, IsCentredOnTheDesktopOrAtItsEdgeWhereTheDesktopIsSmaller)
{
    struct Case
    {
        sf::Vector2u desktop;
        sf::Vector2i corner;
    };
    const Case cases[] = {
        {{1920, 1080}, {260, 90}}, // wider than tall: each axis centred on its own length
        {{2560, 1440}, {580, 270}},
        {{1401, 901}, {0, 0}},     // one pixel to spare: the corner stays whole
        {{1400, 900}, {0, 0}},
        {{1280, 720}, {0, 0}},     // smaller both ways: the top-left part stays on the screen
        {{1280, 1200}, {0, 150}},  // narrower only
        {{3840, 800}, {1220, 0}},  // lower only
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowPosition(c.desktop, {1400, 900}), c.corner) << c.desktop.x << "x" << c.desktop.y;
}

} // namespace
} // namespace CorvaneLauncher
