// CorvaneGPU_vk as a user runs it: on the test scene package, under the Khronos validation layer
// (any message fails the test), at a small resolution. Each test gives the runner an X display of its
// own, so its window never covers the windows that other tests read back.

#include "ResultsServer.h"
#include "support/ChildProcess.h"
#include "support/PrivateDisplay.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct RunResult
{
    int exitCode = -1;
    std::string output;
    bool sawTitle = false;
};

class VulkanRunnerEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        vktest::enableValidation(); // the runner inherits the layer and its settings
        vktest::takeValidationMessages();
        fs::create_directories(folder / "results");
        package = std::string(std::getenv("CORVANE_BIN_DIR")) + "/testscene.vzp";
        ASSERT_EQ(display.environment().size(), 2u);
    }
    void TearDown() override
    {
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }

    // The runner in the test's working folder (its hardware report and default results go there).
    RunResult runRunner(std::vector<std::string> settings, std::vector<std::string> environment = {},
                        bool watchTitle = false)
    {
        environment.insert(environment.end(), display.environment().begin(), display.environment().end());
        std::vector<std::string> args = {std::string(std::getenv("CORVANE_BIN_DIR")) + "/CorvaneGPU_vk",
                                         "Resolution", "96x54"};
        args.insert(args.end(), settings.begin(), settings.end());
        RunResult result;
        const fs::path windows = folder / "windows.txt";
        const auto lookForTitle = [&]
        {
            if (result.sawTitle)
                return;
            testsupport::runChild({"xwininfo", "-root", "-tree"}, windows, display.environment());
            result.sawTitle = readTextFile(windows).find("\"Corvane GPU <Vulkan>\"") != std::string::npos;
        };
        result.exitCode =
            testsupport::runChild(args, folder / "runner.log", environment,
                                  watchTitle ? std::function<void()>(lookForTitle) : std::function<void()>());
        result.output = readTextFile(folder / "runner.log");
        return result;
    }

    std::vector<fs::path> resultFiles() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    WorkingFolder working;
    const fs::path& folder = working.path();
    std::string package;
    testsupport::PrivateDisplay display;
};

TEST_F(VulkanRunnerEndToEnd, CustomRunWritesOneResultPerLoop)
{
    const RunResult run =
        runRunner({"TestType", "Custom", "LoopCount", "2", "FilePath", package, "ReportPath",
                   (folder / "results" / "loop_${LOOP_COUNT}.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[DEBUG] Fps with vulkan secondaries: "), std::string::npos) << run.output;
    const bool secondaries =
        run.output.find("use vulkan secondary commandbuffers: True") != std::string::npos;
    EXPECT_TRUE(secondaries ||
                run.output.find("use vulkan secondary commandbuffers: False") != std::string::npos);
    EXPECT_NE(run.output.find("[WARNING] No ClusteredLightCullerRoutine in the render pipeline"),
              std::string::npos);

    const std::vector<fs::path> files = resultFiles();
    ASSERT_EQ(files.size(), 2u) << run.output;
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file);
        std::string error;
        const json::Value document = json::parse(readTextFile(file), &error);
        ASSERT_TRUE(error.empty()) << error;
        for (const char* section :
             {"hardware", "software", "frames", "result", "configuration", "usedDeviceName"})
            EXPECT_TRUE(document.contains(section)) << section;
        const json::Value& frames = json::member(document, "frames");
        EXPECT_EQ(json::asInt(json::member(frames, "count")), 120 - 3);
        // Score: the integer part of 100 over the mean frame time in seconds.
        const auto& times = json::asArray(json::member(frames, "frameTimes"));
        ASSERT_GE(times.size(), 117u);
        double sum = 0;
        for (const json::Value& t : times)
            sum += json::asDouble(t);
        const double meanSeconds = sum / static_cast<double>(times.size()) / 1e9;
        const int64_t score = json::asInt(json::member(json::member(document, "result"), "score"));
        EXPECT_NEAR(static_cast<double>(score), std::trunc(100.0 / meanSeconds), 1.0);
        const json::Value& configuration = json::member(document, "configuration");
        EXPECT_EQ(json::asString(json::member(configuration, "computeWorkGroupSize")), "64, 1 , 1");
        EXPECT_EQ(json::asString(json::member(configuration, "useVulkanSecondaryCommandBuffers")),
                  secondaries ? "True" : "False");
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
        const RunResult run = runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", c.path.string()});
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
    const RunResult run = runRunner({"TestType", "ExperienceMedium", "FilePath", package}, {}, true);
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
