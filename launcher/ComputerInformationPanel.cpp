/*
 * Builds and fills page 2 of a result. There is a title and four label rows whose values start as
 * kNoData, plus arrows; the previous arrow hides this panel and shows the result page given to
 * build. showEntry copies the run's hardware strings into the value rows.
 */
#include "launcher/ComputerInformationPanel.h"

#include "launcher/ScreenText.h"

namespace CorvaneLauncher
{

void ComputerInformationPanel::build(LauncherModel& model, UIPanel& resultPage)
{
    // Kept for the previous arrow's callback, which shows that page again, so the page must
    // outlive this panel.
    otherPage = &resultPage;
    setup(model, {400, 225}, {900, 545}, "results-history-bg", false);
    addText(*this, title, model, {474, 287}, kRegular, 27, kDarkText, "HARDWARE INFORMATION");
    const char* names[] = {"CPU", "GPU", "RAM", "OS"};
    const float rows[] = {354, 388, 423, 461};
    for (size_t i = 0; i < 4; ++i)
    {
        addText(*this, labels[i], model, {473, rows[i]}, kBook, 18, kGreyText, names[i]);
        addText(*this, values[i], model, {656, rows[i]}, kMedium, 16, kDarkText, kNoData);
    }
    previousButton.setup(model, {764, 707}, {20, 21}, "arrow-left-on", "arrow-left-off", "arrow-left-on",
                         "arrow-left-off", [this] {
                             otherPage->visible = true;
                             visible = false;
                             return true;
                         });
    elements.push_back(&previousButton);
    addText(*this, pageText, model, {814, 707}, kMedium, 18, kGreyText, "Page 2/2");
    // This is the last page: every state uses the off picture and there is no callback.
    nextButton.setup(model, {915, 707}, {20, 21}, "arrow-right-off", "arrow-right-off", "arrow-right-off",
                     "arrow-right-off", nullptr);
    elements.push_back(&nextButton);
}

void ComputerInformationPanel::showEntry(const ResultEntry& entry)
{
    values[0].setString(entry.cpuName);
    values[1].setString(entry.gpuName);
    values[2].setString(entry.memory);
    values[3].setString(entry.os);
}

} // namespace CorvaneLauncher
