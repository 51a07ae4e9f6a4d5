/*
 * Fills the panel once, from the constructor: a light editor over the clustered light culler's
 * grid plus an export button, or nothing when the pipeline lacks that routine.
 */
#include "debugui/LightEditorPanel.h"

#include "debugui/LightEditorModel.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"

LightEditorPanel::LightEditorPanel(std::string title, float x, float y, RenderPipelineBase* pipeline,
                                   Renderer* renderer, Scenario* scenario)
    : DebugPanel(std::move(title), x, y), pipeline(pipeline), renderer(renderer), scenario(scenario)
{
    build();
}

void LightEditorPanel::build()
{
    auto* culler = static_cast<ClusteredLightCullerRoutine*>(pipeline->findRoutine("ClusteredLightCullerRoutine"));
    if (!culler)
        return;
    model = new LightEditorModel("Light editor", culler->getLightClusterGrid(), renderer, scenario);
    LightEditorModel* editor = model;
    // The callback keeps a raw copy of the model pointer, valid only while the panel's widgets
    // live.
    addWidget(new DebugButton("Export to json", [editor] { editor->exportToJson(); }));
    addWidget(model);
}
