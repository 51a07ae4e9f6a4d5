#pragma once

// The OpenGL runner's output of the rendered image to the window: blitted whole every frame, or, in
// benchmark mode, as one tile of a mosaic that reaches the window when complete, with a green bar
// along the top edge that grows with every completed mosaic. The image is stored top row first (the
// back end renders in Vulkan's clip space), so every blit turns it upright.

#include "Presenter.h"
#include "ProgressBarBase.h"
#include "gfx/RenderGraph.h"

#include <cstdint>
#include <functional>

class GLDevice;

class GLProgressBar : public ProgressBarBase
{
  public:
    // The base's length and height from "Resolution"; the bar lies along the top edge.
    void init() override;
    // One more completed mosaic: 46 fill the bar.
    void advance() override;
    // A green clear of the bar's rectangle of the window, whatever scissor and colour mask the frame
    // left.
    void draw() const;

    static constexpr float mosaicsToFill = 46.0f;
    int32_t barY = 0;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // green once init has run
};

class GLPresenter : public Presenter
{
  public:
    // present swaps the window's buffers.
    GLPresenter(GLDevice* device, std::function<void()> present);
    ~GLPresenter() override;
    GLPresenter(const GLPresenter&) = delete;
    GLPresenter& operator=(const GLPresenter&) = delete;

    gfx::ExternalTarget* getRenderTarget() override { return &target; }
    void configure(bool tiled, uint32_t tileCount) override;

    // The target's hooks: at each compilation (a framebuffer over the connected image), after each
    // frame's replay (the blit and the swap), and when the graph goes (the framebuffer goes too).
    void prepare();
    void presentStep();
    void release();

    // Where tile `index` of a g x g grid lies in a window, x and y from the bottom-left corner.
    struct TileRect
    {
        int32_t x, y;
        uint32_t width, height;
    };
    static TileRect tileRect(uint32_t index, uint32_t grid, uint32_t screenWidth, uint32_t screenHeight);
    static uint32_t gridSizeFor(uint32_t tileCount);

    uint32_t getTileIndex() const { return tileIndex; }
    uint32_t getGridSize() const { return grid; }
    bool hasImage() const { return hasSource; }
    const GLProgressBar& getProgressBar() const { return progressBar; }

  private:
    void blit(int32_t x, int32_t y, uint32_t w, uint32_t h, bool drawBar);

    GLDevice* device;
    std::function<void()> present;
    gfx::ExternalTarget target;
    bool tiled = false;
    uint32_t framebuffer = 0;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    bool hasSource = true;
    uint32_t tileCount = 0;
    uint32_t tileIndex = 0;
    uint32_t grid = 0;
    bool progressBarEnabled = false;
    GLProgressBar progressBar;
};
