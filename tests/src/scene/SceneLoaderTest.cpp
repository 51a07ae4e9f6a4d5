/*
 * Checks how SceneLoader turns a package written in memory into a Scenario. It covers which nodes
 * hang under the root, how camera and light records become nodes, which camera becomes current,
 * and how frame blocks, clips and event records reach the timeline player. basePackage supplies
 * the resources every scene needs, and node and camera build single records. The fixture's load
 * writes the package to bytes, loads it from a string stream, and keeps both the scenario and the
 * captured log for the checks. Each test starts with no current camera, and the previous one is
 * restored afterwards.
 */
#include "scene/SceneLoader.h"

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "app/ConfigVariableStore.h"
#include "loader/AssetLoader.h"
#include "scene/CameraNode.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/Scenario.h"
#include "support/gfx_recording/RecordingBackend.h"
#include "tools/packagewriter/PackageWriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace
{

// Resources enough for mesh nodes with up to six materials, names "n0" to "n9", and a timeline of
// `frames` frames without animation.
ts::AssetPackage basePackage(int frames = 2)
{
    using namespace ts;
    AssetPackage p;
    // Ten strings, n0 to n9. A node's nameIndex picks one, so node(2) is named "n2".
    for (int i = 0; i < 10; ++i)
        p.strings.push_back("n" + std::to_string(i));
    p.vertexLayouts = {{{52}}};
    PackageMesh mesh;
    mesh.header.radius = 1.0f;
    mesh.vertices.resize(3 * 12); // three float3 positions
    mesh.indices = {0, 1, 2};
    p.meshes.push_back(mesh);
    PackageEffect effect;
    effect.header.vertexLayoutIndex = 0;
    p.effects.push_back(effect);
    // Six materials, so a mesh node may list material indices 0 to 5.
    p.materials.resize(6);
    // One frame block for the timeline. frames sets the count of animation frames, which is the
    // wrap length the timeline test checks.
    p.scene.timeline.resize(1);
    p.scene.animationFrames.resize(static_cast<size_t>(frames));
    return p;
}

ts::PackageSceneNode node(uint32_t name, std::vector<uint32_t> children = {})
{
    ts::PackageSceneNode n;
    n.header.nameIndex = name;
    // children are indices into the package's node list.
    n.children = std::move(children);
    return n;
}

ts::CameraBlockHeader camera(uint32_t nodeIndex, uint8_t isCurrent = 0)
{
    ts::CameraBlockHeader c;
    c.nodeIndex = nodeIndex;
    // A horizontal field of view of pi/2 with a 16:9 aspect, the same ratio as the 1600 by 900
    // window.
    c.horizontalFov = 1.5707964f;
    c.nearPlane = 0.25f;
    c.farPlane = 500.0f;
    c.aspect = 1.7777778f;
    c.isCurrent = isCurrent;
    return c;
}

// Loads the written package into a new scenario, with the window size of the official tests.
class SceneLoaderTest : public ::testing::Test
{
  protected:
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    CameraNode* savedCamera = currentCamera;
    std::unique_ptr<Scenario> scenario;
    std::string log;

    void SetUp() override
    {
        // The loader reads this global setting for the camera aspect.
        ConfigVariableStore::instance().add<Int2>("Resolution", Int2{1600, 900});
        currentCamera = nullptr;
    }
    void TearDown() override
    {
        // The scenario goes before the registry collects the resources it released.
        scenario.reset();
        registry.collectDestroyed();
        currentCamera = savedCamera;
    }

    Scenario* load(const ts::AssetPackage& package)
    {
        // The package goes through the writer and is read back from memory. reset deletes any
        // scenario an earlier load left.
        const std::vector<uint8_t> bytes = ts::writePackage(package);
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        SceneLoader loader(stream, "test.vzp");
        testing::internal::CaptureStdout();
        scenario.reset(loader.load(nullptr, &renderer));
        log = testing::internal::GetCapturedStdout();
        return scenario.get();
    }
};

std::vector<std::string> namesOf(const std::vector<SceneNode*>& nodes)
{
    std::vector<std::string> names;
    for (const SceneNode* n : nodes)
        names.push_back(n->name);
    return names;
}

} // namespace

TEST_F(SceneLoaderTest, TopLevelStartAttachesTheHierarchy)
{
    ts::AssetPackage p = basePackage();
    p.scene.nodes = {node(0), node(1), node(2, {0, 1})};
    // topLevelStart counts from 1: with 3, only the third node, n2, hangs under the root, and n0
    // and n1 arrive as its listed children.
    p.scene.topLevelStart = 3;
    ASSERT_NE(load(p), nullptr) << log;
    ASSERT_EQ(namesOf(scenario->root.children), (std::vector<std::string>{"n2"}));
    EXPECT_EQ(namesOf(scenario->root.children[0]->children), (std::vector<std::string>{"n0", "n1"}));
    for (const char* line :
         {"SceneLoader::load begin", "SceneLoader::load after ts::AssetLoader(path).loadAll()",
          "SceneLoader::load after sceneNodes", "SceneLoader::load before timeline",
          "SceneLoader::load after timeline", "SceneLoader::load return"})
        EXPECT_NE(log.find(std::string("[DEBUG] ") + line), std::string::npos) << line;

    // With 1 every node is top-level, so a listed child is attached twice.
    p.scene.topLevelStart = 1;
    ASSERT_NE(load(p), nullptr) << log;
    // n2 still lists n0 and n1, so they hang both under the root and under n2.
    EXPECT_EQ(namesOf(scenario->root.children), (std::vector<std::string>{"n0", "n1", "n2"}));
    EXPECT_EQ(scenario->root.children[2]->children.size(), 2u);
}

TEST_F(SceneLoaderTest, CameraTakesTheVerticalFieldOfViewAndTheWindowAspect)
{
    ts::AssetPackage p = basePackage();
    p.scene.nodes = {node(0), node(1)};
    p.scene.cameras = {camera(0)};
    // Points the camera at node n1.
    p.scene.cameras[0].targetNodeIndex = 1;
    ASSERT_NE(load(p), nullptr) << log;
    ASSERT_EQ(scenario->cameras.size(), 1u);
    const CameraNode* c = scenario->cameras[0];
    // Vertical from horizontal: 2 * atan(tan(pi/4) / 1.7777778) = 2 * atan(0.5625), about
    // 1.0247790.
    EXPECT_NEAR(c->fieldOfView, 1.0247790f, 1e-6f);
    EXPECT_FLOAT_EQ(c->aspect, 1.7777778f);
    EXPECT_EQ(c->getNear(), 0.25f);
    EXPECT_EQ(c->getFar(), 500.0f);
    EXPECT_EQ(c->target, scenario->root.children[1]);
    // The log text is matched exactly as the loader prints it.
    EXPECT_NE(log.find("SceneLoader::load after readCamers"), std::string::npos);
}

TEST_F(SceneLoaderTest, CurrentCameraRules)
{
    struct Case
    {
        const char* name;
        uint8_t firstIsCurrent;
        uint8_t secondIsCurrent;
        int expected; // index into cameras, -1: the camera set before the load
    };
    const Case cases[] = {
        {"none marked: the last camera", 0, 0, 1},
        {"first marked", 1, 0, 0},
        {"both marked: the later wins", 1, 1, 1},
        {"none marked, one already current", 0, 0, -1},
    };
    // Lives across all cases so the last one can make it current before the load.
    CameraNode earlier(1, 1, 2, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ts::AssetPackage p = basePackage();
        p.scene.nodes = {node(0), node(1), node(2)};
        p.scene.cameras = {camera(0, c.firstIsCurrent), camera(2, c.secondIsCurrent)};
        // Only the last case starts with a current camera; the others start with none.
        currentCamera = c.expected < 0 ? &earlier : nullptr;
        ASSERT_NE(load(p), nullptr) << log;
        ASSERT_EQ(scenario->cameras.size(), 2u);
        EXPECT_EQ(currentCamera,
                  c.expected < 0 ? &earlier : scenario->cameras[static_cast<size_t>(c.expected)]);
    }
}

TEST_F(SceneLoaderTest, MeshNodesKeepTheMaterialOrderAndLightsTheirRecord)
{
    ts::AssetPackage p = basePackage();
    p.scene.nodes = {node(0), node(1), node(2, {0, 1})};
    p.scene.topLevelStart = 3;
    p.scene.nodes[0].meshIndex = 0;
    // Material indices 5 and 2, in that order. The node must keep that order when mapping them
    // through the loader's material ids.
    p.scene.nodes[0].materials = {5, 2};
    ts::LightBlockHeader light;
    light.nodeIndex = 1;
    light.type = 0; // directional
    light.colour[0] = 0.5f;
    light.intensity = 7.0f;
    light.direction[0] = 1.0f;
    light.parameters[1] = 3.0f;
    p.scene.lights = {light};
    ASSERT_NE(load(p), nullptr) << log;

    ASSERT_EQ(scenario->meshes.size(), 1u);
    const std::vector<uint32_t>& ids = scenario->assetLoader->getMaterialIds();
    // ids holds the registry id for each package material, indexed as in the package.
    EXPECT_EQ(scenario->meshes[0]->materialIds, (std::vector<uint32_t>{ids[5], ids[2]}));
    EXPECT_EQ(scenario->meshes[0]->meshId, scenario->assetLoader->getMeshIds()[0]);

    ASSERT_EQ(scenario->lights.size(), 1u);
    const LightNode* l = scenario->lights[0];
    // The record's type 0 arrives as kind 1 on the node; the two use different numbers.
    EXPECT_EQ(l->kind, 1u);
    EXPECT_EQ(l->colour.x, 0.5f);
    EXPECT_EQ(l->intensity, 7.0f);
    EXPECT_EQ(l->localDirection.x, 1.0f);
    EXPECT_EQ(l->parameters[1], 3.0f);
    EXPECT_NE(log.find("SceneLoader::load after readLights"), std::string::npos);
}

TEST_F(SceneLoaderTest, CamerasAndLightsNeedSceneNodes)
{
    ts::AssetPackage p = basePackage();
    // Records for node 0 in a package with no nodes: both are skipped, their log lines are
    // missing, and no camera becomes current.
    p.scene.cameras = {camera(0)};
    ts::LightBlockHeader light;
    p.scene.lights = {light};
    ASSERT_NE(load(p), nullptr) << log;
    EXPECT_TRUE(scenario->cameras.empty());
    EXPECT_TRUE(scenario->lights.empty());
    EXPECT_EQ(log.find("readCamers"), std::string::npos);
    EXPECT_EQ(log.find("after readLights"), std::string::npos);
    EXPECT_EQ(currentCamera, nullptr);
}

TEST_F(SceneLoaderTest, TimelineAndClipsReachThePlayer)
{
    ts::AssetPackage p = basePackage(600);
    p.scene.nodes = {node(0), node(1)};
    // Three frame blocks, while the package keeps 600 animation frames.
    p.scene.timeline.resize(3);
    ts::PackageAnimationClip clip;
    clip.header.nodeIndex = 0;
    clip.positionKeys = {{0.0f, {1, 2, 3}}};
    clip.rotationKeys = {{0.0f, {0, 0, 0, 1}}};
    clip.scaleKeys = {{0.0f, {1, 1, 1}}};
    p.scene.clips = {clip};
    // The clip starts on frame 0 and puts node n0 at (1, 2, 3).
    p.scene.animationFrames[0].changes = {{0, ts::ClipChangeRecord::Start}};
    ASSERT_NE(load(p), nullptr) << log;

    TimelinePlayer* timeline = scenario->timeline;
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->getFrameCount(), 3u); // frame blocks, not the wrap length
    SceneNode* target = scenario->root.children[0];
    timeline->update(1.0f / 60.0f); // leaves frame 0: the clip starts
    EXPECT_EQ(target->getPosition().z, 3.0f);

    // From frame 598, 1/30 s is two 1/60 s frames, reaching 600 and wrapping.
    timeline->seek(598);
    EXPECT_EQ(timeline->getLoopCounter(), 0u);
    timeline->update(1.0f / 30.0f);
    EXPECT_EQ(timeline->getLoopCounter(), 1u); // wraps after section 14's 600 frames
}

TEST_F(SceneLoaderTest, TimelineEventsFromRecords)
{
    ts::AssetPackage p = basePackage();
    p.scene.nodes = {node(0), node(1), node(2)};
    p.scene.cameras = {camera(2)};
    auto event = [](uint32_t type, uint32_t nodeIndex)
    {
        ts::TimelineEventRecord r;
        r.eventType = type;
        r.nodeIndex = nodeIndex;
        r.endTime = 1.0f;
        return r;
    };
    ts::TimelineEventRecord move = event(0, 0);
    move.to[0] = 60.0f;
    ts::TimelineEventRecord turn = event(2, 0); // from (0, 0, 0, 0): starts from the identity
    turn.to[2] = turn.to[3] = 3.0f;             // a quarter turn about Z once normalised
    ts::TimelineEventRecord enable = event(5, 1);
    // The enable flag sits in the first byte of from[0]; 1 turns the node on.
    const uint8_t on = 1;
    std::memcpy(&enable.from[0], &on, 1);
    ts::TimelineEventRecord zoom = event(3, 2);
    zoom.from[0] = 1.0f;
    zoom.to[0] = 0.4f;
    p.scene.timeline[0].events = {event(7, 0), move, turn, enable, zoom, event(4, 2)};
    ASSERT_NE(load(p), nullptr) << log;

    SceneNode* moved = scenario->root.children[0];
    SceneNode* switched = scenario->root.children[1];
    // Disabled first, so the enable record has something to change.
    switched->setEnabled(false);
    // Cleared, so the check below shows that the update made the camera current.
    currentCamera = nullptr;
    scenario->timeline->update(1.0f / 60.0f); // frame 0 is passed: its events fire with progress 1

    EXPECT_NEAR(moved->getPosition().x, 1.0f, 1e-4f);
    EXPECT_GT(moved->rotation.z, 0.0f);
    EXPECT_LT(moved->rotation.z, 0.05f);
    EXPECT_TRUE(switched->enabled);
    ASSERT_EQ(scenario->cameras.size(), 1u);
    EXPECT_EQ(currentCamera, scenario->cameras[0]);
    EXPECT_NEAR(scenario->cameras[0]->fieldOfView, 0.99f, 1e-4f);
}

TEST_F(SceneLoaderTest, BrokenPackageFailsCleanly)
{
    ts::AssetPackage p = basePackage();
    p.scene.nodes = {node(0), node(1)};
    // Node 1 lists child 7 when there are only two nodes, so the load fails before its final log
    // line.
    p.scene.nodes[1].children = {7}; // no such node
    EXPECT_EQ(load(p), nullptr);
    EXPECT_NE(log.find("[ERROR] "), std::string::npos) << log;
    EXPECT_EQ(log.find("SceneLoader::load return"), std::string::npos);

    // A given scenario keeps what it had.
    Scenario given(nullptr);
    const std::vector<uint8_t> bytes = {1, 2, 3};
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    // Three bytes, which the loader rejects.
    SceneLoader loader(stream, "broken.vzp");
    testing::internal::CaptureStdout();
    EXPECT_EQ(loader.load(&given, &renderer), nullptr);
    // Ends the capture; its text is not needed.
    testing::internal::GetCapturedStdout();
    // The failed load leaves the given scenario without a timeline and with no children under its
    // root.
    EXPECT_EQ(given.timeline, nullptr);
    EXPECT_TRUE(given.root.children.empty());
}
