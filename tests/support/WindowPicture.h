#pragma once

// What a program shows in its X window, read back with xwd, and the wait for the picture a test
// means. A window shows one colour (black) until the program's first frame reaches it, and a program
// on a busy machine may take minutes to get there: every test that reads a window waits here for a
// drawn picture, with a deadline that grows with the machine's load, and every comparison refuses a
// picture that is not drawn.

#include "support/ChildProcess.h"
#include "support/PngFile.h"
#include "support/TemporaryFolder.h"
#include "support/XwdScreenshot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace testsupport
{

// The share of pixels that are not black (the pipelines clear to black).
inline double litShare(const Screenshot& shot)
{
    size_t lit = 0;
    for (const Rgb& p : shot.pixels)
        lit += (p.r > 8 || p.g > 8 || p.b > 8) ? 1 : 0;
    return shot.pixels.empty() ? 0.0 : double(lit) / double(shot.pixels.size());
}

// A picture the program drew: no single colour covers (nearly) all of it, as the black of a window
// before its first frame does.
inline bool isDrawn(const Screenshot& shot)
{
    if (shot.empty())
        return false;
    std::unordered_map<uint32_t, size_t> counts;
    size_t most = 0;
    for (const Rgb& p : shot.pixels)
        most = std::max(most, ++counts[uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b)]);
    return double(most) < 0.99 * double(shot.pixels.size());
}

inline bool samePicture(const Screenshot& a, const Screenshot& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    return std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(),
                      [](const Rgb& p, const Rgb& q) { return p.r == q.r && p.g == q.g && p.b == q.b; });
}

// How long a test waits for a picture: the time given (two minutes by default) on a machine no busier
// than its cores, as many times longer as the load exceeds the cores this process may run on
// (taskset), up to four times.
inline std::chrono::seconds pictureDeadline(std::chrono::seconds idle = std::chrono::seconds(120))
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
    double load[1] = {0.0};
    const double busy = getloadavg(load, 1) == 1 ? load[0] / cores : 1.0;
    return std::chrono::seconds(int(double(idle.count()) * std::clamp(busy, 1.0, 4.0)));
}

struct PictureWait
{
    // What the picture must show besides being drawn; anything drawn when empty.
    std::function<bool(const Screenshot&)> shows;
    // How long the picture must stay the same before it is taken (a paused frame: past the first
    // frames, which may still change); zero takes the first that shows it.
    std::chrono::milliseconds steadyFor{0};
    std::chrono::seconds deadline = pictureDeadline();
    // False once the program has ended: no picture comes any more.
    std::function<bool()> running;
};

// Reads pictures until one is drawn, shows what is wanted and has held still for the time asked; that
// picture, or nothing when the deadline passed or the program ended first. A program that shows the
// wanted picture at once is answered at once.
inline std::optional<Screenshot> waitForPicture(const std::function<Screenshot()>& capture, const PictureWait& wait)
{
    const auto now = [] { return std::chrono::steady_clock::now(); };
    const auto end = now() + wait.deadline;
    std::optional<Screenshot> candidate;
    auto since = now();
    int looks = 0;
    while (now() < end)
    {
        const bool ended = wait.running && !wait.running();
        Screenshot shot = capture();
        if (isDrawn(shot) && (!wait.shows || wait.shows(shot)))
        {
            if (wait.steadyFor.count() == 0)
                return shot;
            if (candidate && samePicture(*candidate, shot))
                ++looks;
            else
                candidate = std::move(shot), since = now(), looks = 1;
            if (looks >= 3 && now() - since >= wait.steadyFor)
                return candidate;
        }
        else
            candidate.reset();
        if (ended)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

// The window of that title on the display the environment names, as xwininfo gives it ("0x..."), or
// empty. Scratch files go to the folder.
inline std::string findWindow(const std::string& title, const std::vector<std::string>& environment,
                              const std::filesystem::path& folder)
{
    const std::filesystem::path info = folder / "window.txt";
    runChild({"xwininfo", "-name", title}, info, environment);
    const std::string text = readTextFile(info);
    const size_t at = text.find("Window id: ");
    if (at == std::string::npos)
        return "";
    const size_t start = at + 11;
    return text.substr(start, text.find(' ', start) - start);
}

// The window's picture as xwd reads it; empty when there is no such window (yet, or any more).
inline Screenshot captureWindow(const std::string& window, const std::vector<std::string>& environment,
                                const std::filesystem::path& folder)
{
    if (window.empty())
        return {};
    const std::filesystem::path dump = folder / "window.xwd";
    std::filesystem::remove(dump);
    runChild({"xwd", "-silent", "-id", window, "-out", dump.string()}, folder / "xwd.log", environment);
    return readXwd(dump);
}

// A picture of that size painted pixel by pixel (the hand-made pictures of the tests of a property).
inline Screenshot paintedPicture(unsigned width, unsigned height,
                                 const std::function<Rgb(unsigned, unsigned)>& colourAt)
{
    Screenshot shot;
    shot.width = width;
    shot.height = height;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            shot.pixels.push_back(colourAt(x, y));
    return shot;
}

// The picture as RGBA8 rows, as the PNG writer takes them.
inline std::vector<uint8_t> rgbaOf(const Screenshot& shot)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(shot.pixels.size() * 4);
    for (const Rgb& p : shot.pixels)
        rgba.insert(rgba.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), 255});
    return rgba;
}

// Saved for a person to look at (the folder is made); false when it cannot be written.
inline bool savePicture(const Screenshot& shot, const std::filesystem::path& png)
{
    std::error_code error;
    std::filesystem::create_directories(png.parent_path(), error);
    return writePng(png.string(), shot.width, shot.height, rgbaOf(shot));
}

// Comparisons of two drawn pictures of one size, in 8-bit steps over R, G and B. A picture that is
// not drawn, or of another size, gives NaN, which fails every bound a test sets.
inline bool comparable(const Screenshot& a, const Screenshot& b)
{
    return isDrawn(a) && isDrawn(b) && a.width == b.width && a.height == b.height;
}

// The root-mean-square difference.
inline double rmse(const Screenshot& a, const Screenshot& b)
{
    if (!comparable(a, b))
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
    {
        const double r = a.pixels[i].r - b.pixels[i].r, g = a.pixels[i].g - b.pixels[i].g,
                     bl = a.pixels[i].b - b.pixels[i].b;
        sum += r * r + g * g + bl * bl;
    }
    return std::sqrt(sum / double(a.pixels.size() * 3));
}

// The mean absolute difference.
inline double meanDifference(const Screenshot& a, const Screenshot& b)
{
    if (!comparable(a, b))
        return std::numeric_limits<double>::quiet_NaN();
    double difference = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        difference += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
                      std::abs(a.pixels[i].b - b.pixels[i].b);
    return difference / double(a.pixels.size() * 3);
}

// The difference of two pictures of one size made visible: each channel's absolute difference times
// the gain, for a person to see where they differ.
inline Screenshot differencePicture(const Screenshot& a, const Screenshot& b, int gain = 32)
{
    Screenshot difference;
    if (a.width != b.width || a.height != b.height)
        return difference;
    difference.width = a.width;
    difference.height = a.height;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        difference.pixels.push_back({std::min(255, gain * std::abs(a.pixels[i].r - b.pixels[i].r)),
                                     std::min(255, gain * std::abs(a.pixels[i].g - b.pixels[i].g)),
                                     std::min(255, gain * std::abs(a.pixels[i].b - b.pixels[i].b))});
    return difference;
}

} // namespace testsupport
