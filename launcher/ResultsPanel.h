#pragma once

#include "launcher/ComputerInformationPanel.h"
#include "launcher/LatestResultPanel.h"
#include "launcher/ResultHistoryPanel.h"
#include "launcher/UIButton.h"
#include "launcher/UIPanel.h"

namespace CorvaneLauncher
{

// The results screen: the latest-result tab (result and hardware pages) and the history tab; a
// picture stands in when there is no result.
class ResultsPanel : public UIPanel
{
  public:
    void build(LauncherModel& model);
    void fillHistory();
    void showLatest();
    void showResult(const ResultEntry& entry, bool addToHistory);

    UIButton latestTab, historyTab;
    ResultHistoryPanel historyPage;
    LatestResultPanel latestPage;
    ComputerInformationPanel hardwarePage;
    UIPanel noResultsPage;
    LauncherModel* model = nullptr;

  private:
    std::function<void()> selectFunction(const ResultEntry& entry);
};

} // namespace CorvaneLauncher
