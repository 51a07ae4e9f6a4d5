/*
 * Pushes the style's twelve colours and its window rounding onto Dear ImGui's style stacks, and
 * pops exactly that many. Each push must be paired with a pop within the same ImGui frame.
 */
#include "debugui/DebugPanelStyle.h"

#include <imgui.h>

namespace
{
// Must equal the number of PushStyleColor calls in push; otherwise pop leaves colours on the stack
// or removes ones pushed by others.
constexpr int pushedColours = 12;
constexpr float roundedCorner = 5.0f;

ImVec4 toImGui(const DebugPanelStyle::Colour& c)
{
    return ImVec4(c[0], c[1], c[2], c[3]);
}
} // namespace

void DebugPanelStyle::push() const
{
    ImGui::PushStyleColor(ImGuiCol_TitleBg, toImGui(title));
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive, toImGui(activeTitle));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, toImGui(windowBackground));
    ImGui::PushStyleColor(ImGuiCol_Text, toImGui(text));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, toImGui(frameBackground));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, toImGui(scrollbarBackground));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, toImGui(scrollbarGrab));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, toImGui(scrollbarGrabHovered));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, toImGui(scrollbarGrabActive));
    ImGui::PushStyleColor(ImGuiCol_Button, toImGui(button));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, toImGui(buttonHovered));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, toImGui(buttonActive));
    // The single style variable that pop removes.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, windowRounding ? roundedCorner : 0.0f);
}

void DebugPanelStyle::pop() const
{
    ImGui::PopStyleColor(pushedColours);
    ImGui::PopStyleVar(1);
}
