#pragma once

#include "launcher/ResultEntry.h"
#include "launcher/UIPanel.h"
#include "launcher/UIScoreList.h"
#include "launcher/UIText.h"

#include <functional>

namespace CorvaneLauncher
{

// Every stored result, newest on top: a click on a row opens it, its delete button removes the file.
class ResultHistoryPanel : public UIPanel
{
  public:
    void build(LauncherModel& model);
    void addEntry(const ResultEntry& entry, std::function<void()> select);

    UIText title, dateHead, apiHead, scoreHead;
    UIScoreList list;

  private:
    LauncherModel* model = nullptr;
};

} // namespace CorvaneLauncher
