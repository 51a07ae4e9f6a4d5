#pragma once

#include "launcher/ResultEntry.h"
#include "launcher/UIButton.h"
#include "launcher/UIPanel.h"
#include "launcher/UIText.h"

#include <array>

namespace CorvaneLauncher
{

// Page 2 of a result: the hardware the run was measured on.
class ComputerInformationPanel : public UIPanel
{
  public:
    void build(LauncherModel& model, UIPanel& resultPage);
    void showEntry(const ResultEntry& entry);

    UIText title, pageText;
    std::array<UIText, 4> labels;
    std::array<UIText, 4> values; // CPU, GPU, RAM, OS
    UIButton previousButton, nextButton;
    UIPanel* otherPage = nullptr;
};

} // namespace CorvaneLauncher
