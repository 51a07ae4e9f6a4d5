// The lit routines' shapes on the recording back end: which attachments and input slots each has
// for its flags, which connections it takes or refuses (and with which lines), the sky's block, and
// the translucent routine's chain of levels.

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "gfx/RenderGraph.h"
#include "ResourcePool.h"
#include "renderpipeline/OpaqueRoutine.h"
#include "renderpipeline/SkyRoutine.h"
#include "renderpipeline/TranslucentRoutine.h"
#include "renderpipeline/TransparentRoutine.h"
#include "renderpipeline/ZPrePassRoutine.h"
#include "scene/ClipSpaceCorrection.h"
#include "scene/FrameConstants.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <memory>
#include <gtest/gtest.h>

namespace
{

// Routines made alone in a graph of their own (init only: no compile, no effects), their inputs fed
// with constants.
class LitRoutinesTest : public ::testing::Test
{
  protected:
    // Each test gets a fresh graph and resource pool beside an initialised renderer, and routines
    // are built straight into that graph.
    LitRoutinesTest()
    {
        renderer.init();
        graph = gfx::createRenderGraph(backend.queue(), 0);
        pool = registry.createResourcePool();
    }
    // Routines are released before the graph and pool they were made in are destroyed. The
    // renderer is shut down before the registry collects destroyed resources.
    ~LitRoutinesTest() override
    {
        for (auto& routine : routines)
            routine->release();
        routines.clear();
        gfx::destroyRenderGraph(backend.queue(), graph);
        pool->release();
        registry.destroyResourcePool(pool);
        renderer.shutdown();
        registry.collectDestroyed();
    }

    // Fills an init context with this fixture's renderer, shared data, pool and graph plus a new
    // stage, inits the routine, then allocates the pool. The fixture owns the routine through
    // routines and returns the raw pointer. maps and lightFlags set shadowMapCount and
    // lightDataFlags, which move the input slots the opaque tests check.
    template <class Routine> Routine* make(Routine* routine, uint32_t width = 64, uint32_t height = 64,
                                           uint32_t maps = 0, uint32_t lightFlags = 0)
    {
        RoutineInitContext context;
        context.renderer = &renderer;
        context.sharedData = &sharedData;
        context.pool = pool;
        context.graph = graph;
        context.stage = gfx::createStage(graph);
        context.width = width;
        context.height = height;
        context.shadowMapCount = maps;
        context.lightDataFlags = lightFlags;
        routine->init(context);
        pool->allocate();
        routines.emplace_back(routine);
        return routine;
    }

    // Makes a new constant-colour attachment in the fixture's graph on each call, so each input
    // gets its own object and the pointer checks can tell them apart.
    gfx::Attachment* constant() { return gfx::createConstantColor(graph, 1, 0, 0, 0); }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    gfx::RenderGraph* graph = nullptr;
    ts::ResourcePool* pool = nullptr;
    SharedDataMap sharedData;
    std::vector<std::unique_ptr<RenderRoutine>> routines;
};

// The expected shape of an opaque routine for one flag pair: the total attachment count and the
// output slots of the secondary and auxiliary targets.
struct OpaqueShape
{
    bool auxiliary, secondary;
    uint32_t attachments;
    int secondarySlot, auxiliarySlot; // -1: none
};

// Labels each instance by its two flags in gtest output.
void PrintTo(const OpaqueShape& c, std::ostream* out)
{
    *out << (c.auxiliary ? "auxiliary" : "no auxiliary") << ", " << (c.secondary ? "secondary" : "no secondary");
}

class OpaqueShapes : public LitRoutinesTest, public ::testing::WithParamInterface<OpaqueShape>
{
};

TEST_P(OpaqueShapes, AttachmentsFollowTheFlags)
{
    const OpaqueShape& c = GetParam();
    OpaqueRoutine* opaque = make(new OpaqueRoutine(41, c.auxiliary, c.secondary));
    EXPECT_EQ(opaque->getAttachmentCount(), c.attachments);
    testing::internal::CaptureStdout();
    // Targets the flags leave out come back null or refused with nothing logged; the targets that
    // exist are taken.
    gfx::Attachment* secondary = opaque->getOutputConnection({ConnectionSemantic::SecondaryColor, 0});
    gfx::Attachment* auxiliary = opaque->getOutputConnection({ConnectionSemantic::Auxiliary, 0});
    const bool takesSecondary = opaque->setInputConnection({ConnectionSemantic::SecondaryColor, 0}, constant());
    const bool takesAuxiliary = opaque->setInputConnection({ConnectionSemantic::Auxiliary, 0}, constant());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "absent targets are no fault";
    // In every row depth is slot 0 and colour slot 1, with secondary next and auxiliary after it.
    // With both they sit at 2 and 3, and either one alone takes 2.
    EXPECT_EQ(secondary ? int(secondary->outputIndex) : -1, c.secondarySlot);
    EXPECT_EQ(auxiliary ? int(auxiliary->outputIndex) : -1, c.auxiliarySlot);
    EXPECT_EQ(takesSecondary, c.secondarySlot >= 0);
    EXPECT_EQ(takesAuxiliary, c.auxiliarySlot >= 0);
    EXPECT_EQ(opaque->getOutputConnection({ConnectionSemantic::Depth, 0})->outputIndex, 0u);
    EXPECT_EQ(opaque->getOutputConnection({ConnectionSemantic::Color, 0})->outputIndex, 1u);
}

INSTANTIATE_TEST_SUITE_P(Flags, OpaqueShapes,
                         ::testing::Values(OpaqueShape{false, false, 2, -1, -1}, OpaqueShape{true, true, 4, 2, 3},
                                           OpaqueShape{true, false, 3, -1, 2}, OpaqueShape{false, true, 3, 2, -1}));

// With clustered light data and four maps the maps follow the light-data slot.
TEST_F(LitRoutinesTest, OpaqueShadowMapsFollowTheLightDataSlot)
{
    // Four maps with light-data flag 1: connection 2 takes the light data, and maps 0 to 3 take
    // connections 3 to 6.
    OpaqueRoutine* opaque = make(new OpaqueRoutine(41, false, false), 64, 64, 4, 1);
    auto* pass = opaque->getOutputConnection({ConnectionSemantic::Color, 0})->producer;
    gfx::Attachment* light = constant();
    ASSERT_TRUE(opaque->setInputConnection({ConnectionSemantic::LightData, 0}, light));
    EXPECT_EQ(pass->connections[2], light);
    for (uint32_t i = 0; i < 4; ++i)
    {
        gfx::Attachment* map = constant();
        ASSERT_TRUE(opaque->setInputConnection({ConnectionSemantic::ShadowMap, i}, map));
        EXPECT_EQ(pass->connections[3 + i], map) << "map " << i;
    }
    testing::internal::CaptureStdout();
    // Map index 4 is past the four set at init, so it is refused with a logged line.
    EXPECT_FALSE(opaque->setInputConnection({ConnectionSemantic::ShadowMap, 4}, constant()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Case not handled in OpaqueRoutine"), std::string::npos);
}

TEST_F(LitRoutinesTest, OpaqueWithTheLightListHasNoLightDataInput)
{
    // With flag 2 there is no light-data input, so map 0 moves down to connection 2.
    OpaqueRoutine* listed = make(new OpaqueRoutine(41, false, false), 64, 64, 4, 2);
    auto* listedPass = listed->getOutputConnection({ConnectionSemantic::Color, 0})->producer;
    EXPECT_FALSE(listed->setInputConnection({ConnectionSemantic::LightData, 0}, constant()));
    gfx::Attachment* first = constant();
    ASSERT_TRUE(listed->setInputConnection({ConnectionSemantic::ShadowMap, 0}, first));
    EXPECT_EQ(listedPass->connections[2], first) << "the maps start right after the attachments";
}

// The depth pre-pass answers for depth alone, in the opaque routine's words.
TEST_F(LitRoutinesTest, DepthPrePassRefusesAllButDepthWithTheOpaqueRoutinesLines)
{
    // The pre-pass logs its refusals with OpaqueRoutine's lines. The input refusal's line ends
    // right after the class name, which the newline in the second search tells apart from the
    // output one.
    ZPrePassRoutine* zPrePass = make(new ZPrePassRoutine(95));
    EXPECT_NE(zPrePass->getOutputConnection({ConnectionSemantic::Depth, 0}), nullptr);
    EXPECT_TRUE(zPrePass->setInputConnection({ConnectionSemantic::Depth, 0}, constant()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(zPrePass->getOutputConnection({ConnectionSemantic::Color, 0}), nullptr);
    EXPECT_FALSE(zPrePass->setInputConnection({ConnectionSemantic::Color, 0}, constant()));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Case not handled in OpaqueRoutine::getOutputConnection"), std::string::npos) << log;
    EXPECT_NE(log.find("Case not handled in OpaqueRoutine\n"), std::string::npos) << log;
}

TEST_F(LitRoutinesTest, TransparentTargetsPastDepthAndColourAreAbsentButRefusedAsInputs)
{
    TransparentRoutine* transparent = make(new TransparentRoutine(41));
    testing::internal::CaptureStdout();
    // Asking for SecondaryColor or Auxiliary output is silent and returns null, but offering
    // SecondaryColor as input is refused and logged, as is asking for LightData output.
    EXPECT_EQ(transparent->getOutputConnection({ConnectionSemantic::SecondaryColor, 0}), nullptr);
    EXPECT_EQ(transparent->getOutputConnection({ConnectionSemantic::Auxiliary, 0}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(transparent->setInputConnection({ConnectionSemantic::SecondaryColor, 0}, constant()));
    EXPECT_EQ(transparent->getOutputConnection({ConnectionSemantic::LightData, 0}), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Case not handled in tsRenderer/src/renderpipeline/TransparentRoutine:161"), std::string::npos);
    EXPECT_NE(log.find("Case not handled in tsRenderer/src/renderpipeline/TransparentRoutine:187"), std::string::npos);
}

// The sky's block is the inverse of projection times rotation: where the camera stands does not
// change it.
TEST_F(LitRoutinesTest, SkyBlockIgnoresTheCameraPosition)
{
    SkyRoutine* sky = make(new SkyRoutine(41));
    FrameConstants view;
    view.projection = math::perspective(1.0f, 1.5f, 0.1f, 100.0f);
    view.clipProjection = math::multiply(ts::clipSpaceCorrection(), view.projection);
    const Quaternion turn{0.0f, std::sin(0.2f), 0.0f, std::cos(0.2f)};
    view.view = math::matrixFromQuat(turn);
    // Moves the camera by setting only the translation, runs update, and takes the 64-byte block
    // from the current frame slice, picking it out by its size.
    const auto blockOf = [&](float x, float y, float z)
    {
        view.view.m[12] = x, view.view.m[13] = y, view.view.m[14] = z;
        const size_t before = backend.calls().size();
        const FrameConstants* views[] = {&view};
        sky->update(ViewList{views, 1});
        std::vector<uint8_t> block;
        for (size_t i = before; i < backend.calls().size(); ++i)
        {
            auto* buffer = const_cast<gfx::Buffer*>(static_cast<const gfx::Buffer*>(backend.calls()[i].handle));
            if (backend.calls()[i].op == "getFrameData" && buffer->size == 64)
            {
                const uint8_t* slice = gfxtest::sliceBytes(buffer, backend.currentFrame());
                block.assign(slice, slice + 64);
            }
        }
        return block;
    };
    const std::vector<uint8_t> here = blockOf(0, 0, 0), there = blockOf(5, -2, 30);
    ASSERT_EQ(here.size(), 64u);
    // Two far-apart positions give byte-equal blocks.
    EXPECT_EQ(here, there);
    Mat4 rotation = view.view;
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    // The expected block drops the translation and inverts clipProjection times rotation. memcmp
    // asks for identical bits, not just close floats.
    const Mat4 expected = math::inverse(math::multiply(view.clipProjection, rotation));
    EXPECT_EQ(std::memcmp(here.data(), expected.m, 64), 0);
}

// Four levels at 1920 x 1080, each half the one before; a false flag leaves its level unblurred.
TEST_F(LitRoutinesTest, TranslucentChainHalvesEachLevel)
{
    // Each level halves the one before, rounding down, so 135 / 2 gives 67. Level 0 is unblurred
    // here and the three flags go to levels 1 to 3, so true, false, true reads as blurred,
    // unblurred, blurred.
    TranslucentRoutine* translucent = make(new TranslucentRoutine(41, {true, false, true}), 1920, 1080);
    ASSERT_EQ(translucent->getLevelCount(), 4u);
    const uint32_t sizes[4][2] = {{960, 540}, {480, 270}, {240, 135}, {120, 67}};
    for (uint64_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(translucent->getLevelWidth(i), sizes[i][0]) << i;
        EXPECT_EQ(translucent->getLevelHeight(i), sizes[i][1]) << i;
    }
    EXPECT_FALSE(translucent->isLevelBlurred(0));
    EXPECT_TRUE(translucent->isLevelBlurred(1));
    EXPECT_FALSE(translucent->isLevelBlurred(2));
    EXPECT_TRUE(translucent->isLevelBlurred(3));
    // Auxiliary is refused both as input and as output, each refusal logging its own message.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(translucent->setInputConnection({ConnectionSemantic::Auxiliary, 0}, constant()));
    EXPECT_EQ(translucent->getOutputConnection({ConnectionSemantic::Auxiliary, 0}), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("TranslucentRoutine:317"), std::string::npos);
    EXPECT_NE(log.find("TranslucentRoutine:336"), std::string::npos);
}

} // namespace
