// Parameter text is outside input: only known keys with the expected JSON type change the record.

#include "renderpipeline/PipelineParameterIO.h"

#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"

#include <climits>
#include <gtest/gtest.h>

namespace
{

TEST(PipelineParameterIO, TakesOnlyKnownKeysOfTheExpectedType)
{
    struct Case
    {
        const char* text;
        int32_t sampleCount;
        float vignette;
        float farRange[2];
    };
    const Case cases[] = {
        {R"({"lightRaySampleCount": 31.9, "vignetteIntensity": 0.25, "dofFarRange": [1, 2]})",
         31,
         0.25f,
         {1, 2}},
        {R"({"lightRaySampleCount": -7.5})", -7, 9.0f, {8, 8}},
        {R"({"lightRaySampleCount": 1e12})", INT32_MAX, 9.0f, {8, 8}},
        {R"({"lightRaySampleCount": "3", "vignetteIntensity": "0.5", "dofFarRange": 4})", 5, 9.0f, {8, 8}},
        {R"({"dofFarRange": [1]})", 5, 9.0f, {8, 8}},
        {R"({"dofFarRange": [1, "2"]})", 5, 9.0f, {8, 8}},
        {R"({"dofFarRange": [1, 2, 3], "unknownKey": 1})", 5, 9.0f, {1, 2}},
        {R"({"vignetteIntensity": 0.25)", 5, 9.0f, {8, 8}},
        {"", 5, 9.0f, {8, 8}},
        {"[1, 2]", 5, 9.0f, {8, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PipelineParameters p;
        p.lightRaySampleCount = 5;
        p.vignetteIntensity = 9.0f;
        p.dofFarRange[0] = p.dofFarRange[1] = 8.0f;
        PipelineParameterIO::parse(c.text, p);
        EXPECT_EQ(p.lightRaySampleCount, c.sampleCount);
        EXPECT_EQ(p.vignetteIntensity, c.vignette);
        EXPECT_EQ(p.dofFarRange[0], c.farRange[0]);
        EXPECT_EQ(p.dofFarRange[1], c.farRange[1]);
    }
}

// Pipelines that are never built: their routine map is filled by hand.
class EmptyPipeline : public RenderPipelineBase
{
  public:
    EmptyPipeline() : RenderPipelineBase(0, 0) {}
    void build() override {}
};

class DepthOfFieldPipeline : public EmptyPipeline
{
  public:
    DepthOfFieldPipeline() { routines["DepthOfFieldRoutine"] = &routine; }
    DepthOfFieldRoutine routine{gfx::PixelFormat::R16G16B16A16Float, 5};
};

TEST(PipelineParameterIO, GathersDefaultsAndTheLiveValuesOfTheRoutinesItHolds)
{
    DepthOfFieldPipeline pipeline;
    pipeline.routine.setFarRange(10, 20);
    pipeline.routine.setMaxNearCoC(3);
    PipelineParameters p;
    p.ssaoEffectRadius = 7.0f;
    PipelineParameterIO(&pipeline).gather(p);
    EXPECT_EQ(p.ssaoEffectRadius, 0.5f);
    EXPECT_EQ(p.ssaoFadeOutTo, 300.0f);
    EXPECT_EQ(p.dofFarRange[1], 20.0f);
    EXPECT_EQ(p.dofMaxNearCoC, 3.0f);

    p.dofNearRange[0] = -4.0f;
    p.dofMaxFarCoC = 6.0f;
    PipelineParameterIO(&pipeline).apply(p);
    float first = 0, second = 0;
    pipeline.routine.getNearRange(first, second);
    EXPECT_EQ(first, -4.0f);
    EXPECT_EQ(pipeline.routine.getMaxFarCoC(), 6.0f);

    // A pipeline without the routine: nothing to read or write.
    EmptyPipeline empty;
    PipelineParameters defaults;
    PipelineParameterIO(&empty).gather(defaults);
    EXPECT_EQ(defaults.dofFarRange[1], 0.0f);
    PipelineParameterIO(&empty).apply(p);
}

} // namespace
