#pragma once

#include "launcher/LaunchSettings.h"
#include "launcher/UIButton.h"
#include "launcher/UIDropdownMenu.h"
#include "launcher/UIPanel.h"
#include "launcher/UIRadioButtonRow.h"
#include "launcher/UIText.h"
#include "launcher/UIToggle.h"

#include <string>

namespace CorvaneLauncher
{

// What the three test pages share: their settings record, title and description, the graphics-interface
// and texture-compression rows with the warning for formats only OpenGL supports, and a run button.
class TestPagePanel : public UIPanel
{
  public:
    // The texture list of the graphics interface shown, and the warning again.
    void refreshTextureCompressions();

    LauncherModel* model = nullptr;
    LaunchSettings launchSettings;
    UIText title, description, apiLabel, textureLabel, textureWarning;
    UIDropdownMenu apiDropdown;
    UIDropdownMenu textureDropdown;
    UIButton runButton;

  protected:
    void buildCommon(LauncherModel& store, const std::string& testType, const std::string& titleText,
                     const std::string& descriptionText);
    void buildApiRow(float labelX, float y, bool vulkanAvailable);
    void buildTextureRow(float labelX, float y);
    void buildWarning(sf::Vector2f position, const std::string& text);
    void buildRunButton(sf::Vector2f position, sf::Vector2f size, const std::string& texture,
                        std::function<bool()>&& action);
    void addRowLabel(UIText& label, float x, float y, const std::string& text);
    // The drop-downs' choices into the settings record.
    void takeSelections();
    void updateWarning();
};

// Fixed settings; the result is kept and shown.
class OfficialTestPanel : public TestPagePanel
{
  public:
    void build(LauncherModel& model, bool vulkanAvailable);
};

// The user's resolution, content quality, graphics interface and texture compression; the score is
// marked "C".
class ConfigurationPanel : public TestPagePanel
{
  public:
    void build(LauncherModel& model, bool vulkanAvailable);

    TestSettings testSettings;
    UIText resolutionLabel, qualityLabel;
    UIDropdownMenu resolutionDropdown;
    UIRadioButtonRow qualityRow;
    UIButton mediumButton, highButton;
};

// The scene without measurement, optionally full screen.
class ExperiencedTestPanel : public TestPagePanel
{
  public:
    void build(LauncherModel& model, bool vulkanAvailable);

    UIText qualityLabel, fullscreenLabel;
    UIRadioButtonRow qualityRow;
    UIButton mediumButton, highButton;
    std::string contentQuality = "High";
    UIToggle fullscreenToggle;
};

} // namespace CorvaneLauncher
