#pragma once

// An overlay window made of rows of retained widgets. The overlay host calls draw inside its ImGui
// frame while it is shown and update every frame; panels build their rows once (or rebuild them).

#include "debugui/DebugPanelStyle.h"
#include "debugui/DebugWidget.h"

#include <memory>
#include <string>
#include <vector>

// Widgets drawn on one line.
class DebugWidgetRow
{
  public:
    void addWidget(DebugWidget* widget) { widgets.emplace_back(widget); }
    void draw();
    const std::vector<std::unique_ptr<DebugWidget>>& getWidgets() const { return widgets; }

  private:
    std::vector<std::unique_ptr<DebugWidget>> widgets;
};

class DebugPanel
{
  public:
    DebugPanel(std::string title, float x, float y);
    virtual ~DebugPanel() = default;
    DebugPanel(const DebugPanel&) = delete;
    DebugPanel& operator=(const DebugPanel&) = delete;

    // The ImGui window with its rows. The start position is applied at the first draw only, so the
    // user may move the window afterwards.
    virtual void draw();
    virtual void update(float frameTime);

    DebugWidgetRow* addRow();
    // A new row holding only this widget.
    void addWidget(DebugWidget* widget);
    void clearRows();

    const std::string& getTitle() const { return title; }
    const std::vector<std::unique_ptr<DebugWidgetRow>>& getRows() const { return rows; }
    const float* getSize() const { return size; }
    void setSize(float width, float height);

    DebugPanelStyle style;
    bool ownStyle = false; // push style around the window instead of using the overlay's
    bool movable = true;
    bool acceptsInput = true;
    bool resizable = true;
    bool visible = true;

  protected:
    std::string title;
    float position[2];
    bool positionPending = true;
    float size[2] = {0.0f, 0.0f};
    bool sizePending = false;
    std::vector<std::unique_ptr<DebugWidgetRow>> rows;
};
