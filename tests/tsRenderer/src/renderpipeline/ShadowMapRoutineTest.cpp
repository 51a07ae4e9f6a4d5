// The shadow-map routine on the recording back end: the shadow block it writes each frame byte for
// byte, which light gets the cascades, and which outputs it has.

#include "LightManager.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "RoutineProbe.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "scene/FrameConstants.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

class ShadowPipeline : public pipelinetest::ScriptedPipeline
{
  public:
    // The base pipeline is a 64 by 64 scripted pipeline; only the number of shadow maps the chain
    // binds changes here, and it is set after the base constructor runs.
    ShadowPipeline(uint32_t maps) : ScriptedPipeline(64, 64) { shadowMapCount = maps; }
};

class ShadowMapRoutineTest : public ::testing::Test
{
  protected:
    ShadowMapRoutineTest() { renderer.init(); }
    // The frame is released and the renderer shut down before the registry is asked to collect
    // destroyed resources.
    ~ShadowMapRoutineTest() override
    {
        renderer.releaseFrame();
        renderer.shutdown();
        registry.collectDestroyed();
    }

    // Builds a routine with three cascades, practical splits at 0.5 and the parameters the block
    // checks read back, then builds one frame so the script adds the routine to the pipeline.
    ShadowMapRoutine* build(uint32_t shadowMapCount)
    {
        const float sizes[6] = {1024, 1024, 512, 512, 256, 128};
        auto* routine = new ShadowMapRoutine(3, sizes);
        CascadeSplit splits[3];
        computeCascadeSplits(3, 0.5f, splits);
        // The last map is 256 by 128, not square, so a swapped width and height in the block would
        // show in the size and inverse-size checks.
        const ShadowCascades::Size mapSizes[3] = {{1024, 1024}, {512, 512}, {256, 128}};
        routine->getCascades().configure(3, splits, mapSizes);
        // These two parameters are read back at offsets 384 and 388 of the block.
        routine->shadowParameters[0] = 0.0002f;
        routine->shadowParameters[1] = 0.5f;
        pipeline = std::make_unique<ShadowPipeline>(shadowMapCount);
        // The script runs inside buildFrame; the test keeps the raw routine pointer to reach it
        // afterwards.
        pipeline->script = [routine](pipelinetest::ScriptedPipeline& p) { p.addRoutine(routine); };
        RenderPipeline* pipelines[] = {pipeline.get()};
        renderer.buildFrame(pipelines, 1, 1, nullptr, 0, 1);
        return routine;
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    std::unique_ptr<ShadowPipeline> pipeline;
};

// The lit effects read four maps in every chain: a chain that binds one map (the low-end one) still
// lays the block out for four.
TEST_F(ShadowMapRoutineTest, ShadowBlockHasFourEntriesWhereTheChainBindsOneMap)
{
    // 404 bytes is four 64-byte matrices (256), four 16-byte split entries (to 320), four 16-byte
    // size entries (to 384), 16 bytes of parameters, then a 4-byte cascade count at 400.
    EXPECT_EQ(build(1)->getUniformSize(), 404u);
}

// Per map: its shadow matrix; its split distances and inverse texel size; its size and inverse
// size; then the parameters and the cascade count. Entries past the cascades stay as they were.
TEST_F(ShadowMapRoutineTest, ShadowBlockHoldsEachCascadesMatricesSplitsAndSizes)
{
    ShadowMapRoutine* routine = build(4);
    EXPECT_EQ(routine->getUniformSize(), 404u);
    // Pointing the light straight down gives the cascades a defined direction before the frame
    // update builds the matrices.
    routine->getCascades().lightDirection[1] = -1.0f;
    FrameConstants view;
    // Near 1 and far 101: the last split is expected to end at 100, the far distance less the near
    // one.
    view.projection = math::perspective(1.0f, 1.0f, 1.0f, 101.0f);
    // Recording the call count first limits the scan to calls made by this update.
    const size_t before = backend.calls().size();
    pipeline->updateFrame(&view, 1);

    const uint8_t* block = nullptr;
    for (size_t i = before; i < backend.calls().size(); ++i)
    {
        auto* buffer = const_cast<gfx::Buffer*>(static_cast<const gfx::Buffer*>(backend.calls()[i].handle));
        // The shadow block is the 404-byte buffer whose frame data is fetched; if several match,
        // the last one wins.
        if (backend.calls()[i].op == "getFrameData" && buffer->size == 404)
            block = gfxtest::sliceBytes(buffer, backend.currentFrame());
    }
    ASSERT_NE(block, nullptr);
    const ShadowCascades& cascades = routine->getCascades();
    const auto floatAt = [&](size_t offset)
    {
        float value;
        std::memcpy(&value, block + offset, 4);
        return value;
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(std::memcmp(block + i * 64, cascades.shadowMatrices[i].m, 64), 0) << "cascade " << i;
        EXPECT_EQ(floatAt(256 + i * 16), cascades.splitDistances[i].nearDistance);
        EXPECT_EQ(floatAt(256 + i * 16 + 4), cascades.splitDistances[i].farDistance);
        EXPECT_EQ(floatAt(256 + i * 16 + 8), 1.0f / cascades.texelSizes[i].width);
        EXPECT_EQ(floatAt(256 + i * 16 + 12), 1.0f / cascades.texelSizes[i].height);
    }
    // Each size entry is width, height, 1/width, 1/height.
    const float sizes[3][4] = {{1024, 1024, 1 / 1024.0f, 1 / 1024.0f},
                               {512, 512, 1 / 512.0f, 1 / 512.0f},
                               {256, 128, 1 / 256.0f, 1 / 128.0f}};
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(floatAt(320 + i * 16 + c * 4), sizes[i][c]) << "map " << i;
    EXPECT_EQ(floatAt(384), 0.0002f);
    EXPECT_EQ(floatAt(388), 0.5f);
    uint32_t count;
    std::memcpy(&count, block + 400, 4);
    EXPECT_EQ(count, 3u);
    // 192, 304 and 368 are the fourth matrix, split and size entries; only their first 16 bytes
    // are checked for zero.
    for (size_t offset : {size_t(192), size_t(304), size_t(368)})
        for (size_t b = 0; b < 16; ++b)
            ASSERT_EQ(block[offset + b], 0) << "the fourth entries are left alone, byte " << offset + b;
    EXPECT_NEAR(floatAt(256 + 2 * 16 + 4), 100.0f, 1e-3f) << "the last cascade ends at the camera's depth";
}

// Only the first directional light of the request gets the cascades, and turns them its way.
TEST_F(ShadowMapRoutineTest, FirstDirectionalLightOwnsTheCascades)
{
    ShadowMapRoutine* routine = build(4);
    LightManager lights;
    // The first argument picks the kind, which indexes the request's per-kind arrays; kind 0 never
    // gets cascades.
    Light* point = lights.createLight(0, true);
    Light* first = lights.createLight(1, true);
    Light* second = lights.createLight(1, true);
    // The length-2 direction must be normalised, so the cascades end up with a y of -1.
    first->setDirection(0.0f, -2.0f, 0.0f);
    second->setDirection(1.0f, 0.0f, 0.0f);
    Light* const kind0[] = {point};
    Light* const kind1[] = {first, second};
    ShadowInfo infos0[1], infos1[2];
    ShadowInfoRequest request;
    request.lights[0] = kind0, request.entries[0] = infos0, request.counts[0] = 1;
    request.lights[1] = kind1, request.entries[1] = infos1, request.counts[1] = 2;
    // Seeding with 7 shows that entries left without cascades are overwritten with zeros.
    infos0[0] = infos1[1] = ShadowInfo{7, 7};
    routine->fillShadowInfo(request);
    // The first directional light owns maps 0 to 2, one per configured cascade.
    EXPECT_EQ(infos1[0].firstShadowMap, 0u);
    EXPECT_EQ(infos1[0].shadowMapCount, 3u);
    EXPECT_EQ(infos1[1].shadowMapCount, 0u);
    EXPECT_EQ(infos1[1].firstShadowMap, 0u);
    EXPECT_EQ(infos0[0].shadowMapCount, 0u);
    EXPECT_EQ(routine->getCascades().lightDirection[1], -1.0f) << "normalised";
}

// One map per cascade; an index past the cascades gets the last cascade's map.
TEST_F(ShadowMapRoutineTest, OutputsAreTheCascadesMapsOnly)
{
    ShadowMapRoutine* routine = build(4);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(routine->getOutputConnection({ConnectionSemantic::ShadowMap, i}), nullptr) << i;
    EXPECT_NE(routine->getOutputConnection({ConnectionSemantic::ShadowMap, 1}),
              routine->getOutputConnection({ConnectionSemantic::ShadowMap, 2}));
    // Indices 3 and 7 are past the three cascades and must return the same attachment as index 2.
    for (uint32_t past : {3u, 7u})
        EXPECT_EQ(routine->getOutputConnection({ConnectionSemantic::ShadowMap, past}),
                  routine->getOutputConnection({ConnectionSemantic::ShadowMap, 2}))
            << past;
    // Standard output is captured so the test can count exactly two "Case not handled" messages
    // from the refused outputs, and none from the refused input.
    testing::internal::CaptureStdout();
    EXPECT_EQ(routine->getOutputConnection({ConnectionSemantic::Color, 0}), nullptr);
    EXPECT_EQ(routine->getOutputConnection({ConnectionSemantic::Depth, 0}), nullptr);
    const std::string refused = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(routine->setInputConnection({ConnectionSemantic::Depth, 0}, nullptr));
    const std::string silent = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t at = refused.find("Case not handled"); at != std::string::npos;
         at = refused.find("Case not handled", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << refused;
    EXPECT_EQ(silent, "");
}

} // namespace
