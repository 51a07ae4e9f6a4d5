/*
 * Runs a panel tree: setup clears and sizes a panel, and draw paints its background, then its
 * elements, then its visible sub-panels. Clicks and pointer moves go to the topmost element under
 * the point first and reach sub-panels only when no element there took them.
 */
#include "launcher/UIPanel.h"

#include "launcher/LauncherModel.h"

#include <utility>

namespace CorvaneLauncher
{

void UIPanel::setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size,
                    const std::string& backgroundTexture, bool visibleAfterSetup)
{
    elements.clear();
    subPanels.clear();
    place(position, size);
    if (!backgroundTexture.empty())
        shape.setTexture(&model.getTexture(backgroundTexture));
    else
        shape.setFillColor(sf::Color(0, 0, 0, 0));
    visible = visibleAfterSetup;
}

void UIPanel::drawElements(sf::RenderWindow& window)
{
    for (size_t i = 0; i < elements.size(); ++i)
    {
        // Swapping the focused element with the last draws it on top; since onClick and
        // onMouseMove scan from the end, it is also the first tested.
        if (elements[i]->focused && i + 1 != elements.size())
            std::swap(elements[i], elements.back());
        if (elements[i]->visible)
            elements[i]->draw(window);
    }
}

void UIPanel::draw(sf::RenderWindow& window)
{
    if (!visible)
        return;
    window.draw(shape);
    drawElements(window);
    for (UIPanel* panel : subPanels)
        if (panel->visible)
            panel->draw(window);
}

void UIPanel::onClick(sf::Vector2f point)
{
    if (!visible)
        return;
    bool hit = false;
    // Only the topmost element under the point is clicked and focused; every other element loses
    // focus.
    for (size_t i = elements.size(); i-- > 0;)
    {
        UIElement* element = elements[i];
        if (!hit && element->contains(point))
        {
            hit = true;
            element->focused = true;
            element->onClick(point);
        }
        else
            element->focused = false;
    }
    if (hit)
        return;
    for (UIPanel* panel : subPanels)
        if (panel->visible)
            panel->onClick(point);
}

void UIPanel::onMouseMove(sf::Vector2f point)
{
    // Unlike onClick, this ignores the panel's visibility, and sub-panels get moves whether
    // visible or not; each element not hovered gets onUnhover.
    bool hovered = false;
    for (size_t i = elements.size(); i-- > 0;)
    {
        UIElement* element = elements[i];
        if (!hovered && element->contains(point))
        {
            hovered = true;
            element->onHover(point);
        }
        else
            element->onUnhover(point);
    }
    if (hovered)
        return;
    for (UIPanel* panel : subPanels)
        panel->onMouseMove(point);
}

void UIPanel::selectChild(size_t index)
{
    if (index >= subPanels.size())
        return;
    for (size_t j = 0; j < subPanels.size(); ++j)
        subPanels[j]->visible = j == index;
}

} // namespace CorvaneLauncher
