// The three pipelines as they build on the recording back end: no connection refused, the routines
// stage by stage, which routine's passes read which routine's outputs, and the routine whose colour
// reaches the output.

#include "LightListBuffer.h"
#include "LightManager.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "renderpipeline/CommonRenderPipeline.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/PipelineParameterIO.h"
#include "renderpipeline/RenderTargetOutput.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "scene/FrameConstants.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Edge = std::pair<std::string, std::string>;

class PipelineChainTest : public ::testing::Test
{
  protected:
    PipelineChainTest()
    {
        // One slot, so that outputRoutine can read target.connections[0] once the frame is built.
        target.setSlotCount(1);
        // The renderer is initialised here, before any test calls buildFrame or update.
        renderer.init();
    }
    // Each test releases its frame while its pipelines still live.
    ~PipelineChainTest() override
    {
        // The destructor body runs before any member is destroyed. Members are constructed in
        // declaration order and destroyed in reverse, so the renderer shuts down while the
        // registry and the backend still exist.
        renderer.shutdown();
        // Runs after shutdown, so resources the renderer let go of while shutting down are
        // collected too.
        registry.collectDestroyed();
    }

    // Builds the frame and returns what the build logged.
    std::string build(CommonRenderPipeline& pipeline)
    {
        // The single output wraps the external target. A pipeline must be pointed at it before the
        // build, or outputRoutine finds nothing connected to slot 0.
        pipeline.setOutput(&output);
        RenderPipeline* pipelines[] = {&pipeline};
        RenderOutput* outputs[] = {&output};
        // Standard output is captured around the build alone. The returned text is what the caller
        // checks for "FATAL", and it is printed when the build reports failure.
        testing::internal::CaptureStdout();
        const bool built = renderer.buildFrame(pipelines, 1, 1, outputs, 1, 1);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built) << log;
        return log;
    }

    // Flattens every routine of every stage, in stage order. A stage with two routines yields both
    // names in sequence.
    static std::vector<std::string> stageOrder(const CommonRenderPipeline& pipeline)
    {
        std::vector<std::string> names;
        for (const PipelineStage* stage : pipeline.getStages())
            for (const RenderRoutine* routine : stage->routines)
                names.push_back(routine->getName());
        return names;
    }

    // The routine that made each node: one routine a stage.
    static std::map<const gfx::RenderGraphNode*, std::string> makers(const CommonRenderPipeline& pipeline)
    {
        // Only the first routine of each stage is credited with that stage's nodes. A stage
        // holding several routines would attribute all of its passes to the first one.
        std::map<const gfx::RenderGraphNode*, std::string> made;
        for (const PipelineStage* stage : pipeline.getStages())
            for (const gfx::RenderGraphNode* node : stage->stage->nodes)
                made[node] = stage->routines.front()->getName();
        return made;
    }

    // Routine pairs (source, reader) whose passes are joined by a graph connection.
    static std::set<Edge> routineEdges(const CommonRenderPipeline& pipeline)
    {
        // The producer of each connection is looked up among this pipeline's own nodes. Producers
        // outside the pipeline are not counted as edges.
        const auto made = makers(pipeline);
        std::set<Edge> edges;
        for (const auto& [node, reader] : made)
            for (const gfx::Attachment* connection : node->connections)
            {
                // Empty slots, and attachments that no pass produced, carry no routine to link, so
                // they are skipped.
                if (!connection || !connection->producer)
                    continue;
                const auto source = made.find(connection->producer);
                // A connection between two passes of the same routine is not an edge. Because
                // edges is a std::set, several connections between one pair of routines collapse
                // into a single edge.
                if (source != made.end() && source->second != reader)
                    edges.insert({source->second, reader});
            }
        return edges;
    }

    std::string outputRoutine(const CommonRenderPipeline& pipeline)
    {
        // This is the attachment currently bound to the target's only slot, set by buildFrame
        // through the output.
        const gfx::Attachment* fed = target.connections[0];
        if (!fed || !fed->producer)
            return "";
        const auto made = makers(pipeline);
        const auto it = made.find(fed->producer);
        // Returns an empty string both when nothing feeds the target and when the feeding pass
        // belongs to no stage of this pipeline.
        return it == made.end() ? "" : it->second;
    }

    // Declaration order is construction order. The registry needs the backend's device, the
    // renderer needs its queue and the registry, and the output needs the target, so this order
    // must be kept.
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    gfx::ExternalTarget target;
    RenderTargetOutput output{&target};
};

// These are the strings getName() returns, compared as text against stageOrder and the edge sets.
const char* const Culler = "ClusteredLightCullerRoutine";
const char* const Shadow = "ShadowMapRoutine";
const char* const ZPrePass = "ZPrePassRoutine";
const char* const Opaque = "OpaqueRoutine";
const char* const Occlusion = "AdaptiveScreenSpaceAmbientOcclusionRoutine";
const char* const Sky = "SkyRoutine";
const char* const Rays = "ScreenSpaceLightRaysRoutine";
const char* const Transparent = "TransparentRoutine";
const char* const Translucent = "TranslucentRoutine";
const char* const DepthOfField = "DepthOfFieldRoutine";
const char* const Bloom = "BloomRoutine";
const char* const Tonemap = "TonemapRoutine";
const char* const Grading = "ColorGradingRoutine";
const char* const UI = "UIRoutine";
const char* const AntiAliasing = "ConservativeMorphologicalAARoutine";
const char* const Aberration = "ChromaticAberrationRoutine";
const char* const Vignette = "VignetteRoutine";
const char* const Debug = "DebugDrawRoutine";

// One row per pipeline variant: how to make it, and what its build must produce.
struct ChainCase
{
    const char* name;
    std::function<std::unique_ptr<CommonRenderPipeline>(const PipelineSettings&)> make;
    // Passed to the pipeline as the "Debug.Level" setting.
    uint32_t debugLevel;
    // Expected routine names in the order stageOrder flattens them.
    std::vector<std::string> stages;
    // Expected (source, reader) routine pairs, exactly as routineEdges collects them.
    std::set<Edge> edges;
    // The routine whose pass feeds the output target, or an empty string when none does.
    std::string output;
};

std::vector<ChainCase> chainCases()
{
    const std::set<Edge> lowEndCommon = {
        {Culler, Opaque},    {Culler, Transparent}, {Shadow, Opaque},     {Shadow, Transparent},
        {Opaque, Sky},       {Sky, Rays},           {Sky, Transparent},   {Transparent, Bloom},
        {Bloom, Rays},       {Rays, Tonemap},       {Tonemap, Grading},   {Grading, Vignette}};
    // The variants share every edge except the tail. Without debug drawing, Vignette feeds UI.
    // With it, DebugDraw reads Vignette and Transparent, and UI reads DebugDraw instead.
    std::set<Edge> lowEnd = lowEndCommon, lowEndDebug = lowEndCommon;
    lowEnd.insert({Vignette, UI});
    lowEndDebug.insert({{Vignette, Debug}, {Transparent, Debug}, {Debug, UI}});

    const std::set<Edge> highEndCommon = {
        {Culler, Opaque},       {Culler, Transparent},      {Culler, Translucent},   {Shadow, Opaque},
        {Shadow, Transparent},  {Shadow, Translucent},      {ZPrePass, Opaque},      {Opaque, Occlusion},
        {Opaque, Sky},          {Occlusion, Sky},           {Sky, Rays},             {Sky, Transparent},
        {Transparent, Translucent}, {Translucent, DepthOfField}, {DepthOfField, Bloom}, {Bloom, Rays},
        {Rays, Tonemap},        {Tonemap, Grading},         {UI, AntiAliasing},      {AntiAliasing, Aberration},
        {Aberration, Vignette}};
    // The high-end tail differs the same way, with Grading in place of Vignette.
    std::set<Edge> highEnd = highEndCommon, highEndDebug = highEndCommon;
    highEnd.insert({Grading, UI});
    highEndDebug.insert({{Grading, Debug}, {Translucent, Debug}, {Debug, UI}});

    // Stage order is not the data-flow order. In the low-end list, UI comes before Vignette, yet
    // the expected edge runs from Vignette to UI.
    const std::vector<std::string> lowEndStages = {Culler, Shadow, Opaque, Sky, Rays, Transparent,
                                                   Bloom,  Tonemap, Grading, UI, Vignette};
    const std::vector<std::string> highEndStages = {Culler, ZPrePass, Shadow, Opaque, Occlusion, Sky,
                                                    Rays, Transparent, Translucent, DepthOfField, Bloom,
                                                    Tonemap, Grading, UI, AntiAliasing, Aberration, Vignette};
    // Takes the list by value and returns a copy with DebugDraw appended as the last stage.
    auto withDebug = [](std::vector<std::string> stages)
    {
        stages.push_back(Debug);
        return stages;
    };
    // All three factories build at 96×54, so every case sizes its passes the same way.
    auto low = [](const PipelineSettings& s) -> std::unique_ptr<CommonRenderPipeline>
    { return std::make_unique<LowEndRenderPipeline>(96, 54, s); };
    auto high = [](const PipelineSettings& s) -> std::unique_ptr<CommonRenderPipeline>
    { return std::make_unique<HighEndRenderPipeline>(96, 54, s); };
    auto directional = [](const PipelineSettings& s) -> std::unique_ptr<CommonRenderPipeline>
    { return std::make_unique<DirectionalLightOnlyRenderPipeline>(96, 54, s); };

    return {
        {"low end", low, 0, lowEndStages, lowEnd, UI},
        {"low end with debug draw", low, 1, withDebug(lowEndStages), lowEndDebug, UI},
        {"high end", high, 0, highEndStages, highEnd, Vignette},
        {"high end with debug draw", high, 2, withDebug(highEndStages), highEndDebug, Vignette},
        // Debug drawing is not part of this chain.
        {"directional light only",
         directional,
         1,
         {Opaque, Sky, Transparent, Shadow, Bloom, Tonemap, DepthOfField},
         {{Shadow, Opaque},
          {Shadow, Transparent},
          {Opaque, Sky},
          {Sky, Transparent},
          {Transparent, DepthOfField},
          {DepthOfField, Bloom},
          {Bloom, Tonemap}},
         Tonemap},
    };
}

// Every case runs in one fixture, so the renderer and the target are reused from case to case.
TEST_F(PipelineChainTest, EachChainBuildsItsStagesConnectionsAndOutput)
{
    for (const ChainCase& c : chainCases())
    {
        SCOPED_TRACE(c.name);
        // Low end at level 1 and high end at level 2 both gain DebugDraw. The directional chain at
        // level 1 does not.
        std::unique_ptr<CommonRenderPipeline> pipeline = c.make(PipelineSettings{{"Debug.Level", c.debugLevel}});
        const std::string log = build(*pipeline);
        EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
        EXPECT_EQ(stageOrder(*pipeline), c.stages);
        EXPECT_EQ(routineEdges(*pipeline), c.edges);
        EXPECT_EQ(outputRoutine(*pipeline), c.output);

        // A frame goes through every routine without a complaint.
        testing::internal::CaptureStdout();
        // A default-constructed FrameConstants, given as a single view, is enough to run every
        // routine's passes on the recording backend.
        const FrameConstants view{};
        renderer.update(&view, 1);
        backend.stepFrame();
        const std::string frameLog = testing::internal::GetCapturedStdout();
        EXPECT_EQ(frameLog.find("FATAL"), std::string::npos) << frameLog;
        // The frame is released before this iteration's pipeline is destroyed at the end of the
        // loop body, so the next case builds on a renderer holding no frame.
        renderer.releaseFrame();
    }
}

// The values each chain gives its post-processing routines once built, as the parameter file holds
// them; the occlusion and anti-aliasing values are the routines' own and left out.
TEST_F(PipelineChainTest, EachChainSetsItsPostProcessingParameters)
{
    // 0.2² + 0.3² + 1² = 1.13, so multiplying by 1/√1.13 turns (0.2, −0.3, 1) into a unit vector.
    const float scale = 1.0f / std::sqrt(1.13f);
    // Takes the parameters by value and returns a copy with the light-ray block filled in as a
    // direction. The light is marked as a direction (lightRayIsDirection = 1), not a position.
    const auto withRays = [&](PipelineParameters p, float exposure, float decay, int32_t samples, float weight,
                              float density)
    {
        p.lightRayPosDir[0] = 0.2f * scale;
        p.lightRayPosDir[1] = -0.3f * scale;
        p.lightRayPosDir[2] = 1.0f * scale;
        p.lightRayIsDirection = 1;
        p.lightRayExposure = exposure;
        p.lightRayDistanceDecay = decay;
        p.lightRaySampleCount = samples;
        p.lightRaySampleWeight = weight;
        p.lightRaySampleDensity = density;
        return p;
    };
    // The near range, the maximum circles of confusion and the bokeh corner count are the same in
    // both chains. Only the far range differs: 10–50 for high end, 90–150 for directional.
    const auto withDepthOfField = [](PipelineParameters p, float farFrom, float farTo)
    {
        p.dofFarRange[0] = farFrom;
        p.dofFarRange[1] = farTo;
        p.dofNearRange[0] = 3.0f;
        p.dofNearRange[1] = 5.0f;
        p.dofMaxFarCoC = 9.0f;
        p.dofMaxNearCoC = 6.0f;
        p.dofBokehCorners = 5;
        return p;
    };
    // Bloom, tonemap and vignette values. Low end and high end pass identical arguments; the
    // directional chain uses its own gate, white scale, shoulder, toe and a vignette of 0.
    const auto common = [](float gateLow, float gateHigh, float whiteScale, float shoulder, float toe,
                           float vignette)
    {
        PipelineParameters p;
        p.bloomBlendRatio = 0.3f;
        p.bloomLuminanceGate[0] = gateLow;
        p.bloomLuminanceGate[1] = gateHigh;
        p.tonemapLuminanceKey = 0.8f;
        p.tonemapWhiteScale = whiteScale;
        p.tonemapShoulderStrength = shoulder;
        p.tonemapLinearStrength = 0.08f;
        p.tonemapLinearAngle = 0.1f;
        p.tonemapToeStrength = toe;
        p.tonemapToeNumerator = 0.01f;
        p.tonemapToeDenominator = 0.3f;
        p.tonemapAutoExposureRatio = 1.0f;
        p.vignetteIntensity = vignette;
        return p;
    };
    struct Case
    {
        const char* name;
        std::unique_ptr<CommonRenderPipeline> pipeline;
        PipelineParameters expected;
    };
    // Low end carries no depth-of-field values, and directional carries no light-ray values. Those
    // fields keep what a default PipelineParameters holds, so the pipeline must leave them at
    // their defaults too.
    Case cases[] = {
        {"low end", std::make_unique<LowEndRenderPipeline>(96, 54, PipelineSettings{}),
         withRays(common(0.5f, 0.52f, 1.0f, 0.4f, 0.45f, 0.5f), 0.15f, 0.98f, 16, 0.8f, 0.2f)},
        {"high end", std::make_unique<HighEndRenderPipeline>(96, 54, PipelineSettings{}),
         withDepthOfField(withRays(common(0.5f, 0.52f, 1.0f, 0.4f, 0.45f, 0.5f), 0.1f, 0.99f, 64, 0.4f, 0.3f),
                          10.0f, 50.0f)},
        {"directional light only", std::make_unique<DirectionalLightOnlyRenderPipeline>(96, 54, PipelineSettings{}),
         withDepthOfField(common(1.1f, 1.12f, 2.0f, 0.1f, 0.5f, 0.0f), 90.0f, 150.0f)},
    };
    // Both sides pass through the same filter, so only the fields kept in the table are compared.
    const auto partOfTheTable = [](const PipelineParameters& p)
    {
        json::Value values = PipelineParameterIO::toJson(p);
        // rfind(prefix, 0) == 0 tests for a key starting with the prefix. erase returns the
        // following iterator, so the loop advances only when it keeps a key.
        for (auto it = values.begin(); it != values.end();)
            it = it.key().rfind("ssaoParameters.", 0) == 0 || it.key().rfind("cmaa", 0) == 0 ? values.erase(it)
                                                                                               : std::next(it);
        return json::write(values);
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The chain's parameters are read only after a build, because the values checked are those
        // each chain gives once built.
        build(*c.pipeline);
        PipelineParameters built;
        PipelineParameterIO(c.pipeline.get()).gather(built);
        // Comparing the written JSON text makes a failure show every differing field by name, not
        // just a pass or fail for the whole struct.
        EXPECT_EQ(partOfTheTable(built), partOfTheTable(c.expected));
        renderer.releaseFrame();
    }
}

TEST_F(PipelineChainTest, HighEndOpaqueShadowInputThreeIsTheLastCascade)
{
    HighEndRenderPipeline pipeline(96, 54, PipelineSettings{});
    build(pipeline);
    auto* shadow = static_cast<ShadowMapRoutine*>(pipeline.findRoutine(Shadow));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getCascadeCount(), 3u);
    // With three cascades numbered 0 to 2, asking for shadow input 3 must give the same connection
    // as cascade 2.
    EXPECT_EQ(shadow->getOutputConnection({ConnectionSemantic::ShadowMap, 3}),
              shadow->getOutputConnection({ConnectionSemantic::ShadowMap, 2}));
    // These are exact float comparisons, so the routine's values must equal these literals bit for
    // bit.
    EXPECT_EQ(shadow->getCascades().maxShadowDistance, 200.0f);
    EXPECT_EQ(shadow->shadowParameters[0], 0.0002f);
    renderer.releaseFrame();
}

TEST_F(PipelineChainTest, DirectionalLightOnlyListGoesWithItsFrame)
{
    // Two builds leave one light list listening; a release takes it away before the light manager.
    auto pipeline = std::make_unique<DirectionalLightOnlyRenderPipeline>(96, 54, PipelineSettings{});
    build(*pipeline);
    LightListBuffer* first = pipeline->getLightListBuffer();
    ASSERT_NE(first, nullptr);
    // After the first build, exactly one light list is registered with the light manager.
    EXPECT_EQ(renderer.getLightManager()->getListenerCount(), 1u);
    // A second build of the same pipeline must not leave the first list registered beside a new
    // one. The count stays at 1.
    build(*pipeline);
    EXPECT_NE(pipeline->getLightListBuffer(), nullptr);
    EXPECT_EQ(renderer.getLightManager()->getListenerCount(), 1u);
    // As the engine ends: the renderer shuts down (its light manager with it), then the pipeline goes.
    renderer.shutdown();
    // Shutting the renderer down also takes the pipeline's light list, before the pipeline itself
    // is destroyed.
    EXPECT_EQ(pipeline->getLightListBuffer(), nullptr);
    // The pipeline is destroyed only after the renderer has shut down, the order the comment above
    // describes for the engine.
    pipeline.reset();
}

} // namespace
