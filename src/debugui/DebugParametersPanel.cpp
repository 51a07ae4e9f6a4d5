#include "debugui/DebugParametersPanel.h"

#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"

namespace
{
constexpr float smallestCurveValue = 0.00001f;
constexpr const char* directionTooltip =
    "If checked, the Light position/direction is interpreted as a world direction of a light infinitely far "
    "away (for example sun).\nif unchecked, the Light position/direction is interpreted as a point light "
    "location in world coordinates.";

template <typename Routine> Routine* find(RenderPipelineBase* pipeline, const char* name)
{
    return static_cast<Routine*>(pipeline->findRoutine(name));
}

// A float slider writing one field.
DebugSlider* fieldSlider(const char* name, float* field, float minimum, float maximum)
{
    return new DebugSlider(name, *field, minimum, maximum, [field](float value) { *field = value; });
}
} // namespace

DebugParametersPanel::DebugParametersPanel(std::string title, float x, float y, RenderPipelineBase* pipeline)
    : DebugPanel(std::move(title), x, y), parameterIO(pipeline), pipeline(pipeline)
{
    build();
}

void DebugParametersPanel::update(float)
{
    if (!dirty)
        return;
    parameterIO.apply(current);
    clearRows();
    build();
    dirty = false;
}

void DebugParametersPanel::resetToDefaults()
{
    current = defaults;
    dirty = true;
}

void DebugParametersPanel::save() const
{
    PipelineParameters live;
    parameterIO.gather(live);
    PipelineParameterIO::saveFile(FileName, live);
}

void DebugParametersPanel::load()
{
    PipelineParameterIO::loadFile(FileName, current);
    dirty = true;
}

void DebugParametersPanel::build()
{
    DebugWidgetRow* buttons = addRow();
    buttons->addWidget(new DebugButton("Reset to defaults", [this] { resetToDefaults(); }));
    buttons->addWidget(new DebugButton("Save", [this] { save(); }));
    buttons->addWidget(new DebugButton("Load", [this] { load(); }));
    if (!defaultsCaptured)
    {
        parameterIO.gather(defaults);
        defaultsCaptured = true;
    }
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
    auto* routine = find<AdaptiveScreenSpaceAmbientOcclusionRoutine>(pipeline, "AdaptiveScreenSpaceAmbientOcclusionRoutine");
    if (!routine)
        return;
    SsaoParameters& p = routine->ssaoParameters;
    auto* header = new DebugCollapsingHeader("SSAO");
    header->addWidget(fieldSlider("Effect radius", &p.effectRad, 0.0f, 100.0f));
    header->addWidget(fieldSlider("Shadow multiplier", &p.shadowMultiplier, 0.0f, 5.0f));
    header->addWidget(fieldSlider("Shadow power", &p.shadowPower, 0.0f, 10.0f));
    header->addWidget(fieldSlider("Shadow clamp", &p.shadowClamp, 0.0f, 1.0f));
    header->addWidget(fieldSlider("Fade out to", &p.fadeOutTo, 0.0f, 1000.0f));
    header->addWidget(fieldSlider("Fade out from", &p.fadeOutFrom, 0.0f, 1000.0f));
    header->addWidget(fieldSlider("Horizon angle threshold", &p.horizonAngleThreshold, 0.0f, 1.0f));
    header->addWidget(fieldSlider("Sharpness", &p.sharpness, 0.0f, 1.0f));
    header->addWidget(fieldSlider("Detail shadow strength", &p.detailAOShadowStrength, 0.0f, 1.0f));
    addWidget(header);
}

void DebugParametersPanel::addBloom()
{
    auto* routine = find<BloomRoutine>(pipeline, "BloomRoutine");
    if (!routine)
        return;
    auto* header = new DebugCollapsingHeader("Bloom");
    header->addWidget(fieldSlider("Blend ratio", &routine->blendRatio, 0.0f, 5.0f));
    header->addWidget(new DebugVectorSlider(
        "Luminance gate", routine->luminanceGate, 2, 0.0f, 4.0f,
        [routine](const DebugVectorSlider::Values& v) { routine->setLuminanceGate(v.data()); }, false));
    addWidget(header);
}

void DebugParametersPanel::addLightRays()
{
    auto* routine = find<ScreenSpaceLightRaysRoutine>(pipeline, "ScreenSpaceLightRaysRoutine");
    if (!routine)
        return;
    float posDir[3];
    bool direction = true;
    routine->getLightPosDir(posDir, direction);
    auto* header = new DebugCollapsingHeader("Screen space light rays");
    auto* position = new DebugVectorSlider(
        "Light position/direction", posDir, 3, -1.0f, 1.0f,
        [routine](const DebugVectorSlider::Values& v)
        {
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
            position->setNormalized(isDirection);
            float current[3];
            bool unused = true;
            routine->getLightPosDir(current, unused);
            routine->setLightPosDir(current, isDirection);
            if (isDirection)
                position->setRange(-1.0f, 1.0f);
            else
                position->setRange(-1000.0f, 1000.0f);
        },
        true);
    asDirection->setTooltip(directionTooltip);
    header->addWidget(asDirection);
    header->addWidget(new DebugSlider("Sample count", static_cast<int32_t>(routine->getSampleCount()), 0, 1024,
                                      [routine](int32_t value)
                                      { routine->setSampleCount(static_cast<uint32_t>(value < 0 ? 0 : value)); }));
    header->addWidget(new DebugSlider("Sample density", routine->getSampleDensity(), 0.0f, 1.0f,
                                      [routine](float value) { routine->setSampleDensity(value); }));
    header->addWidget(new DebugSlider("Sample weight", routine->getSampleWeight(), 0.0f, 1.0f,
                                      [routine](float value) { routine->setSampleWeight(value); }));
    header->addWidget(new DebugSlider("Distance decay", routine->getDistanceDecay(), 0.0f, 1.0f,
                                      [routine](float value) { routine->setDistanceDecay(value); }));
    header->addWidget(new DebugSlider("Exposure", routine->getExposure(), 0.0f, 1.0f,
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
        "Far range", range, 2, 0.0f, 100.0f,
        [routine](const DebugVectorSlider::Values& v) { routine->setFarRange(v[0], v[1]); }, false));
    routine->getNearRange(range[0], range[1]);
    header->addWidget(new DebugVectorSlider(
        "Near range", range, 2, 0.0f, 10.0f,
        [routine](const DebugVectorSlider::Values& v) { routine->setNearRange(v[0], v[1]); }, false));
    header->addWidget(new DebugSlider("Max far CoC", routine->getMaxFarCoC(), 0.0f, 10.0f,
                                      [routine](float value) { routine->setMaxFarCoC(value); }));
    header->addWidget(new DebugSlider("Max near CoC", routine->getMaxNearCoC(), 0.0f, 10.0f,
                                      [routine](float value) { routine->setMaxNearCoC(value); }));
    header->addWidget(new DebugSlider("Bokeh corners", static_cast<int32_t>(routine->getBokehCorners()), 3, 64,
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
    header->addWidget(fieldSlider("Auto exposure ratio", &routine->autoExposureRatio, 0.0f, 10.0f));
    header->addWidget(fieldSlider("Luminance key", &routine->luminanceKey, 0.0f, 1.0f));
    header->addWidget(fieldSlider("White scale", &routine->whiteScale, 0.0f, 10.0f));
    header->addWidget(fieldSlider("Shoulder Strength", &routine->shoulderStrength, smallestCurveValue, 1.0f));
    header->addWidget(fieldSlider("Linear Strength", &routine->linearStrength, smallestCurveValue, 1.0f));
    header->addWidget(fieldSlider("Linear Angle", &routine->linearAngle, smallestCurveValue, 1.0f));
    header->addWidget(fieldSlider("Toe Strength", &routine->toeStrength, smallestCurveValue, 1.0f));
    header->addWidget(fieldSlider("Toe Numerator", &routine->toeNumerator, smallestCurveValue, 1.0f));
    header->addWidget(fieldSlider("Toe Denominator", &routine->toeDenominator, smallestCurveValue, 1.0f));
    addWidget(header);
}

void DebugParametersPanel::addVignette()
{
    auto* routine = find<VignetteRoutine>(pipeline, "VignetteRoutine");
    if (!routine)
        return;
    auto* header = new DebugCollapsingHeader("Vignette");
    header->addWidget(new DebugSlider("Intensity", routine->getIntensity(), 0.0f, 1.0f,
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
    routine->getParameters(weights, threshold, removal);
    auto* header = new DebugCollapsingHeader("CMAA");
    header->addWidget(new DebugSlider("Color Threshold", threshold, 0.0f, 2.0f,
                                      [routine](float value)
                                      {
                                          float w[3], t = 0.0f, r = 0.0f;
                                          routine->getParameters(w, t, r);
                                          routine->setParameters(w, value, r);
                                      }));
    header->addWidget(new DebugSlider("NonDominant Edge Removal", removal, 0.0f, 2.0f,
                                      [routine](float value)
                                      {
                                          float w[3], t = 0.0f, r = 0.0f;
                                          routine->getParameters(w, t, r);
                                          routine->setParameters(w, t, value);
                                      }));
    header->addWidget(new DebugVectorSlider(
        "Luma Weights", weights, 3, 0.0f, 3.0f,
        [routine](const DebugVectorSlider::Values& v)
        {
            float w[3], t = 0.0f, r = 0.0f;
            routine->getParameters(w, t, r);
            routine->setParameters(v.data(), t, r);
        },
        false));
    addWidget(header);
}
