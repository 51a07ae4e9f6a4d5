// CorvaneGPU_vk as a user runs it: on the test scene package, under the Khronos validation layer
// (any message fails the test), at a small resolution. Each test gives the runner an X display of its
// own, so its window never covers the windows that other tests read back.

#include "ResultsServer.h"
#include "support/ChildProcess.h"
#include "support/PngFile.h"
#include "support/PrivateDisplay.h"
#include "support/WorkingFolder.h"
#include "support/XwdScreenshot.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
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
    testsupport::Screenshot lastFrame; // the window's last picture that was not all black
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
        highEndPackage = std::string(std::getenv("CORVANE_BIN_DIR")) + "/testscene_high.vzp";
        ASSERT_EQ(display.environment().size(), 2u);
    }
    void TearDown() override
    {
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
    }

    // The runner in the test's working folder (its hardware report and default results go there).
    RunResult runRunner(std::vector<std::string> settings, std::vector<std::string> environment = {},
                        bool watchTitle = false, bool watchPicture = false)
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
        const auto lookAtPicture = [&]
        {
            const std::string window = windowId();
            if (window.empty())
                return;
            const fs::path dump = folder / "window.xwd";
            testsupport::runChild({"xwd", "-silent", "-id", window, "-out", dump.string()},
                                  folder / "xwd.log", display.environment());
            testsupport::Screenshot shot = testsupport::readXwd(dump);
            if (!shot.empty() && litShare(shot) > 0.0)
                result.lastFrame = std::move(shot);
        };
        std::function<void()> watch;
        if (watchTitle)
            watch = lookForTitle;
        if (watchPicture)
            watch = lookAtPicture;
        result.exitCode = testsupport::runChild(args, folder / "runner.log", environment, watch);
        result.output = readTextFile(folder / "runner.log");
        return result;
    }

    // The runner's window, as xwininfo names it ("0x..."), or empty.
    std::string windowId()
    {
        const fs::path info = folder / "window.txt";
        testsupport::runChild({"xwininfo", "-name", "Corvane GPU <Vulkan>"}, info, display.environment());
        const std::string text = readTextFile(info);
        const size_t at = text.find("Window id: ");
        if (at == std::string::npos)
            return "";
        const size_t start = at + 11;
        return text.substr(start, text.find(' ', start) - start);
    }

    // The share of pixels that are not black (the pipelines clear to black).
    static double litShare(const testsupport::Screenshot& shot)
    {
        size_t lit = 0;
        for (const testsupport::Rgb& p : shot.pixels)
            lit += (p.r > 8 || p.g > 8 || p.b > 8) ? 1 : 0;
        return shot.pixels.empty() ? 0.0 : double(lit) / double(shot.pixels.size());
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
    std::string highEndPackage;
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
    const std::string selected = "[DEBUG] selected workgroup size ";
    const size_t at = run.output.find(selected);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string size =
        run.output.substr(at + selected.size(), run.output.find(',', at) - at - selected.size());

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
        EXPECT_EQ(json::asString(json::member(configuration, "computeWorkGroupSize")), size + ", 1 , 1");
        EXPECT_EQ(json::asString(json::member(configuration, "useVulkanSecondaryCommandBuffers")),
                  secondaries ? "True" : "False");
    }
}

// Every chain draws the test scene: the mosaic a benchmark run shows is lit almost everywhere (sky and
// surfaces; only the clear colour is black), holds many colours, and the high-end chain (ambient
// occlusion, depth of field, anti-aliasing, chromatic aberration) shows other pixels than the low-end one.
TEST_F(VulkanRunnerEndToEnd, EachPipelineDrawsTheSceneInACustomRun)
{
    const fs::path pictures = fs::path(CORVANE_BINARY_DIR) / "tests" / "runner-frames";
    fs::create_directories(pictures);
    std::map<std::string, testsupport::Screenshot> frames;
    for (const char* pipeline : {"lowend", "highend", "directionallightonly"})
    {
        SCOPED_TRACE(pipeline);
        // The high-end chain draws the test scene made for it (its surfaces give the ambient term and
        // normals apart).
        const std::string scene = std::string(pipeline) == "highend" ? highEndPackage : package;
        const RunResult run = runRunner({"Resolution", "256x144", "TestType", "Custom", "LoopCount", "1",
                                         "FilePath", scene, "RenderPipeline", pipeline, "ReportPath",
                                         (folder / "results" / (std::string(pipeline) + ".json")).string()},
                                        {}, false, true);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("[FATAL ERROR]"), std::string::npos) << run.output;
        const testsupport::Screenshot& shot = run.lastFrame;
        ASSERT_FALSE(shot.empty()) << "no picture reached the window";
        std::vector<uint8_t> rgba;
        std::set<uint32_t> colours;
        for (const testsupport::Rgb& p : shot.pixels)
        {
            rgba.insert(rgba.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), 255});
            colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b));
        }
        testsupport::writePng((pictures / (std::string(pipeline) + ".png")).string(), shot.width, shot.height,
                              rgba);
        EXPECT_GT(litShare(shot), 0.9);
        EXPECT_GT(colours.size(), 200u);
        frames[pipeline] = shot;
    }
    const testsupport::Screenshot& low = frames["lowend"];
    const testsupport::Screenshot& high = frames["highend"];
    ASSERT_EQ(low.pixels.size(), high.pixels.size());
    double difference = 0;
    for (size_t i = 0; i < low.pixels.size(); ++i)
        difference += std::abs(low.pixels[i].r - high.pixels[i].r) +
                      std::abs(low.pixels[i].g - high.pixels[i].g) +
                      std::abs(low.pixels[i].b - high.pixels[i].b);
    EXPECT_GT(difference / double(low.pixels.size() * 3), 2.0);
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
