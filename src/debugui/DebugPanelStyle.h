#pragma once

// The overlay's colours and window flags. The overlay pushes one set onto Dear ImGui's style stacks
// when it starts and never pops it, so these are the look of every overlay window; a panel with a
// style of its own pushes and pops it around its window.
struct DebugPanelStyle
{
    using Colour = float[4];

    Colour title = {0.0f, 0.009f, 0.538f, 0.9f};
    Colour activeTitle = {0.0f, 0.209f, 0.738f, 0.9f};
    Colour windowBackground = {0.1f, 0.1f, 0.1f, 0.85f};
    Colour text = {1.0f, 1.0f, 1.0f, 1.0f};
    Colour frameBackground = {0.5f, 0.5f, 0.5f, 0.5f};
    Colour scrollbarGrab = {0.3f, 0.3f, 0.3f, 1.0f};
    Colour scrollbarBackground = {0.2f, 0.2f, 0.2f, 0.8f};
    Colour scrollbarGrabHovered = {0.3f, 0.3f, 0.5f, 1.0f};
    Colour scrollbarGrabActive = {0.5f, 0.3f, 0.3f, 1.0f};
    Colour button = {0.0f, 0.009f, 0.538f, 0.9f};
    Colour buttonHovered = {0.0f, 0.209f, 0.738f, 0.9f};
    Colour buttonActive = {0.0f, 0.209f, 0.938f, 0.9f};

    bool windowRounding = true; // corner radius 5, else square
    bool scrollbar = true;      // windows may show a scrollbar
    bool titleBar = true;       // windows show a title bar

    // Twelve colours and the window rounding onto the current ImGui context's stacks.
    void push() const;
    void pop() const;
};
