// The "Debug parameters" panel over a pipeline's post-processing routines (constructed, not on a
// device): a section per routine the pipeline has, sliders writing straight into their routine, the
// light-direction switch, and the reset, save and load buttons.

#include "debugui/DebugParametersPanel.h"

#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"
#include "support/WorkingFolder.h"

#include "gfx/PixelFormat.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The one pixel format handed to every routine below, so all sections are built over the same HDR
// format.
constexpr uint32_t kHdr = gfx::PixelFormat::R16G16B16A16Float;

// The routines listed by name, as a built pipeline lists them; the low-end set lacks depth of field,
// anti-aliasing and ambient occlusion.
class ParameterPipeline : public RenderPipelineBase
{
  public:
    // The routines are only constructed and listed, never built, so the panel is tested purely
    // over their fields.
    explicit ParameterPipeline(bool highEnd) : RenderPipelineBase(64, 36)
    {
        // Entries point at this object's own members, so they stay valid only while this pipeline
        // lives. Each test declares its panel after its pipeline for that reason.
        routines["BloomRoutine"] = &bloom;
        routines["ScreenSpaceLightRaysRoutine"] = &lightRays;
        routines["TonemapRoutine"] = &tonemap;
        routines["VignetteRoutine"] = &vignette;
        // The low-end set returns here, so its three high-end routines still exist as members but
        // are not listed. The panel must offer sections only for listed routines.
        if (!highEnd)
            return;
        routines["AdaptiveScreenSpaceAmbientOcclusionRoutine"] = &ambientOcclusion;
        routines["DepthOfFieldRoutine"] = &depthOfField;
        routines["ConservativeMorphologicalAARoutine"] = &antiAliasing;
    }
    // Nothing is created, because the panel only reads and writes the routines' fields.
    void build() override {}

    BloomRoutine bloom{true, kHdr};
    ScreenSpaceLightRaysRoutine lightRays{kHdr, 3};
    TonemapRoutine tonemap{kHdr, false, LuminanceSize{}};
    VignetteRoutine vignette{kHdr};
    AdaptiveScreenSpaceAmbientOcclusionRoutine ambientOcclusion{kHdr, false, 1};
    DepthOfFieldRoutine depthOfField{kHdr, 6};
    ConservativeMorphologicalAARoutine antiAliasing{kHdr, false};
};

// Row 0 holds the three buttons, so the loop starts at 1. Every later row is taken to begin with
// its section header. The low-end pipeline gives four names.
std::vector<std::string> headerNames(const DebugPanel& panel)
{
    std::vector<std::string> names;
    for (size_t i = 1; i < panel.getRows().size(); ++i)
        names.push_back(panel.getRows()[i]->getWidgets()[0]->getName());
    return names;
}

// The widget of that name in the section's header.
template <typename Widget> Widget* findWidget(const DebugPanel& panel, const std::string& section, const std::string& name)
{
    // Rows whose first widget is not a collapsing header, such as the button row, fail the
    // dynamic_cast and are skipped.
    for (const auto& row : panel.getRows())
    {
        auto* header = dynamic_cast<DebugCollapsingHeader*>(row->getWidgets()[0].get());
        if (!header || header->getName() != section)
            continue;
        for (const auto& child : header->getChildren())
            if (child->getName() == name)
                return dynamic_cast<Widget*>(child.get());
    }
    // Null when the section or name is missing, or when the named child has another widget type.
    // Tests that depend on the widget existing assert it first.
    return nullptr;
}

// The cast is unchecked: index 0 is reset, 1 is save and 2 is load, as the first test asserts.
DebugButton* button(const DebugPanel& panel, size_t index)
{
    return static_cast<DebugButton*>(panel.getRows()[0]->getWidgets()[index].get());
}

TEST(DebugParametersPanelTest, EachRoutineThePipelineHasGetsASectionAfterTheThreeButtons)
{
    ParameterPipeline lowEnd(false);
    DebugParametersPanel low("Debug parameters", 100.0f, 100.0f, &lowEnd);
    const auto& buttons = low.getRows()[0]->getWidgets();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->getName(), "Reset to defaults");
    EXPECT_EQ(buttons[1]->getName(), "Save");
    EXPECT_EQ(buttons[2]->getName(), "Load");
    // The section order is the panel's own, not the order of insertion. In the high-end pipeline
    // SSAO comes first, depth of field sits between light rays and tonemap, and CMAA is last.
    EXPECT_EQ(headerNames(low), (std::vector<std::string>{"Bloom", "Screen space light rays", "Tonemap", "Vignette"}));

    ParameterPipeline highEnd(true);
    DebugParametersPanel high("Debug parameters", 100.0f, 100.0f, &highEnd);
    EXPECT_EQ(headerNames(high), (std::vector<std::string>{"SSAO", "Bloom", "Screen space light rays", "Depth of field",
                                                           "Tonemap", "Vignette", "CMAA"}));
}

TEST(DebugParametersPanelTest, SlidersWriteTheirRoutinesField)
{
    ParameterPipeline pipeline(true);
    DebugParametersPanel panel("Debug parameters", 100.0f, 100.0f, &pipeline);
    // 1023.6 reaches the routine as 1023: the float is truncated toward zero, not rounded.
    findWidget<DebugSlider>(panel, "Screen space light rays", "Sample count")->setValue(1023.6f);
    EXPECT_EQ(pipeline.lightRays.getSampleCount(), 1023u);
    findWidget<DebugSlider>(panel, "SSAO", "Sharpness")->setValue(0.25f);
    EXPECT_EQ(pipeline.ambientOcclusion.ssaoParameters.sharpness, 0.25f);
    // Only sharpness moves, and shadowClamp keeps the default of SsaoParameters, so the slider
    // writes one field rather than the whole struct.
    EXPECT_EQ(pipeline.ambientOcclusion.ssaoParameters.shadowClamp, SsaoParameters{}.shadowClamp);
    findWidget<DebugSlider>(panel, "Tonemap", "Toe Numerator")->setValue(0.5f);
    EXPECT_EQ(pipeline.tonemap.toeNumerator, 0.5f);
    const float gate[2] = {0.5f, 2.5f};
    findWidget<DebugVectorSlider>(panel, "Bloom", "Luminance gate")->setValues(gate);
    EXPECT_EQ(pipeline.bloom.luminanceGate[1], 2.5f);
    const float range[2] = {20.0f, 80.0f};
    findWidget<DebugVectorSlider>(panel, "Depth of field", "Far range")->setValues(range);
    // getFarRange fills both outputs; only the far end, 80, is checked.
    float first = 0.0f, second = 0.0f;
    pipeline.depthOfField.getFarRange(first, second);
    EXPECT_EQ(second, 80.0f);

    // One anti-aliasing value changes; the other two stay.
    float weights[3], threshold = 0.0f, removal = 0.0f;
    // The current values are read first so that, after one slider moves, the other two can be
    // compared against them.
    pipeline.antiAliasing.getParameters(weights, threshold, removal);
    findWidget<DebugSlider>(panel, "CMAA", "Color Threshold")->setValue(1.5f);
    float newWeights[3], newThreshold = 0.0f, newRemoval = 0.0f;
    pipeline.antiAliasing.getParameters(newWeights, newThreshold, newRemoval);
    EXPECT_EQ(newThreshold, 1.5f);
    EXPECT_EQ(newRemoval, removal);
    EXPECT_EQ(newWeights[1], weights[1]);
}

TEST(DebugParametersPanelTest, DirectionSwitchWidensAndNarrowsTheLightPositionSlider)
{
    ParameterPipeline pipeline(false);
    DebugParametersPanel panel("Debug parameters", 100.0f, 100.0f, &pipeline);
    auto* position = findWidget<DebugVectorSlider>(panel, "Screen space light rays", "Light position/direction");
    auto* asDirection = findWidget<DebugCheckbox>(panel, "Screen space light rays", "Light position vector as direction");
    ASSERT_NE(position, nullptr);
    ASSERT_NE(asDirection, nullptr);
    // The switch starts checked, so the light vector starts as a direction.
    EXPECT_TRUE(asDirection->getValue());
    EXPECT_NE(asDirection->getTooltip().find("infinitely far away (for example sun).\nif unchecked"), std::string::npos);

    // Unchecking widens the slider to ±1000, which is room for a point in space.
    asDirection->setValue(false);
    EXPECT_EQ(position->getMinimum(), -1000.0f);
    EXPECT_EQ(position->getMaximum(), 1000.0f);
    const float point[3] = {10.0f, 20.0f, 0.0f};
    position->setValues(point);
    float stored[3];
    bool direction = true;
    // The routine now holds the point and a false direction flag.
    pipeline.lightRays.getLightPosDir(stored, direction);
    EXPECT_FALSE(direction);
    EXPECT_EQ(stored[1], 20.0f);

    // Rechecking narrows the range to at most 1 and normalises the slider's vector. (10, 20, 0)
    // has length sqrt(500) ≈ 22.36, so x becomes about 0.447.
    asDirection->setValue(true);
    EXPECT_EQ(position->getMaximum(), 1.0f);
    pipeline.lightRays.getLightPosDir(stored, direction);
    EXPECT_TRUE(direction);
    EXPECT_NEAR(position->getValues()[0], 10.0f / std::sqrt(500.0f), 1e-6f);
}

TEST(DebugParametersPanelTest, ResetRestoresTheStartValuesAndLoadBringsBackWhatWasSaved)
{
    WorkingFolder working;
    ParameterPipeline pipeline(true);
    DebugParametersPanel panel("Debug parameters", 100.0f, 100.0f, &pipeline);
    // Captured before any change, so that reset can be compared with it.
    const float startExposure = pipeline.lightRays.getExposure();

    findWidget<DebugSlider>(panel, "Screen space light rays", "Exposure")->setValue(0.75f);
    // Reset only marks the panel dirty; the values and rebuilt sliders apply in the next update,
    // which is why the checks follow it.
    button(panel, 0)->press(); // "Reset to defaults"
    EXPECT_TRUE(panel.isDirty());
    panel.update(1.0f / 60.0f);
    EXPECT_FALSE(panel.isDirty());
    EXPECT_EQ(pipeline.lightRays.getExposure(), startExposure);
    // The rebuilt sliders show the routines' values.
    EXPECT_EQ(findWidget<DebugSlider>(panel, "Screen space light rays", "Exposure")->getValue(), startExposure);

    findWidget<DebugSlider>(panel, "Vignette", "Intensity")->setValue(0.6f);
    // The file name is relative, so it lands in the current directory.
    button(panel, 1)->press(); // "Save": the live values
    ASSERT_TRUE(std::filesystem::exists("pipeline_parameters.json"));
    findWidget<DebugSlider>(panel, "Vignette", "Intensity")->setValue(0.1f);
    findWidget<DebugSlider>(panel, "Tonemap", "White scale")->setValue(3.0f);
    // White scale was never changed before saving, so loading puts back the saved default and
    // overwrites the 3.0.
    button(panel, 2)->press(); // "Load"
    panel.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(pipeline.vignette.getIntensity(), 0.6f);
    EXPECT_FLOAT_EQ(pipeline.tonemap.whiteScale, panel.getDefaults().tonemapWhiteScale);
    EXPECT_FLOAT_EQ(findWidget<DebugSlider>(panel, "Vignette", "Intensity")->getValue(), 0.6f);

    // Without the file, "Load" applies the set it holds: here the loaded one again.
    std::filesystem::remove("pipeline_parameters.json");
    // Loading with no file present reapplies the last loaded set, so the 0.2 falls back to 0.6.
    findWidget<DebugSlider>(panel, "Vignette", "Intensity")->setValue(0.2f);
    button(panel, 2)->press();
    panel.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(pipeline.vignette.getIntensity(), 0.6f);
}

// A hand-edited file's sample count of 1e12 once reached the rays shader: it is loaded, like a value
// typed into the slider, as the end of the range the slider offers.
TEST(DebugParametersPanelTest, ASampleCountBeyondItsSliderEndsAtTheSlidersEnd)
{
    WorkingFolder working;
    ParameterPipeline pipeline(false);
    DebugParametersPanel panel("Debug parameters", 100.0f, 100.0f, &pipeline);
    auto* samples = findWidget<DebugSlider>(panel, "Screen space light rays", "Sample count");
    ASSERT_NE(samples, nullptr);
    // The slider's ends come from the same range table that loading uses.
    const ParameterRange range = PipelineParameterIO::rangeOf("lightRaySampleCount");
    EXPECT_EQ(samples->getMinimum(), range.minimum);
    EXPECT_EQ(samples->getMaximum(), range.maximum);

    // Typed into the slider, which does not bound what is typed.
    samples->setValue(5e9f);
    // 5e9 ends at the range maximum of 1024.
    EXPECT_EQ(pipeline.lightRays.getSampleCount(), 1024u);
    samples->setValue(-3.0f);
    // -3 ends at 0 rather than wrapping around as an unsigned value.
    EXPECT_EQ(pipeline.lightRays.getSampleCount(), 0u);

    // The file holds a single key, and 1e12 from it is limited like a typed value: 1024 in the
    // routine and range.maximum on the rebuilt slider.
    std::ofstream("pipeline_parameters.json") << R"({"lightRaySampleCount": 1e12})";
    button(panel, 2)->press(); // "Load"
    panel.update(1.0f / 60.0f);
    EXPECT_EQ(pipeline.lightRays.getSampleCount(), 1024u);
    EXPECT_EQ(findWidget<DebugSlider>(panel, "Screen space light rays", "Sample count")->getValue(), range.maximum);
}

} // namespace
