// CorvaneGPU_vk as a user runs it: on the test scene package, under the Khronos validation layer
// (any message fails the test), at a small resolution. Each test gives the runner an X display of its
// own, so its window never covers the windows that other tests read back.

#include "ResultsServer.h"
#include "support/RunnerEndToEnd.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using testsupport::RunResult;
using testsupport::Watch;

class VulkanRunnerEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        vktest::enableValidation(); // the runner inherits the layer and its settings
        vktest::takeValidationMessages();
        fs::create_directories(folder / "results");
        package = testsupport::binaryFile("testscene.vzp");
        ASSERT_EQ(display.environment().size(), 2u);
    }
    void TearDown() override
    {
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }

    RunResult runRunner(const std::vector<std::string>& settings,
                        const std::vector<std::string>& environment = {}, Watch watch = Watch::Nothing)
    {
        return testsupport::runRunner(testsupport::kVulkanRunner, display, folder, settings, environment,
                                      watch);
    }

    std::vector<fs::path> resultFiles() const { return testsupport::resultFiles(folder); }

    WorkingFolder working;
    const fs::path& folder = working.path();
    std::string package;
    testsupport::PrivateDisplay display;
};

TEST_F(VulkanRunnerEndToEnd, CustomRunWritesOneResultPerLoop)
{
    const RunResult run =
        runRunner({"TestType", "Custom", "LoopCount", "2", "FilePath", package, "RenderPipeline", "lowend",
                   "ReportPath", (folder / "results" / "loop_${LOOP_COUNT}.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[DEBUG] Fps with vulkan secondaries: "), std::string::npos) << run.output;
    const bool secondaries =
        run.output.find("use vulkan secondary commandbuffers: True") != std::string::npos;
    EXPECT_TRUE(secondaries ||
                run.output.find("use vulkan secondary commandbuffers: False") != std::string::npos);
    const std::string size = testsupport::selectedWorkGroupSize(run.output);
    ASSERT_FALSE(size.empty()) << run.output;

    const std::vector<fs::path> files = resultFiles();
    ASSERT_EQ(files.size(), 2u) << run.output;
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file);
        const json::Value document = testsupport::expectLoopResult(file);
        const json::Value& configuration = json::member(document, "configuration");
        EXPECT_EQ(json::asString(json::member(configuration, "computeWorkGroupSize")), size + ", 1 , 1");
        EXPECT_EQ(json::asString(json::member(configuration, "useVulkanSecondaryCommandBuffers")),
                  secondaries ? "True" : "False");
    }
}

// Every chain draws the test scene: the mosaic a benchmark run shows is lit almost everywhere and holds
// many colours, and the high-end chain (ambient occlusion, depth of field, anti-aliasing, chromatic
// aberration) shows other pixels than the low-end one.
TEST_F(VulkanRunnerEndToEnd, EachPipelineDrawsTheSceneInACustomRun)
{
    const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "runner-frames";
    std::map<std::string, testsupport::Screenshot> frames;
    for (const char* pipeline : {"lowend", "highend", "directionallightonly"})
    {
        SCOPED_TRACE(pipeline);
        const RunResult run = runRunner({"Resolution", "256x144", "TestType", "Custom", "LoopCount", "1",
                                         "FilePath", package, "RenderPipeline", pipeline, "ReportPath",
                                         (folder / "results" / (std::string(pipeline) + ".json")).string()},
                                        {}, Watch::Picture);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("[FATAL ERROR]"), std::string::npos) << run.output;
        testsupport::expectDrawnScene(run.lastFrame, pictures / (std::string(pipeline) + ".png"));
        frames[pipeline] = run.lastFrame;
    }
    ASSERT_EQ(frames["lowend"].pixels.size(), frames["highend"].pixels.size());
    EXPECT_GT(testsupport::meanDifference(frames["lowend"], frames["highend"]), 2.0);
}

// Every chain draws at render sizes far below the window's, down to one pixel: no pass or image of
// 0 pixels, no more mip levels than an image holds (the validation layer would report them). The run
// starts a few frames before the test scene's loop ends, so it draws only those frames.
TEST_F(VulkanRunnerEndToEnd, EachPipelineDrawsAtTinyRenderSizes)
{
    for (const char* pipeline : {"lowend", "highend", "directionallightonly"})
        for (const char* size : {"1x1", "7x5", "12x12"})
        {
            SCOPED_TRACE(std::string(pipeline) + " at " + size);
            const RunResult run = runRunner({"FilePath", package, "RenderPipeline", pipeline, "RenderResolution",
                                             size, "LoopCount", "1", "InitialFrame", "114"});
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
            const std::string messages = vktest::takeValidationMessages();
            EXPECT_TRUE(messages.empty()) << messages;
        }
}

TEST_F(VulkanRunnerEndToEnd, PackageThatCannotBeLoadedOrStartedEndsTheStart)
{
    std::ofstream(folder / "empty.vzp").close();
    std::string corrupt = readTextFile(package);
    corrupt.resize(corrupt.size() / 2);
    std::ofstream(folder / "corrupt.vzp", std::ios::binary) << corrupt;
    // The test scene with its "shadowCaster" effect renamed (its length-prefixed string entry): the
    // package reads, but its opaque meshes cannot start.
    std::string renamed = readTextFile(package);
    const std::string entry = std::string("\x0c\0\0\0", 4) + "shadowCaster";
    const size_t at = renamed.find(entry);
    ASSERT_NE(at, std::string::npos);
    renamed[at + entry.size() - 1] = 'X';
    std::ofstream(folder / "no_shadow_effect.vzp", std::ios::binary) << renamed;
    // The test scene with its first camera's near plane at 0: no projection can be made of it. The
    // header lists (offset, size) per section; the near plane is the camera record's fourth word.
    std::string nearAtZero = readTextFile(package);
    uint64_t cameras = 0;
    std::memcpy(&cameras, nearAtZero.data() + 11 * 16, sizeof(cameras));
    ASSERT_LT(cameras + 16, nearAtZero.size());
    const float zero = 0.0f;
    std::memcpy(nearAtZero.data() + cameras + 12, &zero, sizeof(zero));
    std::ofstream(folder / "near_plane_at_zero.vzp", std::ios::binary) << nearAtZero;
    struct Case
    {
        fs::path path;
        const char* cause;
    };
    for (const Case& c : {Case{folder / "missing.vzp", "due to errno 2"},
                          Case{folder / "empty.vzp", "[ERROR] Broken scene package"},
                          Case{folder / "corrupt.vzp", "[ERROR] Broken scene package"},
                          Case{folder / "near_plane_at_zero.vzp", "section 11 (Cameras), block 0 at byte"},
                          Case{folder / "no_shadow_effect.vzp",
                               "[ERROR] Scenario::init: the package has no \"shadowCaster\" effect"}})
    {
        SCOPED_TRACE(c.path);
        const RunResult run =
            runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", c.path.string()});
        EXPECT_EQ(run.exitCode, 255) << run.output;
        EXPECT_NE(run.output.find(c.cause), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("[FATAL ERROR] Failed to load scenario."), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("[ERROR] Application initialization failure.\n"), std::string::npos)
            << run.output;
        EXPECT_TRUE(resultFiles().empty());
    }
}

TEST_F(VulkanRunnerEndToEnd, ExperienceRunShowsTheSceneAndWritesNothing)
{
    const RunResult run = runRunner({"TestType", "ExperienceMedium", "FilePath", package}, {}, Watch::Title);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.sawTitle);
    EXPECT_EQ(run.output.find("Fps with vulkan secondaries"), std::string::npos);
    EXPECT_TRUE(resultFiles().empty());
}

TEST_F(VulkanRunnerEndToEnd, UploadedResultKeepsTheServicesAnswer)
{
    ResultsServer server({R"(ok:{"submission_id": 4321, "reference_url": "http://127.0.0.1/r/4321"})"});
    ASSERT_GT(server.getPort(), 0);
    const RunResult run =
        runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", package, "ResultUpload", "true",
                   "ReportPath", (folder / "results" / "uploaded.json").string()},
                  {"CORVANE_RESULTS_URL=" + server.address()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(server.requests().size(), 1u);
    std::string error;
    const json::Value document = json::parse(readTextFile(folder / "results" / "uploaded.json"), &error);
    ASSERT_TRUE(error.empty()) << error;
    const json::Value& result = json::member(document, "result");
    EXPECT_EQ(json::asInt(json::member(result, "id")), 4321);
    EXPECT_EQ(json::asString(json::member(result, "url")), "http://127.0.0.1/r/4321");
}

} // namespace
