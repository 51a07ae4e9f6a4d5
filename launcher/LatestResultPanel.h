#pragma once

#include "launcher/ResultEntry.h"
#include "launcher/UIButton.h"
#include "launcher/UIGraph.h"
#include "launcher/UIPanel.h"
#include "launcher/UIText.h"

#include <array>

namespace CorvaneLauncher
{

// Page 1 of a result: the score, the average, minimum and maximum frame rates, the test's details and
// the frame-time graph; its arrow leads to the run's hardware (page 2).
class LatestResultPanel : public UIPanel
{
  public:
    void build(LauncherModel& model, UIPanel& hardwarePage);
    void showEntry(const ResultEntry& shown);

    ResultEntry entry;
    UIText title, scoreLabel, scoreValue;
    UIText averageLabel, averageValue, minimumLabel, minimumValue, maximumLabel, maximumValue;
    UIText detailsLabel;
    std::array<UIText, 5> detailLabels; // date, resolution, content quality, graphics API, texture compression
    std::array<UIText, 5> detailValues;
    UIGraph graph;
    UIText averageMark, fpsLabel, frameLabel, graphNote, pageText;
    UIButton compareButton, previousButton, nextButton;
    UIPanel* otherPage = nullptr;

  private:
    LauncherModel* model = nullptr;
};

} // namespace CorvaneLauncher
