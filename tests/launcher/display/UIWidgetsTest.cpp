// The composite widgets' geometry and clicks: the drop-down's box, arrow and list, the radio row and the
// toggle, and the buttons' looks. Textures need the display's graphics context; fonts are not
// loaded, so texts are placed but not measured.

#include "launcher/LauncherModel.h"
#include "launcher/UIDropdownMenu.h"
#include "launcher/UIPanel.h"
#include "launcher/UIRadioButtonRow.h"
#include "launcher/UIToggle.h"

#include <gtest/gtest.h>

namespace CorvaneLauncher
{
namespace
{

// Compares all four fields exactly.
bool sameRectangle(const sf::FloatRect& a, const sf::FloatRect& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(UIButton, TabsLatchAndPushButtonsFallBackAtTheNextMove)
{
    LauncherModel model;
    int pressed = 0;
    UIButton tab, push;
    // Each action counts the press and returns true.
    tab.setup(model, {0, 0}, {10, 10}, "tab-off", "tab-off", "tab-hover", "tab-on", [&] { return ++pressed > 0; });
    push.setup(model, {0, 0}, {10, 10}, "push", "push", "push-hover", "push", [&] { return ++pressed > 0; });
    // The texture reference stays valid, so it can be compared with the sprite's texture later.
    const sf::Texture* tabOn = &model.getTexture("tab-on");

    tab.onClick({1, 1});
    push.onClick({1, 1});
    EXPECT_EQ(pressed, 2);
    // Both actions ran, yet only the tab stays latched after its click.
    EXPECT_TRUE(tab.latched);
    EXPECT_FALSE(push.latched);
    // Moving the pointer away leaves a latched tab showing its on texture.
    tab.onUnhover({50, 50});
    push.onHover({1, 1});
    EXPECT_EQ(tab.currentSprite.getTexture(), tabOn);
    EXPECT_EQ(push.currentSprite.getTexture(), &model.getTexture("push-hover"));

    // Releasing unlatches the tab and brings back its off texture.
    releaseButtons({&tab});
    EXPECT_FALSE(tab.latched);
    EXPECT_EQ(tab.currentSprite.getTexture(), &model.getTexture("tab-off"));
    tab.latch();
    EXPECT_EQ(pressed, 2); // latching runs no action
    EXPECT_EQ(tab.currentSprite.getTexture(), tabOn);
}

TEST(UIDropdownMenu, TheBoxAndArrowToggleTheListWhichThenLiesInsideTheHitRectangle)
{
    LauncherModel model;
    int selections = 0;
    UIDropdownMenu menu;
    // The menu is 159 wide; the 20 extra pixels in its bounds hold the arrow.
    menu.setup(model, {749, 503}, {159, 28}, {"1280x720", "1920x1080", "2560x1440"}, "dropdown-box", "UniviaPro-Regular",
               13, kGreyText, [&] { ++selections; });

    EXPECT_TRUE(sameRectangle(menu.bounds, {749, 503, 179, 28}));
    EXPECT_TRUE(sameRectangle(menu.arrowButton.bounds, {749, 503, 179, 28})); // the whole box opens the list
    ASSERT_EQ(menu.options.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(menu.options[i].shape.getPosition(), sf::Vector2f(749, 503 + 28.f * static_cast<float>(i + 1))) << i;
    EXPECT_EQ(menu.getSelected(), "1280x720");

    menu.onClick({760, 510}); // on the box, left of the arrow
    EXPECT_TRUE(menu.open);
    // While open, the bounds grow to the box plus three options: 4 × 28 = 112.
    EXPECT_TRUE(sameRectangle(menu.bounds, {749, 503, 179, 28 * 4}));
    // x = 900 is inside the arrow, at 908..928, and the click closes the list.
    menu.onClick({900, 510}); // on the arrow
    EXPECT_FALSE(menu.open);
    EXPECT_TRUE(sameRectangle(menu.bounds, {749, 503, 179, 28}));
    // y = 503 + 84 + 5 = 592 lies in the third option's row, but the closed list is outside the
    // bounds, so nothing is chosen.
    menu.onClick({800, 503 + 28 * 3 + 5}); // where the closed list's last option would be
    EXPECT_EQ(selections, 0);

    menu.onClick({760, 510});
    // With the list open, the same point picks "2560x1440", closes the list and calls the callback
    // once.
    menu.onClick({800, 503 + 28 * 3 + 5});
    EXPECT_EQ(menu.getSelected(), "2560x1440");
    EXPECT_FALSE(menu.open);
    EXPECT_EQ(selections, 1);
    EXPECT_TRUE(sameRectangle(menu.bounds, {749, 503, 179, 28}));
}

TEST(UIDropdownMenu, AClickElsewhereOnItsPanelTakesItsFocus)
{
    LauncherModel model;
    UIPanel page;
    page.setup(model, {0, 0}, {1400, 900}, "", true);
    UIDropdownMenu menu;
    menu.setup(model, {100, 100}, {159, 28}, {"OpenGL", "Vulkan"}, "dropdown-box", "UniviaPro-Regular", 13, kGreyText,
               [] {});
    page.elements.push_back(&menu);
    // The panel passes the click to the menu, which opens and takes the focus.
    page.onClick({110, 110});
    EXPECT_TRUE(menu.open);
    EXPECT_TRUE(menu.focused);
    page.onClick({600, 600});
    EXPECT_FALSE(menu.focused); // the next draw closes a list that lost the focus
}

TEST(UIDropdownMenu, NoOptionsLeaveItUnconfiguredAndRefillingClosesIt)
{
    LauncherModel model;
    UIDropdownMenu empty;
    empty.setup(model, {10, 10}, {159, 28}, {}, "dropdown-box", "UniviaPro-Regular", 13, kGreyText, [] {});
    EXPECT_TRUE(empty.options.empty());
    // With no options the menu gets no bounds, a width of 0.
    EXPECT_EQ(empty.bounds.width, 0);

    UIDropdownMenu menu;
    menu.setup(model, {10, 10}, {159, 28}, {"bc7"}, "dropdown-box", "UniviaPro-Regular", 13, kGreyText, [] {});
    menu.onClick({20, 20});
    // The list was opened by the click above; refilling it closes it and selects the first new
    // option.
    menu.setOptions({"etc2", "astc", "bc7"}, model.getFont("UniviaPro-Medium"));
    EXPECT_FALSE(menu.open);
    EXPECT_EQ(menu.getSelected(), "etc2");
    ASSERT_EQ(menu.options.size(), 3u);
    // The third option lies three rows below the box: 10 + 84 = 94.
    EXPECT_TRUE(sameRectangle(menu.options[2].bounds, {10, 10 + 28 * 3, 179, 28}));
}

TEST(UIRadioButtonRow, OneButtonStaysPressedAndAClickBetweenButtonsDoesNothing)
{
    LauncherModel model;
    std::string quality = "High";
    UIButton medium, high;
    medium.setup(model, {749, 544}, {54, 16}, "radio-medium-off", "radio-medium-off", "radio-medium-hover",
                 "radio-medium-on", [&] { quality = "Medium"; return true; });
    high.setup(model, {856, 544}, {54, 16}, "radio-high-on", "radio-high-off", "radio-high-hover", "radio-high-on",
               [&] { quality = "High"; return true; });
    // High starts pressed.
    high.latch();
    UIRadioButtonRow row;
    row.fitToButtons({&medium, &high});
    // The row spans from medium's left edge, 749, to high's right edge, 856 + 54 = 910.
    EXPECT_TRUE(sameRectangle(row.bounds, {749, 544, 856 + 54 - 749, 16}));

    // x = 830 falls in the gap between medium (749..803) and high (856..910), so no action runs
    // and high stays pressed.
    row.onClick({830, 550});
    EXPECT_EQ(quality, "High");
    EXPECT_TRUE(high.latched);
    // Pressing medium runs its action, latches it and releases high, which shows its off texture
    // again.
    row.onClick({760, 550});
    EXPECT_EQ(quality, "Medium");
    EXPECT_TRUE(medium.latched);
    EXPECT_FALSE(high.latched);
    EXPECT_EQ(high.currentSprite.getTexture(), &model.getTexture("radio-high-off"));
    // Hovering the released high shows its hover texture, while medium keeps its on texture.
    row.onHover({860, 550});
    EXPECT_EQ(high.currentSprite.getTexture(), &model.getTexture("radio-high-hover"));
    EXPECT_EQ(medium.currentSprite.getTexture(), &model.getTexture("radio-medium-on"));
}

TEST(UIToggle, OnlyAClickInsideFlipsItThenTellsTheScreen)
{
    LauncherModel model;
    UIToggle toggle;
    std::vector<bool> told;
    // The callback reads the state after the flip.
    toggle.setup(model, {749, 576}, {58, 26}, "toggle-off", "toggle-off", "toggle-on", false,
                 [&] { told.push_back(toggle.state); });
    // x = 700 is left of the toggle, which spans x 749..807 and y 576..602.
    toggle.onClick({700, 580});
    EXPECT_TRUE(told.empty());
    toggle.onClick({750, 580});
    // (806, 601) is just inside the bottom-right corner, so it flips the toggle back to off.
    toggle.onClick({806, 601});
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(toggle.currentSprite.getTexture(), &model.getTexture("toggle-off"));
    toggle.onClick({750, 580});
    EXPECT_EQ(toggle.currentSprite.getTexture(), &model.getTexture("toggle-on"));
}

} // namespace
} // namespace CorvaneLauncher
