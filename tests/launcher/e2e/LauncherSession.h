#pragma once

// One launcher under test: a working folder laid out as beside the programs (its "binaries",
// "assets/textures", "assets/fonts" and a scene package under "assets/vzp"), the program started on a
// private X display (1920 x 1080, no window manager) where the launcher places its own window,
// xdotool clicks at window coordinates and xwd screenshots of the whole window.

#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/WindowPicture.h"
#include "support/WorkingFolder.h"
#include "support/XwdScreenshot.h"

#include <SFML/Graphics/Image.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e
{

namespace fs = std::filesystem;

using testsupport::readXwd;
using testsupport::Rgb;
using testsupport::Screenshot;

// The share of the picture's opaque pixels that the screenshot shows at (left, top), each channel
// within tolerance. A sprite is drawn unscaled at whole pixels, so an opaque pixel comes out as it is.
inline double matchOfPicture(const Screenshot& shot, const fs::path& picture, unsigned left, unsigned top,
                             int tolerance = 6)
{
    sf::Image image;
    if (!image.loadFromFile(picture.string()))
        return 0;
    size_t opaque = 0, matching = 0;
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x)
        {
            const sf::Color c = image.getPixel(x, y);
            if (c.a != 255 || left + x >= shot.width || top + y >= shot.height)
                continue;
            ++opaque;
            const Rgb s = shot.at(left + x, top + y);
            if (std::abs(s.r - c.r) <= tolerance && std::abs(s.g - c.g) <= tolerance && std::abs(s.b - c.b) <= tolerance)
                ++matching;
        }
    return opaque == 0 ? 0 : static_cast<double>(matching) / static_cast<double>(opaque);
}

// Pixels of the rectangle within tolerance of the colour.
inline size_t countColour(const Screenshot& shot, unsigned left, unsigned top, unsigned width, unsigned height, Rgb colour,
                          int tolerance)
{
    size_t count = 0;
    for (unsigned y = top; y < top + height && y < shot.height; ++y)
        for (unsigned x = left; x < left + width && x < shot.width; ++x)
        {
            const Rgb s = shot.at(x, y);
            if (std::abs(s.r - colour.r) <= tolerance && std::abs(s.g - colour.g) <= tolerance &&
                std::abs(s.b - colour.b) <= tolerance)
                ++count;
        }
    return count;
}

class LauncherSession
{
  public:
    LauncherSession()
    {
        for (const std::string& entry : display.environment())
            environment.push_back(entry);
        // Nothing listens there: uploads fail at once and the result keeps no address.
        environment.push_back("CORVANE_RESULTS_URL=http://127.0.0.1:9");
        const fs::path bin = std::getenv("CORVANE_BIN_DIR");
        fs::create_directories("binaries");
        fs::create_directories("assets/vzp");
        fs::create_symlink(bin / "CorvaneGPU_vk", "binaries/CorvaneGPU_vk");
        fs::create_symlink(bin / "assets/textures", "assets/textures");
        fs::create_symlink(bin / "assets/fonts", "assets/fonts");
        for (const char* name : {"high_bc7.vzp", "mobile_bc7.vzp"})
            fs::create_symlink(CORVANE_E2E_PACKAGE, fs::path("assets/vzp") / name);
        std::ofstream("config") << "Resolution 160x90\n"; // the runner's window: small, the render size is the test's
        log = working.path() / "launcher.log";
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        launcher = testsupport::startChild({(bin / "CorvaneLauncher").string()}, environment, output, output);
        close(output);
        window = waitForWindow();
    }

    ~LauncherSession()
    {
        if (launcher > 0)
        {
            kill(launcher, SIGTERM);
            platform::waitProcess(launcher);
        }
    }

    LauncherSession(const LauncherSession&) = delete;
    LauncherSession& operator=(const LauncherSession&) = delete;

    bool started() const { return !window.empty(); }
    const fs::path& folder() const { return working.path(); }
    std::string launcherLog() const
    {
        std::ifstream file(log);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // The window's top-left corner on the screen, where the launcher put it.
    std::pair<int, int> position()
    {
        const fs::path out = working.path() / "geometry.out";
        testsupport::runChild({"xdotool", "getwindowgeometry", "--shell", window}, out, environment);
        std::pair<int, int> corner{-1, -1};
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            if (line.rfind("X=", 0) == 0)
                corner.first = std::stoi(line.substr(2));
            else if (line.rfind("Y=", 0) == 0)
                corner.second = std::stoi(line.substr(2));
        return corner;
    }

    // A move and a release of the left button at the window point, as a hand on the mouse would.
    void click(int x, int y)
    {
        const auto [left, top] = position();
        xdotool({"mousemove", "--sync", std::to_string(left + x), std::to_string(top + y)});
        xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    Screenshot screenshot() { return testsupport::captureWindow(window, environment, working.path()); }

    // Screenshots until a drawn one holds the property or the time is up (by default the deadline of
    // every picture test; a limit given is what an idle machine needs, and grows with the load as
    // that deadline does); that one, or the last one taken.
    Screenshot waitFor(const std::function<bool(const Screenshot&)>& property,
                       std::optional<std::chrono::seconds> limit = std::nullopt)
    {
        testsupport::PictureWait wait;
        wait.shows = property;
        if (limit)
            wait.deadline = testsupport::pictureDeadline(*limit);
        wait.running = [this] { return testsupport::childRunning(launcher); };
        const std::optional<Screenshot> shot = testsupport::waitForPicture([this] { return screenshot(); }, wait);
        return shot ? *shot : screenshot();
    }

    // Saves a screenshot as a PNG for a person to look at.
    static void save(const Screenshot& shot, const std::string& name)
    {
        const fs::path folder = fs::path(CORVANE_BINARY_DIR) / "tests" / "launcher-screens";
        fs::create_directories(folder);
        sf::Image image;
        image.create(shot.width, shot.height);
        for (unsigned y = 0; y < shot.height; ++y)
            for (unsigned x = 0; x < shot.width; ++x)
            {
                const Rgb p = shot.at(x, y);
                image.setPixel(x, y, sf::Color(static_cast<sf::Uint8>(p.r), static_cast<sf::Uint8>(p.g),
                                               static_cast<sf::Uint8>(p.b)));
            }
        image.saveToFile((folder / (name + ".png")).string());
    }

    static fs::path picture(const std::string& name)
    {
        return fs::path(std::getenv("CORVANE_BIN_DIR")) / "assets/textures" / (name + ".png");
    }

  private:
    int run(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        const fs::path out = working.path() / "tool.out";
        const int code = testsupport::runChild(arguments, out, environment);
        if (output)
        {
            std::ifstream file(out);
            std::getline(file, *output);
        }
        return code;
    }
    void xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        run(arguments);
    }
    // The launcher's window once it shows its first drawn frame; empty when none came in time.
    std::string waitForWindow()
    {
        const auto end = std::chrono::steady_clock::now() + testsupport::pictureDeadline();
        while (std::chrono::steady_clock::now() < end && testsupport::childRunning(launcher))
        {
            std::string id;
            if (run({"xdotool", "search", "--onlyvisible", "--name", "^Corvane Launcher$"}, &id) == 0 && !id.empty())
            {
                window = id;
                return testsupport::isDrawn(waitFor([](const Screenshot&) { return true; })) ? id : "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    WorkingFolder working;
    testsupport::PrivateDisplay display;
    std::vector<std::string> environment;
    fs::path log;
    pid_t launcher = -1;
    std::string window;
};

} // namespace e2e
