// The engine context builds the engine on the device, loads the scene package and wires both into
// the application; a package it cannot load ends the set-up; teardown waits for the device first.

#include "engine/EngineContext.h"

#include "ProbeFixture.h"
#include "ResourceRegistry.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "scene/Scenario.h"
#include "support/TemporaryFolder.h"
#include "support/sample_package/SamplePackage.h"
#include "tools/packagewriter/PackageWriter.h"

#include <algorithm>
#include <fstream>

namespace
{

using enginetest::FakePresenter;

class EngineContextTest : public ::testing::Test
{
  protected:
    EngineContextTest()
    {
        registerSettings();
        store().getString("FilePath")->value = CORVANE_TEST_PACKAGE;
        store().getInt2("Resolution")->value = Int2{160, 90};
        store().getInt2("RenderResolution")->value = Int2{160, 90};
        application.setPresenter(&presenter);
        application.setQueue(backend.queue());
        // The packages hold nothing a device would crash on: valid modules, draws inside their buffers.
        backend.checkWhatDevicesTrust = true;
        savedCamera = currentCamera;
        currentCamera = nullptr;
    }
    ~EngineContextTest() override
    {
        context.reset();
        currentCamera = savedCamera;
    }

    static ConfigVariableStore& store() { return ConfigVariableStore::instance(); }

    bool setUp(bool interactive, std::string* log = nullptr)
    {
        context = std::make_unique<EngineContext>();
        testing::internal::CaptureStdout();
        const bool result = context->setUp(store(), application, backend.device(), interactive);
        const std::string text = testing::internal::GetCapturedStdout();
        if (log)
            *log = text;
        return result;
    }

    gfxtest::RecordingBackend backend;
    FakePresenter presenter;
    Application application;
    std::unique_ptr<EngineContext> context;
    CameraNode* savedCamera = nullptr;
};

TEST_F(EngineContextTest, InteractiveRunLoadsTheSceneAndBuildsItsFrame)
{
    struct Case
    {
        const char* pipeline;
        bool useSecondary;
        float anisotropy;
        bool highEnd, directional;
    };
    for (const Case& c :
         {Case{"HighEnd", true, 16.0f, true, false}, Case{"directionalLightOnly", false, 0.0f, false, true},
          Case{"lowend", false, 0.0f, false, false}, Case{"something", true, 0.0f, false, false}})
    {
        SCOPED_TRACE(c.pipeline);
        store().getString("RenderPipeline")->value = c.pipeline;
        store().getBool("UseSecondary")->value = c.useSecondary;
        std::string log;
        ASSERT_TRUE(setUp(true, &log)) << log;
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        EXPECT_EQ(log.find("[FATAL ERROR]"), std::string::npos) << log;

        EXPECT_EQ(application.getScenarioPath(), CORVANE_TEST_PACKAGE);
        EXPECT_EQ(application.getScenario(), context->getScenario());
        EXPECT_EQ(application.getRenderer(), context->getRenderer());
        EXPECT_EQ(application.getRenderPipeline(), context->getRenderPipeline());
        EXPECT_TRUE(context->getScenario()->initialised);
        EXPECT_EQ(context->getScenario()->timeline->getFrameCount(), 120u);
        EXPECT_EQ(dynamic_cast<HighEndRenderPipeline*>(context->getRenderPipeline()) != nullptr, c.highEnd);
        EXPECT_EQ(dynamic_cast<DirectionalLightOnlyRenderPipeline*>(context->getRenderPipeline()) != nullptr,
                  c.directional);
        EXPECT_EQ(context->getResourceRegistry()->getDefaultAnisotropy(), c.anisotropy);

        // The frame is built with the recording way "UseSecondary" asks for, into the presenter's target.
        const uint32_t streams = c.useSecondary ? 0 : 1;
        ASSERT_NE(context->getRenderer()->getGraph(), nullptr);
        EXPECT_EQ(context->getRenderer()->getGraph()->useCommandStreams, streams);
        EXPECT_EQ(application.getUseCommandStreams(), streams);
        EXPECT_TRUE(presenter.target.isSlotConnected(0));
        backend.stepFrame();
        context.reset();
    }
}

TEST_F(EngineContextTest, BenchmarkRunLeavesTheFrameToTheProbe)
{
    ASSERT_TRUE(setUp(false));
    EXPECT_EQ(context->getRenderer()->getGraph(), nullptr);
    EXPECT_EQ(backend.countCalls("createRenderGraph"), 0u);
    EXPECT_NE(application.getScenario(), nullptr);
}

TEST_F(EngineContextTest, PackageThatCannotBeLoadedOrStartedEndsTheSetUp)
{
    TemporaryFolder folder;
    const std::string empty = (folder.path() / "empty.vzp").string();
    const std::string corrupt = (folder.path() / "corrupt.vzp").string();
    const std::string noShadowEffect = (folder.path() / "no_shadow_effect.vzp").string();
    std::ofstream(empty, std::ios::binary).close();
    std::string bytes = readTextFile(CORVANE_TEST_PACKAGE);
    bytes.resize(bytes.size() / 2); // cut off inside its sections
    std::ofstream(corrupt, std::ios::binary) << bytes;
    // A sound package whose opaque mesh needs the "shadowCaster" effect it does not hold: the scene
    // loads but cannot start.
    ASSERT_TRUE(ts::writePackageFile(testpkg::samplePackage(), noShadowEffect, nullptr));
    struct Case
    {
        std::string path;
        const char* cause;
    };
    for (const Case& c : {Case{(folder.path() / "missing.vzp").string(), "due to errno 2"},
                          Case{empty, "[ERROR] Broken scene package"}, Case{corrupt, "[ERROR] Broken scene package"},
                          Case{noShadowEffect, "[ERROR] Scenario::init: the package has no \"shadowCaster\" effect"}})
    {
        SCOPED_TRACE(c.path);
        store().getString("FilePath")->value = c.path;
        for (bool interactive : {true, false})
        {
            std::string log;
            EXPECT_FALSE(setUp(interactive, &log));
            EXPECT_NE(log.find(c.cause), std::string::npos) << log;
            EXPECT_NE(log.find("[FATAL ERROR] Failed to load scenario."), std::string::npos) << log;
            EXPECT_EQ(application.getScenario(), nullptr);
            EXPECT_EQ(application.getScenarioPath(), c.path);
            context.reset();
        }
    }
}

TEST_F(EngineContextTest, TeardownWaitsForTheDeviceBeforeReleasingTheScene)
{
    ASSERT_TRUE(setUp(true));
    backend.stepFrame();
    backend.clearCalls();
    context.reset();
    const auto& calls = backend.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, "waitIdle");
    // Every object the engine made is gone (the recording back end reports leftovers).
    EXPECT_GT(backend.countCalls("destroyBuffer"), 0u);
}

// The live graphics pipelines made so far with several colour targets, and of those the ones whose
// targets do not all blend and mask alike.
struct MultiTargetPipelines
{
    size_t count = 0;
    size_t blendingApart = 0;
};

MultiTargetPipelines multiTargetPipelines(const gfxtest::RecordingBackend& backend)
{
    MultiTargetPipelines found;
    for (const gfxtest::LoggedCall& call : backend.calls())
    {
        if (call.op != "createGraphicsPipeline" || !backend.isLive(call.handle))
            continue;
        const auto* pipeline = static_cast<const gfx::GraphicsPipeline*>(call.handle);
        if (pipeline->blendAttachments.size() < 2)
            continue;
        ++found.count;
        for (const gfx::BlendAttachment& attachment : pipeline->blendAttachments)
            if (!gfxtest::sameBlend(attachment, pipeline->blendAttachments.front()))
            {
                ++found.blendingApart;
                break;
            }
    }
    return found;
}

// On a device that blends every colour target alike the pipelines stay valid: each chain builds and
// draws its frame with every pipeline's targets blended and masked the same (the recording back end
// also fails any other), the high-end chain's opaque surfaces among them, which write some of their
// pass's several targets.
TEST_F(EngineContextTest, WithoutIndependentBlendEveryPipelineTreatsItsTargetsAlike)
{
    backend.missingFeatures.insert(gfx::DeviceFeature::IndependentBlend);
    for (const char* pipeline : {"highend", "lowend", "directionalLightOnly"})
    {
        SCOPED_TRACE(pipeline);
        store().getString("RenderPipeline")->value = pipeline;
        backend.clearCalls();
        std::string log;
        ASSERT_TRUE(setUp(true, &log)) << log;
        backend.stepFrame();
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
        EXPECT_GT(backend.countCalls("createGraphicsPipeline"), 0u);
        const MultiTargetPipelines multiTarget = multiTargetPipelines(backend);
        EXPECT_EQ(multiTarget.blendingApart, 0u);
        if (std::string(pipeline) == "highend")
        {
            EXPECT_GT(multiTarget.count, 0u);
        }
        context.reset();
    }
}

TEST_F(EngineContextTest, ScenarioPathFollowsAssetPathPipelineAndCompression)
{
    struct Case
    {
        const char* assetPath;
        const char* pipeline;
        const char* compression;
        const char* expected;
        bool complains;
    };
    for (const Case& c : {Case{"", "highend", "astc", "my.vzp", false},
                          Case{"assets/vzp", "highend", "astc", "assets/vzp/high_astc.vzp", false},
                          Case{"assets/vzp", "HighEnd", "bc", "assets/vzp/mobile_bc.vzp", false},
                          Case{"assets/vzp", "lowend", "", "assets/vzp/mobile_.vzp", true}})
    {
        SCOPED_TRACE(c.expected);
        store().getString("FilePath")->value = "my.vzp";
        store().getString("AssetPath")->value = c.assetPath;
        store().getString("RenderPipeline")->value = c.pipeline;
        store().getString("TextureCompression")->value = c.compression;
        EngineContext fresh;
        testing::internal::CaptureStdout();
        EXPECT_EQ(fresh.resolveScenarioPath(store()), c.expected);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            log.find("[FATAL ERROR] Texture compression not set while trying to load from asset path") !=
                std::string::npos,
            c.complains)
            << log;
    }
}

} // namespace
