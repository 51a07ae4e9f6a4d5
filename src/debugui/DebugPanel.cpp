/*
 * Draws a panel as one ImGui window whose rows each draw their widgets side by side. The position,
 * and any size set through setSize, is applied once at the next draw with ImGuiCond_Always and
 * then left to the user. After drawing, the window's real size is read back, so getSize reflects
 * any resizing by the user. When ownStyle is set, the panel's own style is pushed and popped
 * around the window.
 */
#include "debugui/DebugPanel.h"

#include <imgui.h>

void DebugWidgetRow::draw()
{
    for (size_t i = 0; i < widgets.size(); ++i)
    {
        drawWithTooltip(*widgets[i]);
        // SameLine goes only between widgets, so the next row starts on a new line.
        if (i + 1 < widgets.size())
            ImGui::SameLine(0.0f, -1.0f);
    }
}

DebugPanel::DebugPanel(std::string title, float x, float y) : title(std::move(title)), position{x, y} {}

void DebugPanel::update(float) {}

DebugWidgetRow* DebugPanel::addRow()
{
    rows.push_back(std::make_unique<DebugWidgetRow>());
    return rows.back().get();
}

void DebugPanel::addWidget(DebugWidget* widget)
{
    // Each call makes a new row, so widgets added this way stack vertically.
    addRow()->addWidget(widget);
}

void DebugPanel::clearRows()
{
    rows.clear();
}

void DebugPanel::setSize(float width, float height)
{
    size[0] = width;
    size[1] = height;
    // Applied at the next draw; otherwise ImGui keeps the size it remembers.
    sizePending = true;
}

void DebugPanel::draw()
{
    if (!visible)
        return;
    if (ownStyle)
        style.push();
    if (sizePending)
    {
        ImGui::SetNextWindowSize(ImVec2(size[0], size[1]), ImGuiCond_Always);
        sizePending = false;
    }
    if (positionPending)
    {
        ImGui::SetNextWindowPos(ImVec2(position[0], position[1]), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
        positionPending = false;
    }
    ImGuiWindowFlags flags = 0;
    if (!style.scrollbar)
        flags |= ImGuiWindowFlags_NoScrollbar;
    if (!style.titleBar)
        flags |= ImGuiWindowFlags_NoTitleBar;
    if (!movable)
        flags |= ImGuiWindowFlags_NoMove;
    if (!resizable)
        flags |= ImGuiWindowFlags_NoResize;
    if (!acceptsInput)
        flags |= ImGuiWindowFlags_NoInputs;

    ImGui::Begin(title.c_str(), nullptr, flags);
    for (const auto& row : rows)
        row->draw();
    // Read between Begin and End, where the current window is this panel.
    const ImVec2 windowSize = ImGui::GetWindowSize();
    size[0] = windowSize.x;
    size[1] = windowSize.y;
    ImGui::End();

    if (ownStyle)
        style.pop();
}
