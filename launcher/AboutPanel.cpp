/*
 * Fills the about panel with its background, title, body text, picture and a button that opens the
 * maker's web site.
 */
#include "launcher/AboutPanel.h"

#include "launcher/Links.h"
#include "launcher/ScreenText.h"

namespace CorvaneLauncher
{

void AboutPanel::build(LauncherModel& model)
{
    setup(model, {400, 150}, {900, 601}, "about-bg", false);
    addText(*this, titleText, model, {473, 210}, kRegular, 27, kDarkText, "About Corvane");
    addText(*this, bodyText, model, {473, 283}, kBook, 18, kGreyText,
            "Corvane builds the Tessaline real-time graphics engine and performance evaluation tools,\n"
            "among them this GPU benchmark for Vulkan and OpenGL. Corvane also designs software and\n"
            "user interfaces for embedded, industrial and enterprise products.\n"
            "Visit our web site to learn more about what we do.");
    picture.setup(model, {807, 550}, "about-corvane");
    // elements keeps pointers to this panel's own members, so the panel must stay in place once
    // built, and a second build would add them twice.
    elements.push_back(&picture);
    websiteButton.setup(model, {701, 650}, {297, 51}, "button-corvanecom", "button-corvanecom",
                        "button-corvanecom-hover", "button-corvanecom", [] {
                            openLink(kCorvaneWebsite);
                            // The callback reports true after opening the link.
                            return true;
                        });
    elements.push_back(&websiteButton);
}

} // namespace CorvaneLauncher
