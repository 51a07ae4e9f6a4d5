// How a panel routes the pointer: the topmost element under it takes a click or a hover, and only a
// click that hits no element goes on to the visible sub-panels.

#include "launcher/LauncherModel.h"
#include "launcher/UIPanel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CorvaneLauncher
{
namespace
{

// An element that writes down what reached it.
class ProbeElement : public UIElement
{
  public:
    ProbeElement(std::string elementName, std::vector<std::string>& sharedLog, sf::FloatRect rectangle)
        : name(std::move(elementName)), log(sharedLog)
    {
        place({rectangle.left, rectangle.top}, {rectangle.width, rectangle.height});
    }
    void draw(sf::RenderWindow&) override {}
    void onClick(sf::Vector2f) override { log.push_back(name + " click"); }
    void onHover(sf::Vector2f) override { log.push_back(name + " hover"); }
    void onUnhover(sf::Vector2f) override { log.push_back(name + " unhover"); }

    std::string name;
    std::vector<std::string>& log;
};

struct PanelTree
{
    PanelTree()
    {
        root.setup(model, {0, 0}, {1400, 900}, "", true);
        root.elements = {&lower, &upper};
        for (UIPanel* page : {&first, &second})
        {
            page->setup(model, {0, 0}, {1400, 900}, "", true);
            root.subPanels.push_back(page);
        }
        first.elements = {&inFirst};
        second.elements = {&inSecond};
    }

    LauncherModel model;
    std::vector<std::string> log;
    UIPanel root, first, second;
    // Two overlapping elements at the top; one element on each sub-panel lower down.
    ProbeElement lower{"lower", log, {0, 0, 100, 100}};
    ProbeElement upper{"upper", log, {50, 50, 100, 100}};
    ProbeElement inFirst{"inFirst", log, {0, 500, 100, 100}};
    ProbeElement inSecond{"inSecond", log, {0, 500, 100, 100}};
};

TEST(UIPanel, TheLastOfOverlappingElementsTakesClickAndFocusAndTheClickStopsThere)
{
    PanelTree tree;
    tree.lower.focused = true;
    tree.root.onClick({60, 60});
    EXPECT_EQ(tree.log, std::vector<std::string>{"upper click"});
    EXPECT_TRUE(tree.upper.focused);
    EXPECT_FALSE(tree.lower.focused);

    // An element made invisible is still clicked: visibility only decides drawing.
    tree.log.clear();
    tree.upper.visible = false;
    tree.root.onClick({60, 60});
    EXPECT_EQ(tree.log, std::vector<std::string>{"upper click"});
}

TEST(UIPanel, AClickBetweenElementsClearsFocusAndReachesEveryVisibleSubPanel)
{
    PanelTree tree;
    tree.upper.focused = true;
    tree.root.onClick({50, 550});
    EXPECT_EQ(tree.log, (std::vector<std::string>{"inFirst click", "inSecond click"}));
    EXPECT_FALSE(tree.upper.focused);

    tree.log.clear();
    tree.root.selectChild(1);
    tree.root.onClick({50, 550});
    EXPECT_EQ(tree.log, std::vector<std::string>{"inSecond click"});

    tree.log.clear();
    tree.root.visible = false;
    tree.root.onClick({60, 60});
    EXPECT_TRUE(tree.log.empty());
}

TEST(UIPanel, AMoveHoversTheTopmostElementAndReachesHiddenSubPanelsWhenNothingIsUnderIt)
{
    PanelTree tree;
    tree.root.onMouseMove({60, 60});
    EXPECT_EQ(tree.log, (std::vector<std::string>{"upper hover", "lower unhover"}));

    tree.log.clear();
    tree.root.selectChild(0); // the second page is hidden, yet still hears of moves
    tree.root.onMouseMove({50, 550});
    EXPECT_EQ(tree.log, (std::vector<std::string>{"upper unhover", "lower unhover", "inFirst hover", "inSecond hover"}));
}

TEST(UIPanel, SelectChildOutOfRangeChangesNothing)
{
    PanelTree tree;
    tree.root.selectChild(1);
    for (size_t index : {size_t{2}, static_cast<size_t>(-1)})
    {
        tree.root.selectChild(index);
        EXPECT_FALSE(tree.first.visible);
        EXPECT_TRUE(tree.second.visible);
    }
}

} // namespace
} // namespace CorvaneLauncher
