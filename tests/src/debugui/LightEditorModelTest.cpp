// The light editor's model: records of the lights the scene's nodes drive, selection by clicks,
// live edits of colour, brightness and radius with the marker that follows them, and the export to
// "light_data.json" (only lights that exist now; a failed write keeps the earlier file).

#include "debugui/LightEditorModel.h"

#include "DebugDraw.h"
#include "Effect.h"
#include "Light.h"
#include "LightManager.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "json/Json.h"
#include "scene/LightNode.h"
#include "scene/Scenario.h"
#include "support/WorkingFolder.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

namespace
{

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LightEditorModelTest : public ::testing::Test
{
  protected:
    LightEditorModelTest()
    {
        effect = registry.createEffect("simplePrimitiveUnlit");
        const gfx::DescriptorBinding empty[1] = {};
        const gfx::DescriptorBinding colour[] = {
            {gfx::DescriptorType::UniformBuffer, gfx::ShaderStage::Fragment, 1, 0, 0}};
        const gfx::DescriptorBinding* sets[] = {empty, empty, colour};
        const uint64_t counts[] = {0, 0, 1};
        effect->setDescriptorSetLayouts(3, counts, sets);
    }
    ~LightEditorModelTest() override
    {
        model.reset();
        for (auto& node : nodes)
            node->setEnabled(false);
        scenario.reset();
        renderer.shutdown();
        effect.reset();
        registry.collectDestroyed();
    }

    LightNode* addLight(const char* name, Vec3 colour, float intensity, bool enabled = true)
    {
        nodes.push_back(std::make_unique<LightNode>(1));
        LightNode* node = nodes.back().get();
        node->name = name;
        node->colour = colour;
        node->intensity = intensity;
        node->attach(renderer.getLightManager(), false);
        if (!enabled)
            node->setEnabled(false);
        scenario->lights.push_back(node);
        return node;
    }

    LightEditorModel& makeModel()
    {
        model = std::make_unique<LightEditorModel>("Light editor", nullptr, &renderer, scenario.get());
        return *model;
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    ts::ResourceRef<ts::Effect> effect;
    Renderer renderer{backend.queue(), &registry};
    std::unique_ptr<Scenario> scenario = std::make_unique<Scenario>(&renderer);
    std::vector<std::unique_ptr<LightNode>> nodes;
    std::unique_ptr<LightEditorModel> model;
    WorkingFolder working;
};

TEST_F(LightEditorModelTest, RecordSplitsColourIntoHueAndBrightnessAndExportsItWhole)
{
    LightNode* red = addLight("Red lamp", Vec3{2.0f, 0.0f, 0.0f}, 5.0f);
    LightEditorModel& editor = makeModel();
    const LightEditRecord* record = editor.findRecord(red);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->colour.x, 1.0f);
    EXPECT_FLOAT_EQ(record->brightness, 2.0f);
    EXPECT_FLOAT_EQ(record->radius, 5.0f);
    EXPECT_EQ(editor.getLightName(red->light), "Red lamp");

    ASSERT_TRUE(editor.exportToJson());
    EXPECT_EQ(readFile("light_data.json"), R"({"Lights": [{"color": [2, 0, 0], "name": "Red lamp", "range": 5}]})");
}

TEST_F(LightEditorModelTest, LightsSwitchedOffAreSkippedAndAnEmptySceneExportsAnEmptyList)
{
    makeModel();
    ASSERT_TRUE(model->exportToJson());
    EXPECT_EQ(readFile("light_data.json"), R"({"Lights": []})");

    LightNode* on = addLight("On", Vec3{0.0f, 1.0f, 0.0f}, 1.0f);
    LightNode* off = addLight("Off", Vec3{0.0f, 0.0f, 1.0f}, 1.0f, false);
    makeModel();
    EXPECT_NE(model->findRecord(on), nullptr);
    EXPECT_EQ(model->findRecord(off), nullptr);
    ASSERT_TRUE(model->exportToJson());
    std::string error;
    json::Value document = json::parse(readFile("light_data.json"), &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(json::asArray(json::member(document, "Lights")).size(), 1u);

    // The timeline switches it on: it is recorded then; switched off again, it is left out of the export.
    off->setEnabled(true);
    model->collectLights();
    ASSERT_NE(model->findRecord(off), nullptr);
    on->setEnabled(false);
    ASSERT_TRUE(model->exportToJson());
    document = json::parse(readFile("light_data.json"), &error);
    const auto& lights = json::asArray(json::member(document, "Lights"));
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(json::asString(json::member(lights[0], "name")), "Off");
}

TEST_F(LightEditorModelTest, FailedExportLeavesTheEarlierFileWhole)
{
    addLight("Lamp", Vec3{1.0f, 1.0f, 1.0f}, 3.0f);
    makeModel();
    ASSERT_TRUE(model->exportToJson());
    const std::string earlier = readFile("light_data.json");

    addLight("Second lamp with a long name to grow the file", Vec3{1.0f, 0.0f, 0.0f}, 3.0f);
    model->collectLights();
    // Files may grow no larger than a few bytes: the write of the new text fails part way.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    // The log goes to a pipe meanwhile: the size limit applies to files only.
    int logPipe[2];
    ASSERT_EQ(pipe(logPipe), 0);
    std::fflush(stdout);
    const int savedStdout = dup(1);
    dup2(logPipe[1], 1);
    const bool written = model->exportToJson();
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    close(logPipe[1]);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    std::string log(4096, '\0');
    const ssize_t got = read(logPipe[0], log.data(), log.size());
    close(logPipe[0]);
    log.resize(got > 0 ? static_cast<size_t>(got) : 0);

    EXPECT_FALSE(written);
    EXPECT_NE(log.find("[ERROR] Could not write \"light_data.json\""), std::string::npos) << log;
    EXPECT_EQ(readFile("light_data.json"), earlier);
}

TEST_F(LightEditorModelTest, ClicksSelectAndClearAndEditsReachTheLightAndMarker)
{
    LightNode* red = addLight("Red lamp", Vec3{2.0f, 0.0f, 0.0f}, 5.0f);
    LightEditorModel& editor = makeModel();
    Light* light = red->light;
    EXPECT_EQ(editor.getSelectedLightId(), LightEditorModel::NoSelection);

    editor.clickLight(light, 1);
    EXPECT_EQ(editor.getSelectedLightId(), light->id);
    EXPECT_EQ(editor.findSelectedNode(), red);

    // "Intensity" from 2 to 4: the node's colour doubles; "Radius" sets its intensity and the marker.
    editor.editSelected(Vec3{1.0f, 0.0f, 0.0f}, 4.0f, 7.0f);
    EXPECT_FLOAT_EQ(red->colour.x, 4.0f);
    EXPECT_FLOAT_EQ(light->colour[0], 4.0f);
    EXPECT_FLOAT_EQ(red->intensity, 7.0f);
    EXPECT_FLOAT_EQ(editor.getMarker()->scale[0], 7.0f);

    // Clicking the selected line again clears the selection and hides the marker; a further click
    // selects it again.
    editor.clickLight(light, 1);
    EXPECT_EQ(editor.getSelectedLightId(), LightEditorModel::NoSelection);
    EXPECT_EQ(editor.getMarker()->scale[0], 0.0f);
    editor.clickLight(light, 1);
    EXPECT_EQ(editor.getSelectedLightId(), light->id);

    // A light no recorded node drives is an unknown light without controls.
    Light* stray = renderer.getLightManager()->createLight(1, false);
    EXPECT_EQ(editor.getLightName(stray), "Unknown light");
    editor.clickLight(stray, 1);
    EXPECT_EQ(editor.findSelectedNode(), nullptr);
    renderer.getLightManager()->removeLight(stray);
}

} // namespace
