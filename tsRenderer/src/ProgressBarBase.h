#pragma once

#include <cstdint>

// The bar along the window's top edge that grows with every completed mosaic; both presenters draw
// it their own way.
class ProgressBarBase
{
  public:
    virtual ~ProgressBarBase() = default;
    // Takes the bar's full length and its height from the "Resolution" setting.
    virtual void init();
    virtual void advance() = 0;

    float width = 0.0f;
    uint32_t count = 0;
    float progress = 0.0f;

    // The bar's height in pixels, shared by every bar of the process.
    static int barHeight;
};
