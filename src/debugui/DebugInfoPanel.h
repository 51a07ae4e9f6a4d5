#pragma once

// "Debug info": the frame rate as a running graph with its current value, sampled every 51 frames
// whether or not the overlay is shown.

#include "debugui/DebugPanel.h"

#include <cstdint>

class DebugInfoPanel : public DebugPanel
{
  public:
    static constexpr int32_t FramesPerSample = 50; // a sample is taken once more frames than this passed

    DebugInfoPanel(std::string title, float x, float y);
    void update(float frameTime) override;

    DebugGraph* getGraph() const { return graph; }

  private:
    DebugGraph* graph = nullptr;
    int32_t frameCount = 0;
    float elapsed = 0.0f;
    DebugText* bufferMemoryText = nullptr;
    DebugText* imageMemoryText = nullptr;
};

// Shared by the panel's "Line" and "Histogram" buttons.
extern int32_t graphTypeSelection;
