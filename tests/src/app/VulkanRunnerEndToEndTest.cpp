// CorvaneGPU_vk as a user runs it: on the test scene package, under the Khronos validation layer
// (any message fails the test), at a small resolution. Each test gives the runner an X display of its
// own, so its window never covers the windows that other tests read back.

#include "ResultsServer.h"
#include "support/PrivateDisplay.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

struct RunResult
{
    int exitCode = -1;
    std::string output;
    bool sawTitle = false;
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with its standard output in a file; the exit code, or 128 + the signal.
int spawnAndWait(std::vector<std::string> args, const fs::path& output,
                 const std::vector<std::string>& extraEnvironment,
                 const std::function<void()>& whileRunning = {})
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (whileRunning)
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            whileRunning();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    else
        waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class VulkanRunnerEndToEnd : public testing::Test
{
  protected:
    void SetUp() override
    {
        vktest::enableValidation(); // the runner inherits the layer and its settings
        vktest::takeValidationMessages();
        folder = fs::temp_directory_path() / ("vk_run_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "results");
        package = std::string(std::getenv("CORVANE_BIN_DIR")) + "/vulkan.vzp";
        ASSERT_EQ(display.environment().size(), 2u);
    }
    void TearDown() override
    {
        const std::string messages = vktest::takeValidationMessages();
        EXPECT_TRUE(messages.empty()) << messages;
        fs::remove_all(folder);
    }

    // The runner in the test's folder (its hardware report and default results go there).
    RunResult runRunner(std::vector<std::string> settings, std::vector<std::string> environment = {},
                        bool watchTitle = false)
    {
        environment.insert(environment.end(), display.environment().begin(), display.environment().end());
        std::vector<std::string> args = {std::string(std::getenv("CORVANE_BIN_DIR")) + "/CorvaneGPU_vk",
                                         "Resolution", "96x54"};
        args.insert(args.end(), settings.begin(), settings.end());
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        RunResult result;
        const fs::path windows = folder / "windows.txt";
        const auto lookForTitle = [&]
        {
            if (result.sawTitle)
                return;
            spawnAndWait({"xwininfo", "-root", "-tree"}, windows, display.environment());
            result.sawTitle = readText(windows).find("\"Corvane GPU <Vulkan>\"") != std::string::npos;
        };
        result.exitCode =
            spawnAndWait(args, folder / "runner.log", environment,
                         watchTitle ? std::function<void()>(lookForTitle) : std::function<void()>());
        fs::current_path(previous);
        result.output = readText(folder / "runner.log");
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

    fs::path folder;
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
        const json::Value document = json::parse(readText(file), &error);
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

TEST_F(VulkanRunnerEndToEnd, PackageThatCannotBeLoadedEndsTheStart)
{
    std::ofstream(folder / "empty.vzp").close();
    std::string corrupt = readText(package);
    corrupt.resize(corrupt.size() / 2);
    std::ofstream(folder / "corrupt.vzp", std::ios::binary) << corrupt;
    for (const fs::path& path : {folder / "missing.vzp", folder / "empty.vzp", folder / "corrupt.vzp"})
    {
        SCOPED_TRACE(path);
        const RunResult run = runRunner({"TestType", "Custom", "LoopCount", "1", "FilePath", path.string()});
        EXPECT_EQ(run.exitCode, 255) << run.output;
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
    const json::Value document = json::parse(readText(folder / "results" / "uploaded.json"), &error);
    ASSERT_TRUE(error.empty()) << error;
    const json::Value& result = json::member(document, "result");
    EXPECT_EQ(json::asInt(json::member(result, "id")), 4321);
    EXPECT_EQ(json::asString(json::member(result, "url")), "http://127.0.0.1/r/4321");
}

} // namespace
