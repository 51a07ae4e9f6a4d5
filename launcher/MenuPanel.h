#pragma once

#include "launcher/UIButton.h"
#include "launcher/UIPanel.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <vector>

namespace CorvaneLauncher
{

class TestsPanel;
class ResultsPanel;
class AboutPanel;
class HardwareInfoPanel;

// The menu strip on the left: tests, results, about, hardware information and exit; one screen button
// stays pressed, and its screen is the only visible sub-panel.
class MenuPanel : public UIPanel
{
  public:
    void build(LauncherModel& model, TestsPanel& tests, ResultsPanel& results, AboutPanel& about,
               HardwareInfoPanel& hardware, sf::RenderWindow& launcherWindow);

    UIButton testsButton;
    UIButton resultsButton;
    UIButton aboutButton;
    UIButton hardwareButton;
    UIButton exitButton;
    sf::RenderWindow* window = nullptr;
    std::vector<UIButton*> menuButtons;

  private:
    void showScreen(size_t index);
};

} // namespace CorvaneLauncher
