#pragma once

// "Debug parameters": sliders over the running pipeline's post-processing routines (ambient
// occlusion, bloom, light rays, depth of field, tonemap, vignette, anti-aliasing), each writing
// straight into its routine, and three buttons: "Reset to defaults" (the values the pipeline had when
// the panel was built), "Save" (the live values to "pipeline_parameters.json") and "Load" (that file
// back). A routine the pipeline does not have has no section.

#include "debugui/DebugPanel.h"
#include "renderpipeline/PipelineParameterIO.h"
#include "renderpipeline/PipelineParameters.h"

class RenderPipelineBase;

class DebugParametersPanel : public DebugPanel
{
  public:
    static constexpr const char* FileName = "pipeline_parameters.json";

    DebugParametersPanel(std::string title, float x, float y, RenderPipelineBase* pipeline);

    // Applies a reset or loaded set and rebuilds the widgets from the routines' new values.
    void update(float frameTime) override;

    // The buttons' actions.
    void resetToDefaults();
    void save() const;
    void load();

    const PipelineParameters& getDefaults() const { return defaults; }
    bool isDirty() const { return dirty; }

  private:
    void build();
    void addAmbientOcclusion();
    void addBloom();
    void addLightRays();
    void addDepthOfField();
    void addTonemap();
    void addVignette();
    void addAntiAliasing();

    PipelineParameterIO parameterIO;
    PipelineParameters defaults;
    PipelineParameters current;
    RenderPipelineBase* pipeline;
    bool defaultsCaptured = false;
    bool dirty = false;
};
