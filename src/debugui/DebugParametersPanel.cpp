/*
 * Builds a tuning panel for the post-processing routines of one render pipeline. Each routine
 * found by name gets a collapsing header of sliders whose callbacks write straight into that
 * routine, so the routines must outlive the panel's widgets; a routine the pipeline lacks simply
 * gets no header. Slider ranges come from PipelineParameterIO's range table, under the same keys
 * the parameter file uses. Reset and Load change the stored parameter set and mark the panel
 * dirty. The next update then applies that set to the pipeline and rebuilds every row, so the
 * sliders start from the new values.
 */
#include "debugui/DebugParametersPanel.h"

#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

#include <algorithm>

namespace
{
// Shown on the checkbox that switches the light vector between a direction and a point position.
constexpr const char* directionTooltip =
    "If checked, the Light position/direction is interpreted as a world direction of a light infinitely far "
    "away (for example sun).\nif unchecked, the Light position/direction is interpreted as a point light "
    "location in world coordinates.";

template <typename Routine> Routine* find(RenderPipelineBase* pipeline, const char* name)
{
    // The cast is unchecked: the name must belong to a routine of exactly this type, and a null
    // result passes through.
    return static_cast<Routine*>(pipeline->findRoutine(name));
}

// A slider's range is its key's in the parameter file, which loading and applying hold values to.
float minimumOf(const char* key)
{
    return PipelineParameterIO::rangeOf(key).minimum;
}

float maximumOf(const char* key)
{
    return PipelineParameterIO::rangeOf(key).maximum;
}

// Truncates the float bound toward zero, so a bound of 2.9 becomes 2.
int32_t integerMinimumOf(const char* key)
{
    return static_cast<int32_t>(minimumOf(key));
}

int32_t integerMaximumOf(const char* key)
{
    return static_cast<int32_t>(maximumOf(key));
}

// A float slider writing one field.
DebugSlider* fieldSlider(const char* name, const char* key, float* field)
{
    // The slider starts from the field's current value and keeps a raw pointer to it, so the
    // field's owner must outlive the slider.
    return new DebugSlider(name, *field, minimumOf(key), maximumOf(key),
                           [field](float value) { *field = value; });
}
} // namespace

DebugParametersPanel::DebugParametersPanel(std::string title, float x, float y, RenderPipelineBase* pipeline)
    : DebugPanel(std::move(title), x, y), parameterIO(pipeline), pipeline(pipeline)
{
    // Builds from the pipeline's current values; the defaults are captured during this first
    // build.
    build();
}

void DebugParametersPanel::update(float)
{
    // Rebuilding waits until here because the buttons that set dirty run during draw. Clearing the
    // rows there would destroy the button whose callback is still running.
    if (!dirty)
        return;
    // Applies first and then rebuilds, so each new slider reads the value just applied.
    parameterIO.apply(current);
    clearRows();
    build();
    dirty = false;
}

void DebugParametersPanel::resetToDefaults()
{
    // The defaults are the pipeline's values when the panel was first built, not those of any
    // file.
    current = defaults;
    dirty = true;
}

void DebugParametersPanel::save() const
{
    // Gathers the values from the pipeline, because the sliders write to the routines directly and
    // leave current unchanged.
    PipelineParameters live;
    parameterIO.gather(live);
    PipelineParameterIO::saveFile(FileName, live);
}

void DebugParametersPanel::load()
{
    // The loaded values take effect at the next update, not here.
    PipelineParameterIO::loadFile(FileName, current);
    dirty = true;
}

void DebugParametersPanel::build()
{
    // The button callbacks capture this, so they are valid only while the panel exists; clearRows
    // in update deletes them along with their rows.
    DebugWidgetRow* buttons = addRow();
    buttons->addWidget(new DebugButton("Reset to defaults", [this] { resetToDefaults(); }));
    buttons->addWidget(new DebugButton("Save", [this] { save(); }));
    buttons->addWidget(new DebugButton("Load", [this] { load(); }));
    // Only the first build gathers defaults, so later rebuilds after an apply cannot overwrite
    // them with the applied values.
    if (!defaultsCaptured)
    {
        parameterIO.gather(defaults);
        defaultsCaptured = true;
    }
    // Headers appear in this fixed order, and a missing routine leaves no gap.
    addAmbientOcclusion();
    addBloom();
    addLightRays();
    addDepthOfField();
    addTonemap();
    addVignette();
    addAntiAliasing();
}

void DebugParametersPanel::addAmbientOcclusion()
{
    auto* routine = find<AdaptiveScreenSpaceAmbientOcclusionRoutine>(
        pipeline, "AdaptiveScreenSpaceAmbientOcclusionRoutine");
    if (!routine)
        return;
    // A reference into the routine, so fieldSlider's pointers point at the routine's own fields.
    SsaoParameters& p = routine->ssaoParameters;
    auto* header = new DebugCollapsingHeader("SSAO");
    header->addWidget(fieldSlider("Effect radius", "ssaoParameters.effectRad", &p.effectRad));
    header->addWidget(
        fieldSlider("Shadow multiplier", "ssaoParameters.shadowMultiplier", &p.shadowMultiplier));
    header->addWidget(fieldSlider("Shadow power", "ssaoParameters.shadowPower", &p.shadowPower));
    header->addWidget(fieldSlider("Shadow clamp", "ssaoParameters.shadowClamp", &p.shadowClamp));
    header->addWidget(fieldSlider("Fade out to", "ssaoParameters.fadeOutTo", &p.fadeOutTo));
    header->addWidget(fieldSlider("Fade out from", "ssaoParameters.fadeOutFrom", &p.fadeOutFrom));
    header->addWidget(fieldSlider("Horizon angle threshold", "ssaoParameters.horizonAngleThreshold",
                                  &p.horizonAngleThreshold));
    header->addWidget(fieldSlider("Sharpness", "ssaoParameters.sharpness", &p.sharpness));
    header->addWidget(fieldSlider("Detail shadow strength", "ssaoParameters.detailAOShadowStrength",
                                  &p.detailAOShadowStrength));
    addWidget(header);
}

void DebugParametersPanel::addBloom()
{
    auto* routine = find<BloomRoutine>(pipeline, "BloomRoutine");
    if (!routine)
        return;
    auto* header = new DebugCollapsingHeader("Bloom");
    header->addWidget(fieldSlider("Blend ratio", "bloomBlendRatio", &routine->blendRatio));
    // Two components, not normalised; changes go through setLuminanceGate, and the field is only
    // read for the start values.
    header->addWidget(new DebugVectorSlider(
        "Luminance gate", routine->luminanceGate, 2, minimumOf("bloomLuminanceGate"),
        maximumOf("bloomLuminanceGate"),
        [routine](const DebugVectorSlider::Values& v) { routine->setLuminanceGate(v.data()); }, false));
    addWidget(header);
}

void DebugParametersPanel::addLightRays()
{
    auto* routine = find<ScreenSpaceLightRaysRoutine>(pipeline, "ScreenSpaceLightRaysRoutine");
    if (!routine)
        return;
    // Start values for the slider; direction also decides whether the slider starts normalised.
    float posDir[3];
    bool direction = true;
    routine->getLightPosDir(posDir, direction);
    auto* header = new DebugCollapsingHeader("Screen space light rays");
    auto* position = new DebugVectorSlider(
        "Light position/direction", posDir, 3, minimumOf("lightRayPosDir"), maximumOf("lightRayPosDir"),
        [routine](const DebugVectorSlider::Values& v)
        {
            // Only the mode flag is needed here: the current mode is read back so that moving the
            // slider keeps it.
            float unused[3];
            bool isDirection = true;
            routine->getLightPosDir(unused, isDirection);
            routine->setLightPosDir(v.data(), isDirection);
        },
        direction);
    header->addWidget(position);
    auto* asDirection = new DebugCheckbox(
        "Light position vector as direction",
        [routine, position](bool isDirection)
        {
            // Switching mode keeps the current vector and changes only how the routine reads it. A
            // point position gets a wider range of ±1000.
            position->setNormalized(isDirection);
            float current[3];
            bool unused = true;
            routine->getLightPosDir(current, unused);
            routine->setLightPosDir(current, isDirection);
            if (isDirection)
                position->setRange(minimumOf("lightRayPosDir"), maximumOf("lightRayPosDir"));
            else
                position->setRange(-1000.0f, 1000.0f);
        },
        true);
    asDirection->setTooltip(directionTooltip);
    header->addWidget(asDirection);
    header->addWidget(new DebugSlider(
        "Sample count", static_cast<int32_t>(routine->getSampleCount()),
        integerMinimumOf("lightRaySampleCount"), integerMaximumOf("lightRaySampleCount"),
        // A value typed into the slider is not bounded by it.
        [routine](int32_t value)
        {
            // Holds typed values to the slider's own integer bounds before the unsigned cast, so a
            // negative entry cannot wrap to a huge count.
            routine->setSampleCount(static_cast<uint32_t>(std::clamp(value, integerMinimumOf("lightRaySampleCount"),
                                                                     integerMaximumOf("lightRaySampleCount"))));
        }));
    header->addWidget(new DebugSlider("Sample density", routine->getSampleDensity(),
                                      minimumOf("lightRaySampleDensity"), maximumOf("lightRaySampleDensity"),
                                      [routine](float value) { routine->setSampleDensity(value); }));
    header->addWidget(new DebugSlider("Sample weight", routine->getSampleWeight(),
                                      minimumOf("lightRaysSampleWeight"), maximumOf("lightRaysSampleWeight"),
                                      [routine](float value) { routine->setSampleWeight(value); }));
    header->addWidget(new DebugSlider(
        "Distance decay", routine->getDistanceDecay(), minimumOf("lightRaysDistanceDecay"),
        maximumOf("lightRaysDistanceDecay"), [routine](float value) { routine->setDistanceDecay(value); }));
    header->addWidget(new DebugSlider("Exposure", routine->getExposure(), minimumOf("lightRaysExposure"),
                                      maximumOf("lightRaysExposure"),
                                      [routine](float value) { routine->setExposure(value); }));
    addWidget(header);
}

void DebugParametersPanel::addDepthOfField()
{
    auto* routine = find<DepthOfFieldRoutine>(pipeline, "DepthOfFieldRoutine");
    if (!routine)
        return;
    auto* header = new DebugCollapsingHeader("Depth of field");
    float range[2];
    routine->getFarRange(range[0], range[1]);
    header->addWidget(new DebugVectorSlider(
        "Far range", range, 2, minimumOf("dofFarRange"), maximumOf("dofFarRange"),
        [routine](const DebugVectorSlider::Values& v) { routine->setFarRange(v[0], v[1]); }, false));
    routine->getNearRange(range[0], range[1]);
    header->addWidget(new DebugVectorSlider(
        "Near range", range, 2, minimumOf("dofNearRange"), maximumOf("dofNearRange"),
        [routine](const DebugVectorSlider::Values& v) { routine->setNearRange(v[0], v[1]); }, false));
    header->addWidget(new DebugSlider("Max far CoC", routine->getMaxFarCoC(), minimumOf("dofMaxFarCoC"),
                                      maximumOf("dofMaxFarCoC"),
                                      [routine](float value) { routine->setMaxFarCoC(value); }));
    header->addWidget(new DebugSlider("Max near CoC", routine->getMaxNearCoC(), minimumOf("dofMaxNearCoC"),
                                      maximumOf("dofMaxNearCoC"),
                                      [routine](float value) { routine->setMaxNearCoC(value); }));
    header->addWidget(
        new DebugSlider("Bokeh corners", static_cast<int32_t>(routine->getBokehCorners()),
                        integerMinimumOf("dofBokehCorners"), integerMaximumOf("dofBokehCorners"),
                        [routine](int32_t value)
                        { routine->setBokehCorners(static_cast<uint32_t>(value < 3 ? 3 : value)); }));
    addWidget(header);
}

void DebugParametersPanel::addTonemap()
{
    auto* routine = find<TonemapRoutine>(pipeline, "TonemapRoutine");
    if (!routine)
        return;
    auto* header = new DebugCollapsingHeader("Tonemap");
    // The tonemap sliders write the routine's public fields directly, with no setter.
    header->addWidget(
        fieldSlider("Auto exposure ratio", "tonemapAutoExposureRatio", &routine->autoExposureRatio));
    header->addWidget(fieldSlider("Luminance key", "tonemapLuminanceKey", &routine->luminanceKey));
    header->addWidget(fieldSlider("White scale", "tonemapWhiteScale", &routine->whiteScale));
    header->addWidget(
        fieldSlider("Shoulder Strength", "tonemapShoulderStrength", &routine->shoulderStrength));
    header->addWidget(fieldSlider("Linear Strength", "tonemapLinearStrength", &routine->linearStrength));
    header->addWidget(fieldSlider("Linear Angle", "tonemapLinearAngle", &routine->linearAngle));
    header->addWidget(fieldSlider("Toe Strength", "tonemapToeStrength", &routine->toeStrength));
    header->addWidget(fieldSlider("Toe Numerator", "tonemapToeNumerator", &routine->toeNumerator));
    header->addWidget(fieldSlider("Toe Denominator", "tonemapToeDenominator", &routine->toeDenominator));
    addWidget(header);
}

void DebugParametersPanel::addVignette()
{
    auto* routine = find<VignetteRoutine>(pipeline, "VignetteRoutine");
    if (!routine)
        return;
    auto* header = new DebugCollapsingHeader("Vignette");
    header->addWidget(new DebugSlider("Intensity", routine->getIntensity(), minimumOf("vignetteIntensity"),
                                      maximumOf("vignetteIntensity"),
                                      [routine](float value) { routine->setIntensity(value); }));
    addWidget(header);
}

void DebugParametersPanel::addAntiAliasing()
{
    auto* routine = find<ConservativeMorphologicalAARoutine>(pipeline, "ConservativeMorphologicalAARoutine");
    if (!routine)
        return;
    float weights[3];
    float threshold = 0.0f;
    float removal = 0.0f;
    // Start values for the three CMAA controls.
    routine->getParameters(weights, threshold, removal);
    auto* header = new DebugCollapsingHeader("CMAA");
    header->addWidget(new DebugSlider("Color Threshold", threshold, minimumOf("cmaaColorThreshold"),
                                      maximumOf("cmaaColorThreshold"),
                                      [routine](float value)
                                      {
                                          // setParameters takes all three values, so each callback
                                          // reads the others back and changes only its own.
                                          float w[3], t = 0.0f, r = 0.0f;
                                          routine->getParameters(w, t, r);
                                          routine->setParameters(w, value, r);
                                      }));
    header->addWidget(new DebugSlider("NonDominant Edge Removal", removal,
                                      minimumOf("cmaaNonDominantEdgeRemoval"),
                                      maximumOf("cmaaNonDominantEdgeRemoval"),
                                      [routine](float value)
                                      {
                                          float w[3], t = 0.0f, r = 0.0f;
                                          routine->getParameters(w, t, r);
                                          routine->setParameters(w, t, value);
                                      }));
    header->addWidget(new DebugVectorSlider(
        "Luma Weights", weights, 3, minimumOf("cmaaLumaWeights"), maximumOf("cmaaLumaWeights"),
        [routine](const DebugVectorSlider::Values& v)
        {
            // Uses the same read-modify-write as the other CMAA controls, replacing only the
            // weights.
            float w[3], t = 0.0f, r = 0.0f;
            routine->getParameters(w, t, r);
            routine->setParameters(v.data(), t, r);
        },
        false));
    addWidget(header);
}
