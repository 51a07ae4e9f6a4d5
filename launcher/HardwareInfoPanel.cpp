/*
 * Builds the hardware screen with four kNoData value rows, then copies the background task's
 * summary into them.
 */
#include "launcher/HardwareInfoPanel.h"

#include "launcher/ScreenText.h"

namespace CorvaneLauncher
{

void HardwareInfoPanel::build(LauncherModel& model)
{
    setup(model, {400, 150}, {900, 601}, "about-bg", false);
    addText(*this, title, model, {473, 210}, kRegular, 27, kDarkText, "Hardware Information");
    const char* names[] = {"CPU", "GPU", "RAM", "OS"};
    const float rows[] = {283, 317, 351, 385};
    for (size_t i = 0; i < 4; ++i)
    {
        addText(*this, labels[i], model, {473, rows[i]}, kBook, 18, kGreyText, names[i]);
        addText(*this, values[i], model, {656, rows[i]}, kMedium, 16, kDarkText, kNoData);
    }
}

void HardwareInfoPanel::setSummary(const HardwareSummary& summary)
{
    // Rows run CPU, GPU, RAM, OS, so memory fills the third row although HardwareSummary lists os
    // before memory.
    values[0].setString(summary.cpu);
    values[1].setString(summary.gpu);
    values[2].setString(summary.memory);
    values[3].setString(summary.os);
}

} // namespace CorvaneLauncher
