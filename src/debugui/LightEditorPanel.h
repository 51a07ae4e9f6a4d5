#pragma once

// "Light editor": the scene's light editor with its "Export to json" button, when the pipeline culls
// its lights in clusters (the editor lists what the light cluster grid sees); empty otherwise.

#include "debugui/DebugPanel.h"

class LightEditorModel;
class RenderPipelineBase;
class Renderer;
class Scenario;

class LightEditorPanel : public DebugPanel
{
  public:
    LightEditorPanel(std::string title, float x, float y, RenderPipelineBase* pipeline, Renderer* renderer,
                     Scenario* scenario);

    // Null when the pipeline has no "ClusteredLightCullerRoutine".
    LightEditorModel* getModel() const { return model; }

  private:
    void build();

    RenderPipelineBase* pipeline;
    Renderer* renderer;
    Scenario* scenario;
    LightEditorModel* model = nullptr; // owned by its row
};
