#pragma once

// A running runner's debug overlay driven as a developer drives it: xdotool keys and clicks on the
// runner's window, on the display of the test's own, each click waited for in the frames drawn. The
// places are window pixels at the overlay's default scale: "Debug parameters" opens at (100, 100) in
// any window, and its buttons are clear of the other panels in a window 400 or more pixels wide.

#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"
#include "support/WindowPicture.h"
#include "support/XwdScreenshot.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{

struct Area
{
    unsigned x0, y0, x1, y1;
};

// The share of pixels in the area that show an overlay title bar: the style's blue over 10 % of the
// scene.
inline double titleBlue(const Screenshot& shot, const Area& area)
{
    if (shot.width < area.x1 || shot.height < area.y1)
        return 0.0;
    size_t blue = 0;
    for (unsigned y = area.y0; y < area.y1; ++y)
        for (unsigned x = area.x0; x < area.x1; ++x)
        {
            const Rgb p = shot.at(x, y);
            blue += p.b > 100 && p.b > p.r + 60 && p.b > p.g + 60 ? 1 : 0;
        }
    return static_cast<double>(blue) / static_cast<double>((area.x1 - area.x0) * (area.y1 - area.y0));
}

// The title bar of "Debug parameters", short of its title's text.
constexpr Area kParametersTitleBar{240, 102, 290, 116};
// Its buttons, the first row under its title.
constexpr int kButtonRow = 137;
constexpr int kSaveX = 261, kLoadX = 294;

// Waits until the condition holds or the program ends, with the deadline of every picture test: frames
// on the software devices are slow, and slower on a busy machine.
inline bool waitWhileRunning(pid_t program, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + pictureDeadline();
    do
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    } while (std::chrono::steady_clock::now() < end && childRunning(program));
    return false;
}

// The xdotool id of the program's visible window of that title on the environment's display, once it
// shows; empty when the program ends or the deadline passes first. Scratch files go to the folder.
inline std::string waitForWindow(pid_t program, const std::string& title,
                                 const std::vector<std::string>& environment,
                                 const std::filesystem::path& folder)
{
    const std::filesystem::path found = folder / "window-id.txt";
    std::string id;
    waitWhileRunning(program,
                     [&]
                     {
                         const bool shown =
                             runChild({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
                                      found, environment) == 0;
                         id = shown ? readTextFile(found) : "";
                         return !id.empty();
                     });
    return id.substr(0, id.find('\n'));
}

class DebugOverlayDriver
{
  public:
    // The runner's window (an xdotool window id) on the display of that environment; scratch files go to
    // the folder.
    DebugOverlayDriver(std::vector<std::string> environment, std::filesystem::path folder, pid_t runner,
                       std::string window)
        : environment(std::move(environment)), folder(std::move(folder)), runner(runner),
          window(std::move(window))
    {
    }

    // A press, then a release, each dispatched at the runner's next frame.
    void key(const char* name) const { xdotool({"key", "--window", window, name}); }

    Screenshot screenshot() const { return captureWindow(window, environment, folder); }

    bool waitUntil(const std::function<bool()>& condition) const
    {
        return waitWhileRunning(runner, condition);
    }

    // F10, and the wait until the panel of that title bar (the parameters panel's by default) is drawn:
    // a panel takes the pointer only once it shows.
    bool showOverlay(const Area& titleBar = kParametersTitleBar) const
    {
        key("F10");
        return waitUntil([&] { return titleBlue(screenshot(), titleBar) > 0.95; });
    }

    // A click as ImGui must see it, each step waited for in the frames drawn: the pointer over the
    // button (drawn hovered), the button held (drawn active: ImGui reads the button's state once a
    // frame), then released over it (drawn hovered again: that frame ran the button's action).
    void click(int x, int y) const
    {
        xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        ASSERT_TRUE(waitUntil([&] { return buttonFace(screenshot(), x, y) == Face::Hovered; }))
            << "the button at " << x << ", " << y << " was never drawn hovered";
        xdotool({"mousedown", "1"});
        const bool held = waitUntil([&] { return buttonFace(screenshot(), x, y) == Face::Held; });
        xdotool({"mouseup", "1"});
        ASSERT_TRUE(held) << "the button at " << x << ", " << y << " was never drawn held";
        ASSERT_TRUE(waitUntil([&] { return buttonFace(screenshot(), x, y) == Face::Hovered; }))
            << "the button at " << x << ", " << y << " was never drawn released";
    }

    enum class Face
    {
        Idle,
        Hovered,
        Held
    };
    // The overlay's button colours, told apart by the mean of the face around (x, y) with its white
    // text left out: idle is a dark blue, hovered adds green, held is a brighter blue.
    static Face buttonFace(const Screenshot& shot, int x, int y)
    {
        if (x < 4 || y < 6 || shot.width < unsigned(x + 5) || shot.height < unsigned(y + 7))
            return Face::Idle;
        double green = 0.0, blue = 0.0;
        int count = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
            {
                const Rgb p = shot.at(static_cast<unsigned>(x + dx), static_cast<unsigned>(y + dy));
                if (p.r > 120)
                    continue; // text
                green += p.g;
                blue += p.b;
                ++count;
            }
        if (count == 0 || green / count < 90.0)
            return Face::Idle;
        return blue / count > 231.0 ? Face::Held : Face::Hovered;
    }

  private:
    void xdotool(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "xdotool");
        runChild(arguments, folder / "xdotool.out", environment);
    }

    std::vector<std::string> environment;
    std::filesystem::path folder;
    pid_t runner;
    std::string window;
};

} // namespace testsupport
