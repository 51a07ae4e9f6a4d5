#pragma once

// The runners' debug and tuning overlay: a Dear ImGui context of its own (display size, scale, font
// atlas, input) with its panels, drawn through the engine. Every ImGui draw command becomes a render
// item (a material and a mesh) in the render set "UI", which the pipeline's UI routine draws over the
// finished image; the vertices and the indices (widened from ImGui's 16 to 32 bits) go into two
// buffers written whole once a frame. The overlay takes the keys and clicks that its windows use
// before the engine sees them.

#include "debugui/DebugPanel.h"
#include "debugui/DebugPanelStyle.h"
#include "debugui/DebugUIDrawPool.h"

#include "Resource.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ImGuiContext;
struct ImGuiIO;
class KeyboardInput;
class MouseInput;
class Renderer;
class WindowApplication;
struct InputListener;
namespace gfx
{
struct Rect;
}
namespace ts
{
class Effect;
class PoolBuffer;
class PoolImage;
class ResourcePool;
class ResourceRegistry;
class Sampler;
class Texture;
} // namespace ts

struct PixelSize
{
    uint32_t width = 0;
    uint32_t height = 0;
};

// The factor the overlay's look grows by on large screens: the smaller of the two axes' ratios of
// min(render, window) to the reference size, and never below 1 (the overlay never shrinks).
float overlayScale(PixelSize renderSize, PixelSize windowSize, PixelSize referenceSize);

class DebugUI
{
  public:
    static constexpr uint32_t DrawBlockSize = 100;
    static constexpr uint64_t VertexBytes = 20; // position, texture coordinate, RGBA8 colour
    static constexpr uint64_t IndexBytes = 4;   // ImGui's indices widened to 32 bits
    static constexpr uint32_t InputPriority = 2147483647;

    // The window size is the runner's window (ImGui's display size, the pixels of mouse positions);
    // the render size is what the pipeline renders, which the draw data's clip rectangles scale to.
    DebugUI(Renderer* renderer, PixelSize renderSize, PixelSize windowSize, PixelSize referenceSize,
            uint64_t vertexBufferBytes, uint64_t indexBufferBytes);
    // Deletes the panels, releases the GPU objects, removes the input listeners and the ImGui context.
    ~DebugUI();
    DebugUI(const DebugUI&) = delete;
    DebugUI& operator=(const DebugUI&) = delete;

    // Effect, render set, input and projection; once, after the panels were added.
    void init(WindowApplication* window);
    // The overlay owns the panel from now on.
    void addPanel(DebugPanel* panel) { panels.emplace_back(panel); }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }

    // Every frame, also while hidden: time, cursor, the panels' updates.
    void update(float frameTime);
    // Hidden: releases every render item. Shown: one ImGui frame into the "UI" render set.
    void render();

    ImGuiIO& getIO() const { return *io; }
    ImGuiContext* getContext() const { return context; }
    DebugUIDrawPool& getDrawPool() { return drawPool; }
    const std::vector<std::unique_ptr<DebugPanel>>& getPanels() const { return panels; }
    const std::vector<std::unique_ptr<gfx::Rect>>& getScissorRecords() const { return scissorRecords; }
    ts::Texture* getFontTexture() const { return fontTexture.get(); }
    ts::PoolBuffer* getVertexBuffer() const { return vertexBuffer; }
    ts::PoolBuffer* getIndexBuffer() const { return indexBuffer; }
    // The last frame's draw data as copied: 20-byte vertices and 32-bit indices.
    const std::vector<uint8_t>& getVertexData() const { return vertexData; }
    const std::vector<uint32_t>& getIndexData() const { return indexData; }

    // Input handlers' context: one record per registered listener.
    struct Binding
    {
        DebugUI* owner;
        uint32_t code;
        uint32_t role;
    };

  private:
    void createFontTexture();
    void registerInput();
    void addKeyListener(uint32_t action, uint32_t code, bool ctrl, uint32_t role);
    void addMouseListener(uint32_t action, uint32_t button, uint32_t role);

    ImGuiContext* context = nullptr;
    ImGuiIO* io = nullptr;
    ts::ResourcePool* pool = nullptr;
    ts::ResourceRegistry* registry;
    ts::Effect* effect = nullptr;
    uint64_t renderSetId = 0;
    ts::PoolBuffer* vertexBuffer = nullptr;
    ts::PoolBuffer* indexBuffer = nullptr;
    std::vector<std::unique_ptr<gfx::Rect>> scissorRecords;
    ts::ResourceRef<ts::Texture> fontTexture;
    ts::ResourceRef<ts::Sampler> sampler;
    std::vector<std::unique_ptr<DebugPanel>> panels;
    DebugUIDrawPool drawPool;
    KeyboardInput* keyboard = nullptr;
    MouseInput* mouse = nullptr;
    DebugPanelStyle style;
    ts::PoolImage* fontImage = nullptr;
    bool enabled = true;

    uint64_t vertexCapacity;
    uint64_t indexCapacity;
    bool overflowReported = false;
    std::vector<uint8_t> vertexData;
    std::vector<uint32_t> indexData;
    std::vector<std::unique_ptr<Binding>> bindings;
    std::vector<InputListener> keyListeners;
    std::vector<InputListener> mouseListeners;
};
