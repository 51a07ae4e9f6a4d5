/*
 * Builds the frame-rate panel and feeds its graph. update adds up each frame's time, and once more
 * than FramesPerSample frames have passed it pushes the average rate as one graph point and resets
 * the count.
 */
#include "debugui/DebugInfoPanel.h"

#include <cstdio>

// Global, so both radio buttons and every panel instance share one selection, which starts at 0.
int32_t graphTypeSelection = 0;

DebugInfoPanel::DebugInfoPanel(std::string title, float x, float y) : DebugPanel(std::move(title), x, y)
{
    bufferMemoryText = new DebugText("Buffer memory usage");
    addWidget(bufferMemoryText);
    imageMemoryText = new DebugText("Image memory usage");
    addWidget(imageMemoryText);
    addWidget(new DebugSeparator);
    graph = new DebugGraph("FPS", 50, 200.0f, 0.0f, 500.0f, DebugGraph::Lines);
    addWidget(graph);
    DebugWidgetRow* types = addRow();
    DebugGraph* plot = graph;
    // The callbacks capture the graph pointer rather than the panel; the widgets themselves are
    // owned by the panel's rows.
    types->addWidget(new DebugRadioButton("Line", &graphTypeSelection, DebugGraph::Lines,
                                          [plot](int32_t type) { plot->setType(static_cast<uint32_t>(type)); }));
    types->addWidget(new DebugRadioButton("Histogram", &graphTypeSelection, DebugGraph::Histogram,
                                          [plot](int32_t type) { plot->setType(static_cast<uint32_t>(type)); }));
}

void DebugInfoPanel::update(float frameTime)
{
    elapsed += frameTime;
    frameCount += 1;
    if (frameCount <= FramesPerSample)
        return;
    // Inverts the average frame time. For example, 51 frames in 0.85 s give 0.85/51 ≈ 0.0167 s,
    // which is 60 fps.
    const float fps = 1.0f / (elapsed / static_cast<float>(frameCount));
    graph->push(fps);
    char text[64];
    std::snprintf(text, sizeof(text), "Current FPS: %f", static_cast<double>(fps));
    graph->setOverlayText(text);
    frameCount = 0;
    elapsed = 0.0f;
}
