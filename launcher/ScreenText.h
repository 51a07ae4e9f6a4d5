#pragma once

#include "launcher/LauncherModel.h"
#include "launcher/UIPanel.h"
#include "launcher/UIText.h"

#include <string>

namespace CorvaneLauncher
{

// A plain text of a screen (no background, not centred, no hit rectangle), appended to the panel.
inline void addText(UIPanel& panel, UIText& text, LauncherModel& model, sf::Vector2f position, const std::string& font,
                    unsigned size, sf::Color colour, const std::string& string)
{
    text.setup(position, {0, 0}, nullptr, model.getFont(font), size, colour, string, false);
    panel.elements.push_back(&text);
}

inline const std::string kRegular = "UniviaPro-Regular";
inline const std::string kBook = "UniviaPro-Book";
inline const std::string kMedium = "UniviaPro-Medium";
inline const std::string kNoData = "No data available";

// A score as the screens show it: custom runs are marked "C" (C2890).
inline std::string shownScore(const std::string& testType, const std::string& score)
{
    return testType == "Custom" ? "C" + score : score;
}

} // namespace CorvaneLauncher
