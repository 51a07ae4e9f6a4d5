#pragma once

#include "launcher/UIButton.h"
#include "launcher/UIImage.h"
#include "launcher/UIPanel.h"
#include "launcher/UIText.h"

namespace CorvaneLauncher
{

// Who makes the benchmark, with a button to the maker's web site.
class AboutPanel : public UIPanel
{
  public:
    void build(LauncherModel& model);

    UIButton websiteButton;
    UIText bodyText;
    UIText titleText;
    UIImage picture;
};

// The maker's web site.
inline const char* const kCorvaneWebsite = "https://www.corvane.com";

} // namespace CorvaneLauncher
