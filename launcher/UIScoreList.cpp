/*
 * Keeps history rows by value and stacks them one rowHeight apart below the list's top-left.
 * addLine appends and re-lays the rows while the count is within maxVisible, and removeLine erases
 * a row and re-lays the rest. onClick removes the first row that flagged a delete.
 */
#include "launcher/UIScoreList.h"

namespace CorvaneLauncher
{

void UIScoreList::setup(sf::Vector2f position, sf::Vector2f rowSize, bool newestFirstOrder)
{
    visible = true;
    place(position, rowSize);
    newestFirst = newestFirstOrder;
    width = rowSize.x;
    rowHeight = rowSize.y;
}

void UIScoreList::fitToRows()
{
    place(shape.getPosition(), {width, static_cast<float>(lines.size()) * rowHeight});
}

void UIScoreList::addLine(const UIScoreLine& line)
{
    lines.push_back(line);
    // Past maxVisible the rectangle stops growing and the new row is not laid out.
    if (lines.size() > maxVisible)
        return;
    fitToRows();
    if (newestFirst)
        layoutLines();
}

void UIScoreList::layoutLines()
{
    const size_t n = lines.size();
    if (n <= maxVisible)
        fitToRows();
    const sf::Vector2f origin = shape.getPosition();
    for (size_t j = 0; j < n; ++j)
    {
        // Newest first puts the last added row at the top; offsets are truncated to whole pixels,
        // so rowHeight 37.5 places row 3 at 112 instead of 112.5.
        const size_t index = newestFirst ? n - 1 - j : j;
        const float offset = static_cast<float>(static_cast<int64_t>(static_cast<float>(j) * rowHeight));
        lines[index].setPosition({origin.x, origin.y + offset});
    }
    onHover({0, 0});
}

void UIScoreList::removeLine(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= lines.size())
        return;
    lines.erase(lines.begin() + index);
    layoutLines();
}

void UIScoreList::draw(sf::RenderWindow& window)
{
    for (UIScoreLine& line : lines)
        if (contains(line.shape.getPosition()))
            line.draw(window);
}

void UIScoreList::onClick(sf::Vector2f point)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        lines[i].onClick(point);
        if (lines[i].deleteRequested)
        {
            removeLine(static_cast<int32_t>(i));
            return;
        }
    }
}

void UIScoreList::onHover(sf::Vector2f point)
{
    for (UIScoreLine& line : lines)
        line.onHover(point);
}

void UIScoreList::onUnhover(sf::Vector2f point)
{
    for (UIScoreLine& line : lines)
        line.onUnhover(point);
}

} // namespace CorvaneLauncher
