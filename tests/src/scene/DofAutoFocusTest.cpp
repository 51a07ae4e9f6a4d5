/*
 * Checks that the depth-of-field auto-focus behaviour finds a named focus node, measures its
 * distance from whichever camera is current, and writes near and far ranges into the
 * depth-of-field routine it finds in the pipeline. The fixture builds the scene and gives the
 * routine its starting ranges. start() then hands the behaviour its pipeline, window, scenario and
 * settings, registers its variables and calls init, in that order.
 */
#include "scene/DofAutoFocus.h"

#include "app/ConfigVariableStore.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "scene/CameraNode.h"
#include "scene/Scenario.h"

#include <gtest/gtest.h>

namespace
{

// Never built: its routine map is filled by hand.
class PipelineWithRoutines : public RenderPipelineBase
{
  public:
    PipelineWithRoutines() : RenderPipelineBase(0, 0) {}
    void build() override {}
    // Keys the routine by its own name in the map the base class holds.
    void add(RenderRoutine* routine) { routines[routine->getName()] = routine; }
};

struct Ranges
{
    float nearRange[2];
    float farRange[2];
    float maxNearCoC;
    float maxFarCoC;
};

// Reads back all four values the behaviour writes, so a test can compare them after each update.
Ranges rangesOf(const DepthOfFieldRoutine& routine)
{
    Ranges r{};
    routine.getNearRange(r.nearRange[0], r.nearRange[1]);
    routine.getFarRange(r.farRange[0], r.farRange[1]);
    r.maxNearCoC = routine.getMaxNearCoC();
    r.maxFarCoC = routine.getMaxFarCoC();
    return r;
}

// A scene with two cameras and a focus node, and a behaviour set up the way its owner does it.
struct FocusFixture : ::testing::Test
{
    ConfigVariableStore settings;
    PipelineWithRoutines pipeline;
    DepthOfFieldRoutine routine{gfx::PixelFormat::R16G16B16A16Float, 5};
    Scenario scenario{nullptr};
    CameraNode first{1.0f, 0.1f, 1000.0f, 1.5f};
    CameraNode second{1.0f, 0.1f, 1000.0f, 1.5f};
    SceneNode focus{NodeType::Group};
    SceneNode holder{NodeType::Group};
    DofAutoFocus behaviour;
    // Taken when the fixture is built and put back in TearDown, since currentCamera is global.
    CameraNode* savedCamera = currentCamera;

    void SetUp() override
    {
        // Starting ranges; the second test expects them to survive when there is nothing to focus
        // on.
        routine.setNearRange(1, 2);
        routine.setFarRange(3, 4);
        scenario.addNode(&first, nullptr);
        scenario.addNode(&second, nullptr);
        scenario.addNode(&holder, nullptr);
        // The first test never sets the target variable yet expects it to hold this name. The node
        // sits under holder, not at the root.
        focus.name = "MainCamera_v2_Focus";
        scenario.addNode(&focus, &holder);
        focus.setPosition({0, 3, 4});
        second.setPosition({0, 3, -8});
        // Brings world matrices up to date so the positions set above count when distances are
        // measured.
        scenario.root.updateTransform(Mat4{}, false);
        currentCamera = &first;
    }
    void TearDown() override { currentCamera = savedCamera; }

    void start()
    {
        behaviour.setRenderPipeline(&pipeline);
        behaviour.setWindow(nullptr);
        behaviour.setScenario(&scenario);
        behaviour.setConfigVariables(&settings);
        behaviour.registerVariables();
        behaviour.init();
    }
};

} // namespace

TEST_F(FocusFixture, RangesSurroundTheFocusDistanceFromTheCurrentCamera)
{
    pipeline.add(&routine);
    start();
    ASSERT_TRUE(behaviour.hasFocus());
    // The two lookups differ only in case, and both must find the variable that registerVariables
    // made.
    ASSERT_NE(settings.getString("dof.TARGET"), nullptr);
    EXPECT_EQ(settings.getString("DOF.target")->value, "MainCamera_v2_Focus");

    behaviour.update();
    Ranges r = rangesOf(routine);
    // The focus node at (0, 3, 4) is 5 units from the first camera at the origin: the far range
    // runs from 5 + 10 to 5 + 50 and the near range from 5 - 50 to 5 - 10.
    EXPECT_FLOAT_EQ(r.farRange[0], 15.0f);
    EXPECT_FLOAT_EQ(r.farRange[1], 55.0f);
    EXPECT_FLOAT_EQ(r.nearRange[0], -45.0f);
    EXPECT_FLOAT_EQ(r.nearRange[1], -5.0f);
    EXPECT_EQ(r.maxFarCoC, 2.0f);
    EXPECT_EQ(r.maxNearCoC, 4.0f);

    // After a camera switch the next update measures from the new camera: 12 units away.
    currentCamera = &second;
    behaviour.update();
    r = rangesOf(routine);
    // 12 + 10 = 22 and 12 - 10 = 2, the same offsets as before.
    EXPECT_FLOAT_EQ(r.farRange[0], 22.0f);
    EXPECT_FLOAT_EQ(r.nearRange[1], 2.0f);
}

TEST_F(FocusFixture, WithoutTheNodeOrTheRoutineTheRoutineKeepsItsRanges)
{
    struct Case
    {
        const char* name;
        bool addRoutine;
        const char* target;
    };
    for (const Case& c :
         {Case{"no routine", false, "MainCamera_v2_Focus"}, Case{"no node", true, "elsewhere"}})
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own pipeline and behaviour but shares the fixture's routine and
        // settings.
        PipelineWithRoutines other;
        if (c.addRoutine)
            other.add(&routine);
        DofAutoFocus idle;
        idle.setRenderPipeline(&other);
        idle.setScenario(&scenario);
        idle.setConfigVariables(&settings);
        idle.registerVariables();
        // The target is set after registerVariables has made the variable and before init looks
        // for the node.
        settings.getString("DOF.target")->value = c.target;
        idle.init();
        EXPECT_FALSE(idle.hasFocus());
        idle.update();
        const Ranges r = rangesOf(routine);
        // Still the 1 and 4 from SetUp: neither init nor update touched the routine.
        EXPECT_EQ(r.nearRange[0], 1.0f);
        EXPECT_EQ(r.farRange[1], 4.0f);
    }
}
