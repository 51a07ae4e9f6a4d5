// The preset stages push their parameter documents into the pipeline's routines and leave every
// parameter their documents do not name as it was.

#include "engine/PostProcessPresetStage.h"

#include "ProbeFixture.h"
#include "renderpipeline/PipelineParameterIO.h"

#include <cstring>

namespace
{

using enginetest::ProbeTest;

using PresetStageTest = ProbeTest;

// Each preset stage runs alone under an application for one call of runStages, which must report
// it done; the routine's far and near ranges and its two maximum circles of confusion then hold
// that stage's values, and all of them are zero for the standard stage.
TEST_F(PresetStageTest, SetsTheDepthOfFieldOfItsVariantInOneFrame)
{
    struct Case
    {
        PostProcessPresetStage* stage;
        float far[2], near[2], maxFar, maxNear;
    };
    HighEndPostProcessPresetStage highEnd;
    StandardPostProcessPresetStage standard;
    for (const Case& c : {Case{&highEnd,
                               {89.746818542480469f, 129.746826171875f},
                               {29.746818542480469f, 69.746818542480469f},
                               2.0f,
                               4.0f},
                          Case{&standard, {0, 0}, {0, 0}, 0.0f, 0.0f}})
    {
        // The routine is set to 1 through 6 before every case, so a value the stage failed to
        // write would show as a mismatch and the high-end case cannot carry over into the standard
        // one.
        pipeline.depthOfField.setFarRange(1, 2);
        pipeline.depthOfField.setNearRange(3, 4);
        pipeline.depthOfField.setMaxFarCoC(5);
        pipeline.depthOfField.setMaxNearCoC(6);
        Application app;
        app.setRenderPipeline(&pipeline);
        app.addStage(c.stage);
        EXPECT_FALSE(app.runStages());
        float first = -1, second = -1;
        pipeline.depthOfField.getFarRange(first, second);
        EXPECT_EQ(first, c.far[0]);
        EXPECT_EQ(second, c.far[1]);
        pipeline.depthOfField.getNearRange(first, second);
        EXPECT_EQ(first, c.near[0]);
        EXPECT_EQ(second, c.near[1]);
        EXPECT_EQ(pipeline.depthOfField.getMaxFarCoC(), c.maxFar);
        EXPECT_EQ(pipeline.depthOfField.getMaxNearCoC(), c.maxNear);
    }
}

// Read over a record of sentinels, each document sets exactly its keys.
TEST(PresetDocuments, NameTheirValuesAndNothingElse)
{
    HighEndPostProcessPresetStage highEnd;
    StandardPostProcessPresetStage standard;
    PipelineParameters sentinel;
    // Every byte of the record, padding included, starts as one repeated pattern, so any field a
    // document leaves alone keeps a known value.
    std::memset(static_cast<void*>(&sentinel), 0x7e, sizeof sentinel);

    PipelineParameters high = sentinel;
    // Each document is parsed into its own copy of the sentinel record, so the two results can be
    // checked apart and against the sentinel.
    PipelineParameterIO::parse(highEnd.document(), high);
    PipelineParameters low = sentinel;
    PipelineParameterIO::parse(standard.document(), low);

    for (const PipelineParameters* p : {&high, &low})
    {
        // Not named: the tonemap curve, anti-aliasing, and the bloom gate (given as one number).
        EXPECT_EQ(std::memcmp(&p->tonemapShoulderStrength, &sentinel.tonemapShoulderStrength, 6 * 4), 0);
        // The byte counts cover runs of 4-byte words from the named member, such as 5 * 4 = 20
        // bytes from cmaaLumaWeights; all of them must still match the sentinel.
        EXPECT_EQ(std::memcmp(&p->cmaaLumaWeights, &sentinel.cmaaLumaWeights, 5 * 4), 0);
        EXPECT_EQ(std::memcmp(&p->bloomLuminanceGate, &sentinel.bloomLuminanceGate, 2 * 4), 0);
        // Both documents give these keys the same values.
        EXPECT_EQ(p->bloomBlendRatio, 0.30000001192092896f);
        EXPECT_EQ(p->lightRayIsDirection, 1u);
        EXPECT_EQ(p->lightRayPosDir[2], 0.94072085618972778f);
        EXPECT_EQ(p->ssaoFadeOutTo, 300.0f);
        EXPECT_EQ(p->vignetteIntensity, 0.5f);
        EXPECT_EQ(p->tonemapLuminanceKey, 0.80000001192092896f);
    }
    // From here on, the two documents give different values.
    EXPECT_EQ(high.dofBokehCorners, 5);
    EXPECT_EQ(low.dofBokehCorners, 0);
    EXPECT_EQ(high.lightRaySampleCount, 64);
    EXPECT_EQ(low.lightRaySampleCount, 16);
    EXPECT_EQ(high.ssaoShadowPower, 3.0430002212524414f);
    EXPECT_EQ(low.ssaoShadowPower, 1.5f);
    EXPECT_EQ(high.tonemapWhiteScale, 0.71300005912780762f);
    EXPECT_EQ(low.tonemapWhiteScale, 1.0f);
    EXPECT_EQ(high.lightRaySampleWeight, 0.18300001323223114f);
    EXPECT_EQ(low.lightRaySampleWeight, 0.80000001192092896f);
}

} // namespace
