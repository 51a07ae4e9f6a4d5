#pragma once

// A runner (CorvaneGPU_vk or CorvaneGPU_gl) started as a user starts it, on an X display of the
// test's own and in the test's working folder, and what it leaves: its output, whether its window
// showed, the last drawn picture the window showed, and its result files.

#include "support/ChildProcess.h"
#include "support/PngFile.h"
#include "support/PrivateDisplay.h"
#include "support/TemporaryFolder.h"
#include "support/WindowPicture.h"
#include "support/XwdScreenshot.h"

#include "json/Json.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace testsupport
{

struct RunnerProgram
{
    const char* name;
    const char* windowTitle;
};

inline const RunnerProgram kVulkanRunner{"CorvaneGPU_vk", "Corvane GPU <Vulkan>"};
inline const RunnerProgram kOpenGLRunner{"CorvaneGPU_gl", "Corvane GPU <OpenGL>"};

inline std::string binaryFile(const std::string& name)
{
    return std::string(std::getenv("CORVANE_BIN_DIR")) + "/" + name;
}

struct RunResult
{
    int exitCode = -1;
    std::string output;
    bool sawTitle = false;
    Screenshot lastFrame; // the window's last drawn picture
};

enum class Watch
{
    Nothing,
    Title,   // sawTitle: whether a window of the runner's title showed
    Picture, // lastFrame
};

// Runs the program at 96 x 54 (settings may change that) to its end, its output in folder/runner.log.
inline RunResult runRunner(const RunnerProgram& program, const PrivateDisplay& display,
                           const std::filesystem::path& folder, const std::vector<std::string>& settings,
                           std::vector<std::string> environment = {}, Watch watch = Watch::Nothing)
{
    environment.insert(environment.end(), display.environment().begin(), display.environment().end());
    std::vector<std::string> args = {binaryFile(program.name), "Resolution", "96x54"};
    args.insert(args.end(), settings.begin(), settings.end());
    RunResult result;
    std::function<void()> whileRunning;
    if (watch == Watch::Title)
        whileRunning = [&]
        {
            if (result.sawTitle)
                return;
            const std::filesystem::path windows = folder / "windows.txt";
            runChild({"xwininfo", "-root", "-tree"}, windows, display.environment());
            result.sawTitle =
                readTextFile(windows).find('"' + std::string(program.windowTitle) + '"') != std::string::npos;
        };
    if (watch == Watch::Picture)
        whileRunning = [&]
        {
            Screenshot shot = captureWindow(findWindow(program.windowTitle, display.environment(), folder),
                                            display.environment(), folder);
            if (isDrawn(shot))
                result.lastFrame = std::move(shot);
        };
    result.exitCode = runChild(args, folder / "runner.log", environment, whileRunning);
    result.output = readTextFile(folder / "runner.log");
    return result;
}

// The work-group size a benchmark run's probe chose, as its log line gives it; empty without one.
inline std::string selectedWorkGroupSize(const std::string& output)
{
    const std::string selected = "[DEBUG] selected workgroup size ";
    const size_t at = output.find(selected);
    if (at == std::string::npos)
        return "";
    const size_t start = at + selected.size();
    return output.substr(start, output.find(',', start) - start);
}

// The result files (".json") anywhere under the folder, in name order.
inline std::vector<std::filesystem::path> resultFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A picture of the drawn test scene: lit almost everywhere (sky and surfaces; only the clear colour is
// black) and of many colours. Saved as the PNG given, to look at.
inline void expectDrawnScene(const Screenshot& shot, const std::filesystem::path& png)
{
    ASSERT_TRUE(isDrawn(shot)) << "no drawn picture reached the window";
    std::set<uint32_t> colours;
    for (const Rgb& p : shot.pixels)
        colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b));
    EXPECT_TRUE(savePicture(shot, png));
    EXPECT_GT(litShare(shot), 0.9);
    EXPECT_GT(colours.size(), 200u);
}

// The result file of one measured loop of a Custom run of the test scene, read; its sections are there,
// it counts the loop's measured frames (120 less the 3 the loop starts with) and its score is the
// integer part of 100 over the mean frame time in seconds.
inline json::Value expectLoopResult(const std::filesystem::path& file)
{
    std::string error;
    json::Value document = json::parse(readTextFile(file), &error);
    EXPECT_TRUE(error.empty()) << file << ": " << error;
    for (const char* section :
         {"hardware", "software", "frames", "result", "configuration", "usedDeviceName"})
        EXPECT_TRUE(document.contains(section)) << section;
    const json::Value& frames = json::member(document, "frames");
    EXPECT_EQ(json::asInt(json::member(frames, "count")), 120 - 3);
    const auto& times = json::asArray(json::member(frames, "frameTimes"));
    EXPECT_GE(times.size(), 117u);
    double sum = 0;
    for (const json::Value& t : times)
        sum += json::asDouble(t);
    const double meanSeconds = times.empty() ? 0.0 : sum / static_cast<double>(times.size()) / 1e9;
    const int64_t score = json::asInt(json::member(json::member(document, "result"), "score"));
    EXPECT_GT(score, 0);
    EXPECT_NEAR(static_cast<double>(score), std::trunc(100.0 / meanSeconds), 1.0);
    return document;
}

} // namespace testsupport
