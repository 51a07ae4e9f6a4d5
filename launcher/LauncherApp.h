#pragma once

#include "launcher/AboutPanel.h"
#include "launcher/HWInfo.h"
#include "launcher/HardwareInfoPanel.h"
#include "launcher/LauncherModel.h"
#include "launcher/MainPanel.h"
#include "launcher/MenuPanel.h"
#include "launcher/ResultsPanel.h"
#include "launcher/TestsPanel.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace CorvaneLauncher
{

// The launcher: one window of 1400 x 900, the menu and its four screens, a background task that
// describes the hardware, and the pop-ups queued during a frame.
class LauncherApp
{
  public:
    LauncherApp(unsigned windowWidth, unsigned windowHeight, std::string windowTitle);
    ~LauncherApp();

    // Opens the window, loads the pictures and fonts and builds the screens; false when a picture or
    // a font cannot be loaded.
    bool init(bool vulkanIsAvailable);
    void run();
    void handleEvent(const sf::Event& event);
    void update();
    void showNewestResult();

    LauncherModel model;
    sf::RenderWindow window;
    unsigned width;
    unsigned height;
    std::string title;
    MainPanel mainPanel;
    MenuPanel menuPanel;
    TestsPanel testsPanel;
    ResultsPanel resultsPanel;
    AboutPanel aboutPanel;
    HardwareInfoPanel hardwareInfoPanel;
    bool vulkanAvailable = false;
    HardwareSummary hardwareSummary;
    std::future<void> hardwareTask;
    std::atomic<bool> hardwareReady = false;
    std::vector<UIPopUp> popUps;
};

// Where the window's top-left corner goes: centred on the desktop, along each axis where the desktop is
// larger than the window, else at the desktop's edge (0), so the top-left part stays reachable.
sf::Vector2i windowPosition(sf::Vector2u desktop, sf::Vector2u window);

// The whole program: probes, window, loop. Returns the process's exit code: 1 when no display can be
// opened, else 0.
int runLauncher();

} // namespace CorvaneLauncher
