#pragma once

#include "launcher/TestPagePanel.h"
#include "launcher/UIButton.h"
#include "launcher/UIPanel.h"

namespace CorvaneLauncher
{

// The tests screen: the official test, the custom test and the experience mode, one tab each.
class TestsPanel : public UIPanel
{
  public:
    void build(LauncherModel& model, bool vulkanAvailable);
    // Once the texture-compression probes are done: every page's list from the probed table.
    void refreshTextureCompressions();

    UIButton officialTab, customTab, experienceTab;
    OfficialTestPanel officialPage;
    ConfigurationPanel configurationPage;
    ExperiencedTestPanel experiencePage;
    LauncherModel* model = nullptr;
};

} // namespace CorvaneLauncher
