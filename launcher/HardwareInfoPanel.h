#pragma once

#include "launcher/HWInfo.h"
#include "launcher/UIPanel.h"
#include "launcher/UIText.h"

#include <array>

namespace CorvaneLauncher
{

// This computer's processor, graphics adapter, memory and operating system, filled in once the
// background hardware task has finished.
class HardwareInfoPanel : public UIPanel
{
  public:
    void build(LauncherModel& model);
    void setSummary(const HardwareSummary& summary);

    UIText title;
    std::array<UIText, 4> labels;
    std::array<UIText, 4> values; // CPU, GPU, RAM, OS
};

} // namespace CorvaneLauncher
