#pragma once

// A Dear ImGui context of a test's own, with its font atlas built, for widgets drawn outside the
// overlay host. frame() runs one ImGui frame around the given drawing.

#include <imgui.h>

#include <functional>
#include <gtest/gtest.h>

class ImGuiFixture : public ::testing::Test
{
  protected:
    ImGuiFixture()
    {
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~ImGuiFixture() override { ImGui::DestroyContext(context); }

    void frame(const std::function<void()>& draw)
    {
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }

    // Moves the mouse to (x, y) and runs a frame with the left button down, then one with it up.
    void click(float x, float y, const std::function<void()>& draw)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        frame(draw); // hover first, as a real pointer would
        io.MouseDown[0] = true;
        frame(draw);
        io.MouseDown[0] = false;
        frame(draw);
    }

    ImGuiContext* context = nullptr;
};
